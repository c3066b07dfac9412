#include <utility>

#include "dravik/dravik.hpp"

namespace dravik {

Reader::Reader(std::shared_ptr<Host> host) : host_(std::move(host)) {}

Result Reader::get_selected_text() {
  // Held for the whole read, copy keystroke and clipboard exchange included.
  std::lock_guard lock(mutex_);
  if (!methods_) methods_.emplace(kMethodCacheCapacity);
  if (!host_) return std::unexpected(Error{"No active window found"});

  const auto owner = host_->active_window_owner();
  if (!owner) return std::unexpected(Error{"No active window found"});

  // A remembered method is used alone, whatever it gives.
  if (const auto method = methods_->get(*owner)) return run(*method);

  auto by_ax = get_selected_text_by_ax();
  if (by_ax) {
    if (!by_ax->empty()) methods_->put(*owner, Method::Accessibility);
    return by_ax;
  }
  auto by_copy = get_selected_text_by_clipboard();
  if (by_copy && !by_copy->empty()) methods_->put(*owner, Method::Clipboard);
  return by_copy;
}

Result Reader::run(Method method) {
  return method == Method::Clipboard ? get_selected_text_by_clipboard() : get_selected_text_by_ax();
}

std::optional<Method> Reader::remembered(const std::string& app) const {
  std::lock_guard lock(mutex_);
  if (!methods_) return std::nullopt;
  return methods_->peek(app);
}

Result Reader::get_selected_text_by_ax() {
  auto text = host_->accessibility_selected_text();
  if (!text) return std::unexpected(Error{std::move(text.error())});
  return std::move(*text);
}

namespace {

// A copied text as the copy method gives it: trimmed, and valid UTF-8 or an error.
Result copied_text(const std::string& copied) {
  if (auto bad = first_invalid_utf8(copied))
    return std::unexpected(Error{"invalid utf-8 sequence from index " + std::to_string(*bad)});
  return trim_white_space(copied);
}

}  // namespace

Result Reader::get_selected_text_by_clipboard() {
  switch (host_->copy_source()) {
    case Host::CopySource::kNothingSelected:
      // Nothing is pressed and nothing is waited for: the empty answer comes at once.
      return std::string();
    case Host::CopySource::kOwnSelection:
      return copied_text(host_->read_own_selection().value_or(std::string()));
    case Host::CopySource::kKeystroke:
      break;
  }
  // While the shortcut's keys are held, the copy keystroke would reach the application modified.
  host_->wait_for_keys_released(kKeyReleaseWait);
  auto saved = host_->save_clipboard();
  const auto before = host_->clipboard_change_count();
  if (auto sent = host_->send_copy_keystroke(); !sent) return std::unexpected(Error{std::move(sent.error())});
  // No change means nothing was copied: the clipboard is untouched and the text is empty.
  if (!host_->wait_for_clipboard_change(before, kClipboardChangeWait)) return std::string();

  auto copied = host_->read_clipboard_text();
  host_->restore_clipboard(std::move(saved));
  if (!copied) return std::string();
  return copied_text(*copied);
}

namespace {

// GET_SELECTED_TEXT_METHOD: the process-wide reader with its lock and method map.
Reader& process_reader() {
  static Reader reader(nullptr);
  return reader;
}

}  // namespace

void Reader::set_host(std::shared_ptr<Host> host) {
  std::lock_guard lock(mutex_);
  host_ = std::move(host);
}

void set_host(std::shared_ptr<Host> host) { process_reader().set_host(std::move(host)); }

Result get_selected_text() { return process_reader().get_selected_text(); }

}  // namespace dravik
