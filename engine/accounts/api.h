#pragma once
// Every account operation goes through one interface. The Studio starts with the local account
// service behind it and swaps in the online client when an online service is configured, so the
// sign-in routes never know which one answers.
#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"

namespace accounts {

// The account as the rest of the system sees it (kept in app.json under "account").
// "picture" is when the profile picture was last set, in ms since 1970; 0 (left out) for none.
#define ACCOUNTS_PUBLIC_FIELDS(F) \
  F(std::string, id, kept)        \
  F(std::string, name, kept)      \
  F(std::string, studio, kept)    \
  F(std::string, email, kept)     \
  F(std::string, phone, kept)     \
  F(std::string, country, kept)   \
  F(bool, verified, kept)         \
  F(int64_t, picture, omit)

struct Public {
  TV_DECLARE_FIELDS(ACCOUNTS_PUBLIC_FIELDS)

  bool operator==(const Public&) const = default;
};
TV_WALK_FIELDS(Public, ACCOUNTS_PUBLIC_FIELDS)

core::json::Value toJSON(const Public& p);
// Members of the wrong kind are left at their defaults.
Public publicFromJSON(const core::json::Value& v);

struct Place {
  std::string country;
  std::string region;
  std::string city;
};

struct Signup {
  std::string name;
  std::string studio;
  std::string email;
  std::string password;
  std::string country;
  std::string phone;
  Place from;          // only the local service reads these two
  std::string invite;
};

struct Profile {
  std::string name;
  std::string studio;
  std::string phone;
};

// An account and the session token that goes with it; either may be empty.
struct Signed {
  Public account;
  std::string token;
};

// The eight known errors: callers recognise them by identity (core::Error::is), never by text.
const core::Error& ErrConfirmEmail();
const core::Error& ErrWrongLogin();
const core::Error& ErrWrongCurrentPassword();
const core::Error& ErrSessionExpired();
const core::Error& ErrTooManyAttempts();
const core::Error& ErrAccountExists();
const core::Error& ErrSignupsClosed();
const core::Error& ErrOldApp();
// Any transport failure of an account request.
const core::Error& ErrNoConnection();

// The known error whose text is exactly `text`, itself; else a new plain error with the text.
core::Error known(const std::string& text);

class API {
 public:
  virtual ~API() = default;
  virtual core::Result<Signed> ChangePassword(const std::string& token, const std::string& current,
                                              const std::string& next) = 0;
  virtual core::Result<Signed> LogIn(const std::string& email, const std::string& password) = 0;
  virtual core::Status LogOut(const std::string& token) = 0;
  virtual core::Result<Signed> LogOutEverywhere(const std::string& token) = 0;
  virtual core::Result<Public> Me(const std::string& token) = 0;
  // The client always gives an empty code; the local service without a mailer gives the code.
  virtual core::Result<std::string> RequestReset(const std::string& email) = 0;
  virtual core::Status ResendVerification(const std::string& email) = 0;
  virtual core::Result<Signed> ResetPassword(const std::string& email, const std::string& code,
                                             const std::string& next) = 0;
  virtual core::Result<Signed> SignUp(const Signup& s) = 0;
  virtual core::Result<Public> UpdateProfile(const std::string& token, const Profile& p) = 0;
  virtual core::Result<Signed> VerifyEmail(const std::string& email, const std::string& code) = 0;
};

}  // namespace accounts
