#pragma once
// The layered print file of a spread: the paper, one layer per photo and the words, each where a
// retoucher can move it, with the composed spread as the file's merged image.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "album/album.h"
#include "core/error.h"
#include "picture/picture.h"
#include "printfile/render.h"

namespace printfile {

struct psdLayer {
  std::string name;
  picture::Rect rect;     // in the canvas's pixels; only this part of `pixels` is written
  picture::RGBA pixels;   // premultiplied, in the canvas's coordinates
};

// Paints spread number index + 1 into its layers and writes its file.
core::Status renderLayered(const std::string& path, const album::Album& a, int index, const album::Spread& s,
                           const Options& o);

// Places one photo on the merged canvas (its shadow included) and gives its layer: the photo
// with its frame, kept only within its visible pixels; none when nothing of it is visible.
core::Result<std::optional<psdLayer>> photoLayer(const picture::RGBA& merged, double bleed, const album::Album& a,
                                                 const album::Spread& s, const album::PhotoBox& box, const Options& o);

// The smallest rectangle holding every pixel that is not fully transparent; empty when none is.
picture::Rect usedBounds(const picture::RGBA& p);

// Writes the file: version 1, RGB, 8 bits, the layers bottom first and the opaque canvas as the
// merged image. The file appears whole or not at all.
core::Status writePSD(const std::string& path, const picture::RGBA& merged, const std::vector<psdLayer>& layers,
                      int dpi);

// One row in PackBits form.
std::string packBits(std::string_view row);

}  // namespace printfile
