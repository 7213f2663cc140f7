/*
 * Pins down the exact text the JSON layer writes and the exact words of its errors, so a change in
 * number form, escaping, key order or message wording shows up as a failure. The first tests work
 * on plain value trees through parse, dump and get. The later ones declare small records with the
 * field macros and send them through to_text, read_value and read_each, which reach the fields
 * through the generated walk_fields. No state is shared between tests: each builds its own records
 * and trees, and the expected text follows the order of the field lists.
 */
#include "core/json.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "core/json_fields.h"

namespace {

TEST(Json, EscapesLikeTheHouseForm) {
  core::json::Value v = core::json::Value::object();
  v["html"] = "<b>&</b>";
  v["ctl"] = std::string("a\x01\tb\n", 5);
  // These three bytes are U+2028, the line separator. It is legal inside a JSON string but has
  // long been trouble in JavaScript source, so it goes out as an escape.
  v["sep"] = "\xe2\x80\xa8";
  // The byte 0xff cannot occur in UTF-8. It must become one U+FFFD, with the letters on both sides
  // kept.
  v["bad"] = std::string("x\xffy", 3);
  EXPECT_EQ(core::json::dump(v),
            R"({"html":"\u003cb\u003e\u0026\u003c/b\u003e","ctl":"a\u0001\tb\n","sep":"\u2028","bad":"x\ufffdy"})");
}

// Plain decimals run from 1e-6 up to just below 1e21, and an exponent is used outside that range,
// without zero padding: 1e-7, not 1e-07. Digits are the fewest that read back as the same double.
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
  // A float needs fewer digits than a double to be told apart from its neighbours: eight here,
  // where the double 1.0 / 3 above takes sixteen.
  EXPECT_EQ(core::json::format_float32(1.0f / 3), "0.33333334");

  core::json::Value v = core::json::Value::object();
  v["f32"] = core::json::f32(0.1f);
  // The largest 64-bit value. Passing through a double would round it to 18446744073709551616, so
  // the exact digits show that integers keep their own path.
  v["big"] = uint64_t{18446744073709551615ULL};
  v["neg"] = int64_t{-5};
  v["whole"] = 12.0;
  EXPECT_EQ(core::json::dump(v), R"({"f32":0.1,"big":18446744073709551615,"neg":-5,"whole":12})");
}

TEST(Json, KeyOrderAndIndent) {
  core::json::Value v = core::json::Value::object();
  v["zeta"] = 1;
  v["alpha"] = core::json::Value::array({1, 2});
  v["empty"] = core::json::Value::object();
  v["none"] = core::json::Value::array();
  v["nil"] = nullptr;
  // Empty objects and lists stay on one line even when indenting, and keys keep the order they
  // were added in, not the alphabet's.
  EXPECT_EQ(core::json::dump(v, 2),
            "{\n  \"zeta\": 1,\n  \"alpha\": [\n    1,\n    2\n  ],\n  \"empty\": {},\n  \"none\": [],\n  \"nil\": null\n}");
}

TEST(Json, ReadingMatchesNamesWithoutCaseAndIgnoresUnknown) {
  // Parsing stops at the end of the first complete value, so the junk after the closing brace is
  // not an error.
  auto v = core::json::parse(R"({"Name":"Ann","AGE":41,"extra":{"x":1},"list":["a","b"]} trailing junk)");
  ASSERT_TRUE(v.has_value()) << v.error().message();
  std::string name;
  int age = 0;
  std::vector<std::string> list;
  // Starts at a value other than 0, to show that a missing member counts as success and leaves the
  // target alone rather than clearing it.
  double missing = 7;
  ASSERT_TRUE(core::json::get(*v, "name", name));
  ASSERT_TRUE(core::json::get(*v, "age", age));
  ASSERT_TRUE(core::json::get(*v, "list", list));
  ASSERT_TRUE(core::json::get(*v, "missing", missing));
  EXPECT_EQ(name, "Ann");
  EXPECT_EQ(age, 41);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(missing, 7);
  auto bad = core::json::get(*v, "name", age);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message().find("name"), std::string::npos);

  std::optional<int> opt;
  ASSERT_TRUE(core::json::get(*v, "age", opt));
  EXPECT_EQ(opt, 41);
}

