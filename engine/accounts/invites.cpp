/*
 * Makes invite links, reads them back and keeps the waitlist, with everything stored as JSON
 * files. Make joins a readable form of the name, a "~" and a random secret, and saves the invite
 * under the hash of that secret, so the file never holds the secret itself. Reading runs the other
 * way: secretOf cuts out the secret, keyOf turns it into a file name and readFile parses the
 * record. The waitlist lives in memory behind a mutex and takes on a new entry only after the
 * longer list is on disk.
 */
#include "accounts/invites.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>

#include "accounts/reports.h"
#include "accounts/store.h"
#include "atomicfile/atomicfile.h"
#include "core/ids.h"
#include "core/json.h"

namespace accounts {
namespace fs = std::filesystem;

namespace {

// The LL suffix makes the product 64-bit: a day is 86,400,000,000,000 ns, far past the range of a
// 32-bit int.
constexpr int64_t kDayNs = 24LL * 3600 * 1'000'000'000;

const core::Error& errBadInvite() {
  static const core::Error e{"This sign-up link isn't valid. Ask the sender for a new one."};
  return e;
}

const core::Error& errInviteUsed() {
  static const core::Error e{"This sign-up link has already been used. Log in, or ask the sender for a new one."};
  return e;
}

// The accented letters that stand for plain ones in an invite's readable part.
char32_t plainLetter(char32_t c) {
  struct Pair {
    char32_t from;
    char to;
  };
  static constexpr Pair kPlain[] = {
      {U'ọ', 'o'}, {U'ẹ', 'e'}, {U'ṣ', 's'}, {U'á', 'a'}, {U'à', 'a'}, {U'â', 'a'}, {U'ä', 'a'}, {U'ã', 'a'},
      {U'é', 'e'}, {U'è', 'e'}, {U'ê', 'e'}, {U'ë', 'e'}, {U'í', 'i'}, {U'ì', 'i'}, {U'î', 'i'}, {U'ï', 'i'},
      {U'ó', 'o'}, {U'ò', 'o'}, {U'ô', 'o'}, {U'ö', 'o'}, {U'õ', 'o'}, {U'ú', 'u'}, {U'ù', 'u'}, {U'û', 'u'},
      {U'ü', 'u'}, {U'ń', 'n'}, {U'ǹ', 'n'}, {U'ñ', 'n'}, {U'ç', 'c'}, {U'ḿ', 'm'},
  };
  // The table holds lower-case letters alone, so the caller must lower-case first, as inAddress
  // does. A letter that isn't listed comes back unchanged.
  for (const Pair& p : kPlain) {
    if (p.from == c) return static_cast<char32_t>(p.to);
  }
  return c;
}

// The secret in the URL-safe base64 alphabet without padding.
std::string urlBase64(const std::vector<uint8_t>& bytes) {
  // Make's 18 bytes are 144 bits, which fill exactly 24 characters with no padding; other lengths
  // can end in "=". The alphabet has no "~", so secretOf can split on it.
  std::string s = core::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

}  // namespace

std::string keyOf(std::string_view secret) { return core::hex(core::sha256(secret)); }

std::string secretOf(std::string_view link) {
  std::string_view t = trimSpace(link);
  // Without a "~" the whole trimmed text counts as the secret, so a bare secret works too:
  // "ann~XYZ" and "XYZ" both give "XYZ".
  size_t tilde = t.rfind('~');
  return std::string(tilde == std::string_view::npos ? t : t.substr(tilde + 1));
}

// The result is never empty: a name with no letter or digit that maps to a-z or 0-9 becomes "you".
std::string inAddress(std::string_view name) {
  std::string out;
  bool run = false;
  // U8_NEXT moves i past each character itself, so the loop has no step of its own.
  for (int32_t i = 0, n = static_cast<int32_t>(name.size()); i < n;) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(name.data()), i, n, c);
    // Malformed UTF-8 gives a negative value. The replacement character then acts as a separator,
    // like punctuation.
    if (c < 0) c = 0xFFFD;
    c = static_cast<UChar32>(plainLetter(static_cast<char32_t>(u_tolower(c))));
    // A combining accent is skipped without starting a run, so an "e" followed by a separate
    // accent stays inside its word instead of splitting it.
    if (u_charType(c) == U_NON_SPACING_MARK) continue;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      // The "-" is written when the next letter arrives, and not before the first one: " A & B!"
      // becomes "a-b".
      if (run && !out.empty()) out += '-';
      run = false;
      out += static_cast<char>(c);
    } else {
      run = true;
    }
  }
  // A run at the end stands for one trailing "-", which is dropped.
  return out.empty() ? "you" : out;
}

std::string Invites::path(std::string_view secret) const { return (fs::path(Folder) / (keyOf(secret) + ".json")).string(); }

core::Status Invites::save(std::string_view secret, const Invite& invite) const {
  return saveJSON(path(secret), invite);
}

core::Result<std::string> Invites::Make(std::string_view rawName, core::Time now) const {
  std::string name(trimSpace(rawName));
  if (name.empty()) return core::fail("Enter your name.");
  std::vector<uint8_t> bytes = core::random_bytes(18);
  // A short result would make a secret that is easier to guess, so no invite is made from it.
  if (bytes.size() != 18) return core::fail("no random bytes for the invite");
  std::string secret = urlBase64(bytes);
  Invite inv;
  inv.name = name;
  inv.made = now;
  inv.ends = now.add_ns(30 * kDayNs);
  // The link is returned only once the file is saved, so a link that was handed out has had its
  // invite stored.
  if (auto s = save(secret, inv); !s) return core::fail(s.error());
  return inAddress(name) + "~" + secret;
}

