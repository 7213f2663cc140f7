#pragma once
// Writing pictures as JPEG (libjpeg-turbo) and PNG (libspng).
#include <cstdio>
#include <string>

#include "core/error.h"
#include "picture/picture.h"

namespace picture {

struct JPEGOptions {
  int quality = 75;                    // 1 to 100
  Sampling sampling = Sampling::s420;  // chroma subsampling of colour pictures
};

// Grey pictures are written as grey JPEGs, every other kind as YCbCr; alpha is dropped (an
// RGBA picture's premultiplied colours are written as they are, that is, on black).
core::Result<std::string> encodeJPEG(const Picture& p, const JPEGOptions& options = {});
core::Status writeJPEG(std::FILE* f, const Picture& p, const JPEGOptions& options = {});

// Grey pictures as 8-bit grey, every other kind as 8-bit RGBA without premultiplying.
core::Result<std::string> encodePNG(const Picture& p);

}  // namespace picture
