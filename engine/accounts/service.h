#pragma once
// The local account service: the account operations of API answered from accounts kept on this
// computer. The desktop program makes it with a file store and a token key and nothing else, so
// accounts count as confirmed from sign-up, no letter is ever sent and a reset request answers
// the code itself. The branches for a service with a mailer are here too, since the same
// operations serve both.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "accounts/api.h"
#include "accounts/invites.h"
#include "accounts/record.h"
#include "accounts/reports.h"
#include "accounts/rules.h"
#include "accounts/store.h"
#include "accounts/tokens.h"
#include "core/error.h"
#include "core/timeval.h"

namespace accounts {

// Sends letters. The desktop has none.
class Mailer {
 public:
  virtual ~Mailer() = default;
  virtual core::Status Send(const std::string& to, const std::string& subject, const std::string& body) = 0;
};

// The profile-picture folder; an account's picture is <folder>/<id>.jpg.
struct Pictures {
  std::string folder;
  std::string File(const std::string& id) const;
};

// The product's web site, without a trailing "/": the account pages that letters link to.
inline constexpr std::string_view kSiteAddress = "https://tessavine.com";

// What every paused account's refusal wraps, so that callers can tell a pause by identity.
const core::Error& ErrPaused();

// A paused account's refusal; its text says how long the pause still lasts.
struct LockedError {
  int64_t left = 0;  // nanoseconds until the pause ends
  core::Error error() const;
};

// The time left as words: "a minute", "%d minutes", "an hour", "%d hours".
std::string wait(int64_t ns);
// "Chrome on Mac", "the Tessavine app", "A browser on an unknown device"…
std::string deviceName(const std::string& userAgent);

class Service : public API {
 public:
  // Where accounts are kept; when none could be opened, `storeProblem` says why and every
  // operation answers it.
  std::shared_ptr<Store> store;
  std::optional<core::Error> storeProblem;
  Tokens tokens;
  std::shared_ptr<Mailer> mail;
  BreachTest breached;
  std::function<core::Time()> clock;
  std::optional<Pictures> pictures;
  std::string teamEmail;
  // Sign-up needs an invite, and the waitlist is open.
  bool signupsClosed = false;
  std::shared_ptr<Waitlist> waitlist;
  std::optional<Invites> invites;
  // Where received problem and crash reports are kept; empty: none are taken.
  std::string problemsFolder;
  // The bcrypt cost of passwords; lower only in tests, where cost 12 would take minutes.
  int passwordCost = kPasswordCost;

  core::Result<Signed> SignUp(const Signup& s) override;
  core::Result<Signed> LogIn(const std::string& email, const std::string& password) override;
  core::Result<Public> Me(const std::string& token) override;
  core::Status LogOut(const std::string& token) override;
  core::Result<Signed> LogOutEverywhere(const std::string& token) override;
  core::Result<Signed> VerifyEmail(const std::string& email, const std::string& code) override;
  core::Status ResendVerification(const std::string& email) override;
  core::Result<std::string> RequestReset(const std::string& email) override;
  core::Result<Signed> ResetPassword(const std::string& email, const std::string& code, const std::string& next) override;
  core::Result<Signed> ResetWithLink(const std::string& email, const std::string& link, const std::string& next);
  core::Result<Public> UpdateProfile(const std::string& token, const Profile& p) override;
  core::Result<Signed> ChangePassword(const std::string& token, const std::string& current,
                                      const std::string& next) override;
  core::Result<accounts::House> House(const std::string& token);
  // A change newer than the stored one is kept; an older one, or one of the same time, gives the
  // stored house. When the settings are refused, `stored` (if given) receives the stored house.
  core::Result<accounts::House> SetHouse(const std::string& token, const accounts::House& h,
                                         accounts::House* stored = nullptr);
  core::Result<Public> SetPicture(const std::string& token, std::string_view bytes);
  core::Result<Public> RemovePicture(const std::string& token);
  // Invites and the waitlist (no desktop caller).
  core::Status JoinWaitlist(const std::string& name, const std::string& email, const std::string& button,
                            const Place& from);
  core::Result<std::string> InviteFor(const std::string& link);
  core::Status inviteLetsIn(const std::string& link);
  bool inviteTaken(const Account& a);
  void tellWaiting(const std::string& name, const std::string& email);
  void tellTeamAboutWaiting(const std::string& name, const std::string& email, size_t count, const Place& from);
  // Received reports (no desktop caller).
  core::Status ReportCrash(const std::string& token, const CrashReport& report);
  core::Status ReportProblem(const std::string& token, const ProblemReport& report);
  std::vector<Problem> Problems();
  void tellTeamAboutProblem(const std::string& fileName, const Problem& p);

  // Sends the log-in alert after a sign-in from a new place; the desktop never calls it.
  void LoginAlert(const Public& account, const std::string& userAgent, const std::string& where);

  // The account a token stands for, or ErrSessionExpired.
  core::Result<Account> sessionAccount(const std::string& token);
  bool passwordMatches(const std::string& password, const Account& a);
  std::string issue(const Account& a);
  bool phoneTaken(const std::string& phone, const std::string& ignoreID);
  core::Time now() const { return clock ? clock() : core::Time::now(); }

  // Sign-in throttling (called by LogIn; public for tests).
  core::Status reserveTry(const std::string& email);
  core::Status wrongPassword(const std::string& email);
  void clearLock(const std::string& id);

 private:
  core::Status usable() const;
  core::Status signUpProblem(const std::string& name, const std::string& studio, const std::string& email,
                             const std::string& password);
  void upgradeScramble(const std::string& id, const std::string& password);
  const std::string& dummyHash();
  core::Status sendVerifyCode(Account& a);
  core::Result<Signed> setPassword(const std::string& next, Account a);
  template <class Check>
  core::Result<Signed> resetWith(const std::string& email, const std::string& next, const core::Error& refusal,
                                 Check check);
  void accountPaused();
  bool room(core::Time now);
  void tellTeam(const std::string& subject, const std::vector<std::string>& lines);

  core::Status keepProblem(const Problem& p, bool crash);

  std::mutex mu_;
  std::once_flag dummyOnce_;
  teamNotes waitNotes_;
  std::string dummy_;

  struct AttackWatch {
    std::mutex mu;
    std::vector<core::Time> paused;
    core::Time lastMany;
    std::vector<core::Time> sent;
  } watch_;
};

// The phone in full international form for the profile: "+" and 8 to 15 digits as typed, else
// the country's rules.
core::Result<std::string> profilePhone(std::string_view country, std::string_view phone);

// The service the desktop starts with: the store at "accounts.json" in the data folder, else at
// "accounts-new.json"; when neither opens, every operation answers an error naming the file.
std::shared_ptr<Service> localAccounts(const std::string& dataFolder, std::string tokenSecret);

}  // namespace accounts
