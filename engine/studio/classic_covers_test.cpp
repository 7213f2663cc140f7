// The twenty classic cover looks, reached the way the photographer reaches them: the design route
// of the cover spread.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/home_testing.h"
#include "covers/cover_classic.h"
#include "covers/designs.h"
#include "studio/box_edits_testing.h"
#include "studio/edit/designed_covers.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_designs.h"

namespace studio {
namespace {

using namespace boxtest;

// Set up with the file's globals, so the temporary home is there before a test body runs; the
// pointer itself is not read again, hence maybe_unused.
[[maybe_unused]] auto* home = coretest::useTemporaryHome("tv-classic-covers");

TEST(ClassicCoverRoute, EveryClassicLookAnswers) {
  ASSERT_EQ(covers::classicLooks().size(), 20u);
  for (std::string_view look : covers::classicLooks()) {
    const std::string id(look);
    SCOPED_TRACE(id);
    Service svc;
    svc.open(editAlbum({"cover", "", ""}));
    {
      std::lock_guard lock(svc.s->mu);
      // Asking for spread 0's options first gives the design request something to clear; otherwise
      // the last check could hold even if the route left the cache alone.
      optionsFor(svc.s->sess, 0);
    }
    const Response res = svc.post("/api/spreads/0/design", R"({"design":")" + id + R"("})");
    ASSERT_EQ(res.status, 200) << res.body;
    const album::Spread s = svc.albumNow().spreads[0];
    EXPECT_EQ(s.layoutName, "cover: " + id);
    // Compares two truth values, so it checks both ways: fabric must have no boxes, and each other
    // look at least one.
    EXPECT_EQ(s.boxes.empty(), id == "fabric") << "only fabric shows no photo";
    std::lock_guard lock(svc.s->mu);
    // Stops here when there is no slot for spread 0, since indexing an empty list on the next line
    // would be undefined.
    ASSERT_GT(svc.s->sess.options.size(), 0u);
    EXPECT_TRUE(svc.s->sess.options[0].empty()) << "no cached layout options";
  }
}

TEST(ClassicCoverRoute, TheLooksSpeakOfTheShootsOccasion) {
  struct kindCase {
    std::string kind, line;
  };
  // An empty kind stands for a shoot with no occasion set and expects the general line.
  for (const kindCase& k : std::vector<kindCase>{{"birthday", "HAPPY BIRTHDAY"}, {"", "A CELEBRATION"}}) {
    Service svc;
    svc.open(editAlbum({"cover", "", ""}));
    {
      std::lock_guard lock(svc.s->mu);
      svc.s->sess.kind = k.kind;
    }
    for (std::string_view look : {"row", "plaque"}) {
      const Response res = svc.post("/api/spreads/0/design", R"({"design":")" + std::string(look) + R"("})");
      ASSERT_EQ(res.status, 200) << res.body;
      const album::Spread s = svc.albumNow().spreads[0];
      // The whole text of one box must equal the line; a longer text that contains it does not
      // count.
      const bool spoken = std::any_of(s.texts.begin(), s.texts.end(), [&](const album::TextBox& t) {
        return t.text == k.line;
      });
      EXPECT_TRUE(spoken) << look << " " << k.kind;
    }
  }
}

// Draws the real front of the look, then a back that cannot be drawn.
struct failingBack : spreadDesigners {
  core::Status quiet(session& sess, int64_t index, std::string_view id, const std::vector<int64_t>& picks,
                     std::string_view title, std::string_view date) const override {
    // A front that fails returns its own error, so the message about "nonesuch" can come only from
    // the back.
    if (core::Status front = designQuietCover(sess, index, id, picks, title, date); !front) return front;
    return designCoverBack(sess, index, "nonesuch", picks, title, date);
  }
};

TEST(ClassicCoverRoute, AFailingBackLeavesTheCoverAsItWas) {
  Service svc;
  svc.open(editAlbum({"cover", "", ""}));
  {
    std::lock_guard lock(svc.s->mu);
    svc.s->sess.designers = std::make_shared<failingBack>();
  }
  const album::Spread before = svc.albumNow().spreads[0];
  const Response res = svc.post("/api/spreads/0/design", R"({"design":"ghoststamp"})");
  EXPECT_EQ(res.status, 400);
  // This message shows the request got as far as the back, so the comparison below covers a front
  // that had already been drawn.
  EXPECT_EQ(errorOf(res), "no back for cover \"nonesuch\"");
  album::Spread after = svc.albumNow().spreads[0];
  after.key = before.key;  // the album view hands out keys
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace studio
