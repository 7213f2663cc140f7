// The occasion and everyday cover designs, reached the way the photographer reaches them: the
// design route of the cover spread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/home_testing.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/cover_groups.h"

namespace studio {
namespace {

using namespace boxtest;

[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-catalogue-covers");

TEST(CoverDesignRoute, EveryEverydayBirthdayWeddingAndFamilyDesignAnswers) {
  GTEST_SKIP() << "POST /api/spreads/{index}/design reaches the catalogue once the design dispatch is merged";
  std::vector<std::string_view> ids;
  using table = const std::vector<coverDesign>& (*)();
  for (table t : {birthdayDesigns, weddingDesigns, familyDesigns, properDesigns}) {
    for (const coverDesign& d : t()) ids.push_back(d.id);
  }
  ASSERT_EQ(ids.size(), 59u);
  for (std::string_view id : ids) {
    SCOPED_TRACE(id);
    Service svc;
    album::Album a = editAlbum({"cover", "", ""});
    a.spreads[0].coverColour = "#4A7D5C";
    svc.open(a);
    const Response res = svc.post("/api/spreads/0/design", R"({"design":")" + std::string(id) + R"("})");
    ASSERT_EQ(res.status, 200) << res.body;
    const album::Spread s = svc.albumNow().spreads[0];
    EXPECT_EQ(s.layoutName, "cover: " + std::string(id));
    EXPECT_EQ(s.madeColour, "#4A7D5C");
  }
}

TEST(CoverDesignRoute, EveryPortraitGraduationNewbornAndTravelDesignAnswers) {
  GTEST_SKIP() << "POST /api/spreads/{index}/design reaches the catalogue once the design dispatch is merged";
  std::vector<std::string_view> ids;
  using table = const std::vector<coverDesign>& (*)();
  for (table t : {portraitDesigns, graduationDesigns, newbornDesigns, travelDesigns}) {
    for (const coverDesign& d : t()) ids.push_back(d.id);
  }
  ASSERT_EQ(ids.size(), 75u);
  for (std::string_view id : ids) {
    SCOPED_TRACE(id);
    Service svc;
    album::Album a = editAlbum({"cover", "", ""});
    a.spreads[0].coverColour = "#4A7D5C";
    svc.open(a);
    const Response res = svc.post("/api/spreads/0/design", R"({"design":")" + std::string(id) + R"("})");
    ASSERT_EQ(res.status, 200) << res.body;
    const album::Spread s = svc.albumNow().spreads[0];
    EXPECT_EQ(s.layoutName, "cover: " + std::string(id));
    EXPECT_EQ(s.madeColour, "#4A7D5C");
  }
}

}  // namespace
}  // namespace studio
