// Ending the application when the session or a service manager asks it to.
#pragma once

namespace lexorin::shell {

class AppHandle;

// From now on SIGTERM, SIGINT and SIGHUP end the application through `app.exit(0)`.
void quit_on_exit_signals(const AppHandle& app);

}  // namespace lexorin::shell
