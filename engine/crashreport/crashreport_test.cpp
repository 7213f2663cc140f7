/*
 * Checks crash logs from both ends: child processes that really fail must leave a readable report
 * behind, and prepared logs must be offered, sent, kept or deleted as the consent and the
 * service's answers demand. The crash folder is a setting of the whole process, so tests that need
 * one point it at their own temporary folder through useFolder. None of them calls Start in the
 * test process itself, since that would route the test program's own signals and failures into a
 * log.
 */
#include "crashreport/crashreport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "accounts/testing.h"
#include "certpin/testcert.h"
#include "core/child.h"
#include "core/json.h"

namespace {
namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next call reads it.
void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets the tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

// Has the form that header() writes: three lines and the separator. Text added after it becomes
// the trace.
const std::string kHeader = "0.5.21\nlinux/amd64, Debian GNU/Linux 12 (bookworm)\n2026-12-17T07:19:17Z\n---\n";

// A child that starts its crash log in `dir` and then fails as `how` says; gives its wait status.
int runChild(const std::string& how, const std::string& dir) {
  auto pid = core::startChild({TV_FAILING, how, dir});
  EXPECT_TRUE(pid.has_value());
  // Zero reads as a normal exit, so if the child never started, a caller that expects death by a
  // signal fails as well.
  int status = 0;
  if (pid) waitpid(*pid, &status, 0);
  return status;
}

// Each way of failing needs a process of its own, because the failure has to end it. The test then
// reads what the child left: the wait status, the permissions, the name, the header and the one
// report.
TEST(CrashLog, AFailingChildLeavesItsReportInTheLog) {
  struct Case {
    std::string how;
    int signal;
    std::string panic;
  };
  const Case cases[] = {
      {"segv", SIGSEGV, "panic: segmentation violation (SIGSEGV)\n\n"},
      {"throw", SIGABRT, "panic: the album index is out of range\n\n"},
      // A stack that ran out: the handler can only run on a stack of its own, whichever thread
      // the recursion went too deep on.
      {"overflow-main", SIGSEGV, "panic: segmentation violation (SIGSEGV)\n\n"},
      {"overflow-thread", SIGSEGV, "panic: segmentation violation (SIGSEGV)\n\n"},
      {"overflow-work", SIGSEGV, "panic: segmentation violation (SIGSEGV)\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    certpin::testing::TempDir tmp;
    fs::path dir = fs::path(tmp.path()) / "crashes";
    int status = runChild(c.how, dir.string());
    // The handlers write the report and then let the process die. A child that exited normally
    // would mean the failure had been swallowed.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
    // The folder holds reports about the user's machine, so nobody but the owner may enter it,
    // whatever the umask.
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    std::vector<std::string> logs = names(dir);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(std::regex_match(logs[0], std::regex(R"(\d{8}-\d{6}\.\d{3}-\d+\.log)"))) << logs[0];
    EXPECT_EQ(fs::status(dir / logs[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string log = read(dir / logs[0]);
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(^0\.5\.21\nlinux/amd64[^\n]*\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n---\n)")))
        << log;
    // The pattern includes the blank line after the message, so the text past it is the stack
    // alone.
    size_t panic = log.find(c.panic);
    ASSERT_NE(panic, std::string::npos) << log;
    // A stack follows: frames of the failing program, one a line.
    std::string stack = log.substr(panic + c.panic.size());
    EXPECT_GE(std::count(stack.begin(), stack.end(), '\n'), 3) << log;
    EXPECT_NE(stack.find("crashreport_failing"), std::string::npos) << log;
    // Exactly one report: the abort that ends an uncaught failure is not a second one.
    EXPECT_EQ(log.find("panic: ", panic + 1), std::string::npos) << log;
    // Closes the loop: what the handlers wrote must be what crashIn accepts at the next start.
    auto report = crashreport::crashIn(log);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->version, "0.5.21");
    EXPECT_TRUE(report->trace.starts_with("panic: "));
  }
}

// Tidy must tell two logs apart: the child's, with nothing after its header, and one written here
// with a crash in it. Only the second may remain.
TEST(CrashLog, ARunThatEndsWellLeavesAHeaderOnlyLogThatTidyDeletes) {
  certpin::testing::TempDir tmp;
  fs::path dir = fs::path(tmp.path()) / "crashes";
  int status = runChild("fine", dir.string());
  ASSERT_TRUE(WIFEXITED(status));
  std::vector<std::string> logs = names(dir);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_FALSE(crashreport::crashIn(read(dir / logs[0])).has_value());
  write(dir / "20261201-000000.000-7.log", kHeader + "panic: boom\n");
  // Also clears this process's log path, so the child's log counts as one of a past run and isn't
  // skipped.
  crashreport::useFolder(dir.string());
  ASSERT_EQ(crashreport::crashed().size(), 1u);
  crashreport::Tidy();
  EXPECT_EQ(names(dir), std::vector<std::string>{"20261201-000000.000-7.log"});
}

TEST(CrashLog, WhichLogsHoldACrash) {
  struct Case {
    std::string name;
    std::string log;
    bool crash;
  };
  // In "two header lines" the separator is found in the middle of a line, and the text before it
  // splits into two pieces, one too few. In "empty version" the first piece is empty but still
  // counts, so the log is accepted.
  const Case cases[] = {
      {"header only", kHeader, false},
      {"only blanks after the header", kHeader + " \n\t\n", false},
      {"no separator", "0.5.21\nlinux/amd64\n2026-12-17T07:19:17Z\npanic: x\n", false},
      {"two header lines", "0.5.21\nlinux/amd64---\npanic: x\n", false},
      {"a recorded line", kHeader + "panic: window\n", true},
      {"empty version", "\nlinux/amd64\n2026-12-17T07:19:17Z\n---\npanic: x\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(crashreport::crashIn(c.log).has_value(), c.crash);
  }
  auto r = crashreport::crashIn(kHeader + "panic: boom\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->system, "linux/amd64, Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(r->at, "2026-12-17T07:19:17Z");
  // The trace keeps its final line break; crashIn doesn't trim it.
  EXPECT_EQ(r->trace, "panic: boom\n");
}

TEST(CrashLog, ALongTraceIsSentAsItsFirstBytesWithoutACutCharacter) {
  struct Case {
    std::string name;
    std::string trace;
    std::string sent;
  };
  // Longer than the bound of 61440, so the last 8560 bytes are cut.
  std::string plain(70000, 'a');
  // "é" is two bytes; here its first byte is the last one kept.
  std::string cutChar = std::string(crashreport::kTraceBytes - 1, 'b') + "\xc3\xa9" + "tail";
  // In the second case the cut at 61440 keeps 61439 letters and half a character, and the half is
  // dropped. The third is exactly at the bound and passes whole.
  const Case cases[] = {
      {"70,000 bytes", plain, plain.substr(0, crashreport::kTraceBytes)},
      {"a character across the cut", cutChar, cutChar.substr(0, crashreport::kTraceBytes - 1)},
      {"exactly the bound", plain.substr(0, crashreport::kTraceBytes), plain.substr(0, crashreport::kTraceBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = crashreport::crashIn(kHeader + c.trace);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->trace.size(), c.sent.size());
    EXPECT_EQ(r->trace, c.sent);
  }
}

// Small numbers show the zero padding: month 12, day 7, 07:09:05 and 42 milliseconds give
// "20261207-070905.042".
TEST(CrashLog, NamesAndSystemLine) {
  EXPECT_EQ(crashreport::logName(core::Time::from_civil(2026, 12, 7, 7, 9, 5, 42'000'000, 0), 4242),
            "20261207-070905.042-4242.log");
  // An empty version still takes its line, since the header is read by position. The 999
  // milliseconds are dropped, not rounded up, so the second stays 05.
  EXPECT_EQ(crashreport::header("", "linux/amd64", core::Time::from_civil(2026, 1, 2, 3, 4, 5, 999'000'000, 0)),
            "\nlinux/amd64\n2026-01-02T03:04:05Z\n---\n");
  certpin::testing::TempDir tmp;
  struct Case {
    std::string osRelease;
    std::string line;
  };
  // The first case has PRETTY_NAME on its second line and in quotes, the second has no quotes, and
  // the third lacks the key and leaves the bare platform.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "linux/amd64, Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME=Arch\n", "linux/amd64, Arch"},
      {"NAME=Plain\n", "linux/amd64"},
  };
  for (const Case& c : cases) {
    write(fs::path(tmp.path()) / "os-release", c.osRelease);
    EXPECT_EQ(crashreport::systemLine((fs::path(tmp.path()) / "os-release").string()), c.line);
  }
  // A missing os-release isn't an error.
  EXPECT_EQ(crashreport::systemLine((fs::path(tmp.path()) / "missing").string()), "linux/amd64");
}

// A crash folder with waiting logs, the stand-in online service and the answers of the dialog.
class Sending : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(tmp.path()) / "crashes";
    fs::create_directories(dir);
    crashreport::useFolder(dir.string());
    // Goes with this service; a test that starts another one has to set the transport again.
    client.transport = service.trust();
  }
  // Without this, later tests would still point at a folder that is gone.
  void TearDown() override { crashreport::useFolder(""); }
  // Waiting crash logs named by day: 20261201 … .
  void waiting(int n, const std::string& ending = ".log") {
    for (int i = 1; i <= n; ++i) {
      // The day and the process id are both the running number, so the names sort in the order of
      // the crashes, and the trace shows which log was sent.
      write(dir / fmt::format("202612{:02}-000000.000-{}{}", i, i, ending), kHeader + fmt::format("panic: crash {}\n", i));
    }
  }
  // The answer holds send first and automatic second; `asked` counts how often the question was
  // put.
  void send(std::pair<bool, bool> answer, std::string token = "tok") {
    crashreport::Send(service.base(), client, [token] { return token; }, [this, answer] {
      ++asked;
      return answer;
    });
  }
  std::vector<std::string> sentTraces() {
    std::vector<std::string> out;
    for (const auto& c : service.calls()) {
      EXPECT_EQ(c.path, "/v1/crashes");
      EXPECT_EQ(c.method, "POST");
      auto v = core::json::parse(c.body);
      // A body that can't be parsed gives an empty trace, which shows up as a difference in the
      // caller's comparison.
      out.push_back(v ? (*v)["trace"].get<std::string>() : "");
    }
    return out;
  }

  certpin::testing::TempDir tmp;
  fs::path dir;
  accounts::testing::FakeService service;
  online::Client client;
  int asked = 0;
};

// All five logs are agreed to with one question. Crashes 1 and 2 are deleted unsent, and 3, 4 and
// 5 go out oldest first.
TEST_F(Sending, FiveAllowedLogsSendTheNewestThree) {
  waiting(5);
  service.answer(201, "{}");
  send({true, false});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sentTraces(), (std::vector<std::string>{"panic: crash 3\n", "panic: crash 4\n", "panic: crash 5\n"}));
  EXPECT_TRUE(names(dir).empty());
  // The answer was yes without the automatic box, so no marker may be left behind.
  EXPECT_FALSE(crashreport::Automatic());
  auto call = service.calls().at(0);
  EXPECT_EQ(call.header("Authorization"), "Bearer tok");
  EXPECT_EQ(call.header("User-Agent"), "Tessavine app");
  EXPECT_EQ(call.header("Content-Type"), "application/json");
  auto v = core::json::parse(call.body);
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["version"], "0.5.21");
  EXPECT_EQ((*v)["at"], "2026-12-17T07:19:17Z");
}

TEST_F(Sending, ConsentDecidesForEveryNewLog) {
  struct Case {
    std::string name;
    bool marker;
    std::pair<bool, bool> answer;
    int asked;
    int sent;
    bool automaticAfter;
  };
  // With two logs waiting, `sent` is either none or both, as the limit of three isn't reached. The
  // last row would refuse if it were asked, which proves that the marker skips the question.
  const Case cases[] = {
      {"don't send with the box ticked", false, {false, true}, 1, 0, false},
      {"send with the box ticked", false, {true, true}, 1, 2, true},
      {"no dialog could show", false, {false, false}, 1, 0, false},
      {"the marker sends without asking", true, {false, false}, 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new service for each row starts its count at zero.
    accounts::testing::FakeService fresh;
    fresh.answer(200, "{}");
    // The rows share the fixture's folder, so whatever the row before left is cleared first.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    if (c.marker) {
      ASSERT_TRUE(crashreport::SetAutomatic(true));
    }
    waiting(2);
    int asks = 0;
    online::Client cl;
    cl.transport = fresh.trust();
    crashreport::Send(fresh.base(), cl, [] { return std::string(); }, [&] {
      ++asks;
      return c.answer;
    });
    EXPECT_EQ(asks, c.asked);
    EXPECT_EQ(fresh.count(), c.sent);
    EXPECT_EQ(crashreport::Automatic(), c.automaticAfter);
    std::vector<std::string> left = names(dir);
    // The marker may rightly remain; what must be gone in each row is the logs, sent or refused.
    left.erase(std::remove(left.begin(), left.end(), "send-automatically"), left.end());
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(left.empty()) << left.front();
    ASSERT_TRUE(crashreport::SetAutomatic(false));
  }
}

TEST_F(Sending, AFailedUploadKeepsTheRestForTheNextStartWithoutAsking) {
  waiting(2);
  service.fail("POST", "/v1/crashes", 503, "busy");
  send({true, false}, "");
  // One call for two logs: the first failure stops the sending.
  EXPECT_EQ(service.count(), 1);
  EXPECT_FALSE(service.last().has("Authorization"));
  // Both logs were renamed before the first upload, so the one that was never tried carries the
  // consent too.
  EXPECT_EQ(names(dir), (std::vector<std::string>{"20261201-000000.000-1.send.log", "20261202-000000.000-2.send.log"}));

  accounts::testing::FakeService later;
  later.answer(200, "{}");
  client.transport = later.trust();
  asked = 0;
  // Stands for the next start. The answer here is no, so if the question were put the logs would
  // be deleted and nothing sent.
  crashreport::Send(later.base(), client, [] { return std::string(); }, [this] {
    ++asked;
    return std::pair{false, false};
  });
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(later.count(), 2);
  EXPECT_TRUE(names(dir).empty());
}

// A header alone is no crash, and a file without the ".log" ending is ignored even though its text
// looks like a report.
TEST_F(Sending, NothingWaitingAsksNothing) {
  write(dir / "20261201-000000.000-1.log", kHeader);
  write(dir / "notes.txt", "panic: not a log\n");
  send({true, false});
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(service.count(), 0);
}

TEST(CrashSetting, TheMarkerFollowsTheSetting) {
  crashreport::useFolder("");
  EXPECT_FALSE(crashreport::Automatic());
  // With no folder set there is nowhere to keep the setting: the call succeeds and nothing
  // changes.
  EXPECT_TRUE(crashreport::SetAutomatic(true));
  EXPECT_FALSE(crashreport::Automatic());
  certpin::testing::TempDir tmp;
  crashreport::useFolder(tmp.path());
  ASSERT_TRUE(crashreport::SetAutomatic(true));
  EXPECT_TRUE(crashreport::Automatic());
  EXPECT_EQ(fs::status(fs::path(tmp.path()) / "send-automatically").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(crashreport::SetAutomatic(false));
  EXPECT_FALSE(crashreport::Automatic());
  // The marker is already gone, and deleting it again must not count as an error.
  EXPECT_TRUE(crashreport::SetAutomatic(false));
  crashreport::useFolder("");
}

}  // namespace
