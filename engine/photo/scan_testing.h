#pragma once
// Helpers for the reading and scanning tests: pictures made on the spot, written as JPEG (with
// an EXIF block when asked) or PNG, in a temporary folder.
#include <jpeglib.h>
#include <spng.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "photo/decode.h"

namespace photo::testing {

// A folder under the system's temporary folder, removed at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "photo-test-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// A picture whose pixel (x, y) is paint(x, y, rgba).
inline Image painted(int w, int h, const std::function<void(int, int, uint8_t*)>& paint) {
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      p[3] = 255;
      paint(x, y, p);
    }
  }
  return img;
}

inline Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  return painted(w, h, [&](int, int, uint8_t* p) { p[0] = r, p[1] = g, p[2] = b; });
}

// A busy picture: soft gradients with fine detail, so every decoder has work to do.
inline Image busy(int w, int h) {
  return painted(w, h, [&](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>((x * 255) / std::max(1, w - 1));
    p[1] = static_cast<uint8_t>((y * 255) / std::max(1, h - 1));
    p[2] = static_cast<uint8_t>(((x / 7 + y / 5) % 2) * 200);
  });
}

struct Exif {
  int orientation = 0;          // 0: none
  std::string taken;            // "YYYY:MM:DD HH:MM:SS", or empty
  std::string thumbnail;        // JPEG bytes, or empty
};

inline void put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
inline void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A little-endian TIFF block with IFD0 (orientation, EXIF pointer), the EXIF IFD (capture
// time) and IFD1 (the preview).
inline std::string exif_block(const Exif& e) {
  std::string t(8, '\0');
  t[0] = 'I', t[1] = 'I', t[2] = 42;
  put32(t, 4, 8);
  auto ifd = [&](int entries) {
    size_t at = t.size();
    t.resize(at + 2 + 12 * entries + 4, '\0');
    put16(t, at, entries);
    return at;
  };
  auto entry = [&](size_t ifd_at, int i, uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    size_t e = ifd_at + 2 + 12 * i;
    put16(t, e, tag), put16(t, e + 2, type), put32(t, e + 4, count), put32(t, e + 8, value);
  };
  size_t ifd0 = ifd(2);
  entry(ifd0, 0, 0x0112, 3, 1, static_cast<uint32_t>(e.orientation));
  size_t exif = ifd(1);
  entry(ifd0, 1, 0x8769, 4, 1, static_cast<uint32_t>(exif));
  size_t when = t.size();
  std::string taken = e.taken.empty() ? std::string("    :  :     :  :  ") : e.taken;
  t += taken;
  t.push_back('\0');
  entry(exif, 0, 0x9003, 2, static_cast<uint32_t>(taken.size() + 1), static_cast<uint32_t>(when));
  if (!e.thumbnail.empty()) {
    size_t ifd1 = ifd(2);
    put32(t, ifd0 + 2 + 12 * 2, static_cast<uint32_t>(ifd1));
    size_t data = t.size();
    t += e.thumbnail;
    entry(ifd1, 0, 0x0201, 4, 1, static_cast<uint32_t>(data));
    entry(ifd1, 1, 0x0202, 4, 1, static_cast<uint32_t>(e.thumbnail.size()));
  }
  return std::string("Exif\0\0", 6) + t;
}

// The picture as JPEG bytes; a CMYK file when cmyk is set (Adobe-style inverted values).
inline std::string jpeg_bytes(const Image& img, const Exif* exif = nullptr, int quality = 85, bool cmyk = false,
                              const std::string& xmp = "") {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(img.width);
  c.image_height = static_cast<JDIMENSION>(img.height);
  c.input_components = 4;
  c.in_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_set_defaults(&c);
  if (cmyk) jpeg_set_colorspace(&c, JCS_YCCK);
  c.write_Adobe_marker = cmyk ? TRUE : c.write_Adobe_marker;
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  if (exif) {
    std::string block = exif_block(*exif);
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(block.data()),
                      static_cast<unsigned>(block.size()));
  }
  if (!xmp.empty()) {
    std::string block = std::string("http://ns.adobe.com/xap/1.0/", 29) + xmp;
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(block.data()),
                      static_cast<unsigned>(block.size()));
  }
  std::vector<uint8_t> row(static_cast<size_t>(img.width) * 4);
  while (c.next_scanline < c.image_height) {
    const uint8_t* src = img.at(0, static_cast<int>(c.next_scanline));
    for (int x = 0; x < img.width; ++x) {
      for (int k = 0; k < 4; ++k) {
        // CMYK: black from the darkest channel, stored inverted as Adobe files do.
        row[x * 4 + k] = cmyk ? static_cast<uint8_t>(k < 3 ? src[x * 4 + k] : 255) : src[x * 4 + k];
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

inline std::string png_bytes(const Image& img, bool alpha = false) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(img.width);
  ihdr.height = static_cast<uint32_t>(img.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx, &ihdr);
  std::vector<uint8_t> data;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      data.insert(data.end(), p, p + (alpha ? 4 : 3));
    }
  }
  spng_encode_image(ctx, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t len = 0;
  int err = 0;
  void* buf = spng_get_png_buffer(ctx, &len, &err);
  std::string bytes(static_cast<char*>(buf), len);
  std::free(buf);
  spng_ctx_free(ctx);
  return bytes;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace photo::testing
