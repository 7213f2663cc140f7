/*
 * Decides whether a typed name, address, password or phone number is acceptable, and gives the
 * first broken rule as the answer. Passwords are reduced by plain() before they are compared with
 * common ones and with the person's own words, so capitals and signs don't hide a match. Addresses
 * are checked for form first and then against a list of throwaway domains, while phone numbers are
 * rebuilt from their digits and a table of calling codes. Both lists are embedded JSON, read once
 * on first use and shared from then on.
 */
#include "accounts/rules.h"

#include <array>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "accounts/lists.h"
#include "accounts/store.h"
#include "core/format.h"
#include "core/json.h"
#include "core/log.h"

namespace json = core::json;

namespace accounts {

namespace {

// Entries must be in the form plain() gives, lower-case letters and digits, or they could never
// match: "PassWord-123!!" is looked up as "password123".
constexpr std::array<std::string_view, 15> kCommon = {
    "password",  "password1", "password123", "12345678", "123456789",  "1234567890", "qwerty",    "qwertyuiop",
    "qwerty123", "1q2w3e4r",  "iloveyou",    "letmein",  "welcome123", "tessavine",  "photobook",
};

std::string_view listText(std::string_view name) {
  for (const core::EmbeddedFile& f : accountLists()) {
    if (f.path == name) return f.data;
  }
  return {};
}

// A list that cannot be read leaves its table empty (nothing listed, no country known); the log
// says so, since that is a fault of the build.
// Collects the texts of a JSON list of texts as they are read, without building the list first:
// the domain list is long enough for that to matter at the first sign-up.
struct DomainReader : nlohmann::json_sax<json::Value> {
  // Not owned; the set must outlive the reader.
  std::unordered_set<std::string>* out;
  // How many arrays are open. Only texts at depth 1, directly in the outer list, are taken.
  int depth = 0;
  bool wrong = false;
  explicit DomainReader(std::unordered_set<std::string>* o) : out(o) {}
  bool null() override { return other(); }
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t) override { return other(); }
  bool number_unsigned(number_unsigned_t) override { return other(); }
  bool number_float(number_float_t, const string_t&) override { return other(); }
  bool string(string_t& s) override {
    // Cleaned like the address that isThrowaway expects, so the two sides compare alike.
    if (depth == 1) out->insert(cleanEmail(s));
    return true;
  }
  bool binary(binary_t&) override { return other(); }
  bool start_object(std::size_t) override { return other(); }
  bool key(string_t&) override { return other(); }
  bool end_object() override { return other(); }
  bool start_array(std::size_t) override {
    ++depth;
    // A second "[" brings depth to 2, and a list within the list counts as wrong.
    return depth == 1 || other();
  }
  bool end_array() override {
    --depth;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    wrong = true;
    return false;
  }
  // Returning false from a callback stops the parser at once and makes sax_parse return false.
  bool other() {
    wrong = true;
    return false;
  }
};

const std::unordered_set<std::string>& throwawayDomains() {
  // A function-local static is built by the first caller while other threads wait, so no lock is
  // needed here.
  static const std::unordered_set<std::string> set = [] {
    std::unordered_set<std::string> s;
    // Room for 131072 entries up front, which saves rehashing while the set fills.
    s.reserve(1 << 17);
    DomainReader reader(&s);
    std::string_view text = listText("throwaway-domains.json");
    if (text.empty() || !json::Value::sax_parse(text, &reader) || reader.wrong) {
      core::log("the list of throwaway e-mail domains can't be read");
      // The reader inserts as it goes, so a list that breaks off halfway has left entries behind.
      s.clear();
    }
    return s;
  }();
  return set;
}

const std::unordered_map<std::string, int>& callingCodes() {
  static const std::unordered_map<std::string, int> map = [] {
    std::unordered_map<std::string, int> m;
    auto v = json::parse(listText("calling-codes.json"));
    if (!v || !v->is_array()) {
      core::log("the list of calling codes can't be read");
      return m;
    }
    for (const json::Value& row : *v) {
      // The size and kinds are tested before the row is indexed and converted. A row that doesn't
      // fit is skipped without a log line, and of two rows for one country the later wins.
      if (row.is_array() && row.size() == 3 && row[0].is_string() && row[2].is_number_integer()) {
        m[row[0].get<std::string>()] = row[2].get<int>();
      }
    }
    return m;
  }();
  return map;
}

// The next code point of s from i (a byte that is not valid UTF-8 counts as one, U+FFFD),
// moving i past it.
char32_t nextRune(std::string_view s, size_t& i) {
  // The caller must keep i below s.size(). Every path moves i on by at least one byte, so a loop
  // over the text ends.
  unsigned char c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size() || !core::valid_utf8(s.substr(i, len))) {
    ++i;
    return 0xFFFD;
  }
  // The lead byte gives its low bits and each further byte six more: C3 A9 starts as 3, then (3 <<
  // 6) | 0x29 gives 0xE9, "é".
  char32_t r = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) r = (r << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return r;
}

