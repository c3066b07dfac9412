// The refresh token's keychain item in the Secret Service (service "lexorin",
// account "refresh_token"). Every call is bounded in time and never asks the
// user to unlock anything: a locked or missing keychain is an error.
#pragma once

#include <expected>
#include <string>

namespace lexorin::auth {

struct KeyringError {
  std::string short_name;  // e.g. "NoEntry"
  std::string message;     // a sentence for logs
};

// Names the one item by service and account. Made fresh for each use.
class KeyringEntry {
 public:
  static std::expected<KeyringEntry, KeyringError> make(std::string service, std::string account);

  std::expected<std::string, KeyringError> get_password() const;
  // Creates the item or replaces its data.
  std::expected<void, KeyringError> set_password(const std::string& secret) const;
  std::expected<void, KeyringError> delete_credential() const;

  const std::string& service() const { return service_; }
  const std::string& account() const { return account_; }

 private:
  KeyringEntry(std::string service, std::string account);
  std::string service_;
  std::string account_;
};

inline constexpr const char* kKeyringService = "lexorin";
inline constexpr const char* kKeyringAccount = "refresh_token";

// The entry for the refresh token.
std::expected<KeyringEntry, KeyringError> refresh_token_entry();

}  // namespace lexorin::auth
