/*
 * Paints a spread from the bottom up on one merged canvas and keeps the movable parts as layers,
 * then writes both to a Photoshop file. renderLayered lays the paper, adds the photos through
 * photoLayer, then the blended blocks and texts, and last the words. Photo shadows and blended
 * content go to the merged canvas but not to a layer of their own. writePSD sends header,
 * resources, layers and flat image, in that order, through one psdOut into a temporary file, which
 * takes the target's name at the end.
 */
#include "printfile/layered.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "core/cleanup.h"
#include "picture/draw.h"
#include "printfile/blocks.h"
#include "printfile/canvas.h"
#include "printfile/frames.h"
#include "printfile/looks.h"
#include "printfile/paper_art.h"
#include "printfile/photo_cuts.h"
#include "printfile/texts.h"
#include "printfile/turns.h"

namespace printfile {

namespace {

// The limit also keeps packed row lengths within their two bytes: packBits turns "aab" into four
// bytes at worst, so 30000 grow to about 40000.
constexpr int kMaxSide = 30000;
constexpr size_t kBuffer = 1 << 20;

// Big-endian bytes into a growing buffer, written out in 1 MiB pieces.
class psdOut {
 public:
  // The descriptor stays the caller's: writePSD opens and closes it.
  explicit psdOut(int fd) : fd_(fd) { buf_.reserve(kBuffer); }
  void u8(uint8_t v) { put(reinterpret_cast<const char*>(&v), 1); }
  void u16(uint16_t v) {
    char b[2] = {char(v >> 8), char(v)};
    put(b, 2);
  }
  void u32(uint32_t v) {
    char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    put(b, 4);
  }
  void bytes(std::string_view s) { put(s.data(), s.size()); }
  void zeros(size_t n) {
    for (size_t i = 0; i < n; i++) u8(0);
  }
  // The first write error; later writes are dropped.
  const std::optional<int>& failed() const { return err_; }
  // write may take only part of the buffer, so the loop goes on from where it stopped. The buffer
  // is emptied even after an error, so later output does not pile up in memory.
  void flush() {
    size_t done = 0;
    while (!err_ && done < buf_.size()) {
      ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n < 0) {
        // Interrupted by a signal before a byte was written: try again, as nothing failed.
        if (errno == EINTR) continue;
        err_ = errno;
        break;
      }
      done += static_cast<size_t>(n);
    }
    buf_.clear();
  }

 private:
  // A piece larger than the buffer is not split: the string grows for it and goes out at the next
  // flush. What is left at the end needs a flush from the caller.
  void put(const char* p, size_t n) {
    if (buf_.size() + n > kBuffer) flush();
    buf_.append(p, n);
  }
  int fd_;
  std::string buf_;
  std::optional<int> err_;
};

// Channel -1 is alpha; 0, 1, 2 are red, green and blue un-premultiplied.
void layerRow(const picture::RGBA& p, picture::Rect r, int y, int channel, std::string& out) {
  out.resize(static_cast<size_t>(r.dx()));
  const uint8_t* px = p.at(r.x0, y);
  for (int x = 0; x < r.dx(); x++, px += 4) {
    uint8_t a = px[3];
    // Colour is divided by alpha again, rounding down: 64 at alpha 128 gives 64 * 255 / 128 = 127.
    // Alpha 0 gives 0 instead of a division by zero, and the cap holds a colour larger than its
    // alpha to one byte.
    if (channel < 0)
      out[x] = static_cast<char>(a);
    else
      out[x] = a == 0 ? 0 : static_cast<char>(std::min(255, px[channel] * 255 / a));
  }
}

// One channel of a layer: compression 1, the packed rows' lengths, then the rows.
std::string packChannel(const picture::RGBA& p, picture::Rect r, int channel) {
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(r.dy()));
  std::string row;
  // Two bytes for the compression and two for each row's length. The rows themselves are added as
  // they are packed.
  size_t total = 2 + 2 * static_cast<size_t>(r.dy());
  for (int y = r.y0; y < r.y1; y++) {
    layerRow(p, r, y, channel, row);
    rows.push_back(packBits(row));
    total += rows.back().size();
  }
  std::string out;
  out.reserve(total);
  out += '\0';
  out += '\1';
  // The lengths stand before the first row, so the rows must all be packed before this point.
  for (const auto& pr : rows) {
    out += static_cast<char>(pr.size() >> 8);
    out += static_cast<char>(pr.size());
  }
  for (const auto& pr : rows) out += pr;
  return out;
}

