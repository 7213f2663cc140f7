/*
 * Carries each account operation to the online service as one JSON request. The operations only
 * choose method, path, token and form fields; call() adds the computer's identity, checks the
 * address, sends over the pinned client and turns the reply into an account and token or an error.
 * Operations that promise less than that pass the result through accountOf or nothingOf. Nothing
 * is stored between calls, so the caller keeps the token and hands it in each time.
 */
#include "accounts/client.h"

#include <sstream>

#include "core/format.h"
#include "online/online.h"

namespace json = core::json;

namespace accounts {

// The keys mix capitalised and lower-case names as they go on the wire, and a test compares the
// whole body as text, so neither spelling nor order can change freely.
json::Value toJSON(const form& f) {
  json::Value v = json::Value::object();
  v["Name"] = f.Name;
  v["Studio"] = f.Studio;
  v["Email"] = f.Email;
  v["Password"] = f.Password;
  v["Code"] = f.Code;
  v["Country"] = f.Country;
  v["Phone"] = f.Phone;
  v["newPassword"] = f.newPassword;
  v["computer"] = f.computer;
  v["computerName"] = f.computerName;
  v["website"] = f.website;
  // An unset time is written as null rather than left out, which keeps the set of keys the same in
  // each request.
  v["formMs"] = f.formMs ? json::Value(*f.formMs) : json::Value(nullptr);
  v["button"] = f.button;
  v["invite"] = f.invite;
  v["token"] = f.token;
  return v;
}

std::optional<answer> answerFromJSON(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return std::nullopt;
  answer a;
  // A bare JSON null counts as an empty answer, as {} does; an array, string or number is refused
  // below.
  if (v->is_null()) return a;
  if (!v->is_object()) return std::nullopt;
  // A null account is the same as none. One that is not an object spoils the whole answer, but a
  // wrong-kind member inside it only falls back to its default.
  if (const json::Value* acc = json::find(*v, "account"); acc != nullptr && !acc->is_null()) {
    if (!acc->is_object()) return std::nullopt;
    a.account = publicFromJSON(*acc);
  }
  if (!json::get(*v, "token", a.token) || !json::get(*v, "verify", a.verify) || !json::get(*v, "error", a.error)) {
    return std::nullopt;
  }
  return a;
}

std::string hostOf(const std::string& base) {
  auto o = online::originOf(base);
  return o ? o->host : std::string();
}

// The form is taken by value because the computer's id and name are written into it here, over
// anything the caller set.
core::Result<Signed> Client::call(const std::string& method, const std::string& path, const std::string& token,
                                  form f) const {
  f.computer = Computer;
  f.computerName = ComputerName;
  std::istringstream body(json::dump(toJSON(f)));

  const std::string address = URL + path;
  auto base = online::originOf(URL);
  auto target = online::originOf(address);
  // With no service configured there is nothing to reach.
  if (URL.empty()) return core::fail(ErrNoConnection());
  if (!base || !target || !(*base == *target)) {
    return core::fail(core::errorf("the accounts address {} is not valid", core::quote(address)));
  }

  online::Request request{.method = method, .url = address, .body = &body};
  request.headers.push_back({"Content-Type", "application/json"});
  request.headers.push_back({"User-Agent", "Tessavine app"});
  // Version may be unset or give an empty string; both version headers are then left out, so the
  // system is not sent alone.
  if (Version) {
    if (std::string version = Version(); !version.empty()) {
      request.headers.push_back({"X-Tessavine-Version", version});
      request.headers.push_back({"X-Tessavine-System", System});
    }
  }
  if (!token.empty()) request.signIn.push_back({"Authorization", "Bearer " + token});

  const std::string host = hostOf(URL);
  online::Client client{Pins.empty() ? certpin::Transport(host, &Base) : certpin::TransportWithPins(host, &Base, Pins),
                        online::kOrdinaryLimit};
  auto reply = online::send(client, request);
  // Any failure to get a reply, a wrong pin or untrusted certificate included, becomes this one
  // error.
  if (!reply) return core::fail(ErrNoConnection());
  // Tested before the body is read, so a 404 gives this text even when its body holds a known
  // error.
  if (reply->status == 404) return core::fail("This feature is not available yet.");
  auto a = answerFromJSON(reply->body);
  if (!a) return core::fail(core::errorf("the accounts service gave an odd answer ({})", reply->status));
  // Past the 404 check the body decides, not the status: a 500 whose error is "Incorrect email or
  // password." comes back as ErrWrongLogin.
  if (!a->error.empty()) return core::fail(known(a->error));
  // A reply without an account still succeeds, with a default Public; callers that need one must
  // look at its fields.
  return Signed{a->account.value_or(Public{}), a->token};
}

namespace {

// An operation that gives only the account drops whatever token came with it.
core::Result<Public> accountOf(core::Result<Signed> r) {
  if (!r) return core::fail(r.error());
  return std::move(r->account);
}

core::Status nothingOf(const core::Result<Signed>& r) {
  if (!r) return core::fail(r.error());
  return {};
}

}  // namespace

// Password carries the current password and newPassword the next one; ResetPassword, which has no
// current one, puts the new password in Password.
core::Result<Signed> Client::ChangePassword(const std::string& token, const std::string& current,
                                            const std::string& next) {
  return call("POST", "/v1/password", token, form{.Password = current, .newPassword = next});
}

core::Result<Signed> Client::LogIn(const std::string& email, const std::string& password) {
  return call("POST", "/v1/login", "", form{.Email = email, .Password = password});
}

core::Status Client::LogOut(const std::string& token) { return nothingOf(call("POST", "/v1/logout", token, form{})); }

core::Result<Signed> Client::LogOutEverywhere(const std::string& token) {
  return call("POST", "/v1/logout-everywhere", token, form{});
}

core::Result<Public> Client::Me(const std::string& token) { return accountOf(call("GET", "/v1/me", token, form{})); }

// The account and token of the reply are dropped; the empty string only says that the request was
// accepted.
core::Result<std::string> Client::RequestReset(const std::string& email) {
  if (auto r = call("POST", "/v1/reset/request", "", form{.Email = email}); !r) return core::fail(r.error());
  return std::string();
}

core::Status Client::ResendVerification(const std::string& email) {
  return nothingOf(call("POST", "/v1/verify/resend", "", form{.Email = email}));
}

core::Result<Signed> Client::ResetPassword(const std::string& email, const std::string& code,
                                           const std::string& next) {
  return call("POST", "/v1/reset/confirm", "", form{.Email = email, .Password = next, .Code = code});
}

// The invite and place are not copied, so the body's "invite" stays empty even when the signup has
// one.
core::Result<Signed> Client::SignUp(const Signup& s) {
  return call("POST", "/v1/signup", "",
              form{.Name = s.name,
                   .Studio = s.studio,
                   .Email = s.email,
                   .Password = s.password,
                   .Country = s.country,
                   .Phone = s.phone});
}

// The whole form goes out, so Email, Password, Code and Country are sent as empty strings next to
// the three profile fields.
core::Result<Public> Client::UpdateProfile(const std::string& token, const Profile& p) {
  return accountOf(call("POST", "/v1/profile", token, form{.Name = p.name, .Studio = p.studio, .Phone = p.phone}));
}

core::Result<Signed> Client::VerifyEmail(const std::string& email, const std::string& code) {
  return call("POST", "/v1/verify", "", form{.Email = email, .Code = code});
}

}  // namespace accounts
