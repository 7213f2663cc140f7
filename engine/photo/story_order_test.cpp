#include "photo/story_order.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "photo/natural_order.h"

namespace photo {
namespace {

TEST(NaturalOrder, Cases) {
  struct Case {
    std::string_view a, b;
    bool aFirst, bFirst;
  } cases[] = {
      {"IMG_9.jpg", "IMG_10.jpg", true, false},
      {"a007.jpg", "a7.jpg", false, false},  // leading zeros do not count
      {"abc", "abcd", true, false},          // a proper prefix comes first
      {"abc.jpg", "abcd.jpg", true, false},  // "." is below "d"
      {"Img1.jpg", "img2.jpg", false, false},  // case-only difference ends the walk undecided
      {"a.jpg", "B.jpg", true, false},         // letters compare without case
      {"1.jpg", "a.jpg", true, false},         // digits below letters
      {"x2y", "x2z", true, false},
      {"x10", "x9a", false, true},
      {"same", "same", false, false},
      {"", "a", true, false},
      {"\xC9t\xE9", "\xE9t\xE9", false, false},  // Latin-1 capital and small E acute
      {"\xC3\xA9", "\xC3\x89", false, true},     // UTF-8 bytes are lowered one by one
      // Runs longer than a 64-bit number still compare by value.
      {"n99999999999999999999999", "n100000000000000000000000", true, false},
      {"n000000000000000000000000001", "n2", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countsBefore(c.a, c.b), c.aFirst) << c.a << " vs " << c.b;
    EXPECT_EQ(countsBefore(c.b, c.a), c.bFirst) << c.b << " vs " << c.a;
  }
}

Photo named(std::string name) {
  Photo p;
  p.Path = "/shoot/" + name;
  return p;
}

Photo timedAt(std::string name, int hour, int min = 0, int32_t nsec = 0, int32_t offset = 0) {
  Photo p = named(std::move(name));
  p.TakenAt = core::Time::from_civil(2024, 5, 1, hour, min, 0, nsec, offset);
  p.HasTime = true;
  return p;
}

std::vector<std::string> names(const std::vector<Photo>& photos) {
  std::vector<std::string> out;
  for (const auto& p : photos) out.push_back(p.Path.substr(p.Path.rfind('/') + 1));
  return out;
}

TEST(StoryOrder, EmptyAndSingle) {
  std::vector<Photo> none;
  sortIntoStoryOrder(none);
  EXPECT_TRUE(none.empty());
  std::vector<Photo> one = {named("x.jpg")};
  sortIntoStoryOrder(one);
  EXPECT_EQ(names(one), std::vector<std::string>{"x.jpg"});
}

TEST(StoryOrder, StraysFollowTheirNameNeighbours) {
  std::vector<Photo> shoot = {
      named("IMG_0020"),          timedAt("IMG_0060", 15), timedAt("IMG_0001", 11), named("IMG_0007"),
      timedAt("IMG_0010", 9),     timedAt("IMG_0040", 13), timedAt("IMG_0005", 10), named("IMG_0000"),
      timedAt("IMG_0050", 14),    timedAt("IMG_0030", 12),
  };
  sortIntoStoryOrder(shoot);
  EXPECT_EQ(names(shoot), (std::vector<std::string>{"IMG_0000", "IMG_0010", "IMG_0020", "IMG_0005", "IMG_0007",
                                                    "IMG_0001", "IMG_0030", "IMG_0040", "IMG_0050", "IMG_0060"}));
}

TEST(StoryOrder, SeventyPercentRule) {
  // 2 of 3 timed is below 70 %: names decide and the times are ignored.
  std::vector<Photo> three = {timedAt("c.jpg", 8), named("b.jpg"), timedAt("a.jpg", 9)};
  sortIntoStoryOrder(three);
  EXPECT_EQ(names(three), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));

  // 6 of 9 is not enough either.
  std::vector<Photo> nine;
  for (int i = 0; i < 6; ++i) nine.push_back(timedAt("p" + std::to_string(9 - i), 8 + i));
  for (int i = 0; i < 3; ++i) nine.push_back(named("q" + std::to_string(i)));
  sortIntoStoryOrder(nine);
  EXPECT_EQ(names(nine), (std::vector<std::string>{"p4", "p5", "p6", "p7", "p8", "p9", "q0", "q1", "q2"}));

