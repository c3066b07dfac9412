import { useEffect, useState } from "react";
import { getAppVersion } from "../bridge";

/** The application's version; empty until known, and when the query fails. */
export function useAppVersion(): string {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let active = true;
    getAppVersion().then(
      (v) => active && setVersion(v),
      () => undefined,
    );
    return () => {
      active = false;
    };
  }, []);
  return version;
}
