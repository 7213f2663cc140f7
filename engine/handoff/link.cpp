#include "handoff/link.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <map>
#include <optional>

namespace handoff {

namespace {

// Measured on the text as given, before the surrounding white space is trimmed.
constexpr size_t kMaxLink = 8192;
constexpr size_t kMaxCode = 4096;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded (and "+" as a space in a query); a broken escape refuses the text.
std::optional<std::string> unescape(std::string_view s, bool query) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '%') {
      // Both digits must be there: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, the letter
      // A.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (query && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Base64 with the URL alphabet and no padding: three bytes become four characters, and a rest of
// one or two bytes becomes two or three. So 32 bytes give 40 + 3 = 43 characters, and 16 give 20 +
// 2 = 22.
std::string base64url(const unsigned char* p, size_t n) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  for (; i + 2 < n; i += 3) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (n - i == 1) {
    uint32_t v = uint32_t(p[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (n - i == 2) {
    uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

// The parts of an address of the form scheme://host/path?query, as far as links need them.
struct Parts {
  std::string host, path;
  std::map<std::string, std::string> query;  // each name's first value
};

std::optional<Parts> split(std::string_view text) {
  for (char c : text) {
    // Control characters and a fragment are refused outright.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '#') return std::nullopt;
  }
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || lower(text.substr(0, colon)) != "tessavine") return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  Parts p;
  size_t q = rest.find('?');
  // The query is cut off before the slash is searched for, so a slash inside a query value does
  // not start a path.
  std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
  if (q != std::string_view::npos) rest = rest.substr(0, q);
  size_t slash = rest.find('/');
  std::string_view host = rest.substr(0, slash);
  // The host is never decoded, so a percent sign in it is refused, as is a user part before an @.
  if (host.empty() || host.find('@') != std::string_view::npos || host.find('%') != std::string_view::npos) return std::nullopt;
  p.host = lower(host);
  if (slash != std::string_view::npos) {
    auto path = unescape(rest.substr(slash), false);
    if (!path) return std::nullopt;
    p.path = std::move(*path);
  }
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    if (pair.find(';') != std::string_view::npos) return std::nullopt;
    size_t eq = pair.find('=');
    // Decoding comes after the cuts at & and =, so an escaped %26 or %3D stays part of its name or
    // value.
    auto name = unescape(pair.substr(0, eq), true);
    auto value = unescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!name || !value) return std::nullopt;
    // A repeated name adds no entry, so "code=a&code=b" counts as one name with the value "a" when
    // read checks the number of names.
    p.query.emplace(std::move(*name), std::move(*value));  // the first value stays
  }
  return p;
}

// A missing name and an empty value look the same to the caller.
std::string valueOf(const Parts& p, const std::string& name) {
  auto it = p.query.find(name);
  return it == p.query.end() ? std::string() : it->second;
}

std::optional<Link> read(std::string_view text) {
  if (text.size() > kMaxLink) return std::nullopt;
  size_t a = 0, b = text.size();
  while (a < b && isSpace(text[a])) a++;
  while (b > a && isSpace(text[b - 1])) b--;
  auto p = split(text.substr(a, b - a));
  if (!p) return std::nullopt;
  Link l;
  // Comparing this count exactly is what refuses links with additional parameters: a known name
  // beside an unknown one does not pass.
  const size_t names = p->query.size();
  if (p->host == "connect") {
    if (names != 0) return std::nullopt;
    l.Kind = "connect";
    return l;
  }
  if (p->host == "connected") {
    std::string code = valueOf(*p, "code");
    bool codeFits = !code.empty() && code.size() <= kMaxCode;
    // A code alone is accepted without a state. CodeOnly marks this, so that the caller can tell
    // there is no State to compare.
    if (names == 1 && codeFits) {
      l.Kind = "connected";
      l.Code = std::move(code);
      l.CodeOnly = true;
      return l;
    }
    std::string state = valueOf(*p, "state");
    // From here on a well-formed state is required, beside either error=denied or a code that
    // fits, and nothing else.
    if (!isState(state)) return std::nullopt;
    l.Kind = "connected";
    l.State = std::move(state);
    if (valueOf(*p, "error") == "denied" && names == 2) {
      l.Denied = true;
      return l;
    }
    if (names == 2 && codeFits) {
      l.Code = std::move(code);
      return l;
    }
    return std::nullopt;
  }
  if (p->host == "selection") {
    // The id comes either as ?list=ID with no path, or as /ID with no query; mixing the two is
    // refused.
    if (p->path.empty() || p->path == "/") {
      std::string list = valueOf(*p, "list");
      if (names != 1 || !isListID(list)) return std::nullopt;
      l.ListID = std::move(list);
    } else {
      // split keeps the leading slash in the path, so the id starts at 1. A trailing slash, as in
      // "/ID/", is refused.
      std::string_view id = std::string_view(p->path).substr(1);
      if (names != 0 || id.find('/') != std::string_view::npos || !isListID(id)) return std::nullopt;
      l.ListID = std::string(id);
    }
    l.Kind = "selection";
    return l;
  }
  return std::nullopt;
}

}  // namespace

// Accepts 24 hex digits, or 36 characters that are hex digits or dashes. The places and the number
// of the dashes are not checked.
bool isListID(std::string_view id) {
  if (id.size() == 36) {
    for (char c : id) {
      if (!isHex(c) && c != '-') return false;
    }
    return true;
  }
  if (id.size() == 24) {
    for (char c : id) {
      if (!isHex(c)) return false;
    }
    return true;
  }
  return false;
}

// The 22 characters that NewPKCE makes for a state lie within these limits and this alphabet.
bool isState(std::string_view state) {
  if (state.size() < 8 || state.size() > 128) return false;
  for (char c : state) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

core::Result<Link> ParseLink(std::string_view text) {
  if (auto l = read(text)) return *l;
  return core::fail(std::string(kLinkRefused));
}

// n counts random bytes, not characters, so the text is longer than n. Failure of the random
// source is returned as an error, never as weaker text; n of 0 gives an empty text.
core::Result<std::string> randomText(size_t n) {
  std::string bytes(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1) {
    return core::fail("the system's random source gave nothing");
  }
  return base64url(reinterpret_cast<const unsigned char*>(bytes.data()), n);
}

// The hash is taken over the verifier's text as sent, not over the random bytes behind it. The
// 32-byte digest gives 43 characters.
std::string Challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(digest, sizeof digest);
}

core::Result<PKCE> NewPKCE() {
  auto verifier = randomText(32);
  if (!verifier) return core::fail(verifier.error());
  auto state = randomText(16);
  if (!state) return core::fail(state.error());
  PKCE p;
  p.verifier = std::move(*verifier);
  p.state = std::move(*state);
  // Uses p.verifier because the local verifier has been moved from by now.
  p.challenge = Challenge(p.verifier);
  return p;
}

}  // namespace handoff
