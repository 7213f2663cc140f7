/*
 * Makes and checks session tokens, e-mailed codes, reset links and password hashes. A session
 * token carries its whole state in its text, and Issue and parse both rely on sign, so nothing
 * about it is stored here. newCode and newLink return the plain secret together with a record that
 * holds only its hash. All bcrypt work, for new hashes and for checks, goes through cryptText.
 */
#include "accounts/tokens.h"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "core/ids.h"

namespace accounts {

namespace {

// Empty parts are kept: "a..b" gives "a", "" and "b", and an empty text gives one empty part, so
// back() can be called on any result.
std::vector<std::string_view> splitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// The whole text must be the number: "12x" stops early, a leading "+" or space doesn't parse, and
// a value too big for 64 bits sets ec.
std::optional<int64_t> decimal(std::string_view s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// crypt_r's work area is some 32 KiB: kept off the stack.
std::optional<std::string> cryptText(std::string_view password, const char* setting) {
  // crypt_r reads up to the first zero byte, so "a\0b" would otherwise hash the same as "a".
  if (password.find('\0') != std::string_view::npos) return std::nullopt;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  std::string pw(password);
  const char* out = crypt_r(pw.c_str(), setting, data.get());
  // Unlike a plain memset just before the memory is freed, this wipe isn't dropped by the
  // optimizer.
  OPENSSL_cleanse(pw.data(), pw.size());
  // libcrypt reports failure by null or by a text starting with "*", which must not be taken for a
  // hash.
  if (out == nullptr || out[0] == '*' || out[0] == '\0') return std::nullopt;
  std::string result(out);
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return result;
}

}  // namespace

std::string base64URL(std::string_view bytes) {
  std::string s = core::base64_encode(bytes);
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return s;
}

bool sameInConstantTime(std::string_view a, std::string_view b) {
  // Only the contents are compared in constant time; a difference in length shows at once.
  if (a.size() != b.size()) return false;
  return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string Tokens::sign(std::string_view text) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
           reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &n) == nullptr) {
    return {};
  }
  return base64URL(std::string_view(reinterpret_cast<const char*>(mac), n));
}

std::string Tokens::Issue(const std::string& id, int64_t epoch, core::Time now) const {
  // The id must hold no dot: "a.b" would make six parts, which parse refuses.
  std::string body = id + "." + std::to_string(epoch) + "." + std::to_string(now.unix_sec + kTokenLifeSeconds) + "." + nonce();
  return body + "." + sign(body);
}

std::optional<Tokens::Parsed> Tokens::parse(std::string_view token, core::Time now) const {
  std::vector<std::string_view> parts = splitDots(token);
  // HMAC works with an empty key too, so a missing secret has to be refused here.
  if ((parts.size() != 4 && parts.size() != 5) || secret.empty()) return std::nullopt;
  // Everything before the last dot; the 1 is that dot. At least four parts means it is there.
  std::string_view body = token.substr(0, token.size() - parts.back().size() - 1);
  std::string want = sign(body);
  // sign gives an empty text when it fails, which an empty signature would equal without the first
  // test. The numbers are read only once the signature has matched.
  if (want.empty() || !sameInConstantTime(parts.back(), want)) return std::nullopt;
  auto epoch = decimal(parts[1]);
  auto expiry = decimal(parts[2]);
  if (!epoch || !expiry) return std::nullopt;
  if (*expiry < now.unix_sec) return std::nullopt;
  // The token doesn't say when it was issued, so that is worked out from the expiry. Changing
  // kTokenLifeSeconds would shift the result for tokens already handed out.
  if (!since.is_zero() && *expiry - kTokenLifeSeconds < since.unix_sec) return std::nullopt;
  return Parsed{std::string(parts[0]), *epoch, *expiry};
}

std::optional<std::pair<std::string, int64_t>> Tokens::Check(std::string_view token, core::Time now) const {
  auto p = parse(token, now);
  if (!p) return std::nullopt;
  return std::pair{std::move(p->id), p->epoch};
}

std::string nonce() { return core::random_hex(8); }

std::string tokenKey(std::string_view token) { return core::hex(core::sha256(token).substr(0, 16)); }

std::string linkHash(std::string_view token) { return core::hex(core::sha256(token)); }

std::pair<std::string, Code> newCode(core::Time now) {
  Code c;
  c.expires = now.add_ns(kCodeLifeNs);
  std::string code;
  try {
    // Drawn again while in the short last stretch of the 32-bit range, so every code is as likely.
    constexpr uint32_t kLimit = 4294000000u;  // a whole multiple of 1,000,000
    uint32_t v = 0;
    do {
      std::vector<uint8_t> b = core::random_bytes(4);
      v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    } while (v >= kLimit);
    // Leading zeros are kept: a draw of 4,000,000,042 gives "000042".
    code = fmt::format("{:06d}", v % 1000000);
  } catch (const std::exception&) {
    return {std::string(), c};  // no randomness: a code that never matches
  }
  if (auto h = hashPassword(code, kCodeCost)) c.hash = std::move(*h);
  return {code, c};
}

std::pair<std::string, Link> newLink(core::Time now) {
  Link l;
  l.expires = now.add_ns(kLinkLifeNs);
  std::string token;
  try {
    std::vector<uint8_t> b = core::random_bytes(32);
    token = base64URL(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
  } catch (const std::exception&) {
    return {std::string(), l};
  }
  l.hash = linkHash(token);
  return {token, l};
}

core::Result<std::string> hashPassword(std::string_view password, int cost) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, the library draws the salt from the system itself.
  if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof setting) == nullptr) {
    return core::fail("the password couldn't be protected: no bcrypt setting could be made");
  }
  auto out = cryptText(password, setting);
  if (!out) return core::fail("the password couldn't be protected");
  return std::move(*out);
}

bool bcryptMatches(std::string_view hash, std::string_view password) {
  // Only well-formed bcrypt text goes on, because the hash then serves as the setting: crypt_r
  // reads the form, cost and salt from its start, and the right password gives the same 60
  // characters again.
  if (!bcryptCost(hash)) return false;
  std::string setting(hash);
  auto out = cryptText(password, setting.c_str());
  return out && sameInConstantTime(*out, hash);
}

std::optional<int> bcryptCost(std::string_view hash) {
  // $2b$12$ followed by 53 characters of salt and hash.
  if (hash.size() != 60 || hash[0] != '$' || hash[1] != '2' || hash[3] != '$' || hash[6] != '$') return std::nullopt;
  if (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y') return std::nullopt;
  // The two digits after "$2b$", so "$2b$12$" gives 12. bcrypt allows 4 to 31.
  auto cost = decimal(hash.substr(4, 2));
  if (!cost || *cost < 4 || *cost > 31) return std::nullopt;
  return static_cast<int>(*cost);
}

}  // namespace accounts
