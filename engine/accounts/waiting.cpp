// The service's side of invites and the waitlist: the invite steps of sign-up and confirmation,
// joining the waitlist, and the letters about it.
#include <algorithm>

#include "accounts/letters.h"
#include "accounts/service.h"
#include "core/log.h"

namespace accounts {
namespace {

const core::Error& errInviteUsed() {
  static const core::Error e{"This sign-up link has already been used. Log in, or ask the sender for a new one."};
  return e;
}

// The host name of an address: "tessavine.com" of "https://tessavine.com".
std::string_view hostOf(std::string_view address) {
  if (size_t scheme = address.find("://"); scheme != std::string_view::npos) address = address.substr(scheme + 3);
  return address.substr(0, address.find_first_of("/:"));
}

}  // namespace

// Tests from the general to the particular: no link or no invites at all, a link that can't be
// read, one past its end, one already used. The first that applies gives the message.
core::Status Service::inviteLetsIn(const std::string& link) {
  if (trimSpace(link).empty() || !invites) return core::fail(ErrSignupsClosed());
  auto inv = invites->Read(link);
  if (!inv) return core::fail(inv.error());
  // The instant of the end itself still lets in.
  if (now().after(inv->ends)) return core::fail("This sign-up link has expired. Ask the sender for a new one.");
  // One confirmed account among the invited addresses uses up the link for all of them. An
  // unconfirmed one doesn't, so a sign-up left halfway can be started again.
  for (const std::string& email : inv->emails) {
    if (auto a = store->ByEmail(email); a && a->verified) return core::fail(errInviteUsed());
  }
  return {};
}

// Asks whether someone else has confirmed on the same invite. The account's own id is left out, so
// it never blocks itself, and an invite that is no longer found counts as not taken.
bool Service::inviteTaken(const Account& account) {
  if (account.invite.empty() || !invites) return false;
  auto inv = invites->byKey(account.invite);
  if (!inv) return false;
  return std::any_of(inv->emails.begin(), inv->emails.end(), [&](const std::string& email) {
    auto a = store->ByEmail(email);
    return a && a->verified && a->id != account.id;
  });
}

core::Result<std::string> Service::InviteFor(const std::string& link) {
  if (auto lets = inviteLetsIn(link); !lets) return core::fail(lets.error());
  // Read a second time because inviteLetsIn hands back only a status, not the invite.
  auto inv = invites->Read(link);
  if (!inv) return core::fail(inv.error());
  return inv->name;
}

core::Status Service::JoinWaitlist(const std::string& rawName, const std::string& rawEmail, const std::string& rawButton,
                                   const Place& from) {
  if (!waitlist) return core::fail("The waitlist is closed.");
  if (!signupsClosed) return core::fail("Registration is now open.");
  std::string name = cutChars(trimSpace(rawName), 80);
  // The checks below and the entry itself all use this cleaned form, not what was typed.
  std::string email = cleanEmail(rawEmail);
  if (name.empty()) return core::fail("Enter your name.");
  if (!plainAddress(email)) return core::fail("Enter a valid email address.");
  if (isThrowaway(email)) return core::fail("Use a permanent email address.");
  Waiting w;
  w.name = name;
  w.email = email;
  w.joinedAt = now();
  if (!from.country.empty() || !from.region.empty() || !from.city.empty()) w.from = from;
  // Cut before trimming, so leading white space counts towards the 40; the name above is trimmed
  // first and has its 80 to itself.
  w.button = std::string(trimSpace(cutChars(rawButton, 40)));
  auto [added, count, error] = waitlist->add(std::move(w));
  if (!error) return error;
  // An entry that wasn't added still reports success, but no letters go out for it.
  if (!added || !mail) return {};
  tellWaiting(name, email);
  tellTeamAboutWaiting(name, email, count, from);
  return {};
}

void Service::tellWaiting(const std::string& name, const std::string& email) {
  Notice n;
  n.to = name;
  n.preview = "Tessavine opens soon. You'll hear from us the day it does.";
  n.title = "You're on the list";
  n.lines = {"Thanks for joining the Tessavine waitlist. We'll email you the day Tessavine opens, so you can start "
             "designing albums in seconds."};
  n.footerText = fmt::format("You're getting this because you joined the waitlist on {}.", hostOf(kSiteAddress));
  // The entry is already on the list by now, so a letter that fails is only logged and joining
  // still succeeds.
  if (auto sent = mail->Send(email, "You're on the Tessavine waitlist", n.HTML()); !sent) {
    core::logf("waitlist email to {}: {}", email, sent.error().message());
  }
}

void Service::tellTeamAboutWaiting(const std::string& name, const std::string& email, size_t count, const Place& from) {
  // The limiter comes last, so it isn't asked when there is no address or mailer to send with.
  if (teamEmail.empty() || !mail || !waitNotes_.allow(now())) return;
  // Gives " from Leeds, GB" or just " from GB"; a city without a country is left out.
  std::string where;
  if (!from.country.empty()) {
    where = " from " + (from.city.empty() ? from.country : from.city + ", " + from.country);
  }
  // Carries the verb along, so the line ends "1 person is on it now." or "12 people are on it
  // now."
  std::string people = count == 1 ? std::string("1 person is") : fmt::format("{} people are", count);
  std::string line = fmt::format("{} ({}) joined the waitlist{}. {} on it now.", name, email, where, people);
  Notice n;
  n.to = "team";
  n.preview = line;
  n.title = "Someone joined the waitlist";
  n.lines = {line};
  n.footerText = "You're getting this because you run Tessavine.";
  if (auto sent = mail->Send(teamEmail, "Waitlist: " + name, n.HTML()); !sent) {
    core::logf("waitlist note to the team: {}", sent.error().message());
  }
}

}  // namespace accounts
