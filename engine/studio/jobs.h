#pragma once
// Job slots: long work that a route starts runs in one of the service's slots, one job per slot
// at a time. The route answers at once and the web interface polls the slot's progress. A job that
// fails unexpectedly ends with an error instead of ending the process.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "core/error.h"
#include "core/json.h"

namespace studio {

// The report callback handed to a job: units done, units in all.
using Report = std::function<void(int64_t done, int64_t total)>;
// A job's work: gives its result text, or its error.
using JobWork = std::function<core::Result<std::string>(const Report&)>;

// The message of a job that failed unexpectedly.
inline constexpr std::string_view kJobWentWrong = "Something went wrong. Try again, or send us a report from Help.";

// A slot's state as the progress routes answer it.
struct jobProgress {
  bool running = false;
  std::string stage;
  int64_t done = 0;
  int64_t total = 0;
  std::string error;
  std::string result;

  // {"running", "stage" (left out when empty), "done", "total", "error", "result"}.
  core::json::Value json() const;
};

class backgroundJob {
 public:
  backgroundJob() = default;
  backgroundJob(const backgroundJob&) = delete;
  backgroundJob& operator=(const backgroundJob&) = delete;

  // Starts the work in a new task; false (and nothing else) when a job already runs here.
  bool start(JobWork work);
  // Running, stage, done, total, error and result, read together.
  jobProgress progress() const;
  // A new stage; done and total go back to 0.
  void setStage(std::string stage);
  void report(int64_t done, int64_t total);
  // Whether a stop was asked; long loops of a job look between items.
  bool stopped() const { return stopping_.load(); }
  // The current job's stop token; one that is never stopped before the first job.
  std::stop_token context() const;
  void finish(std::string result, std::string err);
  // Asks the job to stop and waits until it has ended or `longest` has passed, looking every
  // 50 ms. A job that does not end in time keeps running.
  void stop(std::chrono::milliseconds longest);

  bool running() const { return running_.load(); }

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<int64_t> done_{0};
  std::atomic<int64_t> total_{0};
  mutable std::mutex mu_;
  std::string stage_;
  std::optional<std::stop_source> ctx_;
  std::string err_;
  std::string result_;
};

// Runs the work; an unexpected failure becomes the error kJobWentWrong, and is logged.
core::Result<std::string> carefully(const JobWork& work, const Report& report);

// Hands freed memory back to the operating system at once.
void handBackMemory();

}  // namespace studio
