// Every cover design the program can draw, drawn on one fixed album and compared with the spread
// kept for its group under testdata/covers/. A changed drawing fails here until its file is
// written again on purpose: TESSAVINE_WRITE_COVERS=1 rewrites the files instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "album/json.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"

namespace covers {
namespace {

const emMeasurer em;

// A 12 × 12 album whose cover is its first spread, with four photos of different shapes.
std::shared_ptr<album::Album> fixedAlbum() {
  auto a = std::make_shared<album::Album>();
  a->spec = album::NewSpec(12, 12, 2);
  const double aspects[] = {1.5, 0.75, 1, 1.5};
  for (int64_t i = 0; i < 4; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Aspect = aspects[i];
    a->photos.push_back(p);
  }
  a->spreads.resize(2);
  a->spreads[0].kind = "cover";
  return a;
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct group {
  const char* name;
  const std::vector<coverDesign>& (*table)();
};

TEST(CoverGolden, EachGroupDrawsAsKept) {
  const group groups[] = {{"neutral", neutralDesigns},   {"birthday", birthdayDesigns},
                          {"wedding", weddingDesigns},   {"family", familyDesigns},
                          {"portrait", portraitDesigns}, {"graduation", graduationDesigns},
                          {"newborn", newbornDesigns},   {"travel", travelDesigns},
                          {"everyday", properDesigns}};
  const bool rewrite = std::getenv("TESSAVINE_WRITE_COVERS") != nullptr;
  const std::filesystem::path dir = std::filesystem::path(TV_TEST_DIR) / "testdata" / "covers";
  int drawn = 0;
  for (const group& g : groups) {
    SCOPED_TRACE(g.name);
    core::json::Value spreads = core::json::Value::object();
    for (const coverDesign& d : g.table()) {
      std::shared_ptr<album::Album> book = fixedAlbum();
      if (!designNeutralCover(*book, 0, d.id, {0, 1, 2, 3}, "Anna & Ben", "14 June 2025", em)) continue;
      auto v = core::json::parse(core::json::to_text(book->spreads[0]));
      ASSERT_TRUE(v) << d.id;
      spreads[std::string(d.id)] = *v;
      ++drawn;
    }
    const std::filesystem::path file = dir / (std::string(g.name) + ".json");
    if (spreads.empty()) {
      EXPECT_FALSE(std::filesystem::exists(file)) << "kept drawings of a group that draws nothing: " << file;
      continue;
    }
    const std::string text = core::json::dump(spreads, 2) + "\n";
    if (rewrite) {
      std::filesystem::create_directories(dir);
      std::ofstream(file, std::ios::binary) << text;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(readFile(file), text) << "the drawing of a design changed; rewrite " << file
                                    << " with TESSAVINE_WRITE_COVERS=1 once the change is checked";
  }
  EXPECT_GE(drawn, 4);
}

}  // namespace
}  // namespace covers
