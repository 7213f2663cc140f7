// The sign-in routes and the application view: signing up, in and out, codes, the profile and
// the password. Every route goes through the service's account operations, so the same routes
// serve the online client and the local account service.
#include <string>

#include "core/log.h"
#include "studio/answers.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

namespace json = core::json;

// The body of the account routes; keys match without letter case.
struct accountForm {
  // One form serves the routes that read an account body, each using the fields it needs. A body
  // may leave the others out: {} is read without an error and the fields stay empty for the
  // service to judge.
  std::string Name, Studio, Email, Password, Code, Country, Phone;
};
core::Status readInto(const json::Value& v, accountForm& f) {
  for (auto [key, field] : {std::pair{"Name", &f.Name}, {"Studio", &f.Studio}, {"Email", &f.Email},
                            {"Password", &f.Password}, {"Code", &f.Code}, {"Country", &f.Country},
                            {"Phone", &f.Phone}}) {
    // The first field that can't be read ends the loop with its error. Fields before it are
    // already filled, but the handlers return without using the form then.
    if (auto s = json::get(v, key, *field); !s) return s;
  }
  return {};
}

struct passwordBody {
  std::string password, newPassword;
};
core::Status readInto(const json::Value& v, passwordBody& b) {
  if (auto s = json::get(v, "password", b.password); !s) return s;
  return json::get(v, "newPassword", b.newPassword);
}

// Asks for the e-mail code: 200 {"verify":true}, or 400 with the reason beside it.
void needsCode(Response& w, const core::Error* err) {
  json::Value v = json::Value::object();
  v["verify"] = true;
  if (err != nullptr) {
    v["error"] = err->message();
    w.status = 400;
  }
  sendJSON(w, v);
}

// The one answer of every route that may sign someone in.
void signedIn(Studio& s, Response& w, const core::Result<accounts::Signed>& r) {
  if (!r) {
    const core::Error& err = r.error();
    // This error and the next have to be told apart before the plain 400 below, or their extra
    // verify and oldApp fields would be lost.
    if (err.is(accounts::ErrConfirmEmail())) return needsCode(w, &err);
    if (err.is(accounts::ErrOldApp())) {
      json::Value v = json::Value::object();
      v["error"] = err.message();
      v["oldApp"] = true;
      w.status = 403;
      return sendJSON(w, v);
    }
    return sendError(w, 400, err.message());
  }
  const accounts::Signed& in = *r;
  // An account that exists but still has to confirm its email: the service reports success without
  // a token, so nothing is moved or saved.
  if (in.token.empty() && !in.account.verified) return needsCode(w, nullptr);
  const bool handedOver = !in.account.id.empty() && !in.token.empty();
  if (handedOver) {
    if (auto adopted = s.adoptDataOf(in.account.id); !adopted) {
      return sendError(w, 500,
                       "You're logged in, but the albums on this device couldn't be moved to your account: " +
                           adopted.error().message());
    }
  }
  // Token and account change in one save, so the new token doesn't end up beside another account's
  // details.
  auto saved = s.changeAppState([&](appState& st) {
    st.token = in.token;
    st.account = in.account;
  });
  if (!saved) {
    // The data folder may now hold this account's albums while app.json still names another.
    if (handedOver) s.hasAccount.store(false);
    return sendError(w, 500, "You're logged in, but this device couldn't save it: " + saved.error().message());
  }
  sendJSON(w, accounts::toJSON(in.account));
}

void handleAppState(Studio& s, Response& w, const Request&) {
  appState st = s.loadAppState();
  std::optional<accounts::Public> account;
  bool offline = false, oldApp = false;
  if (!st.token.empty()) {
    // Success shows the fresh account. Without a connection the stored copy stands in, if it has
    // an id. Another error, such as an expired session, leaves the account null, while the token
    // stays in the saved state.
    auto me = s.accounts->Me(st.token);
    if (me) {
      account = *me;
      s.pictures.matchPictureOnline(*me);
    } else if (me.error().is(accounts::ErrOldApp())) {
      oldApp = true;
    } else if (me.error().is(accounts::ErrNoConnection()) && !st.account.id.empty()) {
      account = st.account;
      offline = true;
    }
  }
  json::Value v = json::Value::object();
  v["onboarded"] = st.onboarded;
  v["account"] = account ? accounts::toJSON(*account) : json::Value(nullptr);
  v["offline"] = offline;
  v["autosave"] = autosaveInterval(st.autosaveSeconds);
  v["theme"] = st.theme;
  v["picture"] = account ? s.pictures.pictureTime(account->id) : int64_t{0};
  // Sent just when true, so a client can test for the key itself.
  if (oldApp) v["oldApp"] = true;
  // Follows the account shown, so being offline with a stored account keeps the rest of the API
  // open, while an expired session closes it.
  s.hasAccount.store(account.has_value());
  sendJSON(w, v);
}

