/*
 * Answers sign-up, log-in, session, reset, profile and house requests from the account records in
 * a store. A request first asks usable(), then finds its account by address or by session token,
 * changes the record and saves it whole. Changes run under mu_, which the shared helpers expect
 * their caller to hold or take themselves, so each helper's side of that bargain matters. Whether
 * a mailer is set decides the flow: with one, an address must be confirmed by a code before a
 * session is given; without one, accounts are confirmed at once. Log-in also passes through the
 * throttling at the end, whose pauses feed a separate watch that can write to the team.
 */
#include "accounts/service.h"

#include <algorithm>
#include <cmath>

#include "accounts/letters.h"
#include "core/ids.h"
#include "core/log.h"
#include "safego/safego.h"

namespace accounts {

namespace {

// Durations here are nanoseconds in an int64_t, the unit that add_ns and sub_ns work in. The
// longest used, 48 hours, is about 1.7e14, far inside the range.
constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;

// The sentences of refusals that are not known errors; made once so that they stay one value.
#define TV_REFUSAL(name, text)            \
  const core::Error& name() {             \
    static const core::Error e{text};     \
    return e;                             \
  }
TV_REFUSAL(errBadCode, "This code is incorrect or has expired. Request a new one.")
TV_REFUSAL(errBadLink, "This link has expired. Request a new one from the log-in screen.")
TV_REFUSAL(errPhoneTaken, "This phone number is already linked to another account.")
TV_REFUSAL(errCodeSent, "A code has already been sent to this email address.")
TV_REFUSAL(errCodeJustSent, "A code has been sent to this email address.")
TV_REFUSAL(errHouseRefused, "Your settings couldn't be saved. Try again.")
#undef TV_REFUSAL

std::string randomID() { return core::random_hex(12); }

// The e-mail address as a URL query value: space as "+", everything but unreserved characters
// percent-encoded.
std::string queryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Sends from a task of its own; the result is not awaited and a failure is not reported.
void sendLater(std::string task, std::shared_ptr<Mailer> mail, std::string to, std::string subject, std::string body) {
  // The task owns its strings and a share of the mailer, so both outlive the caller. Callers may
  // hold mu_, and a slow mail server then doesn't keep other requests waiting.
  safego::Go(std::move(task), [mail = std::move(mail), to = std::move(to), subject = std::move(subject),
                               body = std::move(body)] { (void)mail->Send(to, subject, body); });
}

// Indexed by the number of strikes less one: the first pause lasts 15 minutes, the fourth and
// later ones 24 hours.
const int64_t kPauses[] = {15 * kMinute, kHour, 6 * kHour, 24 * kHour};

}  // namespace

const core::Error& ErrPaused() {
  static const core::Error e{"signing in is paused"};
  return e;
}

// Wraps ErrPaused so that a caller can recognise a pause without reading the sentence, which
// changes with the time left.
core::Error LockedError::error() const {
  return core::Error(fmt::format("Too many wrong passwords, so signing in is paused for your safety. Try again in {}, "
                                 "or choose a new password with Forgot it? to get in now.",
                                 wait(left)),
                     ErrPaused());
}

std::string wait(int64_t d) {
  // Adding half a unit before the division rounds to the nearest whole unit: 100 minutes in hours
  // is (100 + 30) / 60 = 2.
  auto rounded = [d](int64_t unit) { return (d + unit / 2) / unit; };
  // The limits keep the plurals right. From 90 minutes on, rounding gives at least 2 hours, and
  // from 90 seconds on at least 2 minutes, so "1 hours" and "1 minutes" can't appear. Zero or a
  // negative time reads "a minute".
  if (d >= 90 * kMinute) return fmt::format("{} hours", rounded(kHour));
  if (d >= kHour) return "an hour";
  if (d < 90 * kSecond) return "a minute";
  return fmt::format("{} minutes", rounded(kMinute));
}

std::string deviceName(const std::string& ua) {
  if (ua.starts_with("Tessavine app")) return "the Tessavine app";
  auto has = [&ua](std::string_view s) { return ua.find(s) != std::string::npos; };
  auto safari = [&ua] {
    // Version/[\d.]+ .*Safari
    for (size_t at = ua.find("Version/"); at != std::string::npos; at = ua.find("Version/", at + 1)) {
      size_t k = at + 8;
      while (k < ua.size() && ((ua[k] >= '0' && ua[k] <= '9') || ua[k] == '.')) ++k;
      // At least one digit or dot must follow "Version/", then a space, then "Safari" somewhere
      // later. In "Version/17.4 Safari/605" k stops at the space after 17.4, and the match holds.
      if (k > at + 8 && k < ua.size() && ua[k] == ' ' && ua.find("Safari", k + 1) != std::string::npos) return true;
    }
    return false;
  };
  // The order matters: Edge also names Chrome in its user agent, and Chrome also names Safari, so
  // the more particular name has to be tried first.
  std::string browser = has("Edg/") ? "Edge" : has("Chrome/") ? "Chrome" : has("Firefox/") ? "Firefox" : safari() ? "Safari" : "A browser";
  // Order matters here too: an iPhone says "like Mac OS X" and Android says "Linux", so both are
  // tested before the systems they mention.
  std::string system = has("Windows")    ? "Windows"
                       : has("iPhone")   ? "iPhone or iPad"
                       : has("iPad")     ? "iPhone or iPad"
                       : has("Android")  ? "Android"
                       : has("Mac OS X") ? "Mac"
                       : has("Linux")    ? "Linux"
                                         : "an unknown device";
  return browser + " on " + system;
}

core::Result<std::string> profilePhone(std::string_view country, std::string_view phone) {
  std::string_view t = trimSpace(phone);
  if (t.starts_with("+")) {
    // A number with "+" is taken without the country's rules when 8 to 15 digits are left. With
    // fewer or more, it isn't refused here but goes on to fullPhone, which decides.
    std::string digits = onlyDigits(t);
    if (digits.size() >= 8 && digits.size() <= 15) return "+" + digits;
  }
  return fullPhone(country, phone);
}

// A store that opened wins, whatever storeProblem says. Code that uses store without a null check
// relies on this having been asked first.
core::Status Service::usable() const {
  if (store) return {};
  if (storeProblem) return core::fail(*storeProblem);
  return core::fail("Accounts can't be kept on this computer.");
}

const std::string& Service::dummyHash() {
  // Made on first need, at the same cost as real passwords, so that comparing with it takes about
  // as long. call_once doesn't repeat the work if hashing fails: dummy_ then stays empty for the
  // life of the service.
  std::call_once(dummyOnce_, [this] {
    if (auto h = hashPassword(randomID(), passwordCost)) dummy_ = std::move(*h);
  });
  return dummy_;
}

// An account without a password still goes through a full bcrypt comparison, against the dummy
// hash. The last condition makes the answer false even if that comparison were to succeed.
bool Service::passwordMatches(const std::string& password, const Account& a) {
  const std::string& hash = a.passwordHash.empty() ? dummyHash() : a.passwordHash;
  bool ok = bcryptMatches(hash, password);
  return ok && !a.passwordHash.empty();
}

// The token carries the epoch that the record has at this moment, so a caller that raises
// sessionEpoch must do so before calling this.
std::string Service::issue(const Account& a) { return tokens.Issue(a.id, a.sessionEpoch, now()); }

// Unconfirmed accounts don't hold a number, and ignoreID lets an account keep its own. A store
// that isn't a PhoneIndex can't be searched by number, so there nothing counts as taken.
bool Service::phoneTaken(const std::string& phone, const std::string& ignoreID) {
  auto* index = dynamic_cast<PhoneIndex*>(store.get());
  if (index == nullptr || phone.empty()) return false;
  auto a = index->ByPhone(phone);
  return a && a->verified && a->id != ignoreID;
}

// Takes no lock itself, because LogOut and other callers already hold mu_, which can't be locked
// twice by one thread. Every failure gives the same error, whatever the cause.
core::Result<Account> Service::sessionAccount(const std::string& token) {
  auto checked = tokens.Check(token, now());
  if (!checked) return core::fail(ErrSessionExpired());
  auto a = store->ByID(checked->first);
  // The epochs must be equal: a token issued at epoch 3 stops working once the record says 4. An
  // unconfirmed account is refused only when there is a mailer to confirm it with.
  if (!a || a->sessionEpoch != checked->second || (!a->verified && mail)) return core::fail(ErrSessionExpired());
  std::string key = tokenKey(token);
  for (const Revoked& r : a->revoked) {
    if (r.key == key) return core::fail(ErrSessionExpired());
  }
  return std::move(*a);
}

// Runs before the lock, so its look for an existing address is only an early answer; SignUp asks
// again under mu_ before saving. With a mailer, an unconfirmed account doesn't block its address
// here.
core::Status Service::signUpProblem(const std::string& name, const std::string& studio, const std::string& email,
                                    const std::string& password) {
  if (auto p = nameAndAddressProblem(name, studio, email); !p) return p;
  if (auto found = store->ByEmail(email); found && (found->verified || !mail)) return core::fail(ErrAccountExists());
  return checkPassword(password, name, email, breached);
}

core::Result<Signed> Service::SignUp(const Signup& form) {
  if (auto u = usable(); !u) return core::fail(u.error());
  if (signupsClosed) {
    if (auto lets = inviteLetsIn(form.invite); !lets) return core::fail(lets.error());
  }
  std::string email = cleanEmail(form.email);
  std::string name(trimSpace(form.name));
  std::string studio(trimSpace(form.studio));
  if (auto p = signUpProblem(name, studio, email, form.password); !p) return core::fail(p.error());
  auto phone = fullPhone(form.country, form.phone);
  if (!phone) return core::fail(phone.error());
  if (phoneTaken(*phone, "")) return core::fail(errPhoneTaken());
  // The invite keeps the address from here on, even when a later step refuses.
  if (signupsClosed) {
    if (auto noted = invites->noteEmail(form.invite, email); !noted) return core::fail(noted.error());
  }
  // Bcrypt is slow on purpose, so the hash is made before mu_ is taken and other requests don't
  // wait for it.
  auto hash = hashPassword(form.password, passwordCost);
  if (!hash) return core::fail(hash.error());

  Account a;
  a.id = randomID();
  a.name = name;
  a.studio = studio;
  a.email = email;
  a.phone = *phone;
  a.country = std::string(trimSpace(form.country));
  for (char& c : a.country) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  a.signedUpFrom = form.from;
  a.passwordHash = std::move(*hash);
  a.createdAt = now();
  // Without a mailer no code could ever arrive, so the account counts as confirmed from the start.
  a.verified = !mail;
  if (signupsClosed) a.invite = keyOf(secretOf(form.invite));

  std::lock_guard lock(mu_);
  // Another sign-up for the address may have been saved since the first check, so it is looked up
  // again now that nothing can slip in between.
  if (auto found = store->ByEmail(email)) {
    if (found->verified || !mail) return core::fail(ErrAccountExists());
    core::Time t = now();
    // While the earlier code is still valid, only someone who knows the password of the waiting
    // sign-up may replace it. Once it has expired, anyone may sign up with the address anew.
    if (!t.after(found->verify.expires) && !passwordMatches(form.password, *found)) return core::fail(errCodeSent());
    // Refuses a repeat while the code has more than 29 minutes left. With an expiry of 12:30, a
    // repeat at 12:00 is refused and one at 12:01 goes through.
    if (t.before(found->verify.expires.add_ns(-29 * kMinute))) return core::fail(errCodeJustSent());
    a.id = found->id;  // an unconfirmed sign-up made again replaces the old one
  }
  if (!mail) {
    if (auto s = store->Save(a); !s) return core::fail(core::wrapf(s.error(), "your account could not be saved"));
    return Signed{a.view(), issue(a)};
  }
  // sendVerifyCode also saves the account, so there is no Save on this path. If the letter can't
  // be sent, the unconfirmed account stays stored. The empty token says that no session starts
  // before the code is entered.
  if (auto s = sendVerifyCode(a); !s) return core::fail(s.error());
  return Signed{a.view(), ""};
}

// The try is counted before the password is compared, so guesses made at the same time each use
// one up. reserveTry, wrongPassword, clearLock and upgradeScramble lock mu_ themselves, so it must
// not be held across these calls.
core::Result<Signed> Service::LogIn(const std::string& rawEmail, const std::string& password) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::string email = cleanEmail(rawEmail);
  if (auto r = reserveTry(email); !r) return core::fail(r.error());
  auto a = store->ByEmail(email);
  // An address without an account is answered at once: there is no hash to compare with.
  if (!a || !passwordMatches(password, *a)) {
    // Fails only when this try set off a pause, and the person then reads about the pause instead
    // of the plain wrong-log-in answer.
    if (auto w = wrongPassword(email); !w) return core::fail(w.error());
    return core::fail(ErrWrongLogin());
  }
  clearLock(a->id);
  upgradeScramble(a->id, password);
  if (!a->verified && mail) {
    std::lock_guard lock(mu_);
    // Read again because clearLock and upgradeScramble may have saved the record since. Saving the
    // older copy would bring back the old count and hash.
    auto fresh = store->ByID(a->id);
    if (!fresh) return core::fail(ErrWrongLogin());
    if (auto s = sendVerifyCode(*fresh); !s) return core::fail(s.error());
    return core::fail(ErrConfirmEmail());
  }
  // The epoch comes from the first read. If the password was changed meanwhile, the stored epoch
  // is higher and sessionAccount refuses this token.
  return Signed{a->view(), issue(*a)};
}

