// The featured covers as they print: each drawn on the sample shoot with the carried fonts,
// rendered at 20 dpi, and each page's 64-bit difference hash compared with the one kept in
// testdata/covers/pictures.json (everyday, birthday, wedding and family) or
// testdata/covers/pictures_later.json (portrait, newborn and travel). A page may drift by a few
// bits (decoders and resampling); a changed drawing moves many. TESSAVINE_WRITE_COVERS=1 writes
// the hashes again instead of comparing.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/json.h"
#include "covers/cover_groups.h"
#include "covers/cover_kit.h"
#include "photo/scan.h"
#include "printfile/render.h"

namespace covers {
namespace {

namespace fs = std::filesystem;

constexpr int kDotsPerInch = 20;
constexpr int kMostBits = 6;

// The brightness of a page shrunk to 9 × 8 by area means; each bit says whether a cell is
// darker than its right neighbour.
uint64_t differenceHash(const picture::RGBA& canvas, int x0, int width) {
  const int height = canvas.height();
  double cells[8][9] = {};
  for (int cy = 0; cy < 8; ++cy) {
    for (int cx = 0; cx < 9; ++cx) {
      // One cell's end is the next one's start, so rounding leaves no gap or overlap: at a width
      // of 240 the first cells run 0–26 and 26–53.
      const int xa = x0 + cx * width / 9, xb = x0 + (cx + 1) * width / 9;
      const int ya = cy * height / 8, yb = (cy + 1) * height / 8;
      double sum = 0;
      for (int y = ya; y < yb; ++y) {
        for (int x = xa; x < xb; ++x) {
          const uint8_t* p = canvas.at(canvas.bounds.x0 + x, canvas.bounds.y0 + y);
          sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
      }
      // A page under 9 pixels wide or 8 high has empty cells; they count as 0 instead of dividing
      // by zero.
      cells[cy][cx] = sum / std::max(1, (xb - xa) * (yb - ya));
    }
  }
  uint64_t hash = 0;
  for (int cy = 0; cy < 8; ++cy) {
    // After 64 shifts the top left cell's bit is the highest one. Equal neighbours give 0.
    for (int cx = 0; cx < 8; ++cx) hash = hash << 1 | (cells[cy][cx] < cells[cy][cx + 1] ? 1 : 0);
  }
  return hash;
}

// Sixteen digits with leading zeros and the closing null fill the buffer exactly.
std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

using table = const std::vector<coverDesign>& (*)();

// Keeps the order of the tables and of the entries in each. The views point at the ids' text
// without copying it.
std::vector<std::string_view> featuredIn(std::initializer_list<table> tables) {
  std::vector<std::string_view> out;
  for (table t : tables) {
    for (const coverDesign& d : t()) {
      if (d.featured) out.push_back(d.id);
    }
  }
  return out;
}

struct tempFolder {
  fs::path path;
  tempFolder() {
    std::string t = (fs::temp_directory_path() / "tv-cover-pictures-XXXXXX").string();
    // mkdtemp writes the folder's real name over the X's, so it needs a string of its own to
    // change.
    path = ::mkdtemp(t.data());
  }
  ~tempFolder() {
    // With an error code a failed removal is ignored and nothing is thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Draws and prints every design in turn, hashes both pages, then either compares them with the
// kept file or collects them to replace it. A failed ASSERT leaves the whole function, so the
// designs after it are not looked at.
void printsAsKept(const std::vector<std::string_view>& ids, std::string_view name) {
  photo::ScanOptions scan;
  scan.DecodeWhenNoPreview = true;
  scan.Workers = 1;
  auto shoot = photo::Scan(std::string(TV_SOURCE_DIR) + "/engine/photo/testdata/shoot", scan);
  ASSERT_TRUE(shoot) << shoot.error().message();
  ASSERT_EQ(shoot->size(), 3u);

  // Being set is enough; the variable's value is not read.
  const bool rewrite = std::getenv("TESSAVINE_WRITE_COVERS") != nullptr;
  const fs::path file = fs::path(TV_TEST_DIR) / "testdata" / "covers" / (std::string(name) + ".json");
  core::json::Value kept;
  if (!rewrite) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto v = core::json::parse(text.str());
    ASSERT_TRUE(v) << file;
    kept = *v;
  }
  core::json::Value now = core::json::Value::object();
  tempFolder out;
  for (std::string_view id : ids) {
    SCOPED_TRACE(id);
    auto a = std::make_shared<album::Album>();
    a->spec = album::NewSpec(12, 10, 2);
    for (const photo::Photo& p : *shoot) a->photos.push_back(p);
    a->spreads.resize(2);
    a->spreads[0].kind = "cover";
    ASSERT_TRUE(designNeutralCover(*a, 0, id, {1, 2, 0}, "Anna & Ben", "14 June 2025"));

    printfile::Options o;
    o.DotsPerInch = kDotsPerInch;
    o.Quality = 90;
    o.Workers = 1;
    o.PhotosAtOnce = 1;
    o.TrimBleed = true;
    // Only the cover spread is printed; the second spread stays empty.
    o.Only = std::vector<int>{0};
    uint64_t back = 0, front = 0;
    o.Saved = [&](const picture::RGBA& canvas, const std::string&) -> core::Status {
      // The back is the left half of the sheet and the front the right half, so the fold has to
      // lie in the middle.
      const int page = canvas.width() / 2;
      back = differenceHash(canvas, 0, page);
      front = differenceHash(canvas, page, page);
      return {};
    };
    auto [files, err] = printfile::Render((out.path / std::string(id)).string(), *a, o);
    ASSERT_TRUE(err) << err.error().message();
    now[std::string(id)] = core::json::Value::array({hex(back), hex(front)});
    if (rewrite) continue;
    // A newly featured design fails here until its hashes have been written to the file.
    ASSERT_TRUE(kept.contains(std::string(id)));
    const auto& want = kept[std::string(id)];
    const uint64_t pages[] = {back, front};
    for (size_t i = 0; i < 2; ++i) {
      const uint64_t was = std::stoull(want[i].get<std::string>(), nullptr, 16);
      // XOR leaves a 1 for each bit that differs and popcount counts them, so 6 changed bits pass
      // and 7 fail.
      EXPECT_LE(std::popcount(was ^ pages[i]), kMostBits)
          << (i ? "front" : "back") << " now " << hex(pages[i]) << ", kept " << want[i].get<std::string>();
    }
  }
  // Reached only when every design was drawn and printed, so a failed run leaves the kept file as
  // it was.
  if (rewrite) std::ofstream(file, std::ios::binary) << core::json::dump(now, 2) << "\n";
}

TEST(CoverPictures, FeaturedDesignsPrintAsKept) {
  const auto ids = featuredIn({birthdayDesigns, weddingDesigns, familyDesigns, properDesigns});
  // Featuring or dropping a design in these tables changes this number, a reminder that the kept
  // file must change too.
  ASSERT_EQ(ids.size(), 17u);
  printsAsKept(ids, "pictures");
}

TEST(CoverPictures, FeaturedPortraitNewbornAndTravelDesignsPrintAsKept) {
  const auto ids = featuredIn({portraitDesigns, graduationDesigns, newbornDesigns, travelDesigns});
  // Fixes the order as well as the ids; a mismatch is reported and the pictures are still
  // compared.
  EXPECT_EQ(ids, (std::vector<std::string_view>{"column", "photoname", "wave", "gallery", "travelposter"}));
  printsAsKept(ids, "pictures_later");
}

}  // namespace
}  // namespace covers
