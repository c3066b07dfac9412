/** The settings window's view. Its controls come with the settings window itself. */
export function SettingsApp() {
  return (
    <main className="flex h-full flex-col bg-white p-6 text-text-primary dark:bg-[#121214]">
      <h1 className="text-base font-semibold">Settings</h1>
    </main>
  );
}