// A length byte, at most 255 bytes of name, then zeros up to a multiple of four, the length byte
// included: "Paper" takes 1 + 5 and two zeros, 8 bytes.
std::string layerName(const std::string& name) {
  size_t n = std::min<size_t>(name.size(), 255);
  std::string out(1, static_cast<char>(n));
  out += name.substr(0, n);
  while (out.size() % 4 != 0) out += '\0';
  return out;
}

// channels must hold alpha, red, green, blue in that order, as writePSDLayers packs them. A change
// in the fields written here needs the same change in recordSize.
void writeLayerRecord(psdOut& w, const psdLayer& l, const std::vector<std::string>& channels) {
  w.u32(static_cast<uint32_t>(l.rect.y0));
  w.u32(static_cast<uint32_t>(l.rect.x0));
  w.u32(static_cast<uint32_t>(l.rect.y1));
  w.u32(static_cast<uint32_t>(l.rect.x1));
  w.u16(4);
  const int16_t ids[4] = {-1, 0, 1, 2};
  for (int c = 0; c < 4; c++) {
    // Alpha's -1 goes out as ff ff.
    w.u16(static_cast<uint16_t>(ids[c]));
    w.u32(static_cast<uint32_t>(channels[static_cast<size_t>(c)].size()));
  }
  w.bytes("8BIMnorm");
  w.u8(255);
  w.u8(0);
  w.u8(0);
  w.u8(0);
  std::string name = layerName(l.name);
  // The 8 covers the two empty lengths that follow, before the name.
  w.u32(static_cast<uint32_t>(name.size() + 8));
  w.u32(0);
  w.u32(0);
  w.bytes(name);
}

// Must equal what writeLayerRecord writes, since the section's length goes out before the records.
// For "Paper" it is 66 + 8 = 74 bytes.
size_t recordSize(const psdLayer& l) { return 16 + 2 + 4 * 6 + 8 + 4 + 4 + 4 + 4 + layerName(l.name).size(); }

void writePSDHeader(psdOut& w, const picture::RGBA& merged) {
  w.bytes("8BPS");
  w.u16(1);
  w.zeros(6);
  // Three channels, matching the three planes of writePSDFlat: the merged image carries no alpha.
  w.u16(3);
  w.u32(static_cast<uint32_t>(merged.height()));
  w.u32(static_cast<uint32_t>(merged.width()));
  w.u16(8);
  w.u16(3);
  w.u32(0);  // colour mode data
}

void writePSDResources(psdOut& w, int dpi) {
  // The one resource in full: 4 + 2 + 2 + 4 bytes before its data and 16 of data.
  w.u32(28);
  w.bytes("8BIM");
  w.u16(1005);
  w.u16(0);
  w.u32(16);
  for (int i = 0; i < 2; i++) {
    // Fixed point with 16 bits of fraction, so 300 is written 01 2c 00 00. The loop writes it once
    // for each direction.
    w.u32(static_cast<uint32_t>(dpi) * 65536u);
    w.u16(1);
    w.u16(1);
  }
}

