import { useEffect, useRef, type RefObject } from "react";

/** False once the component has unmounted: work that finishes later asks it before it touches the component. */
export function useMounted(): Readonly<RefObject<boolean>> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
