#pragma once
// The reports the local account service receives from the desktop application: crash reports and
// problem reports, one JSON file each in the problems folder, with a note to the team.
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/json.h"
#include "core/json_fields.h"
#include "core/timeval.h"

namespace accounts {

#define ACCOUNTS_CRASH_REPORT_FIELDS(F) \
  F(std::string, version, kept)         \
  F(std::string, system, kept)          \
  F(std::string, at, kept)              \
  F(std::string, trace, kept)
struct CrashReport {
  TV_DECLARE_FIELDS(ACCOUNTS_CRASH_REPORT_FIELDS)
};
TV_WALK_FIELDS(CrashReport, ACCOUNTS_CRASH_REPORT_FIELDS)

#define ACCOUNTS_PROBLEM_REPORT_FIELDS(F) \
  F(std::string, text, kept)              \
  F(std::string, version, kept)           \
  F(std::string, system, kept)            \
  F(std::string, steps, kept)             \
  F(std::string, screens, kept)
struct ProblemReport {
  TV_DECLARE_FIELDS(ACCOUNTS_PROBLEM_REPORT_FIELDS)
};
TV_WALK_FIELDS(ProblemReport, ACCOUNTS_PROBLEM_REPORT_FIELDS)

// A kept report: what came, when it came and who sent it.
#define ACCOUNTS_PROBLEM_FIELDS(F)   \
  ACCOUNTS_PROBLEM_REPORT_FIELDS(F)  \
  F(core::Time, at, kept)            \
  F(std::string, accountId, kept)    \
  F(std::string, name, kept)         \
  F(std::string, email, kept)
struct Problem {
  TV_DECLARE_FIELDS(ACCOUNTS_PROBLEM_FIELDS)
};
TV_WALK_FIELDS(Problem, ACCOUNTS_PROBLEM_FIELDS)

// The text before the first line break, trimmed, at most 70 characters.
std::string firstLine(std::string_view text);
// The end of a long text: its last n bytes from the first line start among them, valid UTF-8.
std::string lastBytes(std::string_view text, size_t n);
// The first n characters (code points) of a text.
std::string cutChars(std::string_view text, size_t n);

// Writes the value as JSON indented by two spaces to path + ".new" (0600, its folder made 0700)
// and moves it over path.
core::Status saveJSONText(const std::string& path, const std::string& json);
template <class T>
core::Status saveJSON(const std::string& path, const T& value) {
  return saveJSONText(path, core::json::to_text(value, 2));
}

}  // namespace accounts
