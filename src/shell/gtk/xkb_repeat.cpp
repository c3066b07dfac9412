// XKB requests sent by hand: only these two are needed, and xcb's XKB library is not installed.
#include "shell/gtk/xkb_repeat.hpp"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <cstdint>
#include <cstring>

#include "handles/x11.hpp"

namespace lexorin::shell {

namespace {

xcb_extension_t xkb_extension = {"XKEYBOARD", 0};

constexpr std::uint8_t kUseExtension = 0;
constexpr std::uint8_t kPerClientFlags = 21;
constexpr std::uint16_t kUseCoreKeyboard = 0x100;
constexpr std::uint32_t kDetectableAutoRepeat = 1;

// The request's header (opcodes and length) is filled in by xcb.
template <class Body>
handles::XcbPtr<std::uint8_t> ask(xcb_connection_t* conn, std::uint8_t opcode, Body& body) {
  const xcb_protocol_request_t request{1, &xkb_extension, opcode, 0};
  iovec parts[3];
  parts[2].iov_base = &body;
  parts[2].iov_len = sizeof body;
  const unsigned sequence = xcb_send_request(conn, XCB_REQUEST_CHECKED, parts + 2, &request);
  if (sequence == 0) return nullptr;
  xcb_generic_error_t* error = nullptr;
  handles::XcbPtr<std::uint8_t> reply(static_cast<std::uint8_t*>(xcb_wait_for_reply(conn, sequence, &error)));
  const handles::XcbPtr<xcb_generic_error_t> refused(error);
  return reply;
}

}  // namespace

bool use_detectable_repeat(xcb_connection_t* conn) {
  const xcb_query_extension_reply_t* present = xcb_get_extension_data(conn, &xkb_extension);
  if (present == nullptr || !present->present) return false;

  struct {
    std::uint8_t major_opcode, minor_opcode;
    std::uint16_t length;
    std::uint16_t wanted_major, wanted_minor;
  } use{0, 0, 0, 1, 0};
  const auto used = ask(conn, kUseExtension, use);
  if (!used || used.get()[1] == 0) return false;  // byte 1: supported

  struct {
    std::uint8_t major_opcode, minor_opcode;
    std::uint16_t length;
    std::uint16_t device, pad;
    std::uint32_t change, value, controls_to_change, auto_controls, auto_control_values;
  } flags{0, 0, 0, kUseCoreKeyboard, 0, kDetectableAutoRepeat, kDetectableAutoRepeat, 0, 0, 0};
  const auto set = ask(conn, kPerClientFlags, flags);
  if (!set) return false;
  // Bytes 8-11: the flags the server supports; 12-15: their values now.
  std::uint32_t value = 0;
  std::memcpy(&value, set.get() + 12, sizeof value);
  return (value & kDetectableAutoRepeat) != 0;
}

}  // namespace lexorin::shell
