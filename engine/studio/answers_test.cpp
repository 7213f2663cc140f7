/*
 * Pins down how request input becomes values and how answers are written. The helpers are called
 * directly on a Request and Response built in place, so no router or Studio takes part. A refused
 * body or path parameter shows up twice, as a false or empty result for the handler and as a
 * finished 400 in the Response, while pathNumberFromQuery gives only the empty result.
 */
#include "studio/answers.h"

#include <gtest/gtest.h>

namespace studio {
namespace {

// The default name isn't empty, so a member left untouched can be told from one that was cleared.
struct autosaveBody {
  int seconds = 0;
  std::string name = "kept";
};
// Stops at the first member that fails, so a body wrong in both is answered for seconds.
core::Status readInto(const core::json::Value& v, autosaveBody& b) {
  if (auto s = core::json::get(v, "seconds", b.seconds); !s) return s;
  return core::json::get(v, "name", b.name);
}

TEST(SendError, WritesStatusTypeAndOneMemberObject) {
  Response w;
  sendError(w, 409, "Albums & covers are busy.");
  EXPECT_EQ(w.status, 409);
  EXPECT_EQ(w.headers.get("Content-Type"), "application/json");
  EXPECT_EQ(w.body, "{\"error\":\"Albums \\u0026 covers are busy.\"}\n");
}

TEST(SendJSON, KeepsTheStatusTheHandlerSetAndReplacesTheType) {
  Response w;
  w.status = 202;
  w.headers.set("content-type", "text/plain");
  core::json::Value v = core::json::Value::object();
  v["a"] = "<b>";
  sendJSON(w, v);
  EXPECT_EQ(w.status, 202);
  EXPECT_EQ(w.headers.get("Content-Type"), "application/json");
  // The type was first set under a lower-case name; one header left shows that it was replaced
  // whatever the case, not sent twice.
  EXPECT_EQ(w.headers.all().size(), 1u);
  EXPECT_EQ(w.body, "{\"a\":\"\\u003cb\\u003e\"}\n");
}

// Keys match in any letter case and the last match in the text wins, so Seconds 4 followed by
// seconds 5 gives 5. Unknown keys and text after the first complete value are ignored, and null
// counts as a body that sets nothing.
TEST(ReadJSON, FillsMatchingMembersAndRefusesWrongKinds) {
  struct Case {
    const char* body;
    bool ok;
    int seconds;
    const char* name;
  } cases[] = {
      {R"({"seconds": 10, "extra": true})", true, 10, "kept"},
      {R"({"SECONDS": 7})", true, 7, "kept"},
      {R"({"seconds": 1, "seconds": 2})", true, 2, "kept"},
      {R"({"seconds": 1, "SECONDS": 2})", true, 2, "kept"},
      {R"({"Seconds": 4, "name": "x", "seconds": 5})", true, 5, "x"},
      {R"({"seconds": 3} and then anything)", true, 3, "kept"},
      {"null", true, 0, "kept"},
      {R"({"seconds": "10"})", false, 0, "kept"},
      {"", false, 0, "kept"},
      {"[1]", false, 0, "kept"},
      {"{", false, 0, "kept"},
  };
  for (const auto& c : cases) {
    Request r = NewRequest("POST", "/api/app/autosave", c.body);
    Response w;
    autosaveBody b;
    EXPECT_EQ(readJSON(w, r, b), c.ok) << c.body;
    if (c.ok) {
      EXPECT_EQ(b.seconds, c.seconds) << c.body;
      EXPECT_EQ(b.name, c.name) << c.body;
      EXPECT_TRUE(w.body.empty());
    } else {
      EXPECT_EQ(w.status, 400) << c.body;
      auto v = core::json::parse(w.body);
      ASSERT_TRUE(v) << w.body;
      EXPECT_TRUE((*v)["error"].get<std::string>().starts_with("The request could not be read: ")) << w.body;
    }
  }
}

// The range in the 1e12 row is that of int, the type of autosaveBody::seconds. The number is a
// whole one, so it fails on its size and not on its form.
TEST(ReadJSON, SaysWhatTheBodyShouldHoldInPlainWords) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"seconds": "10"})", R"(field "seconds" should be a whole number, not text)"},
      {R"({"seconds": 1.5})", R"(field "seconds" should be a whole number, not 1.5)"},
      {R"({"seconds": 1e12})", R"(field "seconds" should be a whole number from -2147483648 to 2147483647, not 1000000000000)"},
      {R"({"name": false})", R"(field "name" should be text, not false)"},
      {R"({"name": ["a"]})", R"(field "name" should be text, not a list)"},
      {"[1]", "the body should be an object, not a list"},
      {"\"x\"", "the body should be an object, not text"},
      {"", "unexpected end of JSON input"},
      {"{", "unexpected end of JSON input"},
      {"{x}", "invalid JSON at line 1, column 2"},
  };
  for (const auto& [body, reason] : cases) {
    Request r = NewRequest("POST", "/api/app/autosave", body);
    Response w;
    autosaveBody b;
    EXPECT_FALSE(readJSON(w, r, b)) << body;
    EXPECT_EQ(w.status, 400) << body;
    auto v = core::json::parse(w.body);
    ASSERT_TRUE(v) << w.body;
    EXPECT_EQ((*v)["error"], std::string("The request could not be read: ") + reason) << body;
  }
}

// A sign and leading zeros are accepted, blanks and fractions are not. The limits are those of
// int64_t: 9223372036854775807 is read, and one more is refused rather than wrapped or clamped.
TEST(PathNumber, ReadsWholeNumbersAndAnswers400Otherwise) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  } cases[] = {
      {"3", 3},
      {"03", 3},
      {"-1", -1},
      {"+5", 5},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"a", std::nullopt},
      {"1.5", std::nullopt},
      {" 1", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    Request r = NewRequest("POST", "/api/spreads/x/move");
    r.params["index"] = c.text;
    Response w;
    EXPECT_EQ(pathNumber(w, r, "index"), c.want) << c.text;
    if (!c.want) {
      EXPECT_EQ(w.status, 400);
      EXPECT_EQ(w.body, "{\"error\":\"index must be a whole number\"}\n");
    }
  }
}

// The value is decoded before it is read: %2B7 becomes +7 and gives 7. A missing, empty or
// non-numeric count all look the same to the caller.
TEST(PathNumberFromQuery, ReadsTheFirstValueAndNeverAnswers) {
  struct Case {
    const char* target;
    std::optional<int64_t> want;
  } cases[] = {
      {"/api/designs?count=5", 5},
      {"/api/designs?x=1&count=5&count=6", 5},
      {"/api/designs?count=%2B7", 7},
      {"/api/designs", std::nullopt},
      {"/api/designs?count=five", std::nullopt},
      {"/api/designs?count=", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathNumberFromQuery(NewRequest("GET", c.target), "count"), c.want) << c.target;
  }
}

}  // namespace
}  // namespace studio
