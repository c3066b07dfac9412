#include "auth/keyring.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "handles/glib.hpp"

namespace lexorin::auth {

namespace {

// How long one keychain operation may take before it is cancelled.
constexpr std::chrono::seconds kKeyringBound{5};

using handles::GObjectPtr;
using ErrorPtr = handles::GErrorPtr;
using ItemList = handles::GObjectListPtr;
using Attributes = handles::GHashTablePtr;
using ValuePtr = handles::Owned<SecretValue, secret_value_unref>;

// Cancels the operation's GCancellable when the bound passes, so a keychain
// daemon that does not answer never holds the caller for long.
class Deadline {
 public:
  Deadline() : cancellable_(g_cancellable_new()) {
    watchdog_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (!cv_.wait_for(lock, kKeyringBound, [this] { return finished_; }))
        g_cancellable_cancel(cancellable_.get());
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    cv_.notify_all();
    watchdog_.join();
  }
  GCancellable* get() const { return cancellable_.get(); }

 private:
  GObjectPtr<GCancellable> cancellable_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool finished_ = false;
  std::thread watchdog_;
};

const SecretSchema* schema() {
  static const SecretSchema s = {
      "app.lexorin.main.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
  };
  return &s;
}

KeyringError from_gerror(GError* raw) {
  ErrorPtr error(raw);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    return {"TimedOut", "the keychain did not answer in time"};
  return {"PlatformFailure", error ? error->message : "unknown keychain failure"};
}

KeyringError no_entry() { return {"NoEntry", "no refresh token item in the keychain"}; }
KeyringError locked() { return {"Locked", "the keychain is locked"}; }

std::expected<GObjectPtr<SecretService>, KeyringError> connect(GCancellable* cancellable) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
  if (service == nullptr) {
    auto e = from_gerror(error);
    if (e.short_name != "TimedOut") e = {"NoStorageAccess", "the keychain is not reachable: " + e.message};
    return std::unexpected(e);
  }
  return GObjectPtr<SecretService>(service);
}

Attributes attributes_for(const std::string& service, const std::string& account) {
  Attributes table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(service.c_str()));
  g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(account.c_str()));
  return table;
}

// Finds the items without ever asking for an unlock.
std::expected<ItemList, KeyringError> search(SecretService* service, GHashTable* attributes,
                                             SecretSearchFlags flags, GCancellable* cancellable) {
  GError* error = nullptr;
  GList* items = secret_service_search_sync(service, schema(), attributes,
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | flags),
                                            cancellable, &error);
  if (error != nullptr) {
    g_list_free_full(items, g_object_unref);
    return std::unexpected(from_gerror(error));
  }
  return ItemList(items);
}

}  // namespace

KeyringEntry::KeyringEntry(std::string service, std::string account)
    : service_(std::move(service)), account_(std::move(account)) {}

std::expected<KeyringEntry, KeyringError> KeyringEntry::make(std::string service, std::string account) {
  if (service.empty() || account.empty())
    return std::unexpected(KeyringError{"Invalid", "service and account must not be empty"});
  return KeyringEntry(std::move(service), std::move(account));
}

std::expected<KeyringEntry, KeyringError> refresh_token_entry() {
  return KeyringEntry::make(kKeyringService, kKeyringAccount);
}

std::expected<std::string, KeyringError> KeyringEntry::get_password() const {
  Deadline deadline;
  auto service = connect(deadline.get());
  if (!service) return std::unexpected(service.error());
  auto attributes = attributes_for(service_, account_);
  auto items = search(service->get(), attributes.get(), SECRET_SEARCH_LOAD_SECRETS, deadline.get());
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(no_entry());
  auto* item = static_cast<SecretItem*>((*items)->data);
  if (secret_item_get_locked(item)) return std::unexpected(locked());
  ValuePtr value(secret_item_get_secret(item));
  if (!value) {
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, deadline.get(), &error))
      return std::unexpected(from_gerror(error));
    value.reset(secret_item_get_secret(item));
    if (!value) return std::unexpected(locked());
  }
  gsize length = 0;
  const gchar* data = secret_value_get(value.get(), &length);
  if (!g_utf8_validate(data, static_cast<gssize>(length), nullptr))
    return std::unexpected(KeyringError{"BadEncoding", "the keychain item's data is not UTF-8 text"});
  return std::string(data, length);
}

std::expected<void, KeyringError> KeyringEntry::set_password(const std::string& secret) const {
  Deadline deadline;
  auto service = connect(deadline.get());
  if (!service) return std::unexpected(service.error());
  GError* error = nullptr;
  // Only an existing, unlocked default collection is used: creating or
  // unlocking one would put a dialog in front of the user.
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.get(), &error));
  if (error != nullptr) return std::unexpected(from_gerror(error));
  if (!collection)
    return std::unexpected(KeyringError{"NoStorageAccess", "the keychain has no default collection"});
  if (secret_collection_get_locked(collection.get())) return std::unexpected(locked());

  auto attributes = attributes_for(service_, account_);
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const std::string label = "Lexorin " + account_;
  GObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), schema(), attributes.get(),
                                                      label.c_str(), value.get(), SECRET_ITEM_CREATE_REPLACE,
                                                      deadline.get(), &error));
  if (!item) return std::unexpected(from_gerror(error));
  return {};
}

std::expected<void, KeyringError> KeyringEntry::delete_credential() const {
  Deadline deadline;
  auto service = connect(deadline.get());
  if (!service) return std::unexpected(service.error());
  auto attributes = attributes_for(service_, account_);
  auto items = search(service->get(), attributes.get(), SECRET_SEARCH_NONE, deadline.get());
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(no_entry());
  for (GList* node = items->get(); node != nullptr; node = node->next) {
    auto* item = static_cast<SecretItem*>(node->data);
    if (secret_item_get_locked(item)) return std::unexpected(locked());
    GError* error = nullptr;
    if (!secret_item_delete_sync(item, deadline.get(), &error)) return std::unexpected(from_gerror(error));
  }
  return {};
}

}  // namespace lexorin::auth
