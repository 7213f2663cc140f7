#pragma once
// Small copies of photos (the thumbnail cache's 1600 and 360 pixel files, smaller copies for the
// online service, cut-out faces) and the decoding that previews and renders start from. Every
// operation that writes a file from a file offers the work to libvips first and otherwise does it
// here; copies of opaque pixels already decoded are made here.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "photo/record.h"
#include "picture/picture.h"
#include "vips/vips.h"

namespace thumbs {

using picture::Picture;

// Quality of every small copy written here.
inline constexpr int kQuality = 82;

// Averages k × k blocks of luma (k ≥ 2) and takes chroma at each block's centre; the rows and
// columns left over at the right and bottom are dropped.
picture::RGBA boxReduce(const picture::YCbCr& p, int k);

// A YCbCr picture box-reduced by the whole factor that keeps about one and a half times the
// target or more each way, and true; any other picture, or no reduction to gain, unchanged
// with false.
std::pair<Picture, bool> ReduceForTarget(const Picture& p, int targetWidth, int targetHeight);

// The picture fitted inside longSide on its long side (never enlarged), turned upright.
picture::RGBA Shrink(const Picture& p, int turn, int longSide);

// Turned clockwise by 90, 180 or 270 degrees into a new RGBA picture; any other turn answers
// the picture itself.
Picture TurnUpright(Picture p, int turn);

// A JPEG or PNG file decoded (a JPEG as its planes), any transparency laid on white. shrinkFor,
// when given, picks the DCT scaling of a JPEG from its stored size (photo::PlanesOptions).
core::Result<Picture> Decode(const std::string& path, const std::function<int(int, int)>& shrinkFor = {});

// Writes the picture as a JPEG through a temporary file beside the destination.
core::Status Save(const Picture& p, const std::string& destination);

core::Status MakeFromFile(const std::string& path, int turn, int longSide, const std::string& destination);
core::Status Make(const photo::Photo& photo, int longSide, const std::string& destination);

// Every copy (largest first) of a picture already decoded from the photo, each made from the
// one before.
core::Status SaveCopies(const Picture& p, const std::vector<vips::Copy>& copies, const photo::Photo& photo);

}  // namespace thumbs
