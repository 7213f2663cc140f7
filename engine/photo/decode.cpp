#include "photo/decode.h"

#include <csetjmp>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <spng.h>

#include "memory/memory.h"

namespace photo {

// ---- pixel accounting ------------------------------------------------------------------------

namespace {
std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};
}  // namespace

int64_t LivePixelBytes() { return live_bytes.load(); }
int64_t PeakPixelBytes() { return peak_bytes.load(); }
void ResetPeakPixelBytes() { peak_bytes.store(live_bytes.load()); }

namespace {

void count(int64_t delta) {
  int64_t now = live_bytes.fetch_add(delta) + delta;
  int64_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

// Buffers from this size on are kept for reuse, up to the largest size, while some work that
// reads photos keeps spares (`PixelSpares`). Kept buffers are shared by every thread: a photo-sized
// allocation would otherwise cost thousands of fresh pages from the system for every photo.
constexpr size_t kSpareFrom = size_t{1} << 20;
constexpr size_t kSpareUpTo = size_t{256} << 20;
// Enough for the few pictures each worker of a busy machine lets go per photo, within a bound.
constexpr size_t kMostSpares = 48;
constexpr int64_t kMostSpareBytes = int64_t{1} << 30;

struct Spare {
  uint8_t* p;
  size_t cap;
};

struct spareShelf {
  std::mutex mu;
  std::vector<Spare> kept;  // guarded by mu
  int keepers = 0;          // guarded by mu
  int64_t bytes = 0;        // guarded by mu
};

// Never destroyed: a buffer let go while the process ends must find the shelf still there.
spareShelf& shelf() {
  static spareShelf* s = new spareShelf;
  return *s;
}

std::vector<Spare> takeAllSpares(spareShelf& s) {
  std::vector<Spare> out;
  std::lock_guard lock(s.mu);
  out.swap(s.kept);
  s.bytes = 0;
  return out;
}

void freeSpares(std::vector<Spare> spares) {
  for (const Spare& sp : spares) std::free(sp.p);
}

}  // namespace

PixelSpares::PixelSpares() {
  static std::once_flag handing;
  std::call_once(handing, [] { memory::OnHandBack(LetSparePixelsGo); });
  std::lock_guard lock(shelf().mu);
  ++shelf().keepers;
}

PixelSpares::~PixelSpares() {
  auto& s = shelf();
  std::vector<Spare> going;
  {
    std::lock_guard lock(s.mu);
    if (--s.keepers == 0) {
      going.swap(s.kept);
      s.bytes = 0;
    }
  }
  freeSpares(std::move(going));
}

void LetSparePixelsGo() { freeSpares(takeAllSpares(shelf())); }

int64_t SparePixelBytes() {
  std::lock_guard lock(shelf().mu);
  return shelf().bytes;
}

void PixelBuffer::acquire(size_t n) {
  n_ = n;
  if (n == 0) return;
  if (n >= kSpareFrom) {
    // A kept buffer serves a picture that fills at least half of it.
    auto& s = shelf();
    std::lock_guard lock(s.mu);
    for (size_t i = 0; i < s.kept.size(); ++i) {
      if (s.kept[i].cap >= n && s.kept[i].cap / 2 <= n) {
        p_ = s.kept[i].p;
        cap_ = s.kept[i].cap;
        s.bytes -= static_cast<int64_t>(cap_);
        s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  if (!p_) {
    p_ = static_cast<uint8_t*>(std::malloc(n));
    if (!p_) throw std::bad_alloc();
    cap_ = n;
  }
  count(static_cast<int64_t>(n));
}

void PixelBuffer::release() {
  if (!p_) return;
  count(-static_cast<int64_t>(n_));
  bool kept = false;
  if (cap_ >= kSpareFrom && cap_ <= kSpareUpTo) {
    auto& s = shelf();
    std::lock_guard lock(s.mu);
    if (s.keepers > 0 && s.kept.size() < kMostSpares && s.bytes + static_cast<int64_t>(cap_) <= kMostSpareBytes) {
      s.kept.push_back({p_, cap_});
      s.bytes += static_cast<int64_t>(cap_);
      kept = true;
    }
  }
  if (!kept) std::free(p_);
  p_ = nullptr;
  n_ = cap_ = 0;
}

PixelBuffer::PixelBuffer(size_t n) {
  acquire(n);
  if (n) std::memset(p_, 0, n);
}
PixelBuffer::PixelBuffer(size_t n, Uninitialised) { acquire(n); }
PixelBuffer::PixelBuffer(const PixelBuffer& o) {
  acquire(o.n_);
  if (o.n_) std::memcpy(p_, o.p_, o.n_);
}
PixelBuffer::PixelBuffer(PixelBuffer&& o) noexcept : p_(o.p_), n_(o.n_), cap_(o.cap_) {
  o.p_ = nullptr;
  o.n_ = o.cap_ = 0;
}
PixelBuffer& PixelBuffer::operator=(const PixelBuffer& o) {
  if (this != &o) {
    release();
    acquire(o.n_);
    if (o.n_) std::memcpy(p_, o.p_, o.n_);
  }
  return *this;
}
PixelBuffer& PixelBuffer::operator=(PixelBuffer&& o) noexcept {
  if (this != &o) {
    release();
    p_ = o.p_;
    n_ = o.n_;
    cap_ = o.cap_;
    o.p_ = nullptr;
    o.n_ = o.cap_ = 0;
  }
  return *this;
}
PixelBuffer::~PixelBuffer() { release(); }

// ---- JPEG ------------------------------------------------------------------------------------

namespace {

struct JpegErr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool ended_early = false;  // the data ran out before the last row
};

void jpeg_fail(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErr*>(c->err);
  (*c->err->format_message)(c, e->message);
  std::longjmp(e->jump, 1);
}
// Damaged data gives warnings; the decoder fills in what it can and we keep the picture.
void jpeg_quiet(j_common_ptr) {}
// Warnings are noted, not printed: one of them says the data ended early.
void jpeg_note(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegErr*>(c->err)->ended_early = true;
}

enum class Source { file, memory };

// What one libjpeg run should do. Kept free of objects with destructors, because the decoder
// reports errors by jumping back to the start of run_jpeg.
struct JpegJob {
  std::FILE* file = nullptr;
  const unsigned char* bytes = nullptr;
  unsigned long size = 0;
  int k = 1;             // shrink factor; 0 asks for the header only
  Header* header = nullptr;
  Image* out = nullptr;  // allocated by the caller's callback
  bool too_large = false;
  int out_w = 0, out_h = 0;
  // Straight to a gray copy fitted inside this long side, when above 0.
  int gray_edge = 0;
  GrayImage* gray_out = nullptr;
  bool not_gray = false;  // a CMYK file, which the gray road does not take
  bool refuse_early_end = false;
};

// The bilinear taps of one axis (as in the picture scaler), in the decoder's own memory.
struct GrayTap {
  int a, b, f;
};

void gray_taps(GrayTap* t, int src, int dst) {
  double ratio = static_cast<double>(src) / dst;
  for (int o = 0; o < dst; ++o) {
    double p = (o + 0.5) * ratio - 0.5;
    if (p < 0) p = 0;
    if (p > src - 1) p = src - 1;
    int a = static_cast<int>(p);
    int b = a + 1 < src ? a + 1 : src - 1;
    t[o] = {a, b, static_cast<int>((p - a) * 256 + 0.5)};
  }
}

// Decodes scanline after scanline into two rows and blends them straight into the fitted gray
// copy, so that the shrunk picture itself is never held.
void run_gray(jpeg_decompress_struct* cinfo, JpegJob* job) {
  const int sw = job->out_w, sh = job->out_h;
  double factor = static_cast<double>(job->gray_edge) / (sw > sh ? sw : sh);
  if (factor > 1) factor = 1;
  int gw = static_cast<int>(sw * factor), gh = static_cast<int>(sh * factor);
  if (gw < 1) gw = 1;
  if (gh < 1) gh = 1;
  *job->gray_out = GrayImage(gw, gh);
  auto j = reinterpret_cast<j_common_ptr>(cinfo);
  auto* tx = static_cast<GrayTap*>((*cinfo->mem->alloc_small)(j, JPOOL_IMAGE, sizeof(GrayTap) * gw));
  auto* ty = static_cast<GrayTap*>((*cinfo->mem->alloc_small)(j, JPOOL_IMAGE, sizeof(GrayTap) * gh));
  gray_taps(tx, sw, gw);
  gray_taps(ty, sh, gh);
  JSAMPARRAY ring = (*cinfo->mem->alloc_sarray)(j, JPOOL_IMAGE, static_cast<JDIMENSION>(sw), 2);
  jpeg_start_decompress(cinfo);
  int have = 0;  // scanlines read so far; row i sits in ring[i & 1]
  for (int o = 0; o < gh; ++o) {
    const GrayTap& vy = ty[o];
    while (have <= vy.b) {
      JSAMPROW row = ring[have & 1];
      jpeg_read_scanlines(cinfo, &row, 1);
      ++have;
    }
    const uint8_t* r0 = ring[vy.a & 1];
    const uint8_t* r1 = ring[vy.b & 1];
    uint8_t* out = job->gray_out->pix.data() + static_cast<size_t>(o) * gw;
    for (int x = 0; x < gw; ++x) {
      const GrayTap& vx = tx[x];
      uint32_t top = r0[vx.a] * (256u - vx.f) + r0[vx.b] * vx.f;
      uint32_t bot = r1[vx.a] * (256u - vx.f) + r1[vx.b] * vx.f;
      out[x] = static_cast<uint8_t>((top * (256u - vy.f) + bot * vy.f + 32768u) >> 16);
    }
  }
  if (!job->refuse_early_end) {
    jpeg_abort_decompress(cinfo);
    return;
  }
  // The rows below the last one blended are read too, so that a file cut short there is found.
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = ring[have & 1];
    jpeg_read_scanlines(cinfo, &row, 1);
    ++have;
  }
  jpeg_finish_decompress(cinfo);
}

// Sends libjpeg's failures and warnings to `err`. The caller still sets the jump point in its own
// frame, which a helper cannot do for it.
void route_errors(jpeg_decompress_struct& cinfo, JpegErr* err) {
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err->pub);
  err->pub.error_exit = jpeg_fail;
  err->pub.output_message = jpeg_quiet;
  err->pub.emit_message = jpeg_note;
  err->message[0] = 0;
  err->ended_early = false;
}

// Returns false with err->message filled on failure.
bool run_jpeg(JpegJob* job, JpegErr* err) {
  jpeg_decompress_struct cinfo;
  route_errors(cinfo, err);
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  if (job->file) {
    jpeg_stdio_src(&cinfo, job->file);
  } else {
    jpeg_mem_src(&cinfo, job->bytes, job->size);
  }
  jpeg_read_header(&cinfo, TRUE);
  job->header->format = Format::jpeg;
  job->header->width = static_cast<int>(cinfo.image_width);
  job->header->height = static_cast<int>(cinfo.image_height);
  job->header->cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (job->k == 0) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  bool cmyk = job->header->cmyk;
  if (job->gray_edge > 0 && cmyk) {
    job->not_gray = true;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = job->gray_edge > 0 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(job->k);
  if (job->k > 1) cinfo.do_fancy_upsampling = FALSE;
  jpeg_calc_output_dimensions(&cinfo);
  job->out_w = static_cast<int>(cinfo.output_width);
  job->out_h = static_cast<int>(cinfo.output_height);
  if (job->out_w <= 0 || job->out_h <= 0 ||
      static_cast<int64_t>(job->out_w) * job->out_h > kMaxDecodePixels) {
    job->too_large = true;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (job->gray_edge > 0) {
    run_gray(&cinfo, job);
    jpeg_destroy_decompress(&cinfo);
    return !(job->refuse_early_end && err->ended_early);
  }
  *job->out = Image::Uninitialised(job->out_w, job->out_h);
  jpeg_start_decompress(&cinfo);
  bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = job->out->pix.data() + static_cast<size_t>(cinfo.output_scanline) * job->out_w * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      // Four bytes a pixel in place: C M Y K to R G B A.
      for (int x = 0; x < job->out_w; ++x) {
        uint8_t* p = row + x * 4;
        int c = p[0], m = p[1], y = p[2], kk = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, kk = 255 - kk;
        p[0] = static_cast<uint8_t>(c * kk / 255);
        p[1] = static_cast<uint8_t>(m * kk / 255);
        p[2] = static_cast<uint8_t>(y * kk / 255);
        p[3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return !(job->refuse_early_end && err->ended_early);
}

constexpr const char* kEndedEarly = "jpeg: the file ends before the picture does";

core::Result<GrayImage> jpeg_gray(std::FILE* f, int k, int edge) {
  Header header;
  JpegJob job;
  job.refuse_early_end = true;
  job.file = f;
  job.k = k;
  job.header = &header;
  Image unused;
  job.out = &unused;
  GrayImage gray;
  job.gray_out = &gray;
  job.gray_edge = edge;
  JpegErr err;
  if (!run_jpeg(&job, &err)) {
    if (job.not_gray) return core::fail("jpeg: a CMYK picture has no gray road");
    if (job.too_large) {
      return core::fail(core::errorf("a picture of {}x{} pixels is too large to decode", job.out_w, job.out_h));
    }
    if (err.ended_early && !err.message[0]) return core::fail(kEndedEarly);
    return core::fail(core::errorf("jpeg: {}", err.message));
  }
  return gray;
}

core::Result<Image> jpeg_decode(std::FILE* f, std::string_view bytes, int k, Header* header,
                                bool refuse_early_end = false) {
  Header local;
  JpegJob job;
  job.refuse_early_end = refuse_early_end;
  job.file = f;
  job.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
  job.size = static_cast<unsigned long>(bytes.size());
  job.k = k;
  job.header = header ? header : &local;
  Image out;
  job.out = &out;
  JpegErr err;
  if (!run_jpeg(&job, &err)) {
    if (job.too_large) {
      return core::fail(core::errorf("a picture of {}x{} pixels is too large to decode", job.out_w, job.out_h));
    }
    if (err.ended_early && !err.message[0]) return core::fail(kEndedEarly);
    return core::fail(core::errorf("jpeg: {}", err.message));
  }
  return out;
}

// ---- PNG -------------------------------------------------------------------------------------

struct Spng {
  spng_ctx* ctx = spng_ctx_new(0);
  ~Spng() {
    if (ctx) spng_ctx_free(ctx);
  }
};

core::Error png_error(int code) { return core::errorf("png: {}", spng_strerror(code)); }

core::Status png_open(Spng& s, std::FILE* f, std::string_view bytes) {
  if (!s.ctx) return core::fail("png: out of memory");
  // The decoder's own limits are far above what kMaxDecodePixels lets through.
  spng_set_image_limits(s.ctx, 1u << 30, 1u << 30);
  spng_set_chunk_limits(s.ctx, 64u << 20, 256u << 20);
  int rc = f ? spng_set_png_file(s.ctx, f) : spng_set_png_buffer(s.ctx, bytes.data(), bytes.size());
  if (rc) return core::fail(png_error(rc));
  return {};
}

core::Result<Header> png_header(Spng& s) {
  spng_ihdr ihdr;
  if (int rc = spng_get_ihdr(s.ctx, &ihdr)) return core::fail(png_error(rc));
  Header h;
  h.format = Format::png;
  h.width = static_cast<int>(ihdr.width);
  h.height = static_cast<int>(ihdr.height);
  spng_trns trns;
  h.alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
            spng_get_trns(s.ctx, &trns) == 0;
  return h;
}

core::Result<Image> png_decode(std::FILE* f, std::string_view bytes) {
  Spng s;
  if (auto st = png_open(s, f, bytes); !st) return core::fail(st.error());
  auto h = png_header(s);
  if (!h) return core::fail(h.error());
  if (static_cast<int64_t>(h->width) * h->height > kMaxDecodePixels) {
    return core::fail(core::errorf("a picture of {}x{} pixels is too large to decode", h->width, h->height));
  }
  Image out = Image::Uninitialised(h->width, h->height);
  int rc = spng_decode_image(s.ctx, out.pix.data(), out.pix.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  if (rc) return core::fail(png_error(rc));
  out.opaque = !h->alpha;
  return out;
}

Format sniff(const unsigned char* b, size_t n) {
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Format::jpeg;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 8 && std::memcmp(b, sig, 8) == 0) return Format::png;
  return Format::unknown;
}

Format sniff_file(std::FILE* f) {
  unsigned char b[8];
  std::rewind(f);
  size_t n = std::fread(b, 1, sizeof b, f);
  std::rewind(f);
  return sniff(b, n);
}

const core::Error& not_an_image() {
  static const core::Error e("not a JPEG or PNG picture");
  return e;
}

}  // namespace

core::Result<Header> ReadHeader(std::FILE* f) {
  switch (sniff_file(f)) {
    case Format::jpeg: {
      Header h;
      auto r = jpeg_decode(f, {}, 0, &h);
      std::rewind(f);
      if (!r) return core::fail(r.error());
      return h;
    }
    case Format::png: {
      Spng s;
      if (auto st = png_open(s, f, {}); !st) return core::fail(st.error());
      auto h = png_header(s);
      std::rewind(f);
      return h;
    }
    default:
      return core::fail(not_an_image());
  }
}

core::Result<Header> ReadHeader(std::string_view bytes) {
  switch (sniff(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    case Format::jpeg: {
      Header h;
      auto r = jpeg_decode(nullptr, bytes, 0, &h);
      if (!r) return core::fail(r.error());
      return h;
    }
    case Format::png: {
      Spng s;
      if (auto st = png_open(s, nullptr, bytes); !st) return core::fail(st.error());
      return png_header(s);
    }
    default:
      return core::fail(not_an_image());
  }
}

core::Result<Image> DecodeWholeFile(std::FILE* f) {
  switch (sniff_file(f)) {
    case Format::jpeg:
      return jpeg_decode(f, {}, 1, nullptr, true);
    case Format::png:
      return png_decode(f, {});
    default:
      return core::fail(not_an_image());
  }
}

core::Result<Image> DecodeBytes(std::string_view bytes) {
  switch (sniff(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    case Format::jpeg:
      return jpeg_decode(nullptr, bytes, 1, nullptr);
    case Format::png:
      return png_decode(nullptr, bytes);
    default:
      return core::fail(not_an_image());
  }
}

core::Result<Image> DecodeJpegScaled(std::FILE* f, int k) {
  if (k != 1 && k != 2 && k != 4 && k != 8) return core::fail(core::errorf("jpeg: no shrink by {}", k));
  if (sniff_file(f) != Format::jpeg) return core::fail(not_an_image());
  return jpeg_decode(f, {}, k, nullptr, true);
}

core::Result<GrayImage> DecodeJpegScaledGray(std::FILE* f, int k, int edge) {
  if (k != 1 && k != 2 && k != 4 && k != 8) return core::fail(core::errorf("jpeg: no shrink by {}", k));
  if (sniff_file(f) != Format::jpeg) return core::fail(not_an_image());
  return jpeg_gray(f, k, edge);
}

int64_t DecodedBytes(const Header& h, int k) {
  if (k < 1) k = 1;
  int64_t w = (static_cast<int64_t>(h.width) + k - 1) / k;
  int64_t hh = (static_cast<int64_t>(h.height) + k - 1) / k;
  return w * hh * 4;
}

Image OnWhite(Image picture) {
  if (picture.opaque || picture.empty()) return picture;
  // Flattened in place: a second photo-sized copy would double what the picture costs.
  size_t n = static_cast<size_t>(picture.width) * picture.height;
  uint8_t* p = picture.pix.data();
  for (size_t i = 0; i < n; ++i, p += 4) {
    int a = p[3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 255 * (255 - a) + 127) / 255);
    p[3] = 255;
  }
  picture.opaque = true;
  return picture;
}

// ---- JPEG planes -----------------------------------------------------------------------------

namespace {

// One raw-planes run. Free of objects with destructors, as run_jpeg is.
struct PlanesJob {
  std::FILE* file = nullptr;
  bool refuse_early_end = false;
  const std::function<int(int, int)>* shrink_for = nullptr;
  Planes* out = nullptr;
  bool too_large = false;
  bool rgba_road = false;
  int w = 0, h = 0;
  int k = 1;  // the DCT scaling chosen
};

int shrinkOf(const std::function<int(int, int)>* shrink_for, int w, int h) {
  if (!shrink_for || !*shrink_for) return 1;
  int k = (*shrink_for)(w, h);
  return k == 2 || k == 4 || k == 8 ? k : 1;
}

// The sampling the planes keep: luma 1 or 2 each way over chroma sampled once.
bool plain_sampling(const jpeg_decompress_struct& c) {
  const jpeg_component_info* k = c.comp_info;
  return k[0].h_samp_factor <= 2 && k[0].v_samp_factor <= 2 && k[1].h_samp_factor == 1 &&
         k[1].v_samp_factor == 1 && k[2].h_samp_factor == 1 && k[2].v_samp_factor == 1;
}

bool run_planes(PlanesJob* job, JpegErr* err) {
  jpeg_decompress_struct cinfo;
  route_errors(cinfo, err);
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, job->file);
  jpeg_read_header(&cinfo, TRUE);
  job->w = static_cast<int>(cinfo.image_width);
  job->h = static_cast<int>(cinfo.image_height);
  // Refused from the header, before libjpeg or we allocate anything of the picture's size.
  if (job->w <= 0 || job->h <= 0 || static_cast<int64_t>(job->w) * job->h > kMaxDecodePixels) {
    job->too_large = true;
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  bool gray = cinfo.jpeg_color_space == JCS_GRAYSCALE && cinfo.num_components == 1;
  bool ycc = cinfo.jpeg_color_space == JCS_YCbCr && cinfo.num_components == 3 && plain_sampling(cinfo);
  job->k = shrinkOf(job->shrink_for, job->w, job->h);
  if (!gray && !ycc) {
    job->rgba_road = true;
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  cinfo.raw_data_out = TRUE;
  cinfo.out_color_space = cinfo.jpeg_color_space;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(job->k);
  jpeg_start_decompress(&cinfo);
  Planes* p = job->out;
  const jpeg_component_info* k = cinfo.comp_info;
  // Samples a block gives each way: 8 whole, fewer when the DCT is scaled (chroma may keep more
  // than luma, scaled up inside the DCT rather than upsampled later).
  const int y_block = k[0].DCT_scaled_size;
  const int c_block = ycc ? k[1].DCT_scaled_size : 0;
  if (ycc && (k[2].DCT_scaled_size != c_block || (k[0].h_samp_factor * y_block) % (k[1].h_samp_factor * c_block) != 0 ||
              (k[0].v_samp_factor * y_block) % (k[1].v_samp_factor * c_block) != 0)) {
    // A geometry the planes cannot describe: decoded whole on the RGBA road instead.
    job->rgba_road = true;
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  int block_rows = cinfo.max_v_samp_factor * cinfo.min_DCT_scaled_size;  // luma rows of one MCU row
  // Scaling changes the samples a block gives, not the number of blocks.
  int mcus = (job->w + cinfo.max_h_samp_factor * DCTSIZE - 1) / (cinfo.max_h_samp_factor * DCTSIZE);
  int mcu_rows = (job->h + cinfo.max_v_samp_factor * DCTSIZE - 1) / (cinfo.max_v_samp_factor * DCTSIZE);
  p->kind = gray ? Planes::Kind::gray : Planes::Kind::ycbcr;
  p->width = static_cast<int>(cinfo.output_width);
  p->height = static_cast<int>(cinfo.output_height);
  p->yStride = mcus * k[0].h_samp_factor * y_block;
  int y_per = k[0].v_samp_factor * y_block;
  int y_rows = mcu_rows * y_per;
  size_t y_size = static_cast<size_t>(p->yStride) * y_rows;
  size_t c_size = 0;
  int c_per = 0;
  if (ycc) {
    p->across = (k[0].h_samp_factor * y_block) / (k[1].h_samp_factor * c_block);
    p->down = (k[0].v_samp_factor * y_block) / (k[1].v_samp_factor * c_block);
    p->cStride = mcus * k[1].h_samp_factor * c_block;
    c_per = k[1].v_samp_factor * c_block;
    c_size = static_cast<size_t>(p->cStride) * mcu_rows * c_per;
  }
  p->cbAt = y_size;
  p->crAt = y_size + c_size;
  p->pix = PixelBuffer(y_size + 2 * c_size, PixelBuffer::Uninitialised{});
  // One MCU row at a time into a strip that stays in the cache, then copied into the planes in
  // whole rows: libjpeg writes block by block, a block's height apart.
  auto j = reinterpret_cast<j_common_ptr>(&cinfo);
  JSAMPARRAY strip[3] = {
      (*cinfo.mem->alloc_sarray)(j, JPOOL_IMAGE, static_cast<JDIMENSION>(p->yStride), static_cast<JDIMENSION>(y_per)),
      ycc ? (*cinfo.mem->alloc_sarray)(j, JPOOL_IMAGE, static_cast<JDIMENSION>(p->cStride),
                                       static_cast<JDIMENSION>(c_per))
          : nullptr,
      ycc ? (*cinfo.mem->alloc_sarray)(j, JPOOL_IMAGE, static_cast<JDIMENSION>(p->cStride),
                                       static_cast<JDIMENSION>(c_per))
          : nullptr};
  for (int row = 0; row < mcu_rows; ++row) {
    jpeg_read_raw_data(&cinfo, strip, static_cast<JDIMENSION>(block_rows));
    for (int i = 0; i < y_per; ++i) {
      std::memcpy(p->pix.data() + static_cast<size_t>(row * y_per + i) * p->yStride, strip[0][i],
                  static_cast<size_t>(p->yStride));
    }
    for (int i = 0; ycc && i < c_per; ++i) {
      size_t at = static_cast<size_t>(row * c_per + i) * p->cStride;
      std::memcpy(p->pix.data() + p->cbAt + at, strip[1][i], static_cast<size_t>(p->cStride));
      std::memcpy(p->pix.data() + p->crAt + at, strip[2][i], static_cast<size_t>(p->cStride));
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return !(job->refuse_early_end && err->ended_early);
}

}  // namespace

core::Result<Planes> DecodePlanes(std::FILE* f, const PlanesOptions& options) {
  Planes out;
  switch (sniff_file(f)) {
    case Format::jpeg: {
      PlanesJob job;
      job.file = f;
      job.refuse_early_end = options.refuseEarlyEnd;
      job.shrink_for = &options.shrinkFor;
      job.out = &out;
      JpegErr err;
      if (!run_planes(&job, &err)) {
        out.pix = PixelBuffer();
        if (job.too_large) {
          return core::fail(core::errorf("a picture of {}x{} pixels is too large to decode", job.w, job.h));
        }
        if (err.ended_early && !err.message[0]) return core::fail(kEndedEarly);
        return core::fail(core::errorf("jpeg: {}", err.message));
      }
      if (!job.rgba_road) return out;
      std::rewind(f);
      auto img = jpeg_decode(f, {}, job.k, nullptr, options.refuseEarlyEnd);
      if (!img) return core::fail(img.error());
      out.rgba = std::move(*img);
      break;
    }
    case Format::png: {
      auto img = png_decode(f, {});
      if (!img) return core::fail(img.error());
      out.rgba = std::move(*img);
      break;
    }
    default:
      return core::fail(not_an_image());
  }
  out.kind = Planes::Kind::rgba;
  out.width = out.rgba.width;
  out.height = out.rgba.height;
  return out;
}

}  // namespace photo
