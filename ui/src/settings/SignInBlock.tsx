export interface SignInBlockProps {
  signedIn: boolean;
  email: string | null;
  loading: boolean;
  error: string | null;
  onSignIn: () => void;
  onSignOut: () => void;
}

/** The sidebar's foot: a spinner while the status is asked, else who is signed in, or the Sign In button. */
export function SignInBlock({ signedIn, email, loading, error, onSignIn, onSignOut }: SignInBlockProps) {
  return (
    <div className="mt-auto border-t border-slate-200/70 pt-4 dark:border-white/5">
      {loading ? (
        <div className="flex justify-center" role="status" aria-label="Checking sign-in">
          <span className="material-symbols-outlined animate-spin text-[22px] text-zinc-600" aria-hidden="true">
            cached
          </span>
        </div>
      ) : signedIn ? (
        <>
          <p className="truncate text-xs text-slate-500 dark:text-zinc-300">{email ?? "Signed in"}</p>
          <button
            type="button"
            onClick={onSignOut}
            className="mt-2 w-full rounded-md border border-slate-300/60 bg-slate-200/70 py-1 text-[11px] text-slate-600 hover:bg-slate-300/70 hover:text-slate-900 dark:border-white/8 dark:bg-white/5 dark:text-zinc-400 dark:hover:bg-white/10 dark:hover:text-white"
          >
            Sign out
          </button>
        </>
      ) : (
        <button
          type="button"
          onClick={onSignIn}
          className="w-full rounded-lg bg-accent-blue py-2 text-[13px] font-medium text-white shadow-sm hover:bg-blue-600 dark:shadow-none dark:hover:bg-blue-500"
        >
          Sign In
        </button>
      )}
      {/* Cut to one line; the whole text shows on hover and is announced as it appears. */}
      {error && (
        <p role="alert" title={error} className="mt-2 truncate text-[11px] text-red-400">
          {error}
        </p>
      )}
    </div>
  );
}