// Strengthening has to happen at log-in, the moment when the plain password is at hand. A stored
// cost of 10 with passwordCost 12 is hashed anew; an equal or higher cost, or one that can't be
// read, is left alone.
void Service::upgradeScramble(const std::string& id, const std::string& password) {
  std::lock_guard lock(mu_);
  auto a = store->ByID(id);
  if (!a) return;
  auto cost = bcryptCost(a->passwordHash);
  if (!cost || *cost >= passwordCost) return;
  auto hash = hashPassword(password, passwordCost);
  if (!hash) return;
  a->passwordHash = std::move(*hash);
  (void)store->Save(*a);  // the older hash still works; the next sign-in tries again
}

core::Result<Public> Service::Me(const std::string& token) {
  if (auto u = usable(); !u) return core::fail(u.error());
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  return a->view();
}

// A token that no longer stands for a session counts as logged out already, so the answer is
// success and nothing is saved.
core::Status Service::LogOut(const std::string& token) {
  if (auto u = usable(); !u) return u;
  std::lock_guard lock(mu_);
  core::Time t = now();
  auto parsed = tokens.parse(token, t);
  if (!parsed) return {};
  auto a = sessionAccount(token);
  if (!a) return {};
  std::vector<Revoked> kept;
  for (const Revoked& r : a->revoked) {
    // An entry is needed only until its token would have expired by itself, so older ones are
    // dropped here and the list doesn't grow for ever.
    if (r.until >= t.unix_sec) kept.push_back(r);
  }
  // Leaves room for one more within a limit of 200: of 230 entries the first 31 go, 199 stay and
  // the new one makes 200.
  if (kept.size() >= 200) kept.erase(kept.begin(), kept.end() - 199);
  kept.push_back(Revoked{tokenKey(token), parsed->expiry});
  a->revoked = std::move(kept);
  return store->Save(*a);
}

