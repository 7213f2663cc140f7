#pragma once
// A local account service over a file store in a fresh folder, with a clock the test moves and
// a mailer that keeps what it was asked to send.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/service.h"

namespace accounts::testing {

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "accounts-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Letter {
  std::string to, subject, body;
};

class RecordingMailer : public Mailer {
 public:
  core::Status Send(const std::string& to, const std::string& subject, const std::string& body) override {
    std::lock_guard lock(mu);
    letters.push_back({to, subject, body});
    return {};
  }
  std::vector<Letter> sent() {
    std::lock_guard lock(mu);
    return letters;
  }
  std::mutex mu;
  std::vector<Letter> letters;
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("HOME", dir.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    reopen();
  }
  // A new service over the same folder, as after a restart.
  void reopen() {
    auto s = OpenFileStore(dir / "accounts.json");
    ASSERT_TRUE(s) << s.error().message();
    store = *s;
    svc = std::make_shared<Service>();
    svc->store = store;
    svc->tokens.secret = std::string(64, 'k');
    svc->clock = [this] { return clock; };
    svc->passwordCost = 4;  // cost 12 is tested once on its own
  }
  void advance(int64_t seconds) { clock = clock.add_ns(seconds * 1'000'000'000); }

  Signup form(std::string email = "ann@example.com", std::string password = "Lantern-Fields-42") {
    Signup s;
    s.name = "Ann Lee";
    s.studio = "Lee Photography";
    s.email = std::move(email);
    s.password = std::move(password);
    s.country = "GB";
    s.phone = "07700 900123";
    return s;
  }
  Signed signUp(const Signup& s) {
    auto r = svc->SignUp(s);
    EXPECT_TRUE(r) << r.error().message();
    return r ? *r : Signed{};
  }

  TempDir dir;
  core::Time clock = core::Time::from_civil(2026, 3, 5, 14, 7, 0, 0, 3600);
  std::shared_ptr<FileStore> store;
  std::shared_ptr<Service> svc;
};

}  // namespace accounts::testing
