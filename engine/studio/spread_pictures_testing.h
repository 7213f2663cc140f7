#pragma once
// A shoot folder of real JPEG photos and a 12x12 album over it, open in a signed-in service, for
// the spread picture tests and benchmark.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "picture/encode.h"
#include "studio/open_album_testing.h"

namespace studio::picturetest {

// A photo of width × height with a gradient that differs per number, written as a JPEG.
inline void writePhoto(const std::string& path, int number, int width, int height) {
  picture::RGBA p(picture::rect(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* px = p.at(x, y);
      px[0] = static_cast<uint8_t>(40 * number + x / 8), px[1] = static_cast<uint8_t>(y / 8), px[2] = 90;
      px[3] = 255;
    }
  std::ofstream(path, std::ios::binary) << *picture::encodeJPEG(p, {90});
}

// One 12x12 spread per entry, each with that many photos in a grid of three columns; the photos
// are width × height files in the folder.
inline album::Album albumIn(const std::string& folder, const std::vector<int>& photosPerSpread, int width,
                            int height) {
  album::Album a = albumtest::albumOf(std::vector<std::string>(photosPerSpread.size()));
  a.photos.clear();
  int64_t id = 0;
  for (size_t i = 0; i < photosPerSpread.size(); ++i) {
    album::Spread& s = a.spreads[i];
    s.boxes.clear();
    for (int k = 0; k < photosPerSpread[i]; ++k, ++id) {
      std::string path = folder + "/IMG_" + std::to_string(1000 + id) + ".jpg";
      writePhoto(path, static_cast<int>(id), width, height);
      photo::Photo p = albumtest::photoAt(id, path);
      p.Width = width;
      p.Height = height;
      p.Aspect = static_cast<double>(width) / height;
      a.photos.push_back(p);
      album::PhotoBox b = albumtest::boxOf(id, 0.5 + 8 * (k % 3));
      b.area = {0.5 + 8.0 * (k % 3), 0.5 + 6.0 * (k / 3 % 2), 7, 5};
      s.boxes.push_back(b);
    }
  }
  return a;
}

// A signed-in service with the album open over its shoot folder.
struct Shoot : albumtest::Service {
  std::string folder = dir.path() + "/shoot";
  std::string previews = dir.path() + "/data/preview";

  explicit Shoot(const std::vector<int>& photosPerSpread = {6, 2}, int width = 480, int height = 320) {
    std::filesystem::create_directories(folder);
    open(albumIn(folder, photosPerSpread, width, height));
    std::lock_guard lock(s->mu);
    s->sess.folder = folder;
  }
  // Changes the open album in place.
  template <class F>
  void edit(F change) {
    std::lock_guard lock(s->mu);
    change(*s->sess.design);
  }
};

}  // namespace studio::picturetest
