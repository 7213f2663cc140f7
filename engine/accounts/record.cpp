/*
 * Turns an account into its stored JSON record and back, and judges the codes and links a person
 * types. recordJSON writes the members in a fixed order and recordFromJSON reads the same keys, so
 * a member added to one must be added to the other. The house part takes its own way through
 * toJSON and houseFromJSON. A check raises the try count only on the object in memory, so the
 * caller has to store the account afterwards for the count to last.
 */
#include "accounts/record.h"

#include "accounts/store.h"
#include "accounts/tokens.h"
#include "core/ids.h"

namespace json = core::json;

namespace accounts {

namespace {

// Counts a try on a code or link that may still be used; false when it may not.
template <class Kept>
bool countTry(Kept& k, core::Time now) {
  // A try at the very moment of expiry still passes, since only a later time is refused. A refused
  // try leaves the count as it was.
  if (k.hash.empty() || now.after(k.expires) || k.tries >= kMaxTries) return false;
  ++k.tries;
  return true;
}

}  // namespace

bool Code::check(std::string_view typed, core::Time now) {
  // The try is counted before the hash is compared, so right and wrong guesses both use one up,
  // and a spent code costs no bcrypt work.
  return countTry(*this, now) && bcryptMatches(hash, trimSpace(typed));
}

bool Link::check(std::string_view typed, core::Time now) {
  return countTry(*this, now) && sameInConstantTime(linkHash(trimSpace(typed)), hash);
}

json::Value toJSON(const House& h) {
  json::Value v = json::Value::object();
  if (!h.settings.empty()) {
    auto parsed = json::parse(h.settings);
    // Settings text that doesn't parse is written as an empty object, so the record around it
    // stays valid JSON.
    v["settings"] = parsed ? *parsed : json::Value::object();
  }
  v["at"] = h.at;
  return v;
}

House houseFromJSON(const json::Value& v) {
  House h;
  if (!v.is_object()) return h;
  // A null counts as missing. The value is dumped afresh, so the text may differ in spacing from
  // the one first saved.
  if (const json::Value* s = json::find(v, "settings"); s != nullptr && !s->is_null()) h.settings = json::dump(*s);
  (void)json::get(v, "at", h.at);  // a stamp of the wrong kind counts as none
  return h;
}

Public Account::view() const {
  // Values meet Public's members by position, so this order must follow its declaration.
  return Public{id, name, studio, email, phone, country, verified, picture};
}

namespace {

template <class T>
void member(json::Writer& w, std::string_view key, const T& x, bool always) {
  if (!always && json::is_empty(x)) return;
  w.key(key);
  json::write_value(w, x);
}

bool emptyPlace(const Place& p) { return p.country.empty() && p.region.empty() && p.city.empty(); }

}  // namespace

std::string recordJSON(const Account& a) {
  json::Writer w;
  w.begin_object();
  member(w, "id", a.id, true);
  member(w, "name", a.name, true);
  member(w, "studio", a.studio, true);
  member(w, "email", a.email, true);
  member(w, "phone", a.phone, true);
  member(w, "country", a.country, true);
  if (!emptyPlace(a.signedUpFrom)) member(w, "signedUpFrom", a.signedUpFrom, true);
  w.key("passwordHash");
  w.value(core::base64_encode(a.passwordHash));
  member(w, "createdAt", a.createdAt, true);
  member(w, "verified", a.verified, true);
  member(w, "sessionEpoch", a.sessionEpoch, true);
  if (!a.verify.zero()) member(w, "verify", a.verify, true);
  if (!a.reset.zero()) member(w, "reset", a.reset, true);
  if (!a.resetLink.zero()) member(w, "resetLink", a.resetLink, true);
  member(w, "picture", a.picture, false);
  member(w, "invite", a.invite, false);
  // A stamp without settings is kept too: at = 5 with no text gives {"at":5}.
  if (!a.house.settings.empty() || a.house.at != 0) {
    w.key("house");
    w.value(toJSON(a.house));
  }
  member(w, "revoked", a.revoked, false);
  member(w, "wrongPasswords", a.wrongPasswords, false);
  member(w, "wrongSince", a.wrongSince, false);
  member(w, "lockedUntil", a.lockedUntil, false);
  member(w, "lockStrikes", a.lockStrikes, false);
  member(w, "lastLock", a.lastLock, false);
  w.end_object();
  return w.take();
}

core::Result<Account> recordFromJSON(const json::Value& v) {
  if (!v.is_object()) return core::fail(json::wrong_kind("an object", v));
  Account a;
  std::string hash64;
  core::Status s;
  auto take = [&](std::string_view key, auto& out) {
    // After the first failure the later calls do nothing, so the error is that of the first bad
    // member in this order.
    if (s) s = json::fields_detail::read_field(v, key, out, json::kept);
  };
  take("id", a.id);
  take("name", a.name);
  take("studio", a.studio);
  take("email", a.email);
  take("phone", a.phone);
  take("country", a.country);
  take("signedUpFrom", a.signedUpFrom);
  take("passwordHash", hash64);
  take("createdAt", a.createdAt);
  take("verified", a.verified);
  take("sessionEpoch", a.sessionEpoch);
  take("verify", a.verify);
  take("reset", a.reset);
  take("resetLink", a.resetLink);
  take("picture", a.picture);
  take("invite", a.invite);
  take("revoked", a.revoked);
  take("wrongPasswords", a.wrongPasswords);
  take("wrongSince", a.wrongSince);
  take("lockedUntil", a.lockedUntil);
  take("lockStrikes", a.lockStrikes);
  take("lastLock", a.lastLock);
  if (!s) return core::fail(s.error());
  if (const json::Value* h = json::find(v, "house"); h != nullptr && !h->is_null()) {
    // Checked here because houseFromJSON would quietly turn a wrong kind into an empty House.
    if (!h->is_object()) return core::fail(json::in_field("house", json::wrong_kind("an object", *h)));
    a.house = houseFromJSON(*h);
  }
  if (!hash64.empty()) {
    auto raw = core::base64_decode(hash64);
    if (!raw) return core::fail(json::in_field("passwordHash", core::Error("should be base64 text", raw.error())));
    a.passwordHash = std::move(*raw);
  }
  return a;
}

}  // namespace accounts
