// The twenty classic looks as printed: each drawn on the sample shoot with the carried fonts,
// rendered at 20 dpi, and compared page by page with the difference hashes kept in
// testdata/covers/classic_pictures.txt. TESSAVINE_WRITE_COVERS=1 writes the hashes again. A
// contact sheet of all of them is written into the build folder as classic_covers.png.
#include <gtest/gtest.h>

#include "covers/cover_classic.h"
#include "covers/cover_picture_testing.h"
#include "covers/designs.h"

namespace covers {
namespace {

using namespace covers::testing;

TEST(ClassicCoverPictures, EachLookPrintsAsKept) {
  const fs::path kept = fs::path(TV_TEST_DIR) / "testdata" / "covers" / "classic_pictures.txt";
  const auto want = keptHashes(kept);
  tempFolder folder;
  std::vector<rendered> covers;
  std::ostringstream text;
  const std::vector<std::string_view>& quiet = quietLooks();
  for (std::string_view look : classicLooks()) {
    const std::string id(look);
    SCOPED_TRACE(id);
    std::shared_ptr<album::Album> book = sampleAlbum();
    const std::vector<int64_t> picks = {0, 1, 2, 3};
    const bool isQuiet = std::find(quiet.begin(), quiet.end(), look) != quiet.end();
    const core::Status drawn = isQuiet ? designQuietCover(*book, 0, look, picks, "Anna & Ben", "14 June 2025", occasionFor(""))
                                       : designCover(*book, 0, look, picks, "Anna & Ben", "14 June 2025", occasionFor(""));
    ASSERT_TRUE(drawn) << drawn.error().message();
    covers.push_back(renderCover(*book, folder.path / id));
    const rendered& r = covers.back();
    ASSERT_FALSE(r.canvas.empty());
    text << id << " " << hex(r.back) << " " << hex(r.front) << "\n";
    const auto it = want.find(id);
    if (it == want.end()) {
      ADD_FAILURE() << "no kept hashes for " << id;
      continue;
    }
    EXPECT_LE(std::popcount(r.back ^ it->second.first), kMostBitsApart)
        << "back " << hex(r.back) << " kept " << hex(it->second.first);
    EXPECT_LE(std::popcount(r.front ^ it->second.second), kMostBitsApart)
        << "front " << hex(r.front) << " kept " << hex(it->second.second);
  }
  writeContactSheet(covers, besideProgram("classic_covers.png"));
  if (std::getenv("TESSAVINE_WRITE_COVERS")) std::ofstream(kept, std::ios::binary) << text.str();
}

}  // namespace
}  // namespace covers