core::Result<Signed> Service::LogOutEverywhere(const std::string& token) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  // Raising the epoch ends every token issued so far, including the one passed in. The caller goes
  // on with the fresh one, which is handed out only if the save succeeds.
  a->sessionEpoch++;
  std::string fresh = issue(*a);
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  return Signed{a->view(), fresh};
}

// ---- verification and reset ----

core::Status Service::sendVerifyCode(Account& a) {
  // Only the kept form goes into the record; the code itself goes into the letter. Callers hold
  // mu_ and have made sure there is a mailer. Saving comes first, so that a code that arrives can
  // be checked, and it replaces any earlier code.
  auto [code, kept] = newCode(now());
  a.verify = kept;
  if (auto s = store->Save(a); !s) return s;
  outgoing letter = verifyCodeEmail(a.name, code);
  return mail->Send(a.email, letter.subject, letter.body);
}

core::Result<Signed> Service::VerifyEmail(const std::string& email, const std::string& code) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = store->ByEmail(cleanEmail(email));
  // An unknown address and one already confirmed get the same answer as a wrong code.
  if (!a || a->verified) return core::fail(errBadCode());
  bool good = a->verify.check(code, now());
  // A good code can still be refused for a used invite or a phone number that another account
  // confirmed first. Both return before Save, so nothing of this try is stored.
  if (good && inviteTaken(*a)) {
    return core::fail("This sign-up link has already been used. Log in, or ask the sender for a new one.");
  }
  if (good && phoneTaken(a->phone, a->id)) return core::fail(errPhoneTaken());
  if (good) {
    a->verified = true;
    a->verify = Code{};
  }
  // Saved after a wrong code too, because check may have changed the record by counting the try.
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  if (!good) return core::fail(errBadCode());
  return Signed{a->view(), issue(*a)};
}