void handleSignUp(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  signedIn(s, w,
           s.accounts->SignUp(accounts::Signup{.name = f.Name,
                                               .studio = f.Studio,
                                               .email = f.Email,
                                               .password = f.Password,
                                               .country = f.Country,
                                               .phone = f.Phone}));
}

void handleLogIn(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  signedIn(s, w, s.accounts->LogIn(f.Email, f.Password));
}

// The state is read first because signing out clears the token here, and the service still has to
// be told which one to end. The answer is 204 whatever signOutHere returns.
void handleLogOut(Studio& s, Response& w, const Request&) {
  (void)s.signOutHere(s.loadAppState());
  w.status = 204;
}

void handleResetRequest(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  auto code = s.accounts->RequestReset(f.Email);
  if (!code) return sendError(w, 400, code.error().message());
  json::Value v = json::Value::object();
  v["code"] = *code;
  sendJSON(w, v);
}

void handleResetConfirm(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  // A confirmed reset signs the person in, so it takes the same path as a login, the albums'
  // hand-over included.
  signedIn(s, w, s.accounts->ResetPassword(f.Email, f.Code, f.Password));
}

void handleVerify(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  signedIn(s, w, s.accounts->VerifyEmail(f.Email, f.Code));
}

void handleVerifyResend(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  if (auto sent = s.accounts->ResendVerification(f.Email); !sent) return sendError(w, 400, sent.error().message());
  w.status = 204;
}

void handleLogOutEverywhere(Studio& s, Response& w, const Request&) {
  // The answer is treated as a new sign-in: the token it brings replaces the stored one, so this
  // device can stay logged in.
  signedIn(s, w, s.accounts->LogOutEverywhere(s.loadAppState().token));
}

void handleProfile(Studio& s, Response& w, const Request& r) {
  accountForm f;
  if (!readJSON(w, r, f)) return;
  // Just name, studio and phone are passed on; an email or country in the same body is read and
  // ignored.
  auto account = s.accounts->UpdateProfile(s.loadAppState().token,
                                           accounts::Profile{.name = f.Name, .studio = f.Studio, .phone = f.Phone});
  if (!account) return sendError(w, 400, account.error().message());
  // The service holds the change; this copy only shows it until the next view.
  if (auto saved = s.changeAppState([&](appState& st) { st.account = *account; }); !saved) {
    core::logf("the changed profile couldn't be kept on this computer: {}", saved.error().message());
  }
  sendJSON(w, accounts::toJSON(*account));
}

void handlePassword(Studio& s, Response& w, const Request& r) {
  passwordBody b;
  if (!readJSON(w, r, b)) return;
  signedIn(s, w, s.accounts->ChangePassword(s.loadAppState().token, b.password, b.newPassword));
}

}  // namespace

void addSignInRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/account/signup", withStudio(s, handleSignUp));
  routes.add("POST /api/account/login", withStudio(s, handleLogIn));
  routes.add("POST /api/account/logout", withStudio(s, handleLogOut));
  routes.add("POST /api/account/reset/request", withStudio(s, handleResetRequest));
  routes.add("POST /api/account/reset/confirm", withStudio(s, handleResetConfirm));
  routes.add("POST /api/account/verify", withStudio(s, handleVerify));
  routes.add("POST /api/account/verify/resend", withStudio(s, handleVerifyResend));
  routes.add("POST /api/account/logout-everywhere", withStudio(s, handleLogOutEverywhere));
  routes.add("POST /api/account/profile", withStudio(s, handleProfile));
  routes.add("POST /api/account/password", withStudio(s, handlePassword));
}

void addAppViewRoute(Studio& s, Router& routes) { routes.add("GET /api/app", withStudio(s, handleAppState)); }

}  // namespace studio
