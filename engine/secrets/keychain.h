#pragma once
// The platform's secret store, reduced to generic-password items found by service and account.
// Answers are status codes: 0 for success, kItemNotFound for a missing item, anything else a
// failure (no keyring answering, a locked or refused keyring and the like).
//
// On Linux the store is the Secret Service, reached through libsecret. When no keyring answers
// on the session bus every call fails, and the callers fall back as they would for a refusing
// keychain. Tests swap in a FakeKeychain through useKeychain.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace secrets {

inline constexpr int kStatusOK = 0;
inline constexpr int kItemNotFound = -25300;
// What this layer answers when the store cannot be reached or refuses.
inline constexpr int kRefused = -25293;

// The service under which every item of this application is kept.
inline constexpr const char* kService = "com.tessavine.app";

class Keychain {
 public:
  virtual ~Keychain() = default;
  // Changes the item's value, or adds the item when there is none.
  virtual int set(const std::string& service, const std::string& account, const std::string& value) = 0;
  // On success the value is put in `out`; on any other status `out` is not touched.
  virtual int get(const std::string& service, const std::string& account, std::string& out) = 0;
  virtual int remove(const std::string& service, const std::string& account) = 0;
};

// The Secret Service store of the user's session.
std::shared_ptr<Keychain> systemKeychain();

// The store that the calls below use: the system's unless another was installed.
std::shared_ptr<Keychain> currentKeychain();
void useKeychain(std::shared_ptr<Keychain> k);

// The native layer as the rest of the program calls it.
int tv_keychain_set(const std::string& service, const std::string& account, const std::string& value);
int tv_keychain_get(const std::string& service, const std::string& account, std::string& out);
int tv_keychain_delete(const std::string& service, const std::string& account);

// An in-memory store for tests: it counts its calls and can be told to fail.
class FakeKeychain : public Keychain {
 public:
  int set(const std::string& service, const std::string& account, const std::string& value) override;
  int get(const std::string& service, const std::string& account, std::string& out) override;
  int remove(const std::string& service, const std::string& account) override;

  // Every call answers this status while it is not 0 (and changes nothing).
  std::atomic<int> failWith{0};
  std::atomic<int> sets{0}, gets{0}, removes{0};

  bool has(const std::string& account) const;
  std::string value(const std::string& account) const;
  void put(const std::string& account, const std::string& value);
  size_t size() const;

 private:
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace secrets
