#pragma once
// The account as the local account service keeps it, one JSON record per account. The record
// holds only hashes of what proves who someone is (password, codes, links), never the secrets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/api.h"
#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace accounts {

// Where a sign-up came from; every part is left out of the record when empty.
#define ACCOUNTS_PLACE_FIELDS(F) \
  F(std::string, country, omit)  \
  F(std::string, region, omit)   \
  F(std::string, city, omit)
TV_WALK_FIELDS(Place, ACCOUNTS_PLACE_FIELDS)
inline bool operator==(const Place& a, const Place& b) {
  return a.country == b.country && a.region == b.region && a.city == b.city;
}

// A six-digit code sent by e-mail, kept as its bcrypt hash.
#define ACCOUNTS_CODE_FIELDS(F)      \
  F(std::string, hash, omit)         \
  F(core::Time, expires, omit)       \
  F(int64_t, tries, omit)
struct Code {
  TV_DECLARE_FIELDS(ACCOUNTS_CODE_FIELDS)

  // Counts the try; good only for the right code (surrounding spaces ignored), up to and
  // including the expiry, and for the first five tries.
  bool check(std::string_view typed, core::Time now);
  bool zero() const { return hash.empty() && expires.is_zero() && tries == 0; }
  bool operator==(const Code&) const = default;
};
TV_WALK_FIELDS(Code, ACCOUNTS_CODE_FIELDS)

// A password-reset link, kept as the SHA-256 of its token.
#define ACCOUNTS_LINK_FIELDS(F)      \
  F(std::string, hash, omit)         \
  F(core::Time, expires, omit)       \
  F(int64_t, tries, omit)
struct Link {
  TV_DECLARE_FIELDS(ACCOUNTS_LINK_FIELDS)

  // As Code::check, the token compared by its hash in constant time.
  bool check(std::string_view typed, core::Time now);
  bool zero() const { return hash.empty() && expires.is_zero() && tries == 0; }
  bool operator==(const Link&) const = default;
};
TV_WALK_FIELDS(Link, ACCOUNTS_LINK_FIELDS)

// A signed-out token: its key (tokenKey) and its own expiry in Unix seconds.
#define ACCOUNTS_REVOKED_FIELDS(F) \
  F(std::string, key, kept)        \
  F(int64_t, until, kept)
struct Revoked {
  TV_DECLARE_FIELDS(ACCOUNTS_REVOKED_FIELDS)
  bool operator==(const Revoked&) const = default;
};
TV_WALK_FIELDS(Revoked, ACCOUNTS_REVOKED_FIELDS)

// Account-wide settings: a JSON object kept as its text, and when the web interface stamped the
// change (ms since 1970).
struct House {
  std::string settings;
  int64_t at = 0;
  bool operator==(const House&) const = default;
};
// {"settings":{…},"at":n}, "settings" left out when empty.
core::json::Value toJSON(const House& h);
House houseFromJSON(const core::json::Value& v);

struct Account {
  std::string id;
  std::string name;
  std::string studio;
  std::string email;
  std::string phone;
  std::string country;
  Place signedUpFrom;
  std::string passwordHash;  // the bcrypt text; base64 in the record
  core::Time createdAt;
  bool verified = false;
  int64_t sessionEpoch = 0;
  Code verify;
  Code reset;
  Link resetLink;
  int64_t picture = 0;
  std::string invite;
  House house;
  std::vector<Revoked> revoked;
  int64_t wrongPasswords = 0;
  core::Time wrongSince;
  core::Time lockedUntil;
  int64_t lockStrikes = 0;
  core::Time lastLock;

  // What every operation answers with; the stored record never leaves the service.
  Public view() const;
  bool operator==(const Account&) const = default;
};

// The record as compact JSON, keys in the record's order, empty parts left out.
std::string recordJSON(const Account& a);
// A record from JSON; a member of the wrong kind is an error naming it.
core::Result<Account> recordFromJSON(const core::json::Value& v);

}  // namespace accounts
