import clsx from "clsx";
import { PromptView } from "./PromptView";
import { useSingleFlight } from "../../hooks/singleFlight";

interface NetworkErrorViewProps {
  title: string;
  message: string;
  onRetry: () => Promise<void>;
}

export function NetworkErrorView({ title, message, onRetry }: NetworkErrorViewProps) {
  const [retrying, startRetry] = useSingleFlight(onRetry);
  return (
    <PromptView
      testId="network-error"
      icon="cloud_off"
      iconSize={24}
      heading={title}
      text={message}
      busy={retrying}
      onClick={startRetry}
      button={
        <>
          <span
            aria-hidden="true"
            className={clsx("material-symbols-outlined", retrying && "animate-spin")}
            style={{ fontSize: 16 }}
          >
            autorenew
          </span>
          Retry
        </>
      }
    />
  );
}
