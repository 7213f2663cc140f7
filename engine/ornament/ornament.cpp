/*
 * Checks a name against a fixed list, finds its PNG among the embedded files and hands out either
 * the bytes or a decoded picture. Image takes its bytes from File and keeps each success in a map
 * guarded by one mutex, and Aspect asks Image, so asking for an aspect can decode a picture.
 */
#include "ornament/ornament.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "ornament/artfiles.h"
#include "photo/decode.h"

namespace ornament {

namespace {

constexpr std::array<std::string_view, 32> kNames = {
    "fern",     "eucalyptus", "wildflower", "grass", "notebook", "clip",     "corner", "pin",
    "dove",     "flowerring", "sprig",      "rays",  "raysup",   "triangle", "pennant", "ribbon",
    "ticket",   "tag",        "envelope",   "wave",  "stitches", "ticks",    "rosette", "tail",
    "globe",    "stars",      "halftone",   "line",  "string",   "mortarboard", "tassel", "stampring"};

// The one-colour drawings, whose colour is replaced when they are drawn.
constexpr std::array<std::string_view, 24> kLines = {
    "dove",   "flowerring", "sprig",   "rays",     "raysup", "triangle", "pennant",  "ribbon",
    "ticket", "tag",        "envelope", "wave",    "stitches", "ticks",  "rosette",  "tail",
    "globe",  "stars",      "halftone", "line",    "string", "mortarboard", "tassel", "stampring"};

std::mutex mu;
std::map<std::string, picture::NRGBA, std::less<>> decoded;  // only successes; never removed

}  // namespace

const std::array<std::string_view, 32>& Names() { return kNames; }

core::Result<std::string_view> File(std::string_view name) {
  if (std::ranges::find(kNames, name) == kNames.end()) return core::fail(ErrNoSuchOrnament);
  std::string path = std::string(name) + ".png";
  for (const core::EmbeddedFile& f : artFiles())
    if (f.path == path) return f.data;
  return core::fail(ErrNoSuchOrnament);
}

// The lock is held through the decode, so threads asking for the same new name wait and get the
// same pointer. Map nodes do not move and entries stay, which keeps earlier pointers valid. A
// failure is not stored, so the next call tries again.
const picture::NRGBA* Image(std::string_view name) {
  std::lock_guard lock(mu);
  if (auto it = decoded.find(name); it != decoded.end()) return &it->second;
  auto bytes = File(name);
  if (!bytes) return nullptr;
  auto image = photo::DecodeBytes(*bytes);
  if (!image || image->empty()) return nullptr;
  // Kept without premultiplying, as decoded, whether or not the picture happens to be opaque.
  picture::NRGBA p;
  p.bounds = picture::rect(image->width, image->height);
  p.stride = image->width * 4;
  p.store = std::make_shared<photo::PixelBuffer>(std::move(image->pix));
  // This raw pointer aims into the buffer that store owns, so store has to be set first. Moving p
  // into the map leaves that buffer where it is.
  p.pix = p.store->data();
  return &decoded.emplace(std::string(name), std::move(p)).first->second;
}

double Aspect(std::string_view name) {
  const picture::NRGBA* p = Image(name);
  if (!p || p->height() == 0) return 1;
  return static_cast<double>(p->width()) / p->height();
}

bool Line(std::string_view name) { return std::ranges::find(kLines, name) != kLines.end(); }

}  // namespace ornament