// A missing file, broken JSON and a record of the wrong shape all give the same error, so the
// answer doesn't tell which it was.
core::Result<Invite> Invites::readFile(const std::string& file) const {
  auto text = atomicfile::ReadWhole(file);
  if (!text) return core::fail(errBadInvite());
  auto v = core::json::parse(*text);
  if (!v) return core::fail(errBadInvite());
  auto inv = core::json::from_value<Invite>(*v);
  if (!inv) return core::fail(errBadInvite());
  return *inv;
}

core::Result<Invite> Invites::Read(std::string_view link) const {
  std::string secret = secretOf(link);
  if (secret.size() < 16) return core::fail(errBadInvite());
  return readFile(path(secret));
}

// Takes the hash instead of the secret: keyOf(secretOf(link)) names the same file that Read(link)
// opens.
core::Result<Invite> Invites::byKey(std::string_view key) const {
  // Only a key of exactly 64 hexadecimal digits names a file: nothing else reaches the folder.
  if (!core::is_hex(key, 64)) return core::fail(errBadInvite());
  return readFile((fs::path(Folder) / (std::string(key) + ".json")).string());
}

core::Status Invites::noteEmail(std::string_view link, const std::string& email) const {
  // The lock must cover both the read and the save, or one of two simultaneous notes would be
  // lost. It belongs to this object, so notes on one folder need to share one Invites.
  std::lock_guard lock(noteMu_);
  auto inv = Read(link);
  if (!inv) return core::fail(inv.error());
  // Checked before the limit, so an address already noted still succeeds on a full invite. The
  // fifth address is accepted and a sixth new one is refused.
  if (std::find(inv->emails.begin(), inv->emails.end(), email) != inv->emails.end()) return {};
  if (inv->emails.size() >= 5) return core::fail(errInviteUsed());
  inv->emails.push_back(email);
  return save(secretOf(link), *inv);
}

std::vector<Invite> Invites::All() const {
  std::vector<std::string> files;
  std::error_code ec;
  // If the folder can't be opened, the error code leaves the iterator at its end and the result is
  // empty.
  for (const auto& e : fs::directory_iterator(Folder, ec)) {
    if (!e.is_directory(ec) && e.path().extension() == ".json") files.push_back(e.path().string());
  }
  // Directory order is unspecified. Sorting by path gives a repeatable order, which follows the
  // hashes and not the dates.
  std::sort(files.begin(), files.end());
  std::vector<Invite> out;
  for (const std::string& f : files) {
    // A file that can't be read as an invite is left out, so one bad file doesn't hide the others.
    if (auto inv = readFile(f)) out.push_back(std::move(*inv));
  }
  return out;
}

core::Result<std::shared_ptr<Waitlist>> Waitlist::Open(std::string path) {
  std::vector<Waiting> list;
  std::error_code ec;
  if (fs::exists(path, ec)) {
    auto text = atomicfile::ReadWhole(path);
    // An existing file that can't be read or parsed is an error and not an empty list, because the
    // next add would replace its contents. One bad entry fails the whole load for the same reason.
    if (!text) return core::fail(core::Error("the waitlist can't be read: " + path));
    auto v = core::json::parse(*text);
    if (!v) return core::fail(core::wrapf(v.error(), "the waitlist {}", path));
    if (!v->is_array()) return core::fail(core::Error("the waitlist is not a list: " + path));
    for (const auto& item : *v) {
      auto w = core::json::from_value<Waiting>(item);
      if (!w) return core::fail(core::wrapf(w.error(), "the waitlist {}", path));
      list.push_back(std::move(*w));
    }
  }
  return std::make_shared<Waitlist>(std::move(path), std::move(list));
}

size_t Waitlist::Len() const {
  std::lock_guard lock(mu_);
  return list_.size();
}

std::vector<Waiting> Waitlist::All() const {
  std::lock_guard lock(mu_);
  return list_;
}

std::tuple<bool, size_t, core::Status> Waitlist::add(Waiting entry) {
  std::lock_guard lock(mu_);
  for (const Waiting& w : list_) {
    // An address already listed gives false with a good status, so callers must look at the status
    // to tell a duplicate from a failure.
    if (w.email == entry.email) return {false, list_.size(), {}};
  }
  if (list_.size() >= kMost) return {false, list_.size(), core::fail("The waitlist is full. Try again later.")};
  // The entry goes into a copy that is saved first. If the save fails, list_ is untouched and
  // nobody is counted who isn't on disk.
  std::vector<Waiting> next = list_;
  next.push_back(std::move(entry));
  if (auto saved = saveJSON(path_, next); !saved) {
    return {false, list_.size(), core::fail(core::wrapf(saved.error(), "you couldn't be added just now"))};
  }
  list_ = std::move(next);
  return {true, list_.size(), {}};
}

bool teamNotes::allow(core::Time now) {
  std::lock_guard lock(mu);
  // The hour starts at the first note and not on the clock: after a first note at 10:40, the count
  // restarts with the first call from 11:40 on.
  if (since.is_zero() || now.sub_ns(since) >= 3600LL * 1'000'000'000) {
    since = now;
    sent = 0;
  }
  // Refused calls count too but don't move the start, so they can't prolong the wait. The 20th
  // call is allowed and the 21st is not.
  ++sent;
  return sent <= 20;
}

}  // namespace accounts
