/*
 * Stores, finds and deletes small text secrets by service and account, answering status codes
 * instead of throwing errors. The tv_keychain functions pass each call to the currently chosen
 * store, which is the desktop's Secret Service through libsecret unless useKeychain has put
 * another in place. The system store first makes sure that the keyring can be used without hanging
 * on an unseen prompt. An in-memory fake with counters and a settable failure stands in for it in
 * tests.
 */
#include "secrets/keychain.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace secrets {
namespace {

// Items are matched by service and account alone, since the flag leaves the schema name out of the
// comparison. The entry with a null name ends the attribute list.
const SecretSchema* itemSchema() {
  static const SecretSchema schema = {
      "com.tessavine.app.Item",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
  };
  return &schema;
}

// A variable that is set but empty counts as no display.
bool haveDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (w != nullptr && *w != '\0');
}

// Whether a keyring answers and can be used without a prompt that nobody could see. A locked
// default collection would make the service ask for the keyring's password; without a display
// that question hangs forever, so the store refuses instead.
bool keyringAnswers() {
  GError* err = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &err);
  if (service == nullptr) {
    if (err != nullptr) g_error_free(err);
    return false;
  }
  SecretCollection* coll =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &err);
  g_object_unref(service);
  // The default collection can be absent without an error being set, hence the separate check of
  // err.
  if (coll == nullptr) {
    if (err != nullptr) g_error_free(err);
    return false;
  }
  bool locked = secret_collection_get_locked(coll);
  g_object_unref(coll);
  // A locked keyring is acceptable only with a display, where the user can answer the password
  // prompt.
  return !locked || haveDisplay();
}

class SecretServiceKeychain : public Keychain {
 public:
  int set(const std::string& service, const std::string& account, const std::string& value) override {
    if (!keyringAnswers()) return kRefused;
    GError* err = nullptr;
    // An item with the same service and account is replaced, not doubled. The value is passed as a
    // C string and ends at its first zero byte, so binary data has to be encoded first, as fileKey
    // does with base64.
    gboolean ok = secret_password_store_sync(itemSchema(), SECRET_COLLECTION_DEFAULT, account.c_str(), value.c_str(),
                                             nullptr, &err, "service", service.c_str(), "account", account.c_str(),
                                             nullptr);
    if (err != nullptr) g_error_free(err);
    return ok ? kStatusOK : kRefused;
  }

  int get(const std::string& service, const std::string& account, std::string& out) override {
    if (!keyringAnswers()) return kRefused;
    GError* err = nullptr;
    gchar* v = secret_password_lookup_sync(itemSchema(), nullptr, &err, "service", service.c_str(), "account",
                                           account.c_str(), nullptr);
    if (err != nullptr) {
      g_error_free(err);
      if (v != nullptr) secret_password_free(v);
      return kRefused;
    }
    // Null without an error means that there is no such item. This must stay distinct from
    // kRefused, because fileKey may make a new key after a missing item but not after a refusal.
    if (v == nullptr) return kItemNotFound;
    out.assign(v);
    secret_password_free(v);
    return kStatusOK;
  }

  int remove(const std::string& service, const std::string& account) override {
    if (!keyringAnswers()) return kRefused;
    GError* err = nullptr;
    gboolean removed = secret_password_clear_sync(itemSchema(), nullptr, &err, "service", service.c_str(), "account",
                                                  account.c_str(), nullptr);
    if (err != nullptr) {
      g_error_free(err);
      return kRefused;
    }
    // False without an error means that nothing matched.
    return removed ? kStatusOK : kItemNotFound;
  }
};

// Guards the pointer returned by chosen(), not the calls made on the store itself.
std::mutex chosenMu;
std::shared_ptr<Keychain>& chosen() {
  static std::shared_ptr<Keychain> k;
  return k;
}

}  // namespace

std::shared_ptr<Keychain> systemKeychain() {
  static std::shared_ptr<Keychain> k = std::make_shared<SecretServiceKeychain>();
  return k;
}

// Picks the system store on first use. The caller gets its own shared pointer, so a store replaced
// by useKeychain in the middle of a call lives until that call ends.
std::shared_ptr<Keychain> currentKeychain() {
  std::lock_guard lock(chosenMu);
  if (!chosen()) chosen() = systemKeychain();
  return chosen();
}

// Null clears the choice, and the next call goes back to the system store.
void useKeychain(std::shared_ptr<Keychain> k) {
  std::lock_guard lock(chosenMu);
  chosen() = std::move(k);
}

int tv_keychain_set(const std::string& service, const std::string& account, const std::string& value) {
  return currentKeychain()->set(service, account, value);
}

int tv_keychain_get(const std::string& service, const std::string& account, std::string& out) {
  return currentKeychain()->get(service, account, out);
}

int tv_keychain_delete(const std::string& service, const std::string& account) {
  return currentKeychain()->remove(service, account);
}

int FakeKeychain::set(const std::string& service, const std::string& account, const std::string& value) {
  ++sets;
  // failWith is read once, so the status tested is the status returned. The call has been counted
  // by then, even though it fails.
  if (int f = failWith.load(); f != 0) return f;
  std::lock_guard lock(mu_);
  items_[{service, account}] = value;
  return kStatusOK;
}

int FakeKeychain::get(const std::string& service, const std::string& account, std::string& out) {
  ++gets;
  if (int f = failWith.load(); f != 0) return f;
  std::lock_guard lock(mu_);
  auto it = items_.find({service, account});
  // As with the system store, out is left untouched unless the item is found.
  if (it == items_.end()) return kItemNotFound;
  out = it->second;
  return kStatusOK;
}

int FakeKeychain::remove(const std::string& service, const std::string& account) {
  ++removes;
  if (int f = failWith.load(); f != 0) return f;
  std::lock_guard lock(mu_);
  return items_.erase({service, account}) > 0 ? kStatusOK : kItemNotFound;
}

bool FakeKeychain::has(const std::string& account) const {
  std::lock_guard lock(mu_);
  return items_.count({kService, account}) > 0;
}

// Reads the items directly, without counting a lookup or obeying failWith. A missing item and an
// empty value look alike here; has() tells them apart.
std::string FakeKeychain::value(const std::string& account) const {
  std::lock_guard lock(mu_);
  auto it = items_.find({kService, account});
  return it == items_.end() ? std::string() : it->second;
}

// Plants an item under kService without raising sets, so a test can prepare the store and still
// count the writes of the code it tests.
void FakeKeychain::put(const std::string& account, const std::string& value) {
  std::lock_guard lock(mu_);
  items_[{kService, account}] = value;
}

size_t FakeKeychain::size() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

}  // namespace secrets
