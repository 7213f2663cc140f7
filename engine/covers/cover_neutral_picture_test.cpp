// The neutral covers as printed: each drawn on the sample shoot with the carried fonts, rendered
// by the print files' own renderer at 20 dpi, and compared page by page with the 64-bit
// difference hashes kept in testdata/covers/neutral_pictures.txt (within 6 bits, so that small
// changes in rasterising pass while a moved photo, a lost block or misplaced words fail).
// TESSAVINE_WRITE_COVERS=1 writes the hashes again. A contact sheet of all of them is written
// into the build folder as neutral_covers.png for a person to look at.
#include <gtest/gtest.h>

#include "covers/cover_groups.h"
#include "covers/cover_kit.h"
#include "covers/cover_picture_testing.h"

namespace covers {
namespace {

using namespace covers::testing;

// The cover drawn with `id` and rendered.
rendered renderCover(std::string_view id, const fs::path& folder) {
  std::shared_ptr<album::Album> book = sampleAlbum();
  const auto drawn = designNeutralCover(*book, 0, id, {0, 1, 2, 3}, "Anna & Ben", "14 June 2025");
  EXPECT_TRUE(drawn) << id;
  if (!drawn) return {};
  return covers::testing::renderCover(*book, folder / std::string(id));
}

TEST(NeutralCoverPictures, EachCoverPrintsAsKept) {
  const fs::path kept = fs::path(TV_TEST_DIR) / "testdata" / "covers" / "neutral_pictures.txt";
  const auto want = keptHashes(kept);
  tempFolder folder;
  std::vector<rendered> covers;
  std::ostringstream text;
  for (const coverDesign& d : neutralDesigns()) {
    SCOPED_TRACE(d.id);
    covers.push_back(renderCover(d.id, folder.path));
    const rendered& r = covers.back();
    ASSERT_FALSE(r.canvas.empty());
    text << d.id << " " << hex(r.back) << " " << hex(r.front) << "\n";
    const auto it = want.find(d.id);
    if (it == want.end()) {
      ADD_FAILURE() << "no kept hashes for " << d.id;
      continue;
    }
    EXPECT_LE(std::popcount(r.back ^ it->second.first), kMostBitsApart)
        << "back " << hex(r.back) << " kept " << hex(it->second.first);
    EXPECT_LE(std::popcount(r.front ^ it->second.second), kMostBitsApart)
        << "front " << hex(r.front) << " kept " << hex(it->second.second);
  }
  writeContactSheet(covers, besideProgram("neutral_covers.png"));
  if (std::getenv("TESSAVINE_WRITE_COVERS")) std::ofstream(kept, std::ios::binary) << text.str();
}

TEST(NeutralCoverPictures, TheHashSeesWhatMovesAndNotWhatBarelyChanges) {
  // Bright left, dark right, the edge on a cell boundary; the same with a speck; the sides swapped.
  auto picture = [](bool swapped, bool speck) {
    picture::RGBA p(picture::rect(90, 80));
    for (int y = 0; y < 80; ++y) {
      uint8_t* px = p.row(y);
      for (int x = 0; x < 90; ++x, px += 4) {
        const bool bright = (x < 40) != swapped;
        const uint8_t v = bright ? 220 : 30;
        px[0] = px[1] = px[2] = v;
        px[3] = 255;
      }
    }
    if (speck) p.at(3, 3)[0] = 0;
    return p;
  };
  const uint64_t plain = differenceHash(picture(false, false));
  EXPECT_EQ(std::popcount(plain), 8);  // one edge in each row
  EXPECT_LE(std::popcount(plain ^ differenceHash(picture(false, true))), 1);
  EXPECT_GT(std::popcount(plain ^ differenceHash(picture(true, false))), kMostBitsApart);
}

}  // namespace
}  // namespace covers
