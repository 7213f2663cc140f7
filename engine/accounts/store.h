#pragma once
// Where the local account service keeps its accounts: one compact JSON file per account in a
// folder, every account held in memory from the open on. Everything that leaves a store is a
// copy; callers change their copy and hand it back to Save.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/record.h"
#include "core/error.h"

namespace accounts {

// The two spellings of one webmail provider's mailboxes: at the main domain the dots of the
// local part do not count, and the older domain is the same mailbox.
inline constexpr std::string_view kMainWebmail = "gmail.com";
inline constexpr std::string_view kOlderWebmail = "googlemail.com";

class Store {
 public:
  virtual ~Store() = default;
  virtual std::optional<Account> ByEmail(const std::string& email) = 0;
  virtual std::optional<Account> ByID(const std::string& id) = 0;
  virtual core::Status Save(const Account& a) = 0;
};

// A store that can also find the confirmed account holding a phone number. The service asks for
// it at run time; without it every phone number counts as free.
class PhoneIndex {
 public:
  virtual ~PhoneIndex() = default;
  virtual std::optional<Account> ByPhone(const std::string& phone) = 0;
};

class FileStore final : public Store, public PhoneIndex {
 public:
  // The store of `path`: its accounts live in `path` + ".d"; an older single-list file at
  // `path` is taken over once and renamed with ".migrated" added. Any unreadable account file
  // fails the whole open.
  static core::Result<std::shared_ptr<FileStore>> Open(const std::string& path);

  std::optional<Account> ByEmail(const std::string& email) override;
  std::optional<Account> ByID(const std::string& id) override;
  std::optional<Account> ByPhone(const std::string& phone) override;
  core::Status Save(const Account& a) override;
  // Every account, oldest first (equal times by id).
  std::vector<Account> All();

  const std::string& path() const { return path_; }
  const std::string& dir() const { return dir_; }

 private:
  struct Entry {
    Account a;
    std::string canon;
  };
  explicit FileStore(std::string path);
  core::Status write(const Account& a);
  void sortOrder();

  std::mutex mu_;
  std::string path_;
  std::string dir_;
  std::map<std::string, Entry> byID_;
  std::vector<std::string> order_;
};

inline core::Result<std::shared_ptr<FileStore>> OpenFileStore(const std::string& path) { return FileStore::Open(path); }

// Only A-Z, a-z, 0-9, "-" and "_" of the id, in order.
std::string safeFileName(std::string_view id);
// Trimmed of surrounding white space and lower-cased.
std::string cleanEmail(std::string_view email);
// The form under which two spellings of one mailbox are the same address: cleaned, a "+"
// suffix of the local part cut off, and the webmail provider's dots and older domain folded.
std::string canonicalEmail(std::string_view email);
// The length in bytes of the white space character (Unicode, as UTF-8) at the start of s; 0
// when s does not start with one.
size_t spaceAt(std::string_view s);
// Surrounding white space cut off.
std::string_view trimSpace(std::string_view s);

}  // namespace accounts