void writePSDLayers(psdOut& w, const std::vector<psdLayer>& layers) {
  // Each layer's channels are packed once: their lengths go in the records, their bytes after.
  // One layer at a time would need two passes; holding the packed bytes costs far less than
  // the layers' pixels themselves.
  std::vector<std::vector<std::string>> packed;
  packed.reserve(layers.size());
  // Starts at 2 for the layer count, which is part of the measured length.
  size_t info = 2;
  for (const psdLayer& l : layers) {
    std::vector<std::string> ch;
    for (int c : {-1, 0, 1, 2}) ch.push_back(packChannel(l.pixels, l.rect, c));
    info += recordSize(l);
    for (const auto& c : ch) info += c.size();
    packed.push_back(std::move(ch));
  }
  // The layer information must have an even length. The pad byte is counted in L and written after
  // the last channel.
  bool pad = info % 2 != 0;
  size_t L = info + (pad ? 1 : 0);
  // The 8 is for the two four-byte fields around L: its own length before it and the global mask's
  // length after it.
  w.u32(static_cast<uint32_t>(L + 8));
  w.u32(static_cast<uint32_t>(L));
  w.u16(static_cast<uint16_t>(layers.size()));
  // The records of all layers come first, then the pixels in the same order, which is how a reader
  // matches them.
  for (size_t i = 0; i < layers.size(); i++) writeLayerRecord(w, layers[i], packed[i]);
  for (const auto& ch : packed)
    for (const auto& c : ch) w.bytes(c);
  if (pad) w.u8(0);
  w.u32(0);  // global layer mask
}

// Writes whole planes, red, green, then blue, with the row lengths of all three ahead of the data.
// Colours are copied as they are, because the canvas is opaque and needs no division by alpha.
void writePSDFlat(psdOut& w, const picture::RGBA& merged) {
  w.u16(1);
  const int h = merged.height(), wd = merged.width();
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(h) * 3);
  std::string row(static_cast<size_t>(wd), '\0');
  for (int c = 0; c < 3; c++)
    for (int y = merged.bounds.y0; y < merged.bounds.y1; y++) {
      const uint8_t* px = merged.row(y);
      for (int x = 0; x < wd; x++) row[x] = static_cast<char>(px[x * 4 + c]);
      rows.push_back(packBits(row));
    }
  for (const auto& r : rows) w.u16(static_cast<uint16_t>(r.size()));
  for (const auto& r : rows) w.bytes(r);
}

// A side of exactly 30000 passes. renderLayered asks before painting, and writePSD again for its
// other callers.
core::Status psdFits(picture::Rect r) {
  if (r.dx() > kMaxSide || r.dy() > kMaxSide)
    return core::fail(core::errorf("the spread is too big for a Photoshop file ({} × {} pixels)", r.dx(), r.dy()));
  return {};
}

std::string temporaryBeside(const std::string& path) {
  // The process number and this counter tell writers apart. The third call in process 812 for
  // a.psd gives a.psd.8122.new.
  static std::atomic<uint64_t> next{0};
  // The form every other whole-file write uses, so that an export cut off midway clears it away.
  return path + "." + std::to_string(::getpid()) + std::to_string(next.fetch_add(1)) + ".new";
}

}  // namespace

// A run becomes a count byte of 1 - length and the value; other bytes become length - 1 and the
// bytes themselves. "aaab" gives fe 'a' 00 'b'. Both kinds stop at 128 bytes, so the count byte
// stays within -127 to 127.
std::string packBits(std::string_view row) {
  std::string out;
  const size_t n = row.size();
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) run++;
    if (run >= 2) {
      out += static_cast<char>(1 - static_cast<int>(run));
      out += row[i];
      i += run;
      continue;
    }
    // Gathers single bytes and stops before the next equal pair, which the outer loop then packs
    // as a run. At least one byte is taken, since row[i] is known here to differ from its
    // neighbour or to be the last.
    size_t start = i;
    while (i < n && i - start < 128 && !(i + 1 < n && row[i] == row[i + 1])) i++;
    out += static_cast<char>(i - start - 1);
    out.append(row.substr(start, i - start));
  }
  return out;
}

// The right and bottom edges are exclusive: a single visible pixel at (5, 7) gives {5, 7, 6, 8}.
picture::Rect usedBounds(const picture::RGBA& p) {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int y = p.bounds.y0; y < p.bounds.y1; y++) {
    const uint8_t* row = p.row(y);
    for (int x = 0; x < p.width(); x++)
      if (row[x * 4 + 3] != 0) {
        int px = p.bounds.x0 + x;
        x0 = std::min(x0, px), x1 = std::max(x1, px + 1);
        y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
      }
  }
  // Still true from the starting values when no visible pixel was found.
  if (x0 > x1) return {};
  return {x0, y0, x1, y1};
}

