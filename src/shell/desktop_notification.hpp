// A message to the user through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), which every desktop runs or starts on demand.
#pragma once

#include <string>

namespace lexorin::shell {

struct DesktopNotification {
  std::string summary;
  std::string body;
};

// Hands the notification to the service and returns without waiting for it; the answer is read once
// the main loop runs. Where no service answers, nothing is shown.
void send_desktop_notification(const DesktopNotification& notification);

}  // namespace lexorin::shell
