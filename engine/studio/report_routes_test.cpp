/*
 * Drives the problem and crash-report routes through the service's handler and checks both the
 * answers and what reaches a fake online service. The fixture signs a service in, points its
 * online calls at the fake and has the fake answer 200 unless a test arranges otherwise. Tests
 * then change one thing, such as the token, the online address or the folder's permissions, and
 * look at the status, the error words and the requests the fake has seen. The line that describes
 * the computer is tested by itself, with given numbers, so its result doesn't depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "accounts/testing.h"
#include "certpin/certpin.h"
#include "core/log.h"
#include "crashreport/crashreport.h"
#include "secrets/keychain.h"
#include "studio/open_album_testing.h"
#include "studio/reports.h"

namespace studio {
namespace {

namespace fs = std::filesystem;
using albumtest::bodyOf;
using albumtest::errorOf;

// A signed-in service whose online calls go to the stand-in online service.
struct Reporting : ::testing::Test {
  // Declared before `svc`, so it is destroyed after it: the fake is still there while the service
  // shuts down.
  accounts::testing::FakeService service;
  albumtest::Service svc;

  void SetUp() override {
    // In place before the state is changed below; TearDown takes it out so that later tests don't
    // inherit it.
    secrets::useKeychain(std::make_shared<secrets::FakeKeychain>());
    svc.s->online = service.base();
    certpin::HTTPTransport trust = service.trust();
    svc.s->ordinaryClient = ::online::Client{certpin::TransportWithPins("127.0.0.1", &trust, {service.pin()})};
    (void)svc.s->changeAppState([](appState& st) { st.token = "t-1"; });
    svc.s->updates.set([](updates::updateStatus& st) { st.version = "0.5.21"; });
    service.answer(200, "{}");
  }
  void TearDown() override { secrets::useKeychain(nullptr); }
  Response report(const std::string& body) { return svc.post("/api/problem", body); }
};

TEST_F(Reporting, AReportCarriesTheStepsOnlyWhenAskedTo) {
  struct Case {
    bool withSteps;
    std::vector<std::string> members;
  };
  // The members are compared in order, so each list follows the order in which the handler adds
  // them.
  const Case cases[] = {
      {false, {"text", "version", "system"}},
      {true, {"text", "version", "system", "steps", "screens"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withSteps);
    // `screens` is sent in both cases, so the first one shows that the handler leaves it out, not
    // that the page never gave it.
    Response w = report(core::json::dump(core::json::Value{
        {"text", "  The cover went blank "}, {"withSteps", c.withSteps}, {"screens", "2026-12-17T07:00:00Z boom"}}));
    ASSERT_EQ(w.status, 200) << w.body;
    EXPECT_TRUE(bodyOf(w)["sent"].get<bool>());
    accounts::testing::Seen seen = service.last();
    EXPECT_EQ(seen.method + " " + seen.path, "POST /v1/problems");
    EXPECT_EQ(seen.header("Authorization"), "Bearer t-1");
    core::json::Value sent = *core::json::parse(seen.body);
    std::vector<std::string> members;
    for (const auto& [k, v] : sent.items()) members.push_back(k);
    EXPECT_EQ(members, c.members);
    EXPECT_EQ(sent["text"], "  The cover went blank ");
    EXPECT_EQ(sent["version"], "0.5.21");
    EXPECT_TRUE(sent["system"].get<std::string>().starts_with("linux/amd64, "));
    if (c.withSteps) {
      EXPECT_EQ(sent["screens"], "2026-12-17T07:00:00Z boom");
    }
  }
}

TEST_F(Reporting, TheStepsAreExactlyTheLast64KiBOfTheLog) {
  // Keeps some 90 KB of filler off the test's output; the lines still reach the log's tail.
  core::log_to_stderr(false);
  std::string body(900, 'y');
  // A hundred lines of over 900 bytes come to more than 90,000, well past the 65,536 kept, so the
  // tail has to be cut at its front.
  for (int i = 0; i < 100; ++i) core::logf("step {} {}", i, body);
  core::log_to_stderr(true);
  ASSERT_EQ(report(R"({"text": "slow", "withSteps": true})").status, 200);
  std::string steps = (*core::json::parse(service.last().body))["steps"];
  EXPECT_EQ(steps.size(), 65536u);
  // The tail must end with the last line written above, so this also fails if the route logs
  // anything before it reads the tail.
  EXPECT_TRUE(steps.ends_with("step 99 " + body + "\n"));
}

TEST_F(Reporting, RefusalsSendNothing) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string body;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {"a text of blanks", [] {}, R"({"text": "  \n ", "withSteps": true})", 400, "Describe what happened first."},
      {"no body", [] {}, "", 400, ""},
      // The flag may lag the stored state; the route reads the token itself.
      {"no token",
       [this] {
         (void)svc.s->changeAppState([](appState& st) { st.token.clear(); });
         // Keeps the request from stopping at the sign-in check with a 401, so that the 409 comes
         // from the handler.
         svc.s->hasAccount = true;
       },
       R"({"text": "x"})", 409, "Log in to send a report."},
      {"no online service", [this] { svc.s->online.clear(); }, R"({"text": "x"})", 409, "Log in to send a report."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back what the case before may have cleared, so each refusal has a single cause.
    svc.s->online = service.base();
    (void)svc.s->changeAppState([](appState& st) { st.token = "t-1"; });
    c.arrange();
    Response w = report(c.body);
    EXPECT_EQ(w.status, c.status);
    // An empty expected error means that only the status is checked, as for the request without a
    // body.
    if (!c.error.empty()) {
      EXPECT_EQ(errorOf(w), c.error);
    }
  }
  // Counted over the whole loop: one request let through by any of the cases would show here.
  EXPECT_EQ(service.count(), 0);
}

TEST_F(Reporting, AFailedSendSaysWhy) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    int status;
    std::string error;
  };
  // The order matters, as nothing is reset between cases: the second moves the online address away
  // from the fake, which the first still needs.
  const Case cases[] = {
      {"the service refuses", [this] { service.fail("POST", "/v1/problems", 422, "The report is too long."); }, 502,
       "The report is too long."},
      // Nothing listens on port 1: no connection at all.
      {"offline", [this] { svc.s->online = "https://127.0.0.1:1"; }, 503,
       "No internet connection. Your report has been kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Response w = report(R"({"text": "It froze", "withSteps": true})");
    EXPECT_EQ(w.status, c.status);
    EXPECT_EQ(errorOf(w), c.error);
  }
  // The program keeps nothing of a report: the page holds the words.
  for (const auto& e : fs::recursive_directory_iterator(svc.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find("problem"), std::string::npos) << e.path();
  }
}

TEST_F(Reporting, TheRoutesWaitForSignIn) {
  svc.s->hasAccount = false;
  // Built anew after the flag is cleared, so the handler under test is one made while signed out.
  svc.handler = svc.s->Handler();
  EXPECT_EQ(report(R"({"text": "x"})").status, 401);
  EXPECT_EQ(svc.get("/api/crash-reports").status, 401);
  EXPECT_EQ(service.count(), 0);
}

TEST_F(Reporting, TheCrashReportSwitchMakesAndRemovesTheMarker) {
  fs::path crashes = fs::path(svc.dir.path()) / "crashes";
  fs::create_directories(crashes);
  // The folder lies inside the test's own directory, so the marker can be looked for on disk.
  crashreport::useFolder(crashes.string());
  struct Case {
    std::string body;
    bool automatic;
  };
  // Each value is set twice: switching on with the marker already there, and off with it already
  // gone, must succeed too.
  const Case cases[] = {{R"({"automatic": true})", true},
                        {R"({"automatic": true})", true},
                        {R"({"automatic": false})", false},
                        {R"({"automatic": false})", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Response w = svc.call("PUT", "/api/crash-reports", c.body);
    ASSERT_EQ(w.status, 200) << w.body;
    EXPECT_EQ(bodyOf(w)["automatic"], c.automatic);
    EXPECT_EQ(fs::exists(crashes / "send-automatically"), c.automatic);
    // A separate GET shows that the change outlasts the PUT that made it.
    EXPECT_EQ(bodyOf(svc.get("/api/crash-reports"))["automatic"], c.automatic);
  }
  // A marker that can't be written is a failed setting, not a silent one.
  fs::permissions(crashes, fs::perms::owner_read | fs::perms::owner_exec);
  // The last case left the setting off, so there is no marker and this call has to create one in a
  // folder that can't be written to.
  Response w = svc.call("PUT", "/api/crash-reports", R"({"automatic": true})");
  // Given back before the checks, so that the folder can be written to and cleared again whatever
  // they find.
  fs::permissions(crashes, fs::perms::owner_all);
  // Root isn't held back by permission bits, so the write would succeed and there is no failure to
  // check.
  if (::geteuid() != 0) {
    EXPECT_EQ(w.status, 500);
    EXPECT_EQ(errorOf(w), "The setting couldn't be saved.");
  }
  crashreport::useFolder("");
}

TEST(ComputerLine, ThePhotoAIsStateEndsTheLine) {
  struct Case {
    int processors;
    int64_t missing;
    std::string line;
  };
  // The second case is half of 1,048,576 bytes: it rounds down to 0 MB yet must not read as ready.
  // The third is exactly one unit, the smallest amount that shows as 1 MB.
  const Case cases[] = {
      {8, 0, "linux/amd64, 8 processors, photo AI ready"},
      {8, 524'288, "linux/amd64, 8 processors, photo AI missing 0 MB"},
      {4, 1'048'576, "linux/amd64, 4 processors, photo AI missing 1 MB"},
      {16, 90'000'000, "linux/amd64, 16 processors, photo AI missing 85 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(computerLine(c.processors, c.missing), c.line);
}

}  // namespace
}  // namespace studio
