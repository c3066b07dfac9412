import { act, render, renderHook, screen, fireEvent } from "@testing-library/react";
import type { ReactNode } from "react";
import { installFakeShell, type FakeShell } from "../../test/fakeShell";
import { AuthErrorProvider, useAuthError } from "./AuthErrorContext";
import { ErrorBanner } from "./ErrorBanner";
import { NetworkErrorProvider, useNetworkError } from "./NetworkErrorContext";
import { NetworkErrorView } from "./NetworkErrorView";
import { SignInView } from "./SignInView";

let shell: FakeShell;
beforeEach(() => {
  shell = installFakeShell();
});
afterEach(() => shell.uninstall());

const flush = () => act(async () => {});

function deferred() {
  let resolve!: () => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<void>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("outside their providers", () => {
  it.each([
    [useNetworkError, "useNetworkError must be used within a NetworkErrorProvider"],
    [useAuthError, "useAuthError must be used within an AuthErrorProvider"],
  ] as const)("%o throws its message", (hook, message) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(() => renderHook(() => hook())).toThrow(message);
  });
});

describe("network error provider", () => {
  const wrapper = ({ children }: { children: ReactNode }) => <NetworkErrorProvider>{children}</NetworkErrorProvider>;

  it("sends error_shown per call, keeps the latest record, and retries the current one", async () => {
    const { result } = renderHook(() => useNetworkError(), { wrapper });
    const first = vi.fn(async () => {});
    const second = vi.fn(async () => {});
    act(() => result.current.showError({ title: "A", message: "a", onRetry: first }));
    act(() => result.current.showError({ title: "Connection Lost", message: "b", onRetry: second }));
    await flush();
    expect(result.current.error?.title).toBe("Connection Lost");
    expect(shell.tracked()).toEqual([
      ["error_shown", { error_type: "network", title: "A" }],
      ["error_shown", { error_type: "network", title: "Connection Lost" }],
    ]);
    await act(() => result.current.retry());
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(result.current.error?.title).toBe("Connection Lost");
    act(() => result.current.clearError());
    expect(result.current.error).toBeNull();
  });

  it("retry without onRetry does nothing", async () => {
    const { result } = renderHook(() => useNetworkError(), { wrapper });
    act(() => result.current.showError({ title: "T", message: "m" }));
    await act(() => result.current.retry());
    expect(result.current.error?.title).toBe("T");
  });
});

describe("sign-in provider", () => {
  const wrapper = ({ children }: { children: ReactNode }) => <AuthErrorProvider>{children}</AuthErrorProvider>;

  it("two prompts before a sign-in: two events, one prompt, only the second follow-up runs", async () => {
    shell.handle("login", () => null);
    const { result } = renderHook(() => useAuthError(), { wrapper });
    const first = vi.fn(async () => {});
    const second = vi.fn(async () => {});
    act(() => result.current.showAuthError({ onSuccess: first }));
    act(() => result.current.showAuthError({ onSuccess: second }));
    expect(result.current.isVisible).toBe(true);
    await act(() => result.current.onSignIn());
    expect(shell.callsOf("login")).toHaveLength(1);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(result.current.isVisible).toBe(false);
    await flush();
    expect(shell.tracked()).toEqual([
      ["error_shown", { error_type: "auth_required" }],
      ["error_shown", { error_type: "auth_required" }],
    ]);
  });

  it("a prompt replaced while the browser sign-in runs: only the replacing follow-up runs", async () => {
    const signedIn = deferred();
    shell.handle("login", () => signedIn.promise);
    const { result } = renderHook(() => useAuthError(), { wrapper });
    const first = vi.fn(async () => {});
    const second = vi.fn(async () => {});
    act(() => result.current.showAuthError({ onSuccess: first }));
    let signIn!: Promise<void>;
    act(() => {
      signIn = result.current.onSignIn();
    });
    act(() => result.current.showAuthError({ onSuccess: second }));
    await act(async () => {
      signedIn.resolve();
      await signIn;
    });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(result.current.isVisible).toBe(false);
  });

  it("a failed login keeps the prompt and runs nothing after it", async () => {
    shell.handle("login", () => {
      throw "Login cancelled";
    });
    const { result } = renderHook(() => useAuthError(), { wrapper });
    const onSuccess = vi.fn(async () => {});
    act(() => result.current.showAuthError({ onSuccess }));
    await act(() => expect(result.current.onSignIn()).rejects.toBe("Login cancelled"));
    expect(result.current.isVisible).toBe(true);
    expect(onSuccess).not.toHaveBeenCalled();
  });

  it("an empty prompt can be shown and hidden", () => {
    const { result } = renderHook(() => useAuthError(), { wrapper });
    act(() => result.current.showAuthError());
    expect(result.current.isVisible).toBe(true);
    act(() => result.current.hideAuthError());
    expect(result.current.isVisible).toBe(false);
  });
});

describe("views", () => {
  it("Retry runs once for two quick clicks and spins until it ends", async () => {
    const gate = deferred();
    const onRetry = vi.fn(() => gate.promise);
    render(<NetworkErrorView title="Connection Lost" message="Check your network and try again." onRetry={onRetry} />);
    expect(screen.getByText("Connection Lost")).toBeInTheDocument();
    const button = screen.getByRole("button", { name: /Retry/ });
    fireEvent.click(button);
    fireEvent.click(button);
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(screen.getByText("autorenew")).toHaveClass("animate-spin");
    expect(button).toBeDisabled();
    await act(async () => gate.reject("still offline"));
    expect(screen.getByText("autorenew")).not.toHaveClass("animate-spin");
    expect(button).toBeEnabled();
  });

  it("Sign In shows its progress and is usable again after a failure", async () => {
    const gate = deferred();
    render(<SignInView onSignIn={() => gate.promise} />);
    fireEvent.click(screen.getByRole("button", { name: /Sign In/ }));
    expect(screen.getByRole("button", { name: /Signing In…/ })).toBeDisabled();
    await act(async () => gate.reject("denied"));
    expect(screen.getByRole("button", { name: /Sign In/ })).toBeEnabled();
    expect(screen.getByText("Sign in to continue")).toBeInTheDocument();
  });

  it("the banner draws nothing without a text and closes by its button", () => {
    const onClose = vi.fn();
    const { container, rerender } = render(<ErrorBanner error="" onClose={onClose} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<ErrorBanner error={null} onClose={onClose} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<ErrorBanner error="Rate limit exceeded" onClose={onClose} />);
    expect(screen.getByRole("alert")).toHaveTextContent("Rate limit exceeded");
    fireEvent.click(screen.getByRole("button", { name: "Close error message" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
