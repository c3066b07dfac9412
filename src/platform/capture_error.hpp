// The error of every fallible platform operation and of the accessibility capture.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace lexorin::platform {

class CaptureError {
 public:
  enum class Kind { NotAvailable, PermissionDenied, Timeout, Unknown };

  static CaptureError not_available(std::string text) { return {Kind::NotAvailable, std::move(text)}; }
  static CaptureError permission_denied(std::string text) {
    return {Kind::PermissionDenied, std::move(text)};
  }
  static CaptureError timeout() { return {Kind::Timeout, {}}; }
  static CaptureError unknown(std::string text) { return {Kind::Unknown, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The variant's own text; empty for Timeout, which carries none.
  const std::string& text() const { return text_; }
  // "Not available: {}", "Permission denied: {}", "Operation timed out", "Unknown error: {}".
  std::string display() const;

  bool operator==(const CaptureError&) const = default;

 private:
  CaptureError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

template <class T>
using CaptureResult = std::expected<T, CaptureError>;

}  // namespace lexorin::platform
