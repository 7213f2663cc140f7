#pragma once
// Synthetic shoots for the analysis tests and benchmarks: packed codes pointing along chosen
// axes, faces of chosen people, photos with capture times.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/timeval.h"
#include "photo/record.h"
#include "picture/encode.h"

namespace studio::analysistest {

// The packed form of a vector (one byte per number, 128 for 0); the vector need not be unit.
inline photo::Bytes packed(const std::vector<float>& v) {
  photo::Bytes out;
  for (float x : v) out.push_back(static_cast<uint8_t>(std::lround(128 + 127 * std::fmax(-1.0f, std::fmin(1.0f, x)))));
  return out;
}

// A packed code of `size` numbers along one axis, leaning `lean` towards the next axis.
inline photo::Bytes along(size_t axis, size_t size, float lean = 0) {
  std::vector<float> v(size, 0.0f);
  v[axis % size] = 1;
  if (lean != 0) v[(axis + 1) % size] = lean;
  return packed(v);
}

inline photo::Face faceOf(size_t person, float turn = 0, float man = 0) {
  photo::Face f;
  f.X = 0.4, f.Y = 0.3, f.W = 0.2, f.H = 0.25;
  f.Read = true;
  f.Person = along(person, 128);
  f.Turn = turn;
  f.Man = man;
  return f;
}

inline core::Time at(int64_t minutes) { return core::Time::from_civil(2025, 6, 14, 8, 0, 0, 0, 0).add_ns(minutes * 60'000'000'000); }

// Photo i of a shoot, with a capture time when minutes ≥ 0 and a picture along `look` when ≥ 0.
inline photo::Photo photoOf(int64_t id, int64_t minutes = -1, int64_t look = -1) {
  photo::Photo p;
  p.ID = id;
  p.Path = "/shoot/IMG_" + std::to_string(id) + ".jpg";
  p.Width = 3000, p.Height = 2000, p.Aspect = 1.5;
  if (minutes >= 0) p.TakenAt = at(minutes), p.HasTime = true;
  if (look >= 0) p.Picture = along(static_cast<size_t>(look), 768), p.Looked = true;
  return p;
}

// Writes a black JPEG file of that size; false when it could not be written.
inline bool writePictureFile(const std::string& path, int width, int height) {
  auto jpeg = picture::encodeJPEG(picture::RGBA(picture::rect(width, height)));
  if (!jpeg) return false;
  std::ofstream out(path, std::ios::binary);
  out << *jpeg;
  return static_cast<bool>(out);
}

}  // namespace studio::analysistest
