#include "auth/keyring.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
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
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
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

// The prompt's answer, as its "Completed" signal delivers it.
struct PromptWait {
  bool completed = false;
  bool dismissed = true;
  bool timed_out = false;
};

void on_prompt_completed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer data) {
  auto* wait = static_cast<PromptWait*>(data);
  gboolean dismissed = TRUE;
  GVariant* result = nullptr;
  g_variant_get(parameters, "(bv)", &dismissed, &result);
  const handles::GVariantPtr unused(result);
  wait->completed = true;
  wait->dismissed = dismissed;
}

gboolean on_prompt_time_out(gpointer data) {
  static_cast<PromptWait*>(data)->timed_out = true;
  return G_SOURCE_REMOVE;
}

constexpr int kCallLimitMs = static_cast<int>(std::chrono::milliseconds(kKeyringBound).count());

// Asks the Secret Service to unlock `object` (an item or a collection). The service
// answers with a prompt, its own password dialog, which is shown and waited for at
// most `bound`. Dismissed, refused or not answered in time, the keychain counts as
// locked. (libsecret's own unlock does not return when cancelled while its prompt is
// open, hence the calls by hand.)
std::expected<void, KeyringError> unlock(SecretService* service, gpointer object,
                                         std::chrono::milliseconds bound) {
  GDBusConnection* bus = g_dbus_proxy_get_connection(G_DBUS_PROXY(service));
  const gchar* name = g_dbus_proxy_get_name(G_DBUS_PROXY(service));
  const gchar* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(object));
  GError* error = nullptr;
  const gchar* paths[] = {path, nullptr};
  handles::GVariantPtr reply(
      g_dbus_connection_call_sync(bus, name, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                                  "Unlock", g_variant_new("(^ao)", paths), G_VARIANT_TYPE("(aoo)"),
                                  G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, &error));
  if (!reply) return std::unexpected(from_gerror(error));
  handles::GVariantPtr unlocked(g_variant_get_child_value(reply.get(), 0));
  if (g_variant_n_children(unlocked.get()) > 0) return {};
  const gchar* prompt = nullptr;
  g_variant_get_child(reply.get(), 1, "&o", &prompt);
  if (prompt == nullptr || std::string_view(prompt) == "/") return std::unexpected(locked());

  // The prompt's signal and the bound are seen on a context of this call's own.
  const handles::GMainContextPtr context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  auto* wait = new PromptWait;
  const guint subscription = g_dbus_connection_signal_subscribe(
      bus, nullptr, "org.freedesktop.Secret.Prompt", "Completed", prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &on_prompt_completed, wait, [](gpointer data) { delete static_cast<PromptWait*>(data); });
  handles::GVariantPtr shown(g_dbus_connection_call_sync(
      bus, name, prompt, "org.freedesktop.Secret.Prompt", "Prompt", g_variant_new("(s)", ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, &error));
  // Not shown: the keychain counts as locked, whatever the reason.
  const ErrorPtr not_shown(error);
  bool answered = false;
  if (shown) {
    const handles::GSourcePtr timer(g_timeout_source_new(static_cast<guint>(bound.count())));
    g_source_set_callback(timer.get(), &on_prompt_time_out, wait, nullptr);
    g_source_attach(timer.get(), context.get());
    while (!wait->completed && !wait->timed_out) g_main_context_iteration(context.get(), TRUE);
    g_source_destroy(timer.get());
    // Not answered in time: the call gives up, and the dialog is left to the user. Dismissing
    // a prompt that is still open makes gnome-keyring 42 abort, which would take every
    // other keyring client down with it.
    answered = wait->completed && !wait->dismissed;
  }
  g_dbus_connection_signal_unsubscribe(bus, subscription);
  // Lets the subscription's clean-up run, which frees `wait`.
  while (g_main_context_iteration(context.get(), FALSE)) {
  }
  g_main_context_pop_thread_default(context.get());
  if (!answered) return std::unexpected(locked());
  return {};
}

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
  ItemList items(secret_service_search_sync(service, schema(), attributes,
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | flags),
                                            cancellable, &error));
  if (error != nullptr) return std::unexpected(from_gerror(error));
  return items;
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
  // The steps after an unlock prompt get a bound of their own.
  std::optional<Deadline> deadline(std::in_place);
  auto service = connect(deadline->get());
  if (!service) return std::unexpected(service.error());
  auto attributes = attributes_for(service_, account_);
  auto items = search(service->get(), attributes.get(), SECRET_SEARCH_LOAD_SECRETS, deadline->get());
  if (!items) return std::unexpected(items.error());
  if (!*items) return std::unexpected(no_entry());
  auto* item = static_cast<SecretItem*>((*items)->data);
  if (secret_item_get_locked(item)) {
    if (auto unlocked = unlock(service->get(), item, unlock_bound_); !unlocked)
      return std::unexpected(unlocked.error());
    deadline.emplace();
  }
  ValuePtr value(secret_item_get_secret(item));
  if (!value) {
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, deadline->get(), &error))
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
  // The steps after an unlock prompt get a bound of their own.
  std::optional<Deadline> deadline(std::in_place);
  auto service = connect(deadline->get());
  if (!service) return std::unexpected(service.error());
  GError* error = nullptr;
  // Only an existing default collection is used: creating one would ask the
  // user for a new password, where unlocking asks only for the known one.
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline->get(), &error));
  if (error != nullptr) return std::unexpected(from_gerror(error));
  if (!collection)
    return std::unexpected(KeyringError{"NoStorageAccess", "the keychain has no default collection"});
  if (secret_collection_get_locked(collection.get())) {
    if (auto unlocked = unlock(service->get(), collection.get(), unlock_bound_); !unlocked)
      return std::unexpected(unlocked.error());
    deadline.emplace();
  }

  auto attributes = attributes_for(service_, account_);
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const std::string label = "Lexorin " + account_;
  GObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), schema(), attributes.get(),
                                                      label.c_str(), value.get(), SECRET_ITEM_CREATE_REPLACE,
                                                      deadline->get(), &error));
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
