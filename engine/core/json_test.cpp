#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Json, EscapesLikeTheHouseForm) {
  core::json::Value v = core::json::Value::object();
  v["html"] = "<b>&</b>";
  v["ctl"] = std::string("a\x01\tb\n", 5);
  v["sep"] = "\xe2\x80\xa8";
  v["bad"] = std::string("x\xffy", 3);
  EXPECT_EQ(core::json::dump(v),
            R"({"html":"\u003cb\u003e\u0026\u003c/b\u003e","ctl":"a\u0001\tb\n","sep":"\u2028","bad":"x\ufffdy"})");
}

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
  v["f32"] = core::json::f32(0.1f);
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
  EXPECT_EQ(core::json::dump(v, 2),
            "{\n  \"zeta\": 1,\n  \"alpha\": [\n    1,\n    2\n  ],\n  \"empty\": {},\n  \"none\": [],\n  \"nil\": null\n}");
}

TEST(Json, ReadingMatchesNamesWithoutCaseAndIgnoresUnknown) {
  auto v = core::json::parse(R"({"Name":"Ann","AGE":41,"extra":{"x":1},"list":["a","b"]} trailing junk)");
  ASSERT_TRUE(v.has_value()) << v.error().message();
  std::string name;
  int age = 0;
  std::vector<std::string> list;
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
  for (float f : {0.1f, 1e-8f, 3.4028235e38f, 1.17549435e-38f, 0.33333334f, -2.5f}) {
    core::json::Value v = core::json::f32(f);
    auto back = core::json::parse(core::json::dump(v));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(static_cast<float>(back->get<double>()), f);
  }
}

}  // namespace
