#pragma once
// For the cover picture tests: the sample shoot's album, a cover spread printed by the print
// files' own renderer at 20 dpi, and each page's 64-bit difference hash, compared with kept
// hashes within 6 bits (small changes in rasterising pass; a moved photo, a lost block or
// misplaced words fail).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "photo/decode.h"
#include "picture/encode.h"
#include "printfile/canvas.h"
#include "printfile/render.h"

namespace covers::testing {

namespace fs = std::filesystem;

inline constexpr int kDotsPerInch = 20;
inline constexpr int kMostBitsApart = 6;

struct tempFolder {
  fs::path path;
  tempFolder() {
    std::string t = (fs::temp_directory_path() / "tv-covers-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~tempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// A 10 × 8 album of the sample shoot: its three photos and the first again, the cover first.
inline std::shared_ptr<album::Album> sampleAlbum() {
  auto a = std::make_shared<album::Album>();
  a->spec = album::NewSpec(10, 8, 2);
  const char* files[] = {"astronaut.jpg", "chelsea.jpg", "coffee.jpg", "astronaut.jpg"};
  for (int64_t i = 0; i < 4; ++i) {
    photo::Photo p;
    p.ID = i;
    p.Path = (fs::path(TV_SOURCE_DIR) / "engine/photo/testdata/shoot" / files[i]).string();
    std::FILE* f = std::fopen(p.Path.c_str(), "rb");
    if (f) {
      if (auto h = photo::ReadHeader(f)) {
        p.Width = h->width;
        p.Height = h->height;
        p.Aspect = photo::aspectOf(h->width, h->height);
      }
      std::fclose(f);
    }
    a->photos.push_back(p);
  }
  a->spreads.resize(2);
  a->spreads[0].kind = "cover";
  return a;
}

// Mean brightness of the picture's cells on a 9 × 8 grid, compared left to right: bit 63 − n is
// set where cell n is brighter than the cell to its right.
inline uint64_t differenceHash(const picture::RGBA& p) {
  double cells[8][9] = {};
  double counts[8][9] = {};
  for (int y = p.bounds.y0; y < p.bounds.y1; ++y) {
    const uint8_t* px = p.row(y);
    const int r = (y - p.bounds.y0) * 8 / p.height();
    for (int x = p.bounds.x0; x < p.bounds.x1; ++x, px += 4) {
      const int c = (x - p.bounds.x0) * 9 / p.width();
      cells[r][c] += 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
      counts[r][c] += 1;
    }
  }
  uint64_t hash = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      hash <<= 1;
      if (cells[r][c] / counts[r][c] > cells[r][c + 1] / counts[r][c + 1]) hash |= 1;
    }
  }
  return hash;
}

inline std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

struct rendered {
  picture::RGBA canvas;
  uint64_t back = 0;
  uint64_t front = 0;
};

// The cover spread of the album as printed, each page hashed; the files go under `folder`.
inline rendered renderCover(const album::Album& design, const fs::path& folder) {
  rendered out;
  printfile::Options o;
  o.DotsPerInch = kDotsPerInch;
  o.Quality = 90;
  o.Workers = 1;
  o.PhotosAtOnce = 1;
  o.Only = std::vector<int>{0};
  o.Saved = [&out](const picture::RGBA& canvas, const std::string&) {
    out.canvas = picture::RGBA(canvas.bounds);
    for (int y = canvas.bounds.y0; y < canvas.bounds.y1; ++y) {
      std::copy_n(canvas.row(y), canvas.width() * 4, out.canvas.row(y));
    }
    return core::Status{};
  };
  auto [files, st] = printfile::Render(folder.string(), design, o);
  EXPECT_TRUE(st) << (st ? "" : st.error().message());
  if (out.canvas.empty()) return out;
  const int fold = printfile::foldColumn(design.spec, design.spec.bleed, kDotsPerInch);
  const picture::Rect b = out.canvas.bounds;
  out.back = differenceHash(out.canvas.sub({b.x0, b.y0, fold, b.y1}));
  out.front = differenceHash(out.canvas.sub({fold, b.y0, b.x1, b.y1}));
  return out;
}

// The kept hashes of a file of lines "id back front".
inline std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> keptHashes(const fs::path& file) {
  std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> want;
  std::ifstream in(file);
  std::string id, back, front;
  while (in >> id >> back >> front) want[id] = {std::stoull(back, nullptr, 16), std::stoull(front, nullptr, 16)};
  return want;
}

// Where a contact sheet goes: beside the test program, whatever folder the tests are run from.
inline fs::path besideProgram(std::string_view name) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::current_path() : program.parent_path()) / std::string(name);
}

// All the covers side by side, three to a row, on grey.
inline void writeContactSheet(const std::vector<rendered>& covers, const fs::path& file) {
  int cw = 0, ch = 0;
  for (const rendered& r : covers) {
    cw = std::max(cw, r.canvas.width());
    ch = std::max(ch, r.canvas.height());
  }
  const int gap = 10, across = 3;
  const int rows = (static_cast<int>(covers.size()) + across - 1) / across;
  picture::RGBA sheet(picture::rect(across * (cw + gap) + gap, rows * (ch + gap) + gap));
  for (int y = 0; y < sheet.height(); ++y) {
    uint8_t* px = sheet.row(y);
    for (int x = 0; x < sheet.width(); ++x, px += 4) px[0] = px[1] = px[2] = 128, px[3] = 255;
  }
  for (size_t i = 0; i < covers.size(); ++i) {
    const picture::RGBA& c = covers[i].canvas;
    if (c.empty()) continue;
    const int x0 = gap + static_cast<int>(i % across) * (cw + gap);
    const int y0 = gap + static_cast<int>(i / across) * (ch + gap);
    for (int y = 0; y < c.height(); ++y) std::copy_n(c.row(c.bounds.y0 + y), c.width() * 4, sheet.at(x0, y0 + y));
  }
  if (auto png = picture::encodePNG(sheet)) std::ofstream(file, std::ios::binary) << *png;
}

}  // namespace covers::testing