// An unknown address, a confirmed one and a service without a mailer all get plain success with
// nothing sent.
core::Status Service::ResendVerification(const std::string& email) {
  if (auto u = usable(); !u) return u;
  if (!mail) return {};
  std::lock_guard lock(mu_);
  auto a = store->ByEmail(cleanEmail(email));
  if (a && !a->verified) return sendVerifyCode(*a);
  return {};
}

core::Result<std::string> Service::RequestReset(const std::string& email) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = store->ByEmail(cleanEmail(email));
  if (!a) return std::string();
  // With a mailer, resetWith refuses unconfirmed accounts, so a reset code would be useless; they
  // get a new confirmation code instead.
  if (!a->verified && mail) {
    if (auto s = sendVerifyCode(*a); !s) return core::fail(s.error());
    return std::string();
  }
  core::Time t = now();
  // The old count of tries is carried over until 23 hours 30 minutes past the old code's expiry.
  // If that code expired at 12:30, a request before 12:00 the next day keeps its tries, so asking
  // again and again doesn't buy more guesses.
  auto [code, kept] = newCode(t);
  // A new code within a day of the last one gives no fresh tries.
  if (!a->reset.hash.empty() && t.before(a->reset.expires.add_ns(23 * kHour + 30 * kMinute))) kept.tries = a->reset.tries;
  auto [link, linkKept] = newLink(t);
  a->reset = kept;
  a->resetLink = linkKept;
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  // Without a mailer the caller gets the code itself. An empty string means either that a letter
  // went out or that no account was found.
  if (!mail) return code;
  // The details stand after "#", a part of the address that browsers don't send to the server. The
  // address is escaped, since a "+" or "&" in it would otherwise change how the rest is read.
  std::string address = std::string(kSiteAddress) + "/account#reset&email=" + queryEscape(a->email) + "&token=" + link;
  outgoing letter = resetEmail(a->name, address, code);
  auto sent = mail->Send(a->email, letter.subject, letter.body);
  if (!sent) return core::fail(sent.error());
  return std::string();
}

