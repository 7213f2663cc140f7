/*
 * Keeps each account in a JSON file of its own in a folder next to the given path, and answers
 * lookups from a copy in memory. Open first moves an older single-list file into that folder, then
 * loads every record; after that Save writes to disk before it touches memory. byID_ holds the
 * records and order_ their ids by creation time, so each id in order_ must also be in byID_. The
 * public calls on an open store take mu_, while write and sortOrder leave locking to their
 * callers. The text helpers decide when two e-mail addresses count as the same.
 */
#include "accounts/store.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "atomicfile/atomicfile.h"
#include "core/json.h"

namespace fs = std::filesystem;
namespace json = core::json;

namespace accounts {

// Declared ahead because spaceAtEnd uses it before its definition.
size_t spaceAt(std::string_view s);

namespace {

// The white space character at the end of s, in bytes.
size_t spaceAtEnd(std::string_view s) {
  // Tries the last 1, 2, then 3 bytes and accepts a length only if one space fills it exactly.
  // Without that check " x" would match at 2 bytes, since it begins with a space.
  for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (spaceAt(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

core::Result<std::string> readWhole(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return core::fail(core::os_error("open", path, errno));
  std::string data;
  char buf[1 << 16];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool bad = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  int err = errno;
  std::fclose(f);
  if (bad) return core::fail(core::os_error("read", path, err));
  return data;
}

core::Result<Account> parseAccount(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return core::fail(v.error());
  return recordFromJSON(*v);
}

}  // namespace

// Length in bytes of the UTF-8 white space character that s starts with, or 0 if there is none.
size_t spaceAt(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  // substr stops at the end of s, so a text shorter than the sequence simply doesn't match.
  auto is = [&](std::string_view seq) { return s.substr(0, seq.size()) == seq; };
  if (is("\xC2\x85") || is("\xC2\xA0")) return 2;
  if (is("\xE1\x9A\x80") || is("\xE2\x80\xA8") || is("\xE2\x80\xA9") || is("\xE2\x80\xAF") || is("\xE2\x81\x9F") ||
      is("\xE3\x80\x80")) {
    return 3;
  }
  if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80 && static_cast<unsigned char>(s[2]) <= 0x8A) {
    return 3;  // U+2000 to U+200A
  }
  return 0;
}

// Both loops end on an empty text, for which spaceAt and spaceAtEnd return 0.
std::string_view trimSpace(std::string_view s) {
  while (size_t n = spaceAt(s)) s.remove_prefix(n);
  while (size_t n = spaceAtEnd(s)) s.remove_suffix(n);
  return s;
}

// Dropping slashes and dots keeps the file inside the store's folder. An id with no allowed
// character gives an empty name, which write refuses.
std::string safeFileName(std::string_view id) {
  std::string out;
  for (char c : id) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += c;
  }
  return out;
}

// Lower-cases only A to Z, so the bytes of other UTF-8 characters stay intact.
std::string cleanEmail(std::string_view email) {
  std::string out(trimSpace(email));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string canonicalEmail(std::string_view email) {
  std::string clean = cleanEmail(email);
  size_t at = clean.rfind('@');
  if (at == std::string::npos || at == 0) return clean;
  std::string local = clean.substr(0, at);
  std::string domain = clean.substr(at + 1);
  // A plus in first place is kept, as cutting there would leave nothing before the @.
  if (size_t plus = local.find('+'); plus != std::string::npos && plus != 0) local.resize(plus);
  // The older domain is replaced first, so that the dot rule below covers addresses at both.
  if (domain == kOlderWebmail) domain = kMainWebmail;
  if (domain == kMainWebmail) std::erase(local, '.');
  return local + "@" + domain;
}

FileStore::FileStore(std::string path) : path_(std::move(path)), dir_(path_ + ".d") {}

core::Result<std::shared_ptr<FileStore>> FileStore::Open(const std::string& path) {
  std::shared_ptr<FileStore> s(new FileStore(path));
  if (auto made = atomicfile::MakeFolders(s->dir_, 0700); !made) return core::fail(made.error());

  auto older = readWhole(path);
  if (!older) {
    std::error_code ec;
    // A missing list is the normal case and is passed over. If the file exists, or that can't be
    // determined, opening fails rather than carry on without its accounts.
    if (fs::exists(path, ec) || ec) return core::fail(older.error());
  } else {
    auto list = json::parse(*older);
    if (!list) return core::fail(core::wrapf(list.error(), "reading {}", path));
    if (!list->is_array()) return core::fail(core::errorf("reading {}: should be a list of accounts, not {}", path, json::kind_of(*list)));
    // The whole list is parsed before anything is written, so one bad entry stops the move with no
    // files made.
    std::vector<Account> accounts;
    for (size_t i = 0; i < list->size(); ++i) {
      auto a = recordFromJSON((*list)[i]);
      if (!a) return core::fail(core::wrapf(a.error(), "reading {}: account {}", path, i));
      accounts.push_back(std::move(*a));
    }
    for (const Account& a : accounts) {
      if (auto w = s->write(a); !w) return core::fail(w.error());
    }
    // Renamed only after every account is written. If a write fails the list keeps its name, and
    // the next Open starts the move again.
    if (std::rename(path.c_str(), (path + ".migrated").c_str()) != 0) {
      return core::fail(core::os_error("rename", path, errno));
    }
  }

  std::error_code ec;
  fs::directory_iterator it(s->dir_, ec);
  if (ec) return core::fail(core::os_error("open", s->dir_, ec.value()));
  std::vector<fs::path> files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return core::fail(core::os_error("read", s->dir_, ec.value()));
    const fs::path& p = it->path();
    if (p.extension() != ".json") continue;
    std::error_code kindErr;
    if (it->is_directory(kindErr)) continue;
    files.push_back(p);
  }
  // A failed increment turns the iterator into the end one, so the loop just stops; this check
  // tells an error from a finished listing.
  if (ec) return core::fail(core::os_error("read", s->dir_, ec.value()));
  for (const fs::path& p : files) {
    auto text = readWhole(p.string());
    if (!text) return core::fail(text.error());
    auto a = parseAccount(*text);
    // One unreadable record fails the whole Open, so an account is never silently left out.
    if (!a) return core::fail(core::wrapf(a.error(), "reading {}", p.string()));
    // Both are copied out before the account is moved into its entry.
    std::string id = a->id;
    std::string canon = canonicalEmail(a->email);
    // If two files hold the same id it is listed once, and the file read last supplies the record.
    if (!s->byID_.contains(id)) s->order_.push_back(id);
    s->byID_[id] = Entry{std::move(*a), std::move(canon)};
  }
  s->sortOrder();
  return s;
}

void FileStore::sortOrder() {
  std::stable_sort(order_.begin(), order_.end(), [this](const std::string& x, const std::string& y) {
    const core::Time& a = byID_.at(x).a.createdAt;
    const core::Time& b = byID_.at(y).a.createdAt;
    if (a.before(b)) return true;
    if (b.before(a)) return false;
    // Equal creation times fall back to the id, so the order doesn't depend on how the folder was
    // listed.
    return x < y;
  });
}

// Takes no lock: Save calls it with mu_ held, and Open before anyone else has the store.
core::Status FileStore::write(const Account& a) {
  std::string name = safeFileName(a.id);
  if (name.empty()) return core::fail("that account can't be kept");
  return atomicfile::Write(dir_ + "/" + name + ".json", recordJSON(a), 0600, 0700);
}

core::Status FileStore::Save(const Account& a) {
  std::lock_guard lock(mu_);
  // Disk comes first, so a failed write leaves memory as it was and lookups never show an unsaved
  // change.
  if (auto w = write(a); !w) return w;
  auto it = byID_.find(a.id);
  if (it != byID_.end()) {
    it->second = Entry{a, canonicalEmail(a.email)};
    return {};
  }
  // Must be in the map before sortOrder runs, which looks up every id with at.
  byID_[a.id] = Entry{a, canonicalEmail(a.email)};
  order_.push_back(a.id);
  sortOrder();
  return {};
}

// Returns a copy; a change to it takes effect only through Save.
std::optional<Account> FileStore::ByID(const std::string& id) {
  std::lock_guard lock(mu_);
  auto it = byID_.find(id);
  if (it == byID_.end()) return std::nullopt;
  return it->second.a;
}

// Goes through the accounts oldest first, so the earliest match wins if several share a canonical
// form.
std::optional<Account> FileStore::ByEmail(const std::string& email) {
  std::string canon = canonicalEmail(email);
  std::lock_guard lock(mu_);
  for (const std::string& id : order_) {
    const Entry& e = byID_.at(id);
    if (e.a.email == email || e.canon == canon) return e.a;
  }
  return std::nullopt;
}

std::optional<Account> FileStore::ByPhone(const std::string& phone) {
  // Without this, an empty number would match the first verified account that has no phone.
  if (phone.empty()) return std::nullopt;
  std::lock_guard lock(mu_);
  for (const std::string& id : order_) {
    const Entry& e = byID_.at(id);
    // Unverified accounts are passed over, so an unconfirmed sign-up can't hold on to someone's
    // number.
    if (e.a.verified && e.a.phone == phone) return e.a;
  }
  return std::nullopt;
}

// Copies, oldest account first.
std::vector<Account> FileStore::All() {
  std::lock_guard lock(mu_);
  std::vector<Account> out;
  out.reserve(order_.size());
  for (const std::string& id : order_) out.push_back(byID_.at(id).a);
  return out;
}

}  // namespace accounts