TEST(Json, TextThatIsNotUtf8ReadsWithReplacementCharacters) {
  // 0xe9 announces a three-byte UTF-8 sequence, but a quote follows. Only the stray byte may be
  // replaced; if the quote were swallowed with it, the string would not end.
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
  // Includes the largest finite float and the smallest normal one. The text is read back as a
  // double, then narrowed, and must land on the very same float.
  for (float f : {0.1f, 1e-8f, 3.4028235e38f, 1.17549435e-38f, 0.33333334f, -2.5f}) {
    core::json::Value v = core::json::f32(f);
    auto back = core::json::parse(core::json::dump(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(static_cast<float>(back->get<double>()), f);
  }
}

}  // namespace

namespace core::json {
namespace {

// A small record with one field of each kind the messages speak of.
using Pairs = std::vector<std::pair<double, double>>;
// Title, count, size and aspect are written even in an empty note; the other fields drop out.
// Aspect travels under the key "ratio", so the tests can tell a member's name from its key.
#define TEST_NOTE_FIELDS(F)                     \
  F(std::string, title, kept)                   \
  F(int64_t, count, kept)                       \
  F(int, small, omit)                           \
  F(uint64_t, code, omit)                       \
  F(double, size, kept)                         \
  F(float, score, omit)                         \
  F(bool, done, omit)                           \
  F(std::vector<std::string>, tags, omit)       \
  F(Pairs, points, omit)                        \
  F(std::vector<uint8_t>, bytes, omit)          \
  F(std::chrono::nanoseconds, wait, omit)       \
  F(Time, at, omit)                             \
  F(double, aspect, positive, "ratio")
// The defaulted comparison covers every listed field, so a field added to the list is checked by
// the round-trip test as soon as that test gives it a value.
struct Note {
  TV_DECLARE_FIELDS(TEST_NOTE_FIELDS)
  bool operator==(const Note&) const = default;
};
// Must stand in the same namespace as Note: the header calls walk_fields unqualified and finds
// this one through the type of its argument.
TV_WALK_FIELDS(Note, TEST_NOTE_FIELDS)

#define TEST_BOOK_FIELDS(F)               \
  F(Note, cover, kept)                    \
  F(std::optional<Note>, back, omit)      \
  F(std::vector<Note>, notes, kept)
struct Book {
  // Holds a record in three ways: by value, optional and in a list. Each takes a different branch
  // when reading and words its errors differently.
  TV_DECLARE_FIELDS(TEST_BOOK_FIELDS)
  bool operator==(const Book&) const = default;
};
TV_WALK_FIELDS(Book, TEST_BOOK_FIELDS)

std::string readError(std::string_view text) {
  auto v = parse(text);
  if (!v) return v.error().message();
  Book b;
  auto s = read_value(*v, b);
  return s ? std::string("read") : s.error().message();
}

TEST(JsonMessages, SayWhatAFieldShouldBeInPlainWords) {
  // Paths are built from the inside out. For the case with three notes, item 0 is empty, the null
  // size in item 1 is skipped, and item 2 fails as 'field "size" should be a number, not text';
  // read_list then puts "notes[2]: " in front. An item that is no object at all is named as 'field
  // "notes" item 1' instead, since no record was entered.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"cover":{"size":"big"}})", R"(cover: field "size" should be a number, not text)"},
      {R"({"cover":{"title":12}})", R"(cover: field "title" should be text, not a number)"},
      {R"({"cover":{"title":true}})", R"(cover: field "title" should be text, not true)"},
      {R"({"cover":{"count":[1]}})", R"(cover: field "count" should be a whole number, not a list)"},
      {R"({"cover":{"count":2.5}})", R"(cover: field "count" should be a whole number, not 2.5)"},
      {R"({"cover":{"small":3000000000}})",
       R"(cover: field "small" should be a whole number from -2147483648 to 2147483647, not 3000000000)"},
      {R"({"cover":{"code":-1}})",
       R"(cover: field "code" should be a whole number from 0 to 18446744073709551615, not -1)"},
      {R"({"cover":{"done":"yes"}})", R"(cover: field "done" should be true or false, not text)"},
      {R"({"cover":{"done":{}}})", R"(cover: field "done" should be true or false, not an object)"},
      {R"({"cover":{"tags":"a"}})", R"(cover: field "tags" should be a list, not text)"},
      {R"({"cover":{"tags":["a",false]}})", R"(cover: field "tags" item 1 should be text, not false)"},
      {R"({"cover":{"points":[[1,2],[3]]}})", R"(cover: field "points" item 1 should be a list of two, not a list)"},
      {R"({"cover":{"bytes":"***"}})", R"(cover: field "bytes" should be base64 text)"},
      {R"({"cover":{"wait":"1s"}})", R"(cover: field "wait" should be a whole number, not text)"},
      {R"({"cover":{"at":"noon"}})",
       R"(cover: field "at" should be a date and time such as 2024-06-01T15:04:05+02:00, not "noon")"},
      {R"({"cover":{"ratio":"wide"}})", R"(cover: field "ratio" should be a number, not text)"},
      {R"({"cover":7})", R"(field "cover" should be an object, not a number)"},
      {R"({"back":[]})", R"(field "back" should be an object, not a list)"},
      {R"({"notes":{}})", R"(field "notes" should be a list, not an object)"},
      {R"({"notes":[{},"x"]})", R"(field "notes" item 1 should be an object, not text)"},
      {R"({"notes":[{},{"size":null},{"size":"x"}]})", R"(notes[2]: field "size" should be a number, not text)"},
      {R"({"Cover":{"Title":"a","COUNT":1}})", "read"},
      {"[1]", "should be an object, not a list"},
      {"", "unexpected end of JSON input"},
      {"{\"cover\":", "unexpected end of JSON input"},
      {"{\n  \"cover\": x}", "invalid JSON at line 2, column 12"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    std::string got = readError(text);
    // Only the beginning is compared, so a message may go on after the expected words, for
    // instance with the cause of a failure.
    EXPECT_EQ(got.substr(0, std::strlen(want)), want) << got;
    // No programming language's names reach a message.
    for (const char* word : {"float64", "int64", "string", "unmarshal", "[]", "json.exception", "std::"}) {
      // Messages can quote the input, as with "noon", so the text of a new case should not contain
      // any of these words itself.
      EXPECT_EQ(got.find(word), std::string::npos) << got;
    }
  }
}

TEST(JsonReading, AMemberGivenTwiceTakesTheLaterValueWhateverItsCase) {
  // Position in the text decides, not spelling. The first row asks for "after" and still gets -1
  // from "AFTER", so an exact match must not win over a later one in another case.
  const std::pair<const char*, int64_t> cases[] = {
      {R"({"after":1,"AFTER":-1})", -1},
      {R"({"AFTER":-1,"after":1})", 1},
      {R"({"after":1,"after":2})", 2},
      {R"({"After":5,"x":0,"aFTer":6,"y":1})", 6},
      {R"({"after":3})", 3},
  };
  for (const auto& [text, want] : cases) {
    auto v = parse(text);
    ASSERT_TRUE(v.has_value()) << text;
    int64_t after = 0;
    ASSERT_TRUE(get(*v, "after", after)) << text;
    EXPECT_EQ(after, want) << text;
  }
  // Records read through their field lists follow the same rule.
  Note n;
  ASSERT_TRUE(read_value(*parse(R"({"title":"first","TITLE":"second"})"), n));
  EXPECT_EQ(n.title, "second");
}

TEST(JsonWriter, WritesWhatDumpWritesForTheSameTree) {
  Value v = Value::object();
  v["text"] = "<a & b>\xe2\x80\xa8";
  v["whole"] = int64_t{-3};
  v["code"] = uint64_t{18446744073709551615ULL};
  v["real"] = 0.1;
  v["tiny"] = 1e-7;
  v["yes"] = true;
  v["none"] = nullptr;
  v["empty"] = Value::object();
  v["nothing"] = Value::array();
  v["nested"] = Value::array({1, Value::array(), Value::object({{"k", Value::array({2, 3})}}), "x"});
  for (int indent : {0, 2, 1}) {
    // The same text, written member by member.
    Writer w(indent);
    w.begin_object();
    for (auto it = v.begin(); it != v.end(); ++it) {
      w.key(it.key());
      // Nested lists and objects go in whole, so the writer has to indent them from the depth it
      // has already reached, not from zero.
      w.value(it.value());
    }
    w.end_object();
    EXPECT_EQ(w.take(), dump(v, indent)) << indent;
  }
  // The loop proves only that the two ways agree with each other; this fixes what the text is.
  EXPECT_EQ(dump(v),
            R"({"text":"\u003ca \u0026 b\u003e\u2028","whole":-3,"code":18446744073709551615,"real":0.1,)"
            R"("tiny":1e-7,"yes":true,"none":null,"empty":{},"nothing":[],"nested":[1,[],{"k":[2,3]},"x"]})");
}

TEST(JsonWriter, Float32sKeepTheirOwnShortestForm) {
  // Written straight, a float gives the text that its stored double form gave.
  std::mt19937 rng(7);
  std::uniform_int_distribution<uint32_t> bits;
  int checked = 0;
  while (checked < 200000) {
    // Random bit patterns, rather than random values in a range, spread the samples over all
    // exponents, including very small numbers.
    uint32_t b = bits(rng);
    float f;
    std::memcpy(&f, &b, sizeof f);
    // Infinities and NaN have no number form to compare. They are skipped before counting, so
    // 200000 finite floats are really checked.
    if (!std::isfinite(f)) continue;
    ++checked;
    Writer w;
    w.value(f);
    ASSERT_EQ(w.text(), format_number(f32(f))) << b;
  }
  // Values at the edges: negative zero, the ends of the float range, and both sides of the
  // switches to exponent form at 1e21 and below 1e-6.
  for (float f : {0.1f, 1e-7f, 3.4028235e38f, 1.17549435e-38f, -0.0f, 1e21f, 9.99999e20f, 1e-6f}) {
    Writer w;
    w.value(f);
    EXPECT_EQ(w.text(), format_number(f32(f))) << f;
  }
}

TEST(JsonFields, WriteInListOrderLeavingOutEmptyFields) {
  Note n;
  EXPECT_EQ(to_text(n), R"({"title":"","count":0,"size":0,"ratio":0})");
  n.title = "A";
  n.count = -2;
  n.code = 18446744073709551615ULL;
  // Size is a kept field, so NaN does not remove it: it is written as 0.
  n.size = std::nan("");
  n.score = 0.1f;
  n.done = true;
  n.tags = {"x"};
  n.points = {{1, 0.5}};
  n.bytes = {1, 2, 3};
  n.wait = std::chrono::seconds(2);
  // The last argument is the offset from UTC in seconds: 7200 comes out as +02:00.
  n.at = Time::from_civil(2024, 6, 1, 15, 4, 5, 0, 7200);
  n.aspect = -1;
  std::string text = to_text(n);
  EXPECT_EQ(text,
            R"({"title":"A","count":-2,"code":18446744073709551615,"size":0,"score":0.1,"done":true,"tags":["x"],)"
            R"("points":[[1,0.5]],"bytes":"AQID","wait":2000000000,"at":"2024-06-01T15:04:05+02:00","ratio":0})");
  Note back;
  ASSERT_TRUE(read_value(*parse(text), back));
  // NaN and -1 were both written as 0, so the original is brought to the same values before
  // comparing. NaN would not equal even itself.
  n.size = 0;
  n.aspect = 0;
  EXPECT_EQ(back, n);

  Book b;
  b.notes = {Note{}};
  // The cover is written although all its fields are at their defaults, because a record held by
  // value never counts as empty. The optional back is left out.
  EXPECT_EQ(to_text(b, 1), "{\n \"cover\": {\n  \"title\": \"\",\n  \"count\": 0,\n  \"size\": 0,\n  \"ratio\": 0\n },\n"
                           " \"notes\": [\n  {\n   \"title\": \"\",\n   \"count\": 0,\n   \"size\": 0,\n   \"ratio\": 0\n  }\n ]\n}");
}

TEST(JsonFields, AFailedReadLeavesTheRecordAsItWas) {
  Book b;
  b.cover.title = "kept";
  b.notes = {Note{}};
  // The cover comes first in the list, so its new title has already been read when the count in
  // notes fails. It went into read_record's working copy, which is dropped on failure.
  auto s = read_value(*parse(R"({"cover":{"title":"new"},"notes":[{"count":"x"}]})"), b);
  ASSERT_FALSE(s);
  EXPECT_EQ(b.cover.title, "kept");
  EXPECT_EQ(b.notes.size(), 1u);
  // Missing members leave fields alone; null empties lists and records.
  b.back = Note{};
  // A nested record is read on top of its present value, so giving only the count keeps the title.
  ASSERT_TRUE(read_value(*parse(R"({"cover":{"count":4},"back":null,"notes":null})"), b));
  EXPECT_EQ(b.cover.title, "kept");
  EXPECT_EQ(b.cover.count, 4);
  EXPECT_FALSE(b.back.has_value());
  EXPECT_TRUE(b.notes.empty());
}

// A settings file keeps every member that reads: one of the wrong kind, also inside a record,
// costs only its own field.
TEST(JsonFields, ReadingEachMemberKeepsWhatReads) {
  Book b;
  b.cover.title = "kept";
  b.cover.size = 2;
  // The cover is entered member by member: title and size fail and stay, count is taken. The
  // optional back is not a record itself, so it goes through read_field as a whole: one bad member
  // in it would leave all of back unchanged.
  read_each(*parse(R"({"cover":{"title":7,"count":3,"size":"big"},"notes":"none","back":{"title":"b"}})"), b);
  EXPECT_EQ(b.cover.title, "kept");
  EXPECT_EQ(b.cover.count, 3);
  EXPECT_EQ(b.cover.size, 2);
  EXPECT_TRUE(b.notes.empty());
  ASSERT_TRUE(b.back.has_value());
  EXPECT_EQ(b.back->title, "b");
  // Not an object: nothing changes.
  read_each(*parse("[1]"), b);
  EXPECT_EQ(b.cover.count, 3);
}

// The alias is needed because the comma in std::array<int, 2> would split the macro's arguments.
#define TEST_SHELF_FIELDS(F) F(Shelf::Pair, perSpread, kept)
struct Shelf {
  using Pair = std::array<int, 2>;
  // Must come after the alias, as the member it declares uses that type.
  TV_DECLARE_FIELDS(TEST_SHELF_FIELDS)
};
TV_WALK_FIELDS(Shelf, TEST_SHELF_FIELDS)

// A list of fixed length reads as many items as it has room for; a shorter list leaves the rest.
TEST(JsonFields, AFixedLengthListReadsWhatFits) {
  struct Case {
    std::string_view text;
    std::array<int, 2> want;
    bool reads;
  } cases[] = {
      {R"({"perSpread":[3,5]})", {3, 5}, true},
      {R"({"perSpread":[3]})", {3, 9}, true},
      {R"({"perSpread":[3,5,7]})", {3, 5}, true},
      {R"({"perSpread":null})", {8, 9}, true},
      {R"({"perSpread":[3,"x"]})", {8, 9}, false},
      {R"({"perSpread":4})", {8, 9}, false},
  };
  for (const auto& c : cases) {
    Shelf sh;
    // Starting from {8, 9} shows where each item came from: [3] gives {3, 9}, the 9 being left
    // over. With [3,"x"] the 3 is read into a copy first, so the failure at item 1 still leaves
    // {8, 9}.
    sh.perSpread = {8, 9};
    auto s = read_value(*parse(c.text), sh);
    EXPECT_EQ(static_cast<bool>(s), c.reads) << c.text;
    EXPECT_EQ(sh.perSpread, c.want) << c.text;
  }
  Shelf sh;
  sh.perSpread = {1, 2};
  EXPECT_EQ(to_text(sh), R"({"perSpread":[1,2]})");
}

// An optional number tells 0 from no number. Omit looks only at whether a value is present, so an
// optional holding 0 would still be written.
#define TEST_MOVE_FIELDS(F)            \
  F(int64_t, photoId, kept)            \
  F(std::optional<int64_t>, to, omit)  \
  F(std::optional<double>, gap, omit)
struct Move {
  TV_DECLARE_FIELDS(TEST_MOVE_FIELDS)
};
TV_WALK_FIELDS(Move, TEST_MOVE_FIELDS)

TEST(JsonFields, AnOptionalNumberIsNoneUnlessTheMemberHoldsOne) {
  struct readCase {
    std::string_view body;
    std::optional<int64_t> to;
    std::optional<double> gap;
    std::string_view error;  // empty: it reads
  };
  const readCase cases[] = {
      {R"({"photoId":1})", std::nullopt, std::nullopt, ""},
      {R"({"to":null,"gap":null})", std::nullopt, std::nullopt, ""},
      {R"({"to":0,"GAP":0.25})", 0, 0.25, ""},
      {R"({"to":"2"})", std::nullopt, std::nullopt, R"(field "to" should be a whole number, not text)"},
      {R"({"gap":[1]})", std::nullopt, std::nullopt, R"(field "gap" should be a number, not a list)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Move m;
    Status s = read_value(*parse(c.body), m);
    if (!c.error.empty()) {
      ASSERT_FALSE(s);
      // The record is the root here, so the message starts at the field, with no path before it.
      EXPECT_EQ(s.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ(m.to, c.to);
    EXPECT_EQ(m.gap, c.gap);
  }
  Move m;
  m.to = 3;
  m.gap = 0.5;
  // The photoId was not set but is a kept field, so it appears as 0.
  EXPECT_EQ(to_text(m), R"({"photoId":0,"to":3,"gap":0.5})");
}

}  // namespace
}  // namespace core::json