core::Status writePSD(const std::string& path, const picture::RGBA& merged, const std::vector<psdLayer>& layers,
                      int dpi) {
  if (auto st = psdFits(merged.bounds); !st) return st;
  std::string temp = temporaryBeside(path);
  // O_EXCL refuses a file that already exists, so another writer's temporary is not overwritten.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return core::fail(core::wrapf(core::os_error("open", temp, errno), "creating {}", path));
  psdOut w(fd);
  writePSDHeader(w, merged);
  writePSDResources(w, dpi);
  writePSDLayers(w, layers);
  writePSDFlat(w, merged);
  // Sends the last buffered bytes. Until then failed() may not yet know of an error.
  w.flush();
  std::optional<core::Error> err;
  if (w.failed()) err = core::wrapf(core::os_error("write", temp, *w.failed()), "writing {}", path);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (!err && ::fdatasync(fd) != 0) err = core::wrapf(core::os_error("sync", temp, errno), "writing {}", path);
  // Closes even after a failure, but an earlier error is the one reported.
  if (::close(fd) != 0 && !err) err = core::wrapf(core::os_error("close", temp, errno), "writing {}", path);
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0)
    err = core::wrapf(core::os_error("rename", temp, errno), "writing {}", path);
  // The target has not been replaced at this point, so an older file under that name stays as it
  // was.
  if (err) {
    ::unlink(temp.c_str());
    return core::fail(*err);
  }
  return {};
}