template <class Check>
core::Result<Signed> Service::resetWith(const std::string& email, const std::string& next, const core::Error& refusal,
                                        Check check) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = store->ByEmail(cleanEmail(email));
  if (!a || (!a->verified && mail)) return core::fail(refusal);
  // The new password is judged before the code, so one that breaks the rules doesn't cost a try
  // and the same code can be used again.
  if (auto p = checkPassword(next, a->name, a->email, breached); !p) return core::fail(p.error());
  // check may change the record, so it gets a reference, and the record moves on only afterwards.
  // setPassword takes no lock, since mu_ is held here.
  if (check(*a)) return setPassword(next, std::move(*a));
  (void)store->Save(*a);  // the try is counted; a failure to count it is no reason to say more
  return core::fail(refusal);
}

core::Result<Signed> Service::ResetPassword(const std::string& email, const std::string& code, const std::string& next) {
  return resetWith(email, next, errBadCode(), [&](Account& a) { return a.reset.check(code, now()); });
}

core::Result<Signed> Service::ResetWithLink(const std::string& email, const std::string& link, const std::string& next) {
  return resetWith(email, next, errBadLink(), [&](Account& a) { return a.resetLink.check(link, now()); });
}

// The shared end of both resets and ChangePassword, called with mu_ held. It also lifts any pause,
// so choosing a new password lets the owner in at once.
core::Result<Signed> Service::setPassword(const std::string& next, Account a) {
  auto hash = hashPassword(next, passwordCost);
  if (!hash) return core::fail(hash.error());
  a.passwordHash = std::move(*hash);
  // Code and link are cleared together, so using one also ends the other.
  a.reset = Code{};
  a.resetLink = Link{};
  a.wrongPasswords = 0;
  a.wrongSince = core::Time{};
  a.lockedUntil = core::Time{};
  a.lastLock = core::Time{};
  a.lockStrikes = 0;
  a.sessionEpoch++;  // every other device is signed out
  if (auto s = store->Save(a); !s) return core::fail(s.error());
  if (mail) {
    outgoing letter = passwordChangedEmail(a.name);
    sendLater("password-changed email", mail, a.email, letter.subject, letter.body);
  }
  return Signed{a.view(), issue(a)};
}