bool fitsOneLine(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t r = nextRune(s, i);
    // Refuses line breaks, tabs and the other control characters, including U+0085, the next-line
    // character above ASCII.
    if (r <= 0x1F || (r >= 0x7F && r <= 0x9F)) return false;
    ++count;
  }
  return count <= 120;
}

bool atext(unsigned char c) {
  // Bytes from 0x80 up pass for addresses outside ASCII; plainAddress has already made sure that
  // they form valid UTF-8.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// One or more runs of atext joined by single dots.
bool dotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '.') {
      // Reading s[i + 1] stays in range because a dot at the end was refused above.
      if (s[i + 1] == '.') return false;
    } else if (!atext(c)) {
      return false;
    }
  }
  return true;
}

}  // namespace

core::Status nameAndAddressProblem(std::string_view name, std::string_view studio, std::string_view email) {
  if (name.empty()) return core::fail("Enter your name.");
  if (studio.empty()) return core::fail("Enter your studio name.");
  if (!fitsOneLine(name) || !fitsOneLine(studio)) return core::fail("Names must be 120 characters or fewer, on one line.");
  if (!plainAddress(email)) return core::fail("Enter a valid email address.");
  // Comes after the form check, so the domain looked up is known to be well formed.
  if (isThrowaway(email)) return core::fail("Use a permanent email address.");
  return {};
}

core::Status checkPassword(const std::string& password, std::string_view name, std::string_view email,
                           const BreachTest& breached) {
  if (password.size() < 8) return core::fail("Use at least 8 characters.");
  // bcrypt uses no more than 72 bytes, so a longer password would match on its beginning alone.
  if (password.size() > 72) return core::fail("Use 72 characters or fewer.");
  // A password made only of signs or letters outside ASCII becomes empty here and passes the next
  // two tests.
  std::string p = plain(password);
  if (isCommon(p)) return core::fail("This password is too common. Choose a stronger one.");
  if (containsPersonal(p, name, email)) return core::fail("Your password can't contain your name or email address.");
  // Gets the password exactly as typed, spaces included. An empty function skips the test.
  if (breached && breached(password)) return core::fail("This password has appeared in a data breach. Choose a different one.");
  return {};
}

