// The catalogue's cover designs, reached the way the photographer reaches them: the
// design route of the cover spread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/home_testing.h"
#include "covers/designs.h"
#include "studio/box_edits_testing.h"

namespace studio {
namespace {

using namespace boxtest;

[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-catalogue-covers");

// Each of the 155 ids, the neutral ones among them, through the route the editor's Cover section
// uses: drawn, named after itself and made in the cover's chosen colour.
TEST(CoverDesignRoute, EveryCatalogueDesignAnswers) {
  ASSERT_EQ(covers::coverDesigns().size(), 155u);
  for (const covers::coverDesign& d : covers::coverDesigns()) {
    const std::string id(d.id);
    SCOPED_TRACE(id);
    Service svc;
    album::Album a = editAlbum({"cover", "", ""});
    a.spreads[0].coverColour = "#4A7D5C";
    svc.open(a);
    const Response res = svc.post("/api/spreads/0/design", R"({"design":")" + id + R"("})");
    ASSERT_EQ(res.status, 200) << res.body;
    const album::Spread s = svc.albumNow().spreads[0];
    EXPECT_EQ(s.layoutName, "cover: " + id);
    EXPECT_EQ(s.madeColour, "#4A7D5C");
  }
}

}  // namespace
}  // namespace studio
