/*
 * Builds the readable message of a capture error: a prefix chosen by kind, then its text, which a
 * timeout leaves out.
 */
#include "platform/capture_error.hpp"

namespace lexorin::platform {

std::string CaptureError::display() const {
  switch (kind_) {
    case Kind::NotAvailable:
      return "Not available: " + text_;
    case Kind::PermissionDenied:
      return "Permission denied: " + text_;
    case Kind::Timeout:
      return "Operation timed out";
    case Kind::Unknown:
      break;
  }
  return "Unknown error: " + text_;
}

}  // namespace lexorin::platform
