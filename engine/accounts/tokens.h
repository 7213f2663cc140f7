#pragma once
// The three proofs the local account service hands out: signed session tokens (stateless, 30
// days), six-digit codes sent by e-mail (bcrypt, 30 minutes, five tries) and one-hour reset
// links (kept as SHA-256). Passwords are hashed with bcrypt too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "accounts/record.h"
#include "core/error.h"
#include "core/timeval.h"

namespace accounts {

inline constexpr int kPasswordCost = 12;
inline constexpr int kCodeCost = 4;
inline constexpr int64_t kTokenLifeSeconds = 30 * 24 * 3600;
inline constexpr int64_t kCodeLifeNs = int64_t{30} * 60 * 1'000'000'000;
inline constexpr int64_t kLinkLifeNs = int64_t{3600} * 1'000'000'000;
inline constexpr int64_t kMaxTries = 5;

struct Tokens {
  std::string secret;  // the HMAC key; empty makes every token fail
  core::Time since;    // when set, tokens issued before it count as revoked

  struct Parsed {
    std::string id;
    int64_t epoch = 0;
    int64_t expiry = 0;  // Unix seconds
  };

  // id.epoch.expiry.nonce.signature
  std::string Issue(const std::string& id, int64_t epoch, core::Time now) const;
  // The account id and epoch of a good token (four-part tokens without a nonce pass too).
  std::optional<std::pair<std::string, int64_t>> Check(std::string_view token, core::Time now) const;
  std::optional<Parsed> parse(std::string_view token, core::Time now) const;
  // HMAC-SHA-256 of the text in URL-safe base64 without padding.
  std::string sign(std::string_view text) const;
};

// 8 random bytes as 16 hexadecimal digits.
std::string nonce();
// The first 16 bytes of the token's SHA-256 as 32 hexadecimal digits.
std::string tokenKey(std::string_view token);

// A new code and what is kept of it. A failure of bcrypt or the random source leaves the hash
// empty, so the code never matches.
std::pair<std::string, Code> newCode(core::Time now);
// A new link token (32 random bytes, URL-safe base64 without padding) and what is kept of it.
std::pair<std::string, Link> newLink(core::Time now);
// SHA-256 of the token as 64 hexadecimal digits.
std::string linkHash(std::string_view token);

// bcrypt "$2b$" at the given cost.
core::Result<std::string> hashPassword(std::string_view password, int cost);
// Whether the password matches a bcrypt hash text (any of the $2a$/$2b$/$2y$ forms).
bool bcryptMatches(std::string_view hash, std::string_view password);
// The cost written in a bcrypt hash text, or nothing when the text is no bcrypt hash.
std::optional<int> bcryptCost(std::string_view hash);

// Byte-wise comparison that takes the same time wherever the texts differ.
bool sameInConstantTime(std::string_view a, std::string_view b);
// Standard base64 turned URL-safe, without padding.
std::string base64URL(std::string_view bytes);

}  // namespace accounts