// ---- profile, password, house ----

core::Result<Public> Service::UpdateProfile(const std::string& token, const Profile& p) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  std::string name(trimSpace(p.name));
  std::string studio(trimSpace(p.studio));
  if (name.empty()) return core::fail("Enter your name.");
  if (studio.empty()) return core::fail("Enter your studio name.");
  std::string phone;
  // A blank phone is allowed and removes the stored number. Otherwise the number is read by the
  // rules of the account's own country, not one from the form.
  if (!trimSpace(p.phone).empty()) {
    auto full = profilePhone(a->country, p.phone);
    if (!full) return core::fail(full.error());
    phone = std::move(*full);
  }
  if (!phone.empty() && phoneTaken(phone, a->id)) return core::fail(errPhoneTaken());
  a->name = name;
  a->studio = studio;
  a->phone = phone;
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  return a->view();
}

core::Result<Signed> Service::ChangePassword(const std::string& token, const std::string& current,
                                             const std::string& next) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  if (!passwordMatches(current, *a)) return core::fail(ErrWrongCurrentPassword());
  if (auto c = checkPassword(next, a->name, a->email, breached); !c) return core::fail(c.error());
  // The token passed in stops working here, because setPassword raises the epoch; the caller must
  // go on with the one in the answer.
  return setPassword(next, std::move(*a));
}

core::Result<accounts::House> Service::House(const std::string& token) {
  if (auto u = usable(); !u) return core::fail(u.error());
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  return a->house;
}

