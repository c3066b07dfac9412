// The refresh token's keychain item in the Secret Service (service "lexorin",
// account "refresh_token"). Every call is bounded in time. Storing and reading
// ask the Secret Service to unlock a locked keychain, which shows its own
// password prompt; a prompt that is dismissed or not answered within the unlock
// bound leaves the keychain locked, which is an error.
#pragma once

#include <chrono>
#include <expected>
#include <string>

namespace lexorin::auth {

struct KeyringError {
  std::string short_name;  // e.g. "NoEntry"
  std::string message;     // a sentence for logs
};

// Names the one item by service and account. Made fresh for each use.
// How long the user has to answer the keychain's unlock prompt.
inline constexpr std::chrono::milliseconds kUnlockBound{60'000};

class KeyringEntry {
 public:
  static std::expected<KeyringEntry, KeyringError> make(std::string service, std::string account);

  // Replaces kUnlockBound for this entry.
  void set_unlock_bound(std::chrono::milliseconds bound) { unlock_bound_ = bound; }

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
  std::chrono::milliseconds unlock_bound_ = kUnlockBound;
};

inline constexpr const char* kKeyringService = "lexorin";
inline constexpr const char* kKeyringAccount = "refresh_token";

// The entry for the refresh token.
std::expected<KeyringEntry, KeyringError> refresh_token_entry();

}  // namespace lexorin::auth