namespace {

// A picture of its own holding p's pixels within r, so that a layer keeps no more than it shows.
picture::RGBA keptPart(const picture::RGBA& p, picture::Rect r) {
  // Needs no clearing, as the draw replaces each pixel. The callers pass an r that lies within p.
  picture::RGBA out = picture::RGBA::Uninitialised(r);
  picture::draw(out, r, p, r.min(), picture::Op::replace);
  return out;
}

// Without a slash, rfind gives npos, and adding 1 wraps to 0: the whole path is the name.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

// merged is const but is painted on, so the order of calls decides which photo lies on top. An
// error means the photo could not be prepared; an empty result only means that there is no layer
// to keep.
core::Result<std::optional<psdLayer>> photoLayer(const picture::RGBA& merged, double b, const album::Album& a,
                                                 const album::Spread& s, const album::PhotoBox& box,
                                                 const Options& o) {
  const int dpi = o.DotsPerInch;
  if (box.photoId < 0 || static_cast<size_t>(box.photoId) >= a.photos.size())
    return core::fail(core::errorf("photo {} is not in the album's photo list", box.photoId));
  const photo::Photo& p = a.photos[static_cast<size_t>(box.photoId)];
  picture::Rect rect = boxInPixels(dpi, intoBleed(a.spec, b, box), b);
  if (o.ahead) o.ahead->wait(p.Path);
  auto piece = photoPiece(rect, o.Load, o.KeepColours, p, box);
  if (!piece) return core::fail(piece.error());
  framing f = frameFor(a, s, box, dpi);
  picture::RGBA look = sharpened(applyLook(*piece, box), dpi, o.Sharpen);
  *piece = picture::RGBA();
  picture::RGBA pixels;
  if (box.rotate != 0) {
    {
      // As large as the whole canvas, because a turned photo's corners and shadow can reach
      // outside its box.
      picture::RGBA withShadow(merged.bounds);
      placeTurned(withShadow, look, rect, box.fade, box.rotate, f);
      picture::Rect used = usedBounds(withShadow);
      picture::draw(merged, used, withShadow, used.min(), picture::Op::over);
    }
    // Placed a second time without the shadow: the merged image keeps it, but the layer holds just
    // the photo and its frame.
    f.shadow = 0;
    pixels = picture::RGBA(merged.bounds);
    placeTurned(pixels, look, rect, box.fade, box.rotate, f);
  } else {
    // Drawn straight on the canvas before the photo, which then covers it. It is there even when
    // the box itself turns out to lie off the canvas.
    if (f.shadow > 0) drawShadow(merged, rect, f);
    f.shadow = 0;
    // A straight photo and its frame stay inside its box.
    pixels = picture::RGBA(rect.intersect(merged.bounds));
    if (pixels.empty()) return std::optional<psdLayer>();
    placeFramed(pixels, look, rect, box.fade, f);
    picture::draw(merged, pixels.bounds, pixels, pixels.bounds.min(), picture::Op::over);
  }
  picture::Rect used = usedBounds(pixels);
  if (used.empty()) return std::optional<psdLayer>();
  return std::optional<psdLayer>(psdLayer{baseName(p.Path), used, keptPart(pixels, used)});
}

core::Status renderLayered(const std::string& path, const album::Album& a, int index, const album::Spread& s,
                           const Options& o) {
  const double b = o.TrimBleed ? 0 : a.spec.bleed;
  const int dpi = o.DotsPerInch;
  auto spreadError = [&](const core::Error& e) { return core::fail(core::wrapf(e, "spread {}", index + 1)); };
  // Too big a spread is refused before its canvas is painted: it could not be written anyway.
  if (auto st = psdFits(spreadPixels(a.spec, b, dpi)); !st) return spreadError(st.error());

  picture::RGBA merged = blankSpread(a.spec, b, dpi, colourOf(s.background, kWhite));
  // Gives the canvas back on every way out, the error returns included. Declared after merged, so
  // it runs while merged still exists.
  core::Cleanup back{[&] { returnCanvas(std::move(merged)); }};
  if (auto st = paintPaper(merged, b, a, s, o); !st) return spreadError(st.error());
  const wordsSource words = wordsPhotos(a, o);
  // Three groups by place in the stack: under goes into the paper, blended onto the composed
  // photos, plain into the words layer. under wins when a text also has a blend.
  std::vector<album::TextBox> under, blended, plain;
  for (const album::TextBox& t : s.texts) (t.under ? under : t.blend.empty() ? plain : blended).push_back(t);
  if (!under.empty())
    if (auto st = drawTexts(merged, under, dpi, words, b); !st) return spreadError(st.error());

  std::vector<psdLayer> layers;
  // A copy, because merged is painted on further and the paper layer must not change with it.
  layers.push_back({"Paper", merged.bounds, keptPart(merged, merged.bounds)});
  for (const album::PhotoBox& box : s.boxes) {
    auto layer = photoLayer(merged, b, a, s, box, o);
    if (!layer) return spreadError(layer.error());
    if (*layer) layers.push_back(std::move(**layer));
  }

  std::vector<album::Block> blendedBlocks, plainBlocks;
  for (const album::Block& block : s.blocks)
    if (block.over) (block.blend.empty() ? plainBlocks : blendedBlocks).push_back(block);
  // These mix with what lies beneath, so they wait for the photos. They go on the merged canvas
  // alone, as the layers are written with normal blending.
  drawBlocks(merged, blendedBlocks, dpi, true, b);
  if (!blended.empty())
    if (auto st = drawTexts(merged, blended, dpi, words, b); !st) return spreadError(st.error());

  // A block's drop shadow falls on what lies beneath it, which the words layer does not hold.
  for (const album::Block& block : plainBlocks)
    if (block.shadow > 0) drawBlockShadow(merged, dpi, b, block);
  // Begins transparent, so that usedBounds can find what was really painted and a spread without
  // words gets no such layer.
  picture::RGBA wordsLayer(merged.bounds);
  drawBlocks(wordsLayer, plainBlocks, dpi, true, b);
  drawOrnaments(wordsLayer, s.ornaments, dpi, false, b);
  if (!plain.empty())
    if (auto st = drawTexts(wordsLayer, plain, dpi, words, b); !st) return spreadError(st.error());
  if (picture::Rect used = usedBounds(wordsLayer); !used.empty()) {
    picture::draw(merged, used, wordsLayer, used.min(), picture::Op::over);
    layers.push_back({"Words", used, keptPart(wordsLayer, used)});
  }
  // Releases the full-size canvas before writePSD packs the layers in memory. The part that shows
  // is already copied.
  wordsLayer = {};

  if (auto st = writePSD(path, merged, layers, dpi); !st) return spreadError(st.error());
  return {};
}

}  // namespace printfile
