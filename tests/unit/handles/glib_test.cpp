/*
 * Ties a handler's data to the lifetime of its signal connection and checks when that data is
 * freed. Both tests hang a Probe on a GCancellable through connect_signal and read two counters
 * that live on the test's stack. The Probe must go once, either with the instance or on
 * disconnect.
 */
#include "handles/glib.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

namespace lexorin::handles {
namespace {

// Counts the calls it sees and its own destruction.
struct Probe {
  int* calls;
  int* destroyed;
  ~Probe() { ++*destroyed; }
};

void on_cancelled(GCancellable*, Probe* probe) { ++*probe->calls; }

TEST(ConnectSignal, TheHandlerGetsItsDataWhichGoesWithTheInstance) {
  int calls = 0, destroyed = 0;
  {
    const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    connect_signal(cancellable.get(), "cancelled", on_cancelled, std::make_unique<Probe>(&calls, &destroyed));
    g_cancellable_cancel(cancellable.get());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ConnectSignal, DisconnectingFreesTheDataOnce) {
  int calls = 0, destroyed = 0;
  const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
  const gulong id = connect_signal(cancellable.get(), "cancelled", on_cancelled,
                                   std::make_unique<Probe>(&calls, &destroyed));
  // Disconnecting frees the Probe while the instance still lives, so the cancel that follows finds
  // no handler and calls stays 0.
  g_signal_handler_disconnect(cancellable.get(), id);
  EXPECT_EQ(destroyed, 1);
  g_cancellable_cancel(cancellable.get());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace lexorin::handles