std::string plain(std::string_view text) {
  std::string out;
  for (char c : trimSpace(text)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

bool isCommon(std::string_view p) {
  if (p.empty()) return false;
  for (std::string_view c : kCommon) {
    if (c == p) return true;
  }
  // Tries each piece length that divides the whole, up to half, so at least two copies are needed.
  // For "abcabcabcabc" lengths 1 and 2 fail, and at 3 every p[i] equals p[i % 3].
  for (size_t n = 1; n <= p.size() / 2; ++n) {
    if (p.size() % n != 0) continue;
    bool repeated = true;
    for (size_t i = n; i < p.size() && repeated; ++i) repeated = p[i] == p[i % n];
    if (repeated) return true;
  }
  return false;
}

bool containsPersonal(std::string_view p, std::string_view name, std::string_view email) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t i = 0; i < name.size();) {
    // spaceAt gives the length in bytes of a space at the front, or 0. Several spaces in a row add
    // no empty words, because i equals start after the first.
    if (size_t n = spaceAt(name.substr(i))) {
      if (i > start) words.push_back(name.substr(start, i - start));
      i += n;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < name.size()) words.push_back(name.substr(start));
  // Without an "@" the whole text is taken as one word.
  words.push_back(email.substr(0, email.find('@')));
  for (std::string_view w : words) {
    std::string pw = plain(w);
    // Counted after plain(), so "O'Brien" is tested as the six letters "obrien", while "Lee" is
    // too short to count.
    if (pw.size() > 3 && p.find(pw) != std::string_view::npos) return true;
  }
  return false;
}

bool plainAddress(std::string_view email) {
  if (email.size() > 254) return false;
  if (email.find_first_of("<>,;\"()\\ \t\r\n") != std::string_view::npos) return false;
  if (!core::valid_utf8(email)) return false;
  size_t at = email.find('@');
  if (at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
  std::string_view local = email.substr(0, at);
  std::string_view domain = email.substr(at + 1);
  // dotAtom refuses an empty text, which covers a missing part on either side of the "@".
  if (!dotAtom(local) || !dotAtom(domain)) return false;
  return domain.find('.') != std::string_view::npos;
}

bool isThrowaway(std::string_view email) {
  size_t at = email.find('@');
  std::string_view domain = at == std::string_view::npos ? std::string_view() : email.substr(at + 1);
  const auto& set = throwawayDomains();
  // Every parent of at least two labels, never a bare top-level label.
  for (size_t start = 0; start < domain.size();) {
    size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) break;
    if (set.contains(std::string(domain.substr(start)))) return true;
    // Drops the leftmost label: a.b.mailinator.com, b.mailinator.com, mailinator.com, and then
    // "com" has no dot and ends the loop.
    start = dot + 1;
  }
  return false;
}

std::string onlyDigits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::optional<int> callingCode(std::string_view country) {
  const auto& codes = callingCodes();
  // The match is exact, so "gb" finds nothing; fullPhone turns its letters to upper case first.
  auto it = codes.find(std::string(country));
  if (it == codes.end()) return std::nullopt;
  return it->second;
}

core::Result<std::string> fullPhone(std::string_view country, std::string_view phone) {
  // Never deleted, so it stays usable while the program shuts down.
  static const core::Error& kCheck = *new core::Error("Check the phone number and country code.");
  std::string c(trimSpace(country));
  for (char& ch : c) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  auto code = callingCode(c);
  if (!code) return core::fail(kCheck);
  std::string digits = onlyDigits(phone);
  std::string cc = std::to_string(*code);
  // The "+" is looked for in the typed text because onlyDigits removes it. A leading 00 counts as
  // international only when the country's own code follows.
  bool international = trimSpace(phone).starts_with("+") || digits.starts_with("00" + cc);
  if (international) {
    if (digits.starts_with("00")) digits.erase(0, 2);
    if (digits.starts_with(cc)) digits.erase(0, cc.size());
  } else if (digits.size() > 10 && digits.starts_with(cc)) {
    digits.erase(0, cc.size());
  }
  // Drops the leading zeros used for calls within a country, also the one in "+44 (0)7700 900123".
  // A number of zeros alone becomes empty and is refused below.
  size_t zeros = digits.find_first_not_of('0');
  digits.erase(0, zeros == std::string::npos ? digits.size() : zeros);
  if (digits.size() < 6 || digits.size() > 14) return core::fail(kCheck);
  return "+" + cc + digits;
}

}  // namespace accounts
