/*
 * Opens an album whose four spreads carry the same four holders under different design names, then
 * checks which tapes received a colour. The first pass runs through startAlbum, which calls
 * colourOldTape as its last step. Later passes call colourOldTape directly, to show that it fills
 * a tape bared again, leaves earlier copies alone and settles after one run.
 */
#include "studio/edit/print_finishes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "album/album.h"
#include "studio/edit/session.h"

namespace studio {
namespace {

album::Spread printsSpread(std::string design, std::vector<album::Holder> holders) {
  album::Spread s;
  s.design = std::move(design);
  album::PhotoBox b;
  b.photoId = 0;
  b.area = {1, 1, 4, 3};
  b.holders = std::move(holders);
  s.boxes.push_back(b);
  return s;
}

TEST(TapeColour, OpeningAnAlbumColoursOnlyBareTapesOfTapedAndPolaroidSpreads) {
  const album::Holder bare{"tape", 0, false, 0, ""};
  const album::Holder own{"tape", 1, false, 0, "#123456"};
  const album::Holder capital{"Tape", 0.5, false, 0, ""};
  const album::Holder pin{"pin", 0.5, false, 0, ""};
  album::Album a;
  a.spec = *album::SpecFromSizeName("12x12", 4);
  photo::Photo p;
  p.ID = 0;
  p.Aspect = 1.5;
  a.photos.push_back(p);
  // Order matters here: the checks below expect colour at indexes 0 and 1 and none at 2 and 3. The
  // capital "Taped" shows that design names match by exact case, as the "Tape" holder does for
  // kinds.
  for (const char* d : {"taped", "polaroids", "washi", "Taped"})
    a.spreads.push_back(printsSpread(d, {bare, own, capital, pin}));

  session sess = freshSession();
  sess.startAlbum(a);
  const auto& spreads = sess.design->spreads;
  for (size_t i = 0; i < 2; ++i) {
    const auto& h = spreads[i].boxes[0].holders;
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].colour, "#D0CDC8") << spreads[i].design;  // the tone of photos without colour
    EXPECT_EQ(h[1].colour, "#123456");
    EXPECT_EQ(h[2].colour, "");
    EXPECT_EQ(h[3].colour, "");
  }
  for (size_t i = 2; i < 4; ++i) EXPECT_EQ(spreads[i].boxes[0].holders[0].colour, "") << spreads[i].design;

  // Boxes taken out before stay as they were; running again changes nothing more.
  sess.design->spreads[0].boxes[0].holders[0].colour.clear();
  // Copied after the clear, so its tape is bare too; it would gain a colour if the call wrote
  // through storage shared with the album.
  const auto takenOut = sess.design->spreads[0].boxes;
  colourOldTape(sess);
  EXPECT_EQ(takenOut[0].holders[0].colour, "");
  const auto once = sess.design->spreads;
  EXPECT_EQ(once[0].boxes[0].holders[0].colour, "#D0CDC8");
  colourOldTape(sess);
  EXPECT_EQ(sess.design->spreads, once);
}

}  // namespace
}  // namespace studio