  // 7 of 10 is: the timed photos go by time, and the strays follow p9, the timed photo with
  // the last name before theirs.
  std::vector<Photo> ten;
  for (int i = 0; i < 7; ++i) ten.push_back(timedAt("p" + std::to_string(9 - i), 8 + i));
  for (int i = 0; i < 3; ++i) ten.push_back(named("q" + std::to_string(i)));
  sortIntoStoryOrder(ten);
  EXPECT_EQ(names(ten), (std::vector<std::string>{"p9", "q0", "q1", "q2", "p8", "p7", "p6", "p5", "p4", "p3"}));
}

TEST(StoryOrder, AllTimedGoByInstantThenName) {
  std::vector<Photo> shoot = {
      timedAt("b.jpg", 10),
      timedAt("a.jpg", 10),                  // same instant: by name
      timedAt("z.jpg", 9, 59, 999999999),    // a nanosecond earlier
      timedAt("y.jpg", 12, 0, 0, 3 * 3600),  // 09:00 UTC written in +03:00
  };
  sortIntoStoryOrder(shoot);
  EXPECT_EQ(names(shoot), (std::vector<std::string>{"y.jpg", "z.jpg", "a.jpg", "b.jpg"}));
}

TEST(StoryOrder, NeitherBeforeKeepsInputOrder) {
  std::vector<Photo> shoot = {named("a7.jpg"), named("a007.jpg"), named("a07.jpg")};
  sortIntoStoryOrder(shoot);
  EXPECT_EQ(names(shoot), (std::vector<std::string>{"a7.jpg", "a007.jpg", "a07.jpg"}));
  std::reverse(shoot.begin(), shoot.end());
  sortIntoStoryOrder(shoot);
  EXPECT_EQ(names(shoot), (std::vector<std::string>{"a07.jpg", "a007.jpg", "a7.jpg"}));
}

TEST(StoryOrder, StrayTiedWithTimedNameGoesAfterIt) {
  std::vector<Photo> shoot = {named("x07"), timedAt("x7", 10), timedAt("a", 11), timedAt("b", 12)};
  sortIntoStoryOrder(shoot);  // 3 of 4 timed
  EXPECT_EQ(names(shoot), (std::vector<std::string>{"x7", "x07", "a", "b"}));
}

// Mixed-case names make the name order inconsistent; the sort must still finish inside the
// list, keep every photo once and be repeatable.
TEST(StoryOrder, InconsistentNamesStayWellBehaved) {
  std::mt19937 rng(7);
  const char* stems[] = {"A", "a", "B", "b", "Img", "img", "IMG"};
  std::vector<Photo> shoot;
  for (int i = 0; i < 500; ++i) {
    Photo p = named(std::string(stems[rng() % 7]) + std::to_string(rng() % 50) + ".jpg");
    if (rng() % 10 < 8) {
      p.HasTime = true;
      p.TakenAt = core::Time::from_civil(2024, 1, 1, 0, 0, static_cast<int>(rng() % 3), 0, 0);
    }
    p.ID = i;
    shoot.push_back(p);
  }
  std::vector<Photo> again = shoot;
  sortIntoStoryOrder(shoot);
  sortIntoStoryOrder(again);
  ASSERT_EQ(shoot.size(), 500u);
  std::vector<bool> seen(500);
  for (const auto& p : shoot) {
    ASSERT_FALSE(seen[p.ID]);
    seen[p.ID] = true;
  }
  EXPECT_EQ(shoot, again);
  numberInOrder(shoot);
  for (size_t i = 0; i < shoot.size(); ++i) EXPECT_EQ(shoot[i].ID, static_cast<int64_t>(i));
}

TEST(StoryOrder, MergeSortIsStable) {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < 37; ++i) v.push_back({(i * 7) % 5, i});
  stableMergeSort(v, [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 1; i < v.size(); ++i) {
    ASSERT_LE(v[i - 1].first, v[i].first);
    if (v[i - 1].first == v[i].first) {
      EXPECT_LT(v[i - 1].second, v[i].second);
    }
  }
}

}  // namespace
}  // namespace photo
