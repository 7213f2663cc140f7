/*
 * Tests the job slot, alone and behind a route, and the refusal that a running proof or export
 * causes. Most cases hold a job open with a Gate, so that what is checked while it runs doesn't
 * depend on timing. They then open the gate and wait for the slot to fall idle, since the job's
 * thread still uses the slot and the gate, both locals of the test.
 */
#include "studio/jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "core/log.h"
#include "studio/answers.h"
#include "studio/studio.h"
#include "studio/testing.h"

namespace studio {
namespace {

using namespace std::chrono_literals;

// Waits until the slot is idle again (jobs here end within milliseconds).
void waitIdle(const backgroundJob& job) {
  // At 1 ms or more a turn, 2000 turns allow at least two seconds. The assertion after the loop
  // leaves only this helper, so a test goes on after it fails.
  for (int i = 0; i < 2000 && job.running(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(job.running());
}

// A job that runs until it is let go.
struct Gate {
  // Atomic, as the test opens it while the job's thread reads it. The work looks at nothing else,
  // so a stop request doesn't end it.
  std::atomic<bool> open{false};
  JobWork work() {
    return [this](const Report&) -> core::Result<std::string> {
      while (!open) std::this_thread::sleep_for(1ms);
      return std::string("done");
    };
  }
};

TEST(JobSlot, TwoStartsThroughTheHandlerGiveOne202AndOne409) {
  testing::TestStudio s;
  s->hasAccount = true;
  Gate gate;
  auto routes = std::make_shared<Router>();
  routes->add("POST /api/scan", [&](Response& w, const Request&) {
    if (!s->scan.start(gate.work())) {
      sendError(w, 409, "A folder is being read already.");
      return;
    }
    w.status = 202;
    sendJSON(w, s->scan.progress().json());
  });
  auto h = s->handlerWith(routes);
  // The latch lets both threads go at the same moment. Either may win, so the statuses are
  // compared as a multiset, without order.
  std::latch together(2);
  Response a, b;
  std::thread ta([&] {
    together.arrive_and_wait();
    a = h(NewRequest("POST", "/api/scan", "{}"));
  });
  std::thread tb([&] {
    together.arrive_and_wait();
    b = h(NewRequest("POST", "/api/scan", "{}"));
  });
  ta.join();
  tb.join();
  std::multiset<int> statuses{a.status, b.status};
  EXPECT_EQ(statuses, (std::multiset<int>{202, 409}));
  // Opened only after both answers are in; a job that ended sooner could free the slot and let the
  // second request get a 202 too.
  gate.open = true;
  waitIdle(s->scan);
  auto p = s->scan.progress();
  EXPECT_EQ(p.result, "done");
  EXPECT_EQ(p.error, "");
}

TEST(JobSlot, ManySimultaneousStartsStartOneJob) {
  backgroundJob job;
  Gate gate;
  std::atomic<int> started{0};
  std::latch together(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      together.arrive_and_wait();
      // The closed gate keeps the winner's job running until all eight have tried, so a second
      // success could only come from a broken claim.
      if (job.start(gate.work())) ++started;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(started, 1);
  gate.open = true;
  waitIdle(job);
}

TEST(JobSlot, AnUnexpectedFailureBecomesTheJobsErrorAndIsLogged) {
  core::log_to_stderr(false);
  // Empties the log tail first, so that the line found below comes from this job.
  core::log_tail_reset();
  backgroundJob job;
  ASSERT_TRUE(job.start([](const Report& report) -> core::Result<std::string> {
    report(3, 10);
    throw std::runtime_error("a photo bit back");
  }));
  waitIdle(job);
  core::log_to_stderr(true);
  auto p = job.progress();
  EXPECT_FALSE(p.running);
  EXPECT_EQ(p.result, "");
  EXPECT_EQ(p.error, "Something went wrong. Try again, or send us a report from Help.");
  EXPECT_NE(core::log_tail().find("background work stopped: a photo bit back\n"), std::string::npos);
  // The counts stay at 3 and 10 because a failure stores only the error and an empty result.
  // "stage" is missing as none was set.
  EXPECT_EQ(p.json().dump(),
            R"({"running":false,"done":3,"total":10,"error":"Something went wrong. Try again, or send us a report from Help.","result":""})");
}

TEST(JobSlot, AnErrorIsKeptAsItsMessageAndTheNextStartClearsIt) {
  backgroundJob job;
  ASSERT_TRUE(job.start([](const Report&) -> core::Result<std::string> { return core::fail("the folder is empty"); }));
  waitIdle(job);
  EXPECT_EQ(job.progress().error, "the folder is empty");
  Gate gate;
  // The gated second job is still running when progress is read, so the empty error comes from
  // start and not from the job's own end.
  ASSERT_TRUE(job.start(gate.work()));
  auto p = job.progress();
  EXPECT_TRUE(p.running);
  EXPECT_EQ(p.error, "");
  gate.open = true;
  waitIdle(job);
}

TEST(JobSlot, SetStageStartsDoneAndTotalAtZero) {
  backgroundJob job;
  // The slot takes counts and a stage without a job, so no thread is needed here.
  job.report(5, 9);
  job.setStage("faces");
  auto p = job.progress();
  EXPECT_EQ(p.stage, "faces");
  EXPECT_EQ(p.done, 0);
  EXPECT_EQ(p.total, 0);
  EXPECT_EQ(p.json().dump(), R"({"running":false,"stage":"faces","done":0,"total":0,"error":"","result":""})");
}

TEST(JobSlot, StopCancelsTheContextAndWaitsForTheJob) {
  backgroundJob job;
  // Before the first start there is no stop source, and the token is one that can't be stopped.
  EXPECT_FALSE(job.context().stop_possible());
  auto from = std::chrono::steady_clock::now();
  job.stop(20s);  // idle: returns at once
  EXPECT_LT(std::chrono::steady_clock::now() - from, 1s);

  ASSERT_TRUE(job.start([&job](const Report&) -> core::Result<std::string> {
    // The job may ask for its token at once, since start stores the new stop source before it
    // makes the thread.
    std::stop_token token = job.context();
    while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
    // stop sets its flag before it stops the token, so a job woken by the token must find
    // stopped() true; "?" would show the wrong order.
    return std::string(job.stopped() ? "stopped" : "?");
  }));
  job.stop(20s);
  EXPECT_FALSE(job.running());
  EXPECT_EQ(job.progress().result, "stopped");
}

TEST(JobSlot, StopGivesUpAfterTheLongestWaitWhileTheJobRuns) {
  backgroundJob job;
  Gate gate;
  ASSERT_TRUE(job.start(gate.work()));
  auto from = std::chrono::steady_clock::now();
  job.stop(200ms);
  auto waited = std::chrono::steady_clock::now() - from;
  // The wait is checked between sleeps of 50 ms, so it may run a little past 200 ms; the upper
  // bound of 2 s leaves room for a slow machine.
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 2s);
  EXPECT_TRUE(job.running());
  // Giving up takes nothing back: the request stands until the next start.
  EXPECT_TRUE(job.stopped());
  gate.open = true;
  waitIdle(job);
}

TEST(RefuseIfBusy, NamesTheProofBeforeTheExport) {
  testing::TestStudio s;
  Gate proof, print;
  Response idle;
  EXPECT_FALSE(s->refuseIfBusy(idle));
  EXPECT_TRUE(idle.body.empty());
  ASSERT_TRUE(s->printing.start(print.work()));
  Response w1;
  EXPECT_TRUE(s->refuseIfBusy(w1));
  EXPECT_EQ(w1.status, 409);
  EXPECT_EQ(w1.body, "{\"error\":\"An export is still running. Try again once it's done.\"}\n");
  // The proof starts second and is still the one named, so the answer follows the order of the
  // checks and not that of the starts.
  ASSERT_TRUE(s->proofing.start(proof.work()));
  Response w2;
  EXPECT_TRUE(s->refuseIfBusy(w2));
  EXPECT_EQ(w2.body, "{\"error\":\"Your client's page is still being updated. Try again once it's done.\"}\n");
  // Both gates are destroyed before the studio at the end of the test, so both jobs must be let go
  // and waited for here.
  proof.open = print.open = true;
  waitIdle(s->proofing);
  waitIdle(s->printing);
}

}  // namespace
}  // namespace studio
