/*
 * Receives crash and problem reports, keeps each as a JSON file and mails the team a note about
 * it. ReportCrash and ReportProblem cut the texts to size, fill a Problem and hand it to
 * keepProblem, which saves first and mails second. Problems reads the same folder back, newest
 * first. An empty problemsFolder turns receiving off and makes the list empty.
 */
#include "accounts/reports.h"

#include <algorithm>
#include <filesystem>

#include "accounts/letters.h"
#include "accounts/service.h"
#include "atomicfile/atomicfile.h"
#include "core/utf8.h"
#include "core/ids.h"
#include "core/log.h"

namespace accounts {
namespace fs = std::filesystem;

namespace {

// The most a long crash trace keeps, 64 KiB counted from its start.
constexpr size_t kTraceBytes = 65536;

const core::Error& errNoReportsHere() {
  static const core::Error e{"Problem reports can't be sent here."};
  return e;
}

// The report file's name: the receiving time in UTC, the kind and a random part, so that two
// reports in one second never meet.
std::string reportName(core::Time t, bool crash) {
  // Works on the function's own copy, so the report keeps its offset. It must come before civil(),
  // which would otherwise give local time.
  t.offset_sec = 0;
  core::Time::Civil c = t.civil();
  // Zero-padding makes the names sort by time as plain text: 14:07:09 becomes 140709.
  return fmt::format("{:04}-{:02}-{:02}-{:02}{:02}{:02}{}{}.json", c.year, c.month, c.day, c.hour, c.min, c.sec,
                     crash ? "-crash-" : "-", core::random_hex(12).substr(0, 6));
}

}  // namespace

std::string cutChars(std::string_view text, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < n; ++count) {
    auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone tells the length: 0xC3 starts two bytes, so "é!" cut to one character
    // keeps both bytes of "é". A stray byte counts as one character, and the min below stops a
    // broken last character from running past the end.
    size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    i = std::min(text.size(), i + len);
  }
  return std::string(text.substr(0, i));
}

std::string firstLine(std::string_view text) {
  // The line is cut before it is trimmed, so a text that opens with a line break gives an empty
  // result; the callers here pass trimmed text.
  std::string_view line = text.substr(0, text.find('\n'));
  return cutChars(trimSpace(line), 70);
}

std::string lastBytes(std::string_view text, size_t n) {
  if (n >= text.size()) return std::string(text);
  std::string_view end = text.substr(text.size() - n);
  // The first piece is dropped even when the cut falls on a line start: the last 5 bytes of
  // "ab\ncd\nef" are "cd\nef", and "ef" is returned. With no line break among them, one long line
  // stays, less any character cut in half.
  if (size_t nl = end.find('\n'); nl != std::string_view::npos) end = end.substr(nl + 1);
  return core::drop_invalid_utf8(end);
}

core::Status saveJSONText(const std::string& path, const std::string& json) {
  return atomicfile::Write(path, json, 0600, 0700);
}

core::Status Service::keepProblem(const Problem& p, bool crash) {
  std::string name = reportName(p.at, crash);
  // A failed save returns before the mail, so the team is never pointed to a file that wasn't
  // written.
  if (auto saved = saveJSON((fs::path(problemsFolder) / name).string(), p); !saved) {
    return core::fail(core::wrapf(saved.error(), "the report couldn't be saved"));
  }
  tellTeamAboutProblem(name, p);
  return {};
}

core::Status Service::ReportCrash(const std::string& token, const CrashReport& report) {
  if (problemsFolder.empty()) return core::fail(errNoReportsHere());
  std::string trace(trimSpace(report.trace));
  if (trace.empty()) return core::fail("The report is empty.");
  // The cut may split a character, and drop_invalid_utf8 removes the broken rest.
  if (trace.size() > kTraceBytes) trace = core::drop_invalid_utf8(std::string_view(trace).substr(0, kTraceBytes));
  Problem p;
  p.text = "Crash: " + firstLine(trace);
  p.version = cutChars(report.version, 200);
  p.system = cutChars(report.system, 200);
  p.steps = trace;
  p.at = now();
  p.name = "Not signed in";
  if (!token.empty()) {
    // A token that Me refuses doesn't lose the crash; the report stays under "Not signed in".
    if (auto me = Me(token)) {
      p.accountId = me->id;
      p.name = me->name;
      p.email = me->email;
    }
  }
  return keepProblem(p, true);
}

core::Status Service::ReportProblem(const std::string& token, const ProblemReport& report) {
  if (problemsFolder.empty()) return core::fail(errNoReportsHere());
  auto me = Me(token);
  if (!me) return core::fail(me.error());
  // Trimmed before the cut, so outer spaces don't use up the 4000 characters and a blank text ends
  // up empty.
  std::string text = cutChars(trimSpace(report.text), 4000);
  if (text.empty()) return core::fail("Describe the problem.");
  Problem p;
  p.text = text;
  p.version = cutChars(report.version, 200);
  p.system = cutChars(report.system, 200);
  p.steps = lastBytes(report.steps, 65536);
  p.screens = lastBytes(report.screens, 8192);
  p.at = now();
  p.accountId = me->id;
  p.name = me->name;
  p.email = me->email;
  return keepProblem(p, false);
}

std::vector<Problem> Service::Problems() {
  std::vector<Problem> out;
  if (problemsFolder.empty()) return out;
  std::error_code ec;
  // A folder that can't be opened sets ec and gives no entries, so the list is simply empty.
  for (const auto& e : fs::directory_iterator(problemsFolder, ec)) {
    // This also passes over the ".new" file of a save still under way.
    if (e.is_directory(ec) || e.path().extension() != ".json") continue;
    auto text = atomicfile::ReadWhole(e.path().string());
    if (!text) continue;
    auto v = core::json::parse(*text);
    if (!v) continue;
    auto p = core::json::from_value<Problem>(*v);
    if (p) out.push_back(std::move(*p));
  }
  std::sort(out.begin(), out.end(), [](const Problem& a, const Problem& b) { return b.at.before(a.at); });
  return out;
}

void Service::tellTeamAboutProblem(const std::string& fileName, const Problem& p) {
  if (teamEmail.empty() || !mail) return;
  std::vector<std::string> lines = {
      fmt::format("{} ({}) reported a problem from Tessavine {} on {}.", p.name, p.email, p.version, p.system), p.text};
  if (!p.steps.empty() || !p.screens.empty()) {
    lines.push_back(fmt::format("What the app was doing is kept on the server in problems/{}.", fileName));
  }
  Notice n;
  n.to = "team";
  n.preview = firstLine(p.text);
  n.title = "A problem was reported";
  n.lines = std::move(lines);
  n.footerText = "You're getting this because you run Tessavine.";
  // The report is already saved, so a failed mail is only logged. firstLine cuts to 70 again, so a
  // crash subject shows at most 63 characters of the trace after its own "Crash: ".
  if (auto sent = mail->Send(teamEmail, "Problem: " + firstLine(p.text), n.HTML()); !sent) {
    core::logf("problem note to the team: {}", sent.error().message());
  }
}

}  // namespace accounts
