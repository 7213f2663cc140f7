#pragma once
// The account operations carried to the online service: one JSON request per operation, over the
// program's one HTTP client with the service's key pinned.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "accounts/api.h"
#include "certpin/certpin.h"
#include "core/error.h"
#include "core/json.h"

namespace accounts {

// The body of every account request. Every key is always written, in this order.
struct form {
  std::string Name, Studio, Email, Password, Code, Country, Phone;
  std::string newPassword;
  std::string computer;
  std::string computerName;
  std::string website;
  std::optional<int64_t> formMs;
  std::string button;
  std::string invite;
  std::string token;
};
core::json::Value toJSON(const form& f);

// The reply of every account request; each member is optional on the wire.
struct answer {
  std::optional<Public> account;
  std::string token;
  bool verify = false;
  std::string error;
};
// Nothing when the text is not an answer (not JSON, or members of the wrong kind).
std::optional<answer> answerFromJSON(std::string_view text);

// The host name of a base address, without port; empty when it cannot be parsed.
std::string hostOf(const std::string& base);

// A plain value: no operation changes it, so calls may run from several tasks at once.
class Client final : public API {
 public:
  // The running version, asked anew at each call; empty: not known.
  std::function<std::string()> Version;
  std::string System;
  std::string URL;           // the online service's base address
  std::string Computer;      // this computer's id
  std::string ComputerName;  // its host name
  // The TLS settings the pin goes on top of; the default trusts the system's roots.
  certpin::HTTPTransport Base;
  // The keys the service's host is pinned to; empty: the built-in set.
  std::set<std::string> Pins;

  core::Result<Signed> ChangePassword(const std::string& token, const std::string& current,
                                      const std::string& next) override;
  core::Result<Signed> LogIn(const std::string& email, const std::string& password) override;
  core::Status LogOut(const std::string& token) override;
  core::Result<Signed> LogOutEverywhere(const std::string& token) override;
  core::Result<Public> Me(const std::string& token) override;
  core::Result<std::string> RequestReset(const std::string& email) override;
  core::Status ResendVerification(const std::string& email) override;
  core::Result<Signed> ResetPassword(const std::string& email, const std::string& code,
                                     const std::string& next) override;
  core::Result<Signed> SignUp(const Signup& s) override;
  core::Result<Public> UpdateProfile(const std::string& token, const Profile& p) override;
  core::Result<Signed> VerifyEmail(const std::string& email, const std::string& code) override;

  // One request: the account and token of the reply, or why there is none.
  core::Result<Signed> call(const std::string& method, const std::string& path, const std::string& token,
                            form f) const;
};

}  // namespace accounts
