export { NetworkErrorProvider, useNetworkError, type NetworkErrorRecord } from "./NetworkErrorContext";
export { AuthErrorProvider, useAuthError, type AuthErrorRecord } from "./AuthErrorContext";
export { NetworkErrorView } from "./NetworkErrorView";
export { SignInView } from "./SignInView";
export { ErrorBanner } from "./ErrorBanner";