core::Result<accounts::House> Service::SetHouse(const std::string& token, const accounts::House& h,
                                                accounts::House* stored) {
  if (auto u = usable(); !u) return core::fail(u.error());
  std::lock_guard lock(mu_);
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  std::string settings(trimSpace(h.settings));
  // The test for empty has to come before settings[0]. The limit is in bytes after trimming: 4096
  // pass, 4097 don't. Asking for "{" keeps out arrays, numbers and other valid JSON that isn't an
  // object.
  if (settings.empty() || settings.size() > 4096 || settings[0] != '{' || !core::json::Value::accept(settings)) {
    if (stored != nullptr) *stored = a->house;
    return core::fail(errHouseRefused());
  }
  // With a stored time of 100, changes at 90 or 100 get the stored house back as a success, and
  // 101 replaces it.
  if (h.at <= a->house.at) return a->house;  // an older change, or the same one again, loses
  a->house = accounts::House{settings, h.at};
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  return a->house;
}

// ---- throttling ----

core::Status Service::reserveTry(const std::string& email) {
  std::lock_guard lock(mu_);
  auto a = store->ByEmail(email);
  // Without a record there is nowhere to keep a count, so the try goes ahead and LogIn answers it.
  if (!a) return {};
  core::Time t = now();
  // Tries during a pause are turned away before the counting, so they neither use up tries nor
  // make the pause longer.
  if (t.before(a->lockedUntil)) return core::fail(LockedError{a->lockedUntil.sub_ns(t)}.error());
  // The 15 minutes run from the first counted try and don't slide: after a first try at 10:00, one
  // at 10:15 starts a new count.
  if (a->wrongPasswords == 0 || t.sub_ns(a->wrongSince) >= 15 * kMinute) {
    a->wrongPasswords = 0;
    a->wrongSince = t;
  }
  if (a->wrongPasswords >= kMaxTries) return core::fail(ErrTooManyAttempts());
  // The try is paid for in advance and clearLock gives it back after a right password. If the
  // count can't be saved, the log-in is refused.
  a->wrongPasswords++;
  return store->Save(*a);
}

core::Status Service::wrongPassword(const std::string& email) {
  std::lock_guard lock(mu_);
  auto a = store->ByEmail(email);
  if (!a) return {};
  core::Time t = now();
  // Only a wrong password that finds all the tries used up starts a pause. The second test keeps a
  // guess that ran alongside from adding a strike to a pause already under way.
  if (a->wrongPasswords < kMaxTries || t.before(a->lockedUntil)) return {};
  // Strikes are forgotten when more than 48 hours have passed since the last pause began, so the
  // next one is 15 minutes again.
  if (!a->lastLock.is_zero() && t.sub_ns(a->lastLock) > 48 * kHour) a->lockStrikes = 0;
  a->lockStrikes++;
  // The cap at 4 keeps the index inside the table: strike 2 reads entry 1, an hour, and strike 7
  // reads entry 3, 24 hours.
  int64_t pause = kPauses[std::min<int64_t>(a->lockStrikes, 4) - 1];
  a->lockedUntil = t.add_ns(pause);
  a->lastLock = t;
  // Starts a clean count, so the full number of tries is there again when the pause ends.
  a->wrongPasswords = 0;
  a->wrongSince = core::Time{};
  if (!store->Save(*a)) return {};  // not kept, so not paused
  // mu_ is held here and accountPaused takes watch_.mu inside it. Locking the two in the opposite
  // order elsewhere could leave two threads waiting for each other.
  accountPaused();
  if (mail) {
    sendLater("sign-in paused email", mail, a->email, "Sign-in to your Tessavine account is paused",
              pausedEmail(a->name, wait(pause)));
  }
  return core::fail(LockedError{pause}.error());
}

void Service::clearLock(const std::string& id) {
  std::lock_guard lock(mu_);
  auto a = store->ByID(id);
  // Nothing to clear means no write to the store.
  if (!a || (a->wrongPasswords == 0 && a->lockStrikes == 0 && a->lockedUntil.is_zero())) return;
  a->wrongPasswords = 0;
  a->wrongSince = core::Time{};
  a->lockedUntil = core::Time{};
  a->lockStrikes = 0;
  a->lastLock = core::Time{};
  (void)store->Save(*a);  // a count left standing only makes the next pause come sooner
}

