import { PromptView } from "./PromptView";
import { useSingleFlight } from "../../hooks/singleFlight";

export function SignInView({ onSignIn }: { onSignIn: () => Promise<void> }) {
  const [signingIn, startSignIn] = useSingleFlight(onSignIn);
  return (
    <PromptView
      testId="sign-in"
      icon="identity_platform"
      iconSize={30}
      heading="Sign in to continue"
      text="Don't worry, it'll only take a moment."
      busy={signingIn}
      onClick={startSignIn}
      button={
        <>
          <span aria-hidden="true" className="material-symbols-outlined" style={{ fontSize: 16 }}>
            login
          </span>
          {signingIn ? "Signing In…" : "Sign In"}
        </>
      }
    />
  );
}
