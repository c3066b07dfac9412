/*
 * Starts the application and ends the process with its exit code. It claims the single instance
 * first, then loads the builder with plugins, states and handlers, and builds the context on a
 * separate thread. The builder then runs with that context until the application ends. Both the
 * normal end and the failures reported here leave through an exit or abort call, so nothing placed
 * after them would run.
 */
#include "app/run.hpp"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "app/assembly.hpp"
#include "app/dispatcher.hpp"
#include "app/focus_loss.hpp"
#include "app/setup.hpp"
#include "app/shortcut.hpp"
#include "config/app_config.hpp"
#include "platform/single_instance.hpp"
#include "settings/settings.hpp"
#include "shell/app.hpp"
#include "shell/context.hpp"
#include "shell/exit_signals.hpp"
#include "shell/global_shortcut.hpp"
#include "shell/plugins.hpp"

namespace lexorin::generated {
shell::AssetTable embedded_assets();
}

namespace lexorin::app {

namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Builds the context on a thread of its own with an 8 MiB stack, and waits for it.
shell::Context build_context_on_thread(shell::AssetTable assets) {
  // Lives on this function's stack and is shared with the thread by pointer, so the join has to
  // come before `context` is read and before this function returns.
  struct Job {
    shell::AssetTable assets;
    std::optional<shell::Context> context;
  } job{assets, std::nullopt};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* raw) -> void* {
        auto* j = static_cast<Job*>(raw);
        // An exception that left the thread's start function would terminate the process, so it is
        // printed here, and the empty `context` tells the waiting thread of the failure.
        try {
          j->context = build_context(j->assets);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // pthread_create returns its error number instead of setting errno, so `rc` is what gets
    // described.
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

void run() { run({}); }

void run(std::function<void(const shell::AppHandle&)> on_started, std::optional<auth::Endpoints> endpoints) {
  // Two instances would fight over one shortcut and show two tray icons.
  auto instance = platform::single_instance::claim(config::kIdentifier);
  if (!instance && instance.error() == platform::single_instance::Refusal::kAlreadyRunning) {
    std::fprintf(stderr, "Lexorin is already running.\n");
    // A second start is not treated as a failure, hence code 0 where the failures below use 101.
    std::exit(0);
  }
  // Any other refusal only warns, and the start goes on without the claim.
  if (!instance) std::fprintf(stderr, "[startup] no session bus: another Lexorin may be running\n");

  shell::Builder builder;
  add_plugins(builder, on_global_shortcut);

  if (auto states = manage_states(builder, std::move(endpoints)); !states) {
    std::fprintf(stderr, "%s\n", states.error().c_str());
    std::exit(101);
  }

  builder.invoke_handler(dispatch_command)
      .setup([on_started = std::move(on_started)](const shell::AppHandle& app) {
        shell::quit_on_exit_signals(app);
        auto ready = setup_app(app);
        if (ready && on_started) on_started(app);
        return ready;
      })
      .on_window_event(on_main_window_event);

  shell::Context context = build_context_on_thread(generated::embedded_assets());
  auto status = builder.run(std::move(context));
  if (!status) {
    std::fprintf(stderr, "error while running Lexorin: %s (see lexorin-crash.log)\n", status.error().c_str());
    std::exit(101);
  }
  // std::exit does not destroy local objects, so `instance` keeps its claim until the process
  // ends.
  std::exit(*status);
}

}  // namespace lexorin::app