void Service::accountPaused() {
  if (teamEmail.empty() || !mail) return;
  core::Time t = now();
  bool due = false;
  size_t count = 0;
  {
    std::lock_guard lock(watch_.mu);
    // Keeps only the pauses of the last hour, so the size of the list is the count that the note
    // reports.
    std::erase_if(watch_.paused, [&](const core::Time& p) { return t.sub_ns(p) >= kHour; });
    watch_.paused.push_back(t);
    count = watch_.paused.size();
    // room() must stay last: a yes from it also uses up one of the hour's notes, so it may be
    // asked only when everything else already calls for one.
    due = count >= 5 && (watch_.lastMany.is_zero() || t.sub_ns(watch_.lastMany) >= 6 * kHour) && room(t);
    if (due) watch_.lastMany = t;
  }
  // The note goes out after watch_.mu is released.
  if (!due) return;
  tellTeam("Log-in: several accounts were paused",
           {fmt::format("{} accounts were paused in the last hour after wrong passwords.", count),
            "One or two is normal: people forget passwords. Several at once usually means a robot is guessing.",
            "Nothing is needed from you. Each account paused itself (15 minutes first, then longer), so guessing "
            "doesn't get far, and its owner was emailed. If it carries on for hours, block the address in Cloudflare."});
}

// Allows three notes in any hour and records the one it allows. After notes at 10:00, 10:10 and
// 10:20 the next is possible at 11:00. The caller holds watch_.mu.
bool Service::room(core::Time t) {
  std::erase_if(watch_.sent, [&](const core::Time& s) { return t.sub_ns(s) >= kHour; });
  if (watch_.sent.size() >= 3) return false;
  watch_.sent.push_back(t);
  return true;
}

// Doesn't check for a mailer or a team address; accountPaused has done so before it calls.
void Service::tellTeam(const std::string& subject, const std::vector<std::string>& lines) {
  sendLater("log-in attack note", mail, teamEmail, subject, teamNote(subject, lines));
}

void Service::LoginAlert(const Public& account, const std::string& userAgent, const std::string& where) {
  if (!mail || account.email.empty()) return;
  core::Time t = now();
  // Without an offset civil() gives the hours in UTC, as the text says. Hour 7 and minute 5 are
  // written 07:05.
  t.offset_sec = 0;
  core::Time::Civil c = t.civil();
  static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  std::string when = fmt::format("{} {} {}, {:02d}:{:02d} UTC", c.day, kMonths[c.month - 1], c.year, c.hour, c.min);
  // An alert that can't go out changes nothing.
  (void)mail->Send(account.email, "New log-in to Tessavine",
                   loginAlertEmail(account.name, deviceName(userAgent), where, when));
}

// ---- the desktop's service ----

std::shared_ptr<Service> localAccounts(const std::string& dataFolder, std::string tokenSecret) {
  // No mailer is set, which puts the whole service on the paths where accounts are confirmed at
  // once.
  auto s = std::make_shared<Service>();
  s->tokens.secret = std::move(tokenSecret);
  std::string first = dataFolder + "/accounts.json";
  auto opened = OpenFileStore(first);
  if (opened) {
    s->store = *opened;
    return s;
  }
  core::logf("local accounts: {} can't be opened, so accounts-new.json is used instead: {}", first, opened.error());
  std::string second = dataFolder + "/accounts-new.json";
  // The second store starts from whatever its own file holds; nothing is copied over from the
  // first.
  auto fallback = OpenFileStore(second);
  if (fallback) {
    s->store = *fallback;
    return s;
  }
  core::logf("local accounts: {} can't be opened either, so signing in on this computer won't work: {}", second,
             fallback.error());
  // The service is returned even so, with store left null, so usable() can give this reason to
  // each request that asks it.
  s->storeProblem = core::wrapf(fallback.error(), "The accounts kept in {} can't be opened", second + ".d");
  return s;
}

}  // namespace accounts
