/*
 * Encodes pictures as JPEG through libjpeg and as PNG through libspng, row by row. Both JPEG entry
 * points share jpeg(), which checks the size, owns the buffers and calls runJPEG for the library
 * work; an error inside the library jumps back there and comes out as a failed result. encodePNG
 * has a loop of its own, because PNG keeps transparency and needs colours that are not
 * premultiplied.
 */
#include "picture/encode.h"
#include "core/cleanup.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <spng.h>

namespace picture {

namespace {

// pub must stay the first member: libjpeg holds a pointer to it, which jpegFail casts back to the
// whole struct.
struct JpegErr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg expects error_exit not to return. The text is formatted before the jump, while the state
// of the failed call is still there.
void jpegFail(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErr*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}

// One row of 8-bit RGBA or grey for the encoder: straight from the picture when it is stored
// that way, else converted into `scratch`.
const uint8_t* rowFor(const Picture& p, int y, std::vector<uint32_t>& wide, std::vector<uint8_t>& scratch) {
  if (auto* q = std::get_if<RGBA>(&p)) return q->row(y);
  if (auto* q = std::get_if<NRGBA>(&p)) return q->row(y);
  if (auto* q = std::get_if<Gray>(&p)) return q->row(y);
  // What is left, Alpha and YCbCr, is read as 16-bit values and cut to bytes. Both buffers must
  // already hold four values per pixel of the row.
  Rect b = boundsOf(p);
  readRow16(p, b.x0, y, b.dx(), wide.data());
  for (size_t i = 0; i < wide.size(); ++i) scratch[i] = static_cast<uint8_t>(wide[i] >> 8);
  return scratch.data();
}

// The libjpeg run, free of objects with destructors because errors jump back into it.
bool runJPEG(jpeg_compress_struct* c, JpegErr* err, const Picture& p, const JPEGOptions& o, std::FILE* f,
             unsigned char** mem, unsigned long* size, std::vector<uint32_t>* wide, std::vector<uint8_t>* scratch) {
  c->err = jpeg_std_error(&err->pub);
  // Must come after jpeg_std_error, which fills in every handler and would overwrite this one.
  err->pub.error_exit = jpegFail;
  err->message[0] = 0;
  // Set before the first call that can fail. setjmp returns 0 here at first and 1 after a jump
  // from jpegFail.
  if (setjmp(err->jump)) {
    jpeg_destroy_compress(c);
    return false;
  }
  jpeg_create_compress(c);
  if (f) {
    jpeg_stdio_dest(c, f);
  } else {
    jpeg_mem_dest(c, mem, size);
  }
  Rect b = boundsOf(p);
  bool grey = std::holds_alternative<Gray>(p);
  c->image_width = static_cast<JDIMENSION>(b.dx());
  c->image_height = static_cast<JDIMENSION>(b.dy());
  c->input_components = grey ? 1 : 4;
  c->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
  // The defaults depend on the input colour space, so that is set above; quality and sampling come
  // afterwards, since this call would reset them.
  jpeg_set_defaults(c);
  jpeg_set_quality(c, o.quality < 1 ? 1 : o.quality > 100 ? 100 : o.quality, TRUE);
  if (!grey) {
    // Factors are relative to the largest one: luma 2 × 2 against chroma 1 × 1 is 4:2:0.
    c->comp_info[0].h_samp_factor = samplingAcross(o.sampling);
    c->comp_info[0].v_samp_factor = samplingDown(o.sampling);
    for (int i = 1; i < 3; ++i) c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(c, TRUE);
  for (int y = b.y0; y < b.y1; ++y) {
    // libjpeg takes rows without const but only reads them here.
    JSAMPROW row = const_cast<JSAMPROW>(rowFor(p, y, *wide, *scratch));
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  jpeg_destroy_compress(c);
  return true;
}

// With a file the bytes go there and the returned string stays empty; without one the string holds
// the JPEG.
core::Result<std::string> jpeg(const Picture& p, const JPEGOptions& o, std::FILE* f) {
  Rect b = boundsOf(p);
  // A Uniform has no size of its own to encode.
  if (std::holds_alternative<Uniform>(p) || b.empty()) return core::fail("jpeg: the picture is empty");
  if (b.dx() > JPEG_MAX_DIMENSION || b.dy() > JPEG_MAX_DIMENSION) {
    return core::fail(core::errorf("jpeg: a picture of {}x{} pixels is too large for JPEG", b.dx(), b.dy()));
  }
  std::vector<uint32_t> wide(static_cast<size_t>(b.dx()) * 4);
  std::vector<uint8_t> scratch(wide.size());
  jpeg_compress_struct c;
  // Zeroed so that jpeg_destroy_compress finds nothing to release when creating the encoder fails
  // early.
  std::memset(&c, 0, sizeof c);
  JpegErr err;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  bool ok = runJPEG(&c, &err, p, o, f, &mem, &size, &wide, &scratch);
  std::string out;
  if (ok && mem) out.assign(reinterpret_cast<const char*>(mem), size);
  // libjpeg allocates this buffer and leaves it to the caller, and out has its copy by now. When
  // writing to a file mem is still null, which free accepts.
  std::free(mem);
  if (!ok) return core::fail(core::errorf("jpeg: {}", err.message));
  if (f && std::ferror(f)) return core::fail("jpeg: the file could not be written");
  return out;
}

}  // namespace

core::Result<std::string> encodeJPEG(const Picture& p, const JPEGOptions& options) { return jpeg(p, options, nullptr); }

core::Status writeJPEG(std::FILE* f, const Picture& p, const JPEGOptions& options) {
  auto r = jpeg(p, options, f);
  if (!r) return core::fail(r.error());
  return {};
}

core::Result<std::string> encodePNG(const Picture& p) {
  Rect b = boundsOf(p);
  if (std::holds_alternative<Uniform>(p) || b.empty()) return core::fail("png: the picture is empty");
  spng_ctx* const png = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!png) return core::fail("png: out of memory");
  // Frees the context on every return from here on, including the early failures.
  core::Cleanup freeContext{[png] { spng_ctx_free(png); }};
  auto failed = [](int rc) { return core::fail(core::errorf("png: {}", spng_strerror(rc))); };
  bool grey = std::holds_alternative<Gray>(p);
  spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(b.dx());
  ihdr.height = static_cast<uint32_t>(b.dy());
  ihdr.bit_depth = 8;
  ihdr.color_type = grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(png, &ihdr)) return failed(rc);
  // In progressive mode this call only sets up the encoding. The rows follow one by one below, and
  // the finalize flag has the end of the file written after the last.
  if (int rc = spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE)) {
    return failed(rc);
  }
  size_t rowBytes = static_cast<size_t>(b.dx()) * (grey ? 1 : 4);
  std::vector<uint8_t> row(rowBytes);
  std::vector<uint32_t> wide(static_cast<size_t>(b.dx()) * 4);
  for (int y = b.y0; y < b.y1; ++y) {
    if (auto* q = std::get_if<Gray>(&p)) {
      std::memcpy(row.data(), q->row(y), rowBytes);
    } else if (auto* q = std::get_if<NRGBA>(&p)) {
      std::memcpy(row.data(), q->row(y), rowBytes);
    } else {
      // Premultiplied colours are divided by their alpha.
      readRow16(p, b.x0, y, b.dx(), wide.data());
      for (int x = 0; x < b.dx(); ++x) {
        const uint32_t* s = &wide[static_cast<size_t>(x) * 4];
        uint8_t* d = &row[static_cast<size_t>(x) * 4];
        uint32_t a = s[3];
        // Colours must not exceed their alpha, or the quotient would not fit in 16 bits. Byte 100
        // at alpha 200 is 25700 × 65535 / 51400 = 32767, which gives 127. Zero alpha has no colour
        // to recover and is written as 0.
        for (int c = 0; c < 3; ++c) d[c] = a == 0 ? 0 : static_cast<uint8_t>((s[c] * 0xffffu / a) >> 8);
        d[3] = static_cast<uint8_t>(a >> 8);
      }
    }
    int rc = spng_encode_row(png, row.data(), rowBytes);
    // The last row reports SPNG_EOI, which here means finished, not failed.
    if (rc && rc != SPNG_EOI) return failed(rc);
  }
  int rc = 0;
  size_t len = 0;
  // The buffer now belongs to the caller; it came from malloc, so free releases it after the copy.
  void* buf = spng_get_png_buffer(png, &len, &rc);
  if (!buf) return failed(rc);
  std::string out(static_cast<const char*>(buf), len);
  std::free(buf);
  return out;
}

}  // namespace picture
