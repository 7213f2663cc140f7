/*
 * Runs the studio's request handler in a test against account operations held in memory. A test
 * sets the answers, sends a request with call(), then checks the response and the calls that were
 * noted. Each operation notes its name and arguments before giving its prepared answer, whatever
 * the arguments were. SetUp has to run before the first request because it puts the fakes in
 * place, and TearDown lets background account work end before taking the keychain away.
 */
#pragma once
// An account service for the service's tests: it answers what the test sets and notes each call.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accounts/api.h"
#include "core/log.h"
#include "secrets/keychain.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace studio::testing {

// The mutex covers only the noted calls. The answers are read without it, so change them only
// while no request or account task is running.
class FakeAccounts final : public accounts::API {
 public:
  // What the operations that sign in answer, what Me and UpdateProfile answer, and what the
  // remaining ones answer.
  core::Result<accounts::Signed> signedAnswer = accounts::Signed{};
  core::Result<accounts::Public> meAnswer = accounts::Public{};
  core::Status plainAnswer = {};
  // Given back only while plainAnswer is a success.
  std::string resetCode = "123456";

  std::vector<std::string> calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }

  core::Result<accounts::Signed> ChangePassword(const std::string& token, const std::string& current,
                                                const std::string& next) override {
    // The comma notes the call first and then returns a copy of the answer, so one prepared answer
    // serves repeated calls. Arguments are joined by spaces: token "t" with passwords "a" and "b"
    // is noted as "ChangePassword t a b".
    return note("ChangePassword " + token + " " + current + " " + next), signedAnswer;
  }
  core::Result<accounts::Signed> LogIn(const std::string& email, const std::string& password) override {
    return note("LogIn " + email + " " + password), signedAnswer;
  }
  core::Status LogOut(const std::string& token) override { return note("LogOut " + token), plainAnswer; }
  core::Result<accounts::Signed> LogOutEverywhere(const std::string& token) override {
    return note("LogOutEverywhere " + token), signedAnswer;
  }
  core::Result<accounts::Public> Me(const std::string& token) override { return note("Me " + token), meAnswer; }
  core::Result<std::string> RequestReset(const std::string& email) override {
    note("RequestReset " + email);
    if (!plainAnswer) return core::fail(plainAnswer.error());
    return resetCode;
  }
  core::Status ResendVerification(const std::string& email) override {
    return note("ResendVerification " + email), plainAnswer;
  }
  core::Result<accounts::Signed> ResetPassword(const std::string& email, const std::string& code,
                                               const std::string& next) override {
    return note("ResetPassword " + email + " " + code + " " + next), signedAnswer;
  }
  core::Result<accounts::Signed> SignUp(const accounts::Signup& s) override {
    // An empty field keeps its separating space, so a sign-up without a phone ends in a space.
    return note("SignUp " + s.name + " " + s.studio + " " + s.email + " " + s.password + " " + s.country + " " +
                s.phone),
           signedAnswer;
  }
  core::Result<accounts::Public> UpdateProfile(const std::string& token, const accounts::Profile& p) override {
    // Shares meAnswer with Me, so preparing one prepares both.
    return note("UpdateProfile " + token + " " + p.name + " " + p.studio + " " + p.phone), meAnswer;
  }
  core::Result<accounts::Signed> VerifyEmail(const std::string& email, const std::string& code) override {
    return note("VerifyEmail " + email + " " + code), signedAnswer;
  }

 private:
  int note(std::string call) {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
    return 0;
  }
  std::mutex mu_;
  std::vector<std::string> calls_;
};

// A service over a temporary folder with a fake keychain and the fake account service, and the
// calls of its handler.
class AccountRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    core::log_to_stderr(false);
    fake_ = std::make_shared<FakeAccounts>();
    s_->accounts = fake_;
  }
  void TearDown() override {
    // Tasks still running may use the fakes, so they finish before the keychain is reset.
    s_->accountWork.wait();
    core::log_to_stderr(true);
    secrets::useKeychain(nullptr);
  }
  Response call(const std::string& method, const std::string& target, const std::string& body = {}) {
    // Calls the handler directly, with no socket or server between.
    return s_->Handler()(NewRequest(method, target, body));
  }
  // A body that is not JSON becomes an empty value, so the expectation fails instead of the parse.
  static core::json::Value body(const Response& r) { return core::json::parse(r.body).value_or(core::json::Value()); }

  TestStudio s_;
  std::shared_ptr<FakeAccounts> fake_;
};

}  // namespace studio::testing
