/*
 * Checks that a Why comes through JSON and back unchanged, with its keys in declared order, and
 * which departures from that form the reader accepts.
 */
#include "album/why.h"

#include <gtest/gtest.h>

#include "core/json_fields.h"

namespace album {
namespace {

TEST(Why, KeysInOrderAndEmptyOnesLeftOut) {
  // id and reason are written even when 0 or empty; the other three appear only when set.
  const std::pair<Why, std::string> cases[] = {
      {Why{}, R"({"id":0,"reason":""})"},
      {Why{4, "moment", 0, "Vows", 0}, R"({"id":4,"reason":"moment","moment":"Vows"})"},
      {Why{5, "best-of-pose", 3, "", 0}, R"({"id":5,"reason":"best-of-pose","of":3})"},
      {Why{6, "album-full", 0, "", 60}, R"({"id":6,"reason":"album-full","use":60})"},
      {Why{7, "x", 2, "m", 9}, R"({"id":7,"reason":"x","of":2,"moment":"m","use":9})"},
  };
  for (const auto& [w, want] : cases) {
    std::string text = core::json::to_text(w);
    EXPECT_EQ(text, want);
    // Keys left out must come back as 0 or empty, or the comparison fails.
    auto back = core::json::from_value<Why>(*core::json::parse(text));
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, w);
  }
}

TEST(Why, ReadsLooselyButRefusesWrongTypes) {
  // Keys match in any case, unknown ones are skipped, and null leaves of at 0.
  auto w = core::json::from_value<Why>(*core::json::parse(R"({"ID":3,"Reason":"part-of-day","extra":[1],"of":null})"));
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(*w, (Why{3, "part-of-day", 0, "", 0}));
  EXPECT_FALSE(core::json::from_value<Why>(*core::json::parse(R"({"use":"all"})")).has_value());
  EXPECT_FALSE(core::json::from_value<Why>(*core::json::parse(R"([1])")).has_value());
}

}  // namespace
}  // namespace album
