// A title grid as printed: flat-colour photos laid in a 3 × 3 grid and rendered by the print
// files' own renderer at 10 dpi; the title tile, away from its words, is exactly the deepened
// deep colour of the photos.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "covers/paper.h"
#include "picture/encode.h"
#include "printfile/render.h"
#include "studio/edit/keep_tweaks.h"
#include "studio/edit/layout_choice.h"
#include "studio/edit/spread_paper.h"
#include "studio/edit/title_grid.h"

namespace studio {
namespace {

namespace fs = std::filesystem;

constexpr int kDotsPerInch = 10;

struct tempFolder {
  fs::path path;
  tempFolder() {
    std::string t = (fs::temp_directory_path() / "tv-grid-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~tempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A square PNG of one colour.
std::string flatPhoto(const fs::path& folder, int k, uint8_t r, uint8_t g, uint8_t b) {
  picture::NRGBA img(picture::Rect{0, 0, 30, 30});
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      uint8_t* px = img.at(x, y);
      px[0] = r, px[1] = g, px[2] = b, px[3] = 255;
    }
  }
  const fs::path file = folder / ("flat_" + std::to_string(k) + ".png");
  std::ofstream(file, std::ios::binary) << *picture::encodePNG(picture::Picture(img));
  return file.string();
}

TEST(TitleGridPicture, TheTitleTileIsTheDeepenedDeepColour) {
  tempFolder dir;
  album::Album a;
  a.spec = album::NewSpec(12, 12, 1);
  for (int k = 0; k < 9; ++k) {
    photo::Photo p;
    p.ID = k;
    p.Path = flatPhoto(dir.path, k, static_cast<uint8_t>(40 + 20 * k), 60, 200);
    p.Width = p.Height = 30;
    p.Aspect = 1;
    // Blue photos: the histogram's bin of blue.
    p.Palette.assign(64, 0);
    p.Palette[3] = 10;
    a.photos.push_back(p);
  }
  std::vector<int64_t> ids;
  for (int64_t k = 0; k < 9; ++k) ids.push_back(k);
  auto [grid, ok] = titleGridOf(a.spec, a.photos, ids, "titlegrid", titleWords{"Oak & Ivy", "", 1}, layoutEngine{});
  ASSERT_TRUE(ok);
  const std::string tile = deepened(covers::spreadColours(a.photos, ids).Deep.front());
  ASSERT_EQ(grid.Blocks.at(0).colour, tile);
  a.spreads.resize(1);
  a.spreads[0] = withLayout(a.spreads[0], grid);

  picture::RGBA canvas;
  printfile::Options o;
  o.DotsPerInch = kDotsPerInch;
  o.Quality = 90;
  o.Workers = 1;
  o.PhotosAtOnce = 1;
  o.Saved = [&canvas](const picture::RGBA& c, const std::string&) {
    canvas = picture::RGBA(c.bounds);
    for (int y = c.bounds.y0; y < c.bounds.y1; ++y) std::copy_n(c.row(y), c.width() * 4, canvas.row(y));
    return core::Status{};
  };
  auto [files, st] = printfile::Render((dir.path / "out").string(), a, o);
  ASSERT_TRUE(st) << st.error().message();
  ASSERT_FALSE(canvas.empty());

  album::rgb want;
  ASSERT_TRUE(album::rgbOf(tile, want));
  const double bleed = a.spec.bleed;
  // The tile is the centre cell (4 to 8 inches each way); its words run up its middle.
  for (auto [x, y] : {std::pair{4.3, 4.3}, {7.7, 4.3}, {4.3, 7.7}, {7.7, 7.7}, {4.6, 6}}) {
    const int px = canvas.bounds.x0 + static_cast<int>((x + bleed) * kDotsPerInch);
    const int py = canvas.bounds.y0 + static_cast<int>((y + bleed) * kDotsPerInch);
    const uint8_t* got = canvas.at(px, py);
    EXPECT_EQ(got[0], static_cast<int>(std::lround(want.r * 255))) << x << ", " << y;
    EXPECT_EQ(got[1], static_cast<int>(std::lround(want.g * 255))) << x << ", " << y;
    EXPECT_EQ(got[2], static_cast<int>(std::lround(want.b * 255))) << x << ", " << y;
  }
  // A photo cell next to it shows its photo, not the tile.
  const uint8_t* photo = canvas.at(canvas.bounds.x0 + static_cast<int>((2 + bleed) * kDotsPerInch),
                                   canvas.bounds.y0 + static_cast<int>((6 + bleed) * kDotsPerInch));
  EXPECT_GT(photo[2], 150);
}

}  // namespace
}  // namespace studio
