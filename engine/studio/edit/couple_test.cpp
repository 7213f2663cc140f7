#include <gtest/gtest.h>

#include "studio/edit/analysis.h"
#include "studio/edit/context.h"

namespace studio {
namespace {

struct who {
  double man;
  double child;
  int64_t photos;
};

// People numbered from 1 in the order given; `together` photos show persons 1 and 2 together,
// then one photo each of every person alone.
peopleFound peopleOf(const std::vector<who>& list, int64_t together, int64_t a = 1, int64_t b = 2) {
  peopleFound p;
  for (size_t i = 0; i < list.size(); ++i) {
    personView v;
    v.Number = static_cast<int64_t>(i) + 1;
    v.Man = list[i].man;
    v.Child = list[i].child;
    v.Photos = list[i].photos;
    p.list.push_back(v);
  }
  for (int64_t i = 0; i < together; ++i) p.inPhoto.push_back({a, b});
  for (const personView& v : p.list) p.inPhoto.push_back({v.Number});
  return p;
}

TEST(Couple, FindCouple) {
  const who woman{0.1, 0, 40}, man{0.9, 0, 40}, child{0.2, 0.8, 40};
  struct {
    const char* name;
    std::string kind;
    peopleFound people;
    int64_t photos;
    couple want;
  } cases[] = {
      {"a wedding", "wedding", peopleOf({woman, man}, 3), 100, {1, 2}},
      {"a traditional wedding", "traditional", peopleOf({man, woman}, 3), 100, {2, 1}},
      {"a birthday", "birthday", peopleOf({woman, man}, 30), 100, {}},
      {"no kind", "", peopleOf({woman, man}, 30), 100, {}},
      {"together in two photos", "wedding", peopleOf({woman, man}, 2), 100, {}},
      // Two men first: the first is the groom, the woman third the bride; the second man is passed over.
      {"two men then a woman", "wedding", peopleOf({man, man, woman}, 3, 1, 3), 100, {3, 1}},
      {"only the first three count", "wedding", peopleOf({man, man, man, woman}, 3, 1, 4), 100, {}},
      // The child is skipped, and the fourth person is not looked at in its place.
      {"a child among the three", "wedding", peopleOf({woman, child, woman, man}, 3, 1, 4), 100, {}},
      {"a child before the couple", "wedding", peopleOf({child, woman, man}, 3, 2, 3), 100, {2, 3}},
      // 0.04 × 100 = 4: a person in 3 photos is skipped, one in 4 is not.
      {"a groom in 3 of 100", "wedding", peopleOf({woman, {0.9, 0, 3}}, 3), 100, {}},
      {"a groom in 4 of 100", "wedding", peopleOf({woman, {0.9, 0, 4}}, 3), 100, {1, 2}},
      {"no people", "wedding", {}, 100, {}},
  };
  for (const auto& c : cases) {
    const couple got = findCouple(c.people, c.kind, c.photos);
    EXPECT_EQ(got.bride, c.want.bride) << c.name;
    EXPECT_EQ(got.groom, c.want.groom) << c.name;
  }
}

TEST(Couple, InAndTogether) {
  const couple c{2, 5};
  struct {
    std::vector<int64_t> people;
    bool bride, groom;
  } cases[] = {
      {{1, 2, 5}, true, true}, {{2}, true, false}, {{5, 7}, false, true}, {{}, false, false}, {{0}, false, false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(c.in(k.people).bride, k.bride) << ::testing::PrintToString(k.people);
    EXPECT_EQ(c.in(k.people).groom, k.groom) << ::testing::PrintToString(k.people);
    EXPECT_EQ(c.together(k.people), k.bride && k.groom) << ::testing::PrintToString(k.people);
  }
  // The empty couple is in no photo, not even one of nobody.
  EXPECT_FALSE(couple{}.together({0}));
}

TEST(Couple, TheServiceDefaultKnowsTheRealCouple) {
  // Without a cover engine of its own the service answers with the real couple, so the shoot's
  // moments and sides are worked out for the bride and the groom.
  const editContext ctx;
  const peopleFound people = peopleOf({{0.1, 0, 12}, {0.9, 0, 12}, {0.2, 0, 8}}, 4);
  const couple c = ctx.coverParts().findCouple(people, "wedding", 100);
  EXPECT_EQ(c.bride, 1);
  EXPECT_EQ(c.groom, 2);
  EXPECT_EQ(c.faceMoment({1}, 1), "bride");
  EXPECT_EQ(c.sideOf({3}, 0, 1), brideSide);
  EXPECT_EQ(ctx.coverParts().theCouple(people), (std::vector<int64_t>{1, 2}));
  EXPECT_FALSE(ctx.coverParts().findCouple(people, "birthday", 100).known());
}

}  // namespace
}  // namespace studio
