#pragma once
// Crash logs: every run writes one in the crash folder, and when the process ends through an
// unexpected failure (a fatal signal, or a failure that nothing caught) the failure's report lands
// in it. At the next start the waiting reports are offered to the user and sent to the online
// service; logs without a crash are tidied away.
//
// Only the failing thread's stack is written: the other threads cannot be walked from inside a
// signal handler safely.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/timeval.h"
#include "online/online.h"

namespace crashreport {

// What a crash log sends: the first three header lines and what came after "---\n". Every
// member is written, also when empty.
struct Report {
  std::string version;
  std::string system;
  std::string at;
  std::string trace;
  std::string json() const;
};

// A log that holds a crash, and its report.
struct waitingCrash {
  std::string path;
  Report report;
};

// The send and automatic answers of the consent dialog.
using Ask = std::function<std::pair<bool, bool>()>;
using TokenGetter = std::function<std::string()>;

// The most of a trace that one report carries.
inline constexpr size_t kTraceBytes = 61440;

// Records the folder, creates it (0700) and this run's log with its header, and routes the
// process's fatal signals and uncaught failures into the log. A failure only turns crash reports
// off for this run, with a log line.
void Start(const std::string& folder, const std::string& version);
// Appends the text and a line break to this run's log; never reports an error.
void Record(std::string_view text);
// Offers the waiting reports (asking once unless reports are sent automatically) and sends at
// most the newest three to base + "/v1/crashes"; stops at the first failure, keeping the rest.
void Send(const std::string& base, const online::Client& client, const TokenGetter& token, const Ask& ask);
// Deletes every log of the folder, other than this run's, that holds no crash.
void Tidy();
// Whether reports are sent without asking (the marker file exists).
bool Automatic();
core::Status SetAutomatic(bool on);

// The log's file name for a start time and process id: "20261217-071917.123-4242.log".
std::string logName(const core::Time& utc, int pid);
// "linux/amd64", then ", " and the system's PRETTY_NAME when os-release has one.
std::string systemLine(const std::string& osRelease = "/etc/os-release");
// The four header lines of a log.
std::string header(const std::string& version, const std::string& system, const core::Time& utc);
// The report of a log's text, when it holds a crash.
std::optional<Report> crashIn(std::string_view log);
// The waiting logs of the folder that hold a crash, by name, without this run's.
std::vector<waitingCrash> crashed();
// The logs allowed to be sent: those already allowed, then the others when the user (or the
// automatic setting) says send; refused logs are deleted.
std::vector<waitingCrash> permitted(std::vector<waitingCrash> waiting, const Ask& ask);

// This run's log path; empty when crash reports are off.
std::string logPath();
// Sets the folder without starting a log (for tests and for the routes' setting).
void useFolder(const std::string& folder);

}  // namespace crashreport
