// POST /api/problem and GET and PUT /api/crash-reports. A problem report goes to the online
// service and nowhere else: when it can't be sent, the page keeps the photographer's words.
#include <thread>

#include "core/json.h"
#include "core/json_fields.h"
#include "core/log.h"
#include "core/text.h"
#include "crashreport/crashreport.h"
#include "online/caller.h"
#include "photo/photo_ai.h"
#include "studio/answers.h"
#include "studio/reports.h"
#include "studio/routes.h"
#include "studio/studio.h"

namespace studio {
namespace {

// One list feeds both the struct's declarations and the walk over its fields, so a field added
// here reaches both.
#define STUDIO_PROBLEM_BODY_FIELDS(F) \
  F(std::string, text, kept)          \
  F(bool, withSteps, kept)            \
  F(std::string, screens, kept)
struct problemBody {
  TV_DECLARE_FIELDS(STUDIO_PROBLEM_BODY_FIELDS)
};
TV_WALK_FIELDS(problemBody, STUDIO_PROBLEM_BODY_FIELDS)

#define STUDIO_CRASH_SETTING_FIELDS(F) F(bool, automatic, kept)
struct crashSetting {
  TV_DECLARE_FIELDS(STUDIO_CRASH_SETTING_FIELDS)
};
TV_WALK_FIELDS(crashSetting, STUDIO_CRASH_SETTING_FIELDS)

void handleReportProblem(Studio& s, Response& w, const Request& r) {
  problemBody b;
  if (!readJSON(w, r, b)) return;
  // Trimming serves only this check: a text of blanks is refused, but the text sent on keeps its
  // blanks at both ends.
  if (core::trim_space(b.text).empty()) return sendError(w, 400, "Describe what happened first.");
  appState st = s.loadAppState();
  if (st.token.empty() || s.online.empty()) return sendError(w, 409, "Log in to send a report.");
  core::json::Value body = core::json::Value::object();
  body["text"] = b.text;
  body["version"] = s.appVersion();
  body["system"] = thisComputer();
  // The log's tail and the page's `screens` leave this computer only when asked for; without the
  // flag, `screens` is dropped even if the page sent it.
  if (b.withSteps) {
    body["steps"] = core::log_tail();
    body["screens"] = b.screens;
  }
  auto sent = s.caller().callOnlineJSON("POST", "/v1/problems", st.token, &body, nullptr);
  if (!sent) {
    // A missing connection gets its own status and fixed words; any other failure passes on the
    // error's message, such as the service's own reason for refusing.
    if (sent.error().err.is(online::ErrNoInternet)) {
      return sendError(w, 503, "No internet connection. Your report has been kept.");
    }
    return sendError(w, 502, sent.error().message());
  }
  core::json::Value v = core::json::Value::object();
  v["sent"] = true;
  sendJSON(w, v);
}

// Reads the setting back instead of echoing the request, so a PUT answers with what now holds, in
// the same shape as a GET.
void answerSetting(Response& w) {
  core::json::Value v = core::json::Value::object();
  v["automatic"] = crashreport::Automatic();
  sendJSON(w, v);
}

void handleCrashReports(Studio&, Response& w, const Request&) { answerSetting(w); }

void handleSetCrashReports(Studio&, Response& w, const Request& r) {
  crashSetting b;
  if (!readJSON(w, r, b)) return;
  if (auto set = crashreport::SetAutomatic(b.automatic); !set) {
    core::logf("the crash-report setting couldn't be saved: {}", set.error().message());
    return sendError(w, 500, "The setting couldn't be saved.");
  }
  answerSetting(w);
}

}  // namespace

std::string computerLine(int processors, int64_t missingAIBytes) {
  // The division drops the fraction: 90,000,000 bytes is 85.8 units of 1,048,576 and reads "85
  // MB". Less than one unit reads "missing 0 MB", since only zero or below counts as ready.
  std::string ai = missingAIBytes <= 0 ? std::string("photo AI ready")
                                       : fmt::format("photo AI missing {} MB", missingAIBytes / (1024 * 1024));
  return fmt::format("{}/{}, {} processors, {}", kSystemName, "amd64", processors, ai);
}

std::string thisComputer() {
  // The standard library may give 0 when it can't tell the number of processors, and the line then
  // says so.
  return computerLine(static_cast<int>(std::thread::hardware_concurrency()), photo::PhotoAINeeds().toFetch);
}

void addUpdateRoutes(Studio& s, Router& routes) {
  routes.add("POST /api/problem", withStudio(s, handleReportProblem));
  routes.add("GET /api/crash-reports", withStudio(s, handleCrashReports));
  routes.add("PUT /api/crash-reports", withStudio(s, handleSetCrashReports));
  addUpdateStatusRoutes(s, routes);
}

}  // namespace studio
