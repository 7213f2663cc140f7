#pragma once
// The heaviest picture work handed to libvips: cutting a photo's area at print size, encoding
// spread JPEGs without chroma subsampling and writing small copies. Every operation answers
// "not handled" when libvips does not work, and its caller then does the same work itself.
//
// The library is opened at run time (the system's libvips.so.42); nothing of it is linked in.
// TESSAVINE_NO_VIPS=1 switches it off; VIPS_CONCURRENCY sets its threads per operation (1 unless
// it says more), since the callers already work in parallel.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "picture/picture.h"

namespace vips {

// One small JPEG copy to write: its long side in pixels and the file.
struct Copy {
  int Size = 0;
  std::string Path;
};

// "" when libvips works, else why not.
std::string Why();
bool Ready();

// What a sizing function answers for a stored picture's width and height: the area to cut, in
// stored pixels, and the output size before turning.
struct Cutting {
  picture::Rect area;
  int width = 0;
  int height = 0;
};

// The area of a photo file, scaled and turned clockwise by 0, 90, 180 or 270 degrees, as an
// opaque picture of exactly the output size (sides swapped by a quarter turn).
core::Result<picture::RGBA> Cut(const std::string& path, int turn, const std::function<Cutting(int, int)>& sizing);

// Encodes the area of a picture as a JPEG without chroma subsampling and hands the bytes to
// write. Answers (false, ok) when libvips did not do the work and nothing was written, else
// (true, write's answer).
std::pair<bool, core::Status> JPEG(const picture::RGBA& p, picture::Rect area, int quality,
                                   const std::function<core::Status(std::string_view)>& write);

// Writes every copy (largest first, each made from the one before); false when any was not.
bool SaveCopies(const picture::Picture& p, int turn, const std::vector<Copy>& copies);

// One copy straight from a photo file; false when it was not written.
bool SaveCopyOfFile(const std::string& path, int turn, int size, const std::string& destination);

namespace testing {
// Opens a library file as the start does and names what stopped it ("" when it would do). It
// never replaces a library already taken.
std::string loadReason(const std::string& path);
// The threads per operation that VIPS_CONCURRENCY asks for.
int threadCount();
}  // namespace testing

}  // namespace vips
