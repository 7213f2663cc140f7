/*
 * Pins down the exact text and values that the core helpers give for errors, quoting, the log
 * tail, JSON, times and ids. Most tests compare whole strings, so a change of a single escape,
 * digit or space shows up here. Where a form can be read back, the test also parses it and
 * compares the result with the start value. The log test works on state shared by the whole
 * process, so it resets the tail first and turns stderr output back on at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/format.h"
#include "core/ids.h"
#include "core/json.h"
#include "core/log.h"
#include "core/timeval.h"

namespace {

using core::Error;

const Error ErrSentinel("the photos stopped being read");

TEST(Error, WrapKeepsCauseAndMessage) {
  Error inner = core::errorf("open {}: no such file", "/x");
  Error outer = core::wrapf(inner, "reading folder {}", "/photos");
  EXPECT_EQ(outer.message(), "reading folder /photos: open /x: no such file");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), inner.message());
  // This holds because the wrapper's copy of `inner` shares the same inner object; equal text
  // would not be enough.
  EXPECT_TRUE(outer.is(inner));
  EXPECT_EQ(fmt::format("{}", outer), outer.message());
}

TEST(Error, SentinelsCompareByIdentityThroughWrapping) {
  Error same_text("the photos stopped being read");
  EXPECT_FALSE(same_text.is(ErrSentinel));
  // Two layers deep, so is() has to walk from "job" through "scan" to the sentinel.
  Error wrapped = core::wrapf(core::wrapf(ErrSentinel, "scan"), "job");
  EXPECT_TRUE(wrapped.is(ErrSentinel));
  Error copy = ErrSentinel;
  EXPECT_TRUE(copy.is(ErrSentinel));
  EXPECT_TRUE(copy.same(ErrSentinel));
}

TEST(Error, OsErrorIsLowerCase) {
  EXPECT_EQ(core::os_error("open", "/nope", ENOENT).message(), "open /nope: no such file or directory");
}

// Valid UTF-8 such as \xc3\xa9 stays as it is, while bytes that form no character become \x
// escapes. Strings with an explicit length keep bytes that a plain literal would lose, such as the
// text after a NUL.
TEST(Quote, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"tab\there", R"("tab\there")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nbreak", R"("line\nbreak")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {std::string("bad\xff\xfe", 5), R"("bad\xff\xfe")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xc3", R"("\xc3")"},  // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(core::quote(c.in), c.want) << c.in;
}

TEST(LogTail, KeepsWholeLinesWithin64KiB) {
  core::log_to_stderr(false);
  // The size check below counts the whole tail, so entries left by earlier tests must go.
  core::log_tail_reset();
  core::log("first entry");
  std::string tail = core::log_tail();
  // "2006/01/02 15:04:05 " then the message and a line break.
  ASSERT_EQ(tail.size(), 20 + 11 + 1);
  EXPECT_EQ(tail[4], '/');
  EXPECT_EQ(tail[10], ' ');
  EXPECT_EQ(tail.substr(20), "first entry\n");

  std::string body(1000, 'x');
  // Each entry takes about 1030 bytes with its stamp and line break, so 200 of them come to some
  // 206,000, well over the 64 KiB limit, and the oldest must be dropped.
  for (int i = 0; i < 200; ++i) core::logf("entry {} {}", i, body);
  tail = core::log_tail();
  EXPECT_LE(tail.size(), core::kLogTailBytes);
  // Dropping whole lines may leave a gap of up to one entry below the limit; 1100 is a little more
  // than the longest entry.
  EXPECT_GT(tail.size(), core::kLogTailBytes - 1100);
  // Starts at a line start and ends with the newest entry.
  EXPECT_EQ(tail[4], '/');
  EXPECT_NE(tail.find("entry 199 "), std::string::npos);
  EXPECT_EQ(tail.find("entry 0 "), std::string::npos);
  EXPECT_EQ(tail.back(), '\n');
  core::log_to_stderr(true);
}

TEST(Json, EscapesLikeTheHouseForm) {
  core::json::Value v = core::json::Value::object();
  v["html"] = "<b>&</b>";
  v["ctl"] = std::string("a\x01\tb\n", 5);
  v["sep"] = "\xe2\x80\xa8";
  // A lone 0xff is not UTF-8 and comes out as the replacement character, so the output stays valid
  // JSON.
  v["bad"] = std::string("x\xffy", 3);
  EXPECT_EQ(core::json::dump(v),
            R"({"html":"\u003cb\u003e\u0026\u003c/b\u003e","ctl":"a\u0001\tb\n","sep":"\u2028","bad":"x\ufffdy"})");
}

// The table brackets both switches to exponent form: 1e20 is written out but 1e21 is not, and 1e-6
// is written out but 1e-7 is not.
TEST(Json, NumberForms) {
  struct Case {
    double in;
    const char* want;
  } cases[] = {
      {3.0, "3"},        {-2.0, "-2"},          {0.5, "0.5"},      {0.1, "0.1"},
      {1e20, "100000000000000000000"},          {1e21, "1e+21"},   {1e-6, "0.000001"},
      {1e-7, "1e-7"},    {1.5e-10, "1.5e-10"},  {123.456, "123.456"}, {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::json::format_number(c.in), c.want) << c.in;
  EXPECT_EQ(core::json::format_float32(0.1f), "0.1");
  EXPECT_EQ(core::json::format_float32(1.0f / 3), "0.33333334");

  core::json::Value v = core::json::Value::object();
  // Widened to a double, 0.1f would print as 0.10000000149011612; the f32 wrapper keeps the short
  // form.
  v["f32"] = core::json::f32(0.1f);
  // The largest uint64_t has no exact double, so it must travel as an integer to keep its last
  // digits.
  v["big"] = uint64_t{18446744073709551615ULL};
  v["neg"] = int64_t{-5};
  v["whole"] = 12.0;
  EXPECT_EQ(core::json::dump(v), R"({"f32":0.1,"big":18446744073709551615,"neg":-5,"whole":12})");
}

// "zeta" stays ahead of "alpha": keys keep the order of insertion, not of the alphabet. Empty
// objects and arrays stay on one line even when indenting.
TEST(Json, KeyOrderAndIndent) {
  core::json::Value v = core::json::Value::object();
  v["zeta"] = 1;
  v["alpha"] = core::json::Value::array({1, 2});
  v["empty"] = core::json::Value::object();
  v["none"] = core::json::Value::array();
  v["nil"] = nullptr;
  EXPECT_EQ(core::json::dump(v, 2),
            "{\n  \"zeta\": 1,\n  \"alpha\": [\n    1,\n    2\n  ],\n  \"empty\": {},\n  \"none\": [],\n  \"nil\": null\n}");
}

TEST(Json, ReadingMatchesNamesWithoutCaseAndIgnoresUnknown) {
  // Text after the first complete value does not make the parse fail.
  auto v = core::json::parse(R"({"Name":"Ann","AGE":41,"extra":{"x":1},"list":["a","b"]} trailing junk)");
  ASSERT_TRUE(v.has_value()) << v.error().message();
  std::string name;
  int age = 0;
  std::vector<std::string> list;
  double missing = 7;
  ASSERT_TRUE(core::json::get(*v, "name", name));
  ASSERT_TRUE(core::json::get(*v, "age", age));
  ASSERT_TRUE(core::json::get(*v, "list", list));
  // A missing key counts as success and leaves the target alone, so the 7 set beforehand serves as
  // the default.
  ASSERT_TRUE(core::json::get(*v, "missing", missing));
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(age, 41);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(missing, 7);
  // A key that is present with the wrong type is an error, and its message names the key.
  auto bad = core::json::get(*v, "name", age);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find("name"), std::string::npos);

  std::optional<int> opt;
  ASSERT_TRUE(core::json::get(*v, "age", opt));
  EXPECT_EQ(opt, 41);
}

TEST(Json, TextThatIsNotUtf8ReadsWithReplacementCharacters) {
  // 0xe9 is é in Latin-1 but an unfinished sequence in UTF-8; reading replaces it instead of
  // refusing the document.
  auto v = core::json::parse(std::string("{\"name\":\"caf\xe9\"}"));
  ASSERT_TRUE(v.has_value()) << v.error().message();
  EXPECT_EQ((*v)["name"], "caf\xef\xbf\xbd");
}

TEST(Json, ParseErrors) {
  EXPECT_EQ(core::json::parse("").error().message(), "unexpected end of JSON input");
  EXPECT_EQ(core::json::parse("{\"a\":").error().message(), "unexpected end of JSON input");
  EXPECT_FALSE(core::json::parse("{bad}").has_value());
}

TEST(Json, Float32RoundTrips) {
  // The values include the largest float and the smallest normal one, where a lost digit would
  // give another float or overflow.
  for (float f : {0.1f, 1e-8f, 3.4028235e38f, 1.17549435e-38f, 0.33333334f, -2.5f}) {
    core::json::Value v = core::json::f32(f);
    auto back = core::json::parse(core::json::dump(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(static_cast<float>(back->get<double>()), f);
  }
}

// Fractions drop their trailing zeros: 120000000 ns prints as .12, while 1 ns needs all nine
// digits. A zero offset prints as Z.
TEST(Time, Rfc3339Table) {
  struct Case {
    core::Time t;
    const char* want;
  } cases[] = {
      {core::Time{}, "0001-01-01T00:00:00Z"},
      {core::Time::from_civil(2024, 6, 1, 14, 30, 5, 0, 2 * 3600), "2024-06-01T14:30:05+02:00"},
      {core::Time::from_civil(2024, 6, 1, 14, 30, 5, 120000000, 0), "2024-06-01T14:30:05.12Z"},
      {core::Time::from_civil(1999, 12, 31, 23, 59, 59, 1, -(5 * 3600 + 30 * 60)), "1999-12-31T23:59:59.000000001-05:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::format_rfc3339(c.t), c.want);
    auto back = core::parse_rfc3339(c.want);
    ASSERT_TRUE(back.has_value()) << c.want;
    EXPECT_EQ(*back, c.t) << c.want;
  }
  EXPECT_TRUE(core::Time{}.is_zero());
  // The form is right but the day does not exist; the next line has a space where the T belongs.
  EXPECT_FALSE(core::parse_rfc3339("2024-02-30T00:00:00Z").has_value());
  EXPECT_FALSE(core::parse_rfc3339("2024-06-01 14:30:05Z").has_value());
  // 14:00 at +02:00 is 12:00 UTC, so both name one instant despite their different clock readings.
  auto a = core::Time::from_civil(2024, 6, 1, 12, 0, 0, 0, 0);
  auto b = core::Time::from_civil(2024, 6, 1, 14, 0, 0, 0, 2 * 3600);
  EXPECT_TRUE(a.same_instant(b));
  EXPECT_EQ(a.add_ns(-1).sub_ns(a), -1);
}

TEST(Ids, FormsAndEncodings) {
  auto id = core::new_album_id();
  EXPECT_TRUE(core::is_hex(id, 16));
  EXPECT_NE(id, core::new_album_id());
  EXPECT_TRUE(core::is_hex(core::new_spread_key(), 12));
  EXPECT_TRUE(core::is_hex(core::new_computer_id(), 32));
  // Exactly 16 characters long, so the characters must refuse it, not the length; the next one
  // fails on its final g alone.
  EXPECT_FALSE(core::is_hex("../../etc/passwd", 16));
  EXPECT_FALSE(core::is_hex("0123456789abcdeg", 16));

  // Lengths 0 to 4 cover each remainder modulo 3, and so each amount of padding.
  for (std::string s : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"), std::string("foob"),
                        std::string("\x00\xff\x10", 3)}) {
    auto back = core::base64_decode(core::base64_encode(s));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(core::base64_encode("foobar"), "Zm9vYmFy");
  // Padding may stand at the end but not in the middle.
  EXPECT_FALSE(core::base64_decode("Zm9=YmFy").has_value());
  EXPECT_EQ(core::hex(core::sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
