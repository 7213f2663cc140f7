#include "printfile/layered.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>

namespace printfile {

namespace {

constexpr int kMaxSide = 30000;
constexpr size_t kBuffer = 1 << 20;

// Big-endian bytes into a growing buffer, written out in 1 MiB pieces.
class psdOut {
 public:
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
  void flush() {
    size_t done = 0;
    while (!err_ && done < buf_.size()) {
      ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        err_ = errno;
        break;
      }
      done += static_cast<size_t>(n);
    }
    buf_.clear();
  }

 private:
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
  for (const auto& pr : rows) {
    out += static_cast<char>(pr.size() >> 8);
    out += static_cast<char>(pr.size());
  }
  for (const auto& pr : rows) out += pr;
  return out;
}

std::string layerName(const std::string& name) {
  size_t n = std::min<size_t>(name.size(), 255);
  std::string out(1, static_cast<char>(n));
  out += name.substr(0, n);
  while (out.size() % 4 != 0) out += '\0';
  return out;
}

void writeLayerRecord(psdOut& w, const psdLayer& l, const std::vector<std::string>& channels) {
  w.u32(static_cast<uint32_t>(l.rect.y0));
  w.u32(static_cast<uint32_t>(l.rect.x0));
  w.u32(static_cast<uint32_t>(l.rect.y1));
  w.u32(static_cast<uint32_t>(l.rect.x1));
  w.u16(4);
  const int16_t ids[4] = {-1, 0, 1, 2};
  for (int c = 0; c < 4; c++) {
    w.u16(static_cast<uint16_t>(ids[c]));
    w.u32(static_cast<uint32_t>(channels[static_cast<size_t>(c)].size()));
  }
  w.bytes("8BIMnorm");
  w.u8(255);
  w.u8(0);
  w.u8(0);
  w.u8(0);
  std::string name = layerName(l.name);
  w.u32(static_cast<uint32_t>(name.size() + 8));
  w.u32(0);
  w.u32(0);
  w.bytes(name);
}

size_t recordSize(const psdLayer& l) { return 16 + 2 + 4 * 6 + 8 + 4 + 4 + 4 + 4 + layerName(l.name).size(); }

void writePSDHeader(psdOut& w, const picture::RGBA& merged) {
  w.bytes("8BPS");
  w.u16(1);
  w.zeros(6);
  w.u16(3);
  w.u32(static_cast<uint32_t>(merged.height()));
  w.u32(static_cast<uint32_t>(merged.width()));
  w.u16(8);
  w.u16(3);
  w.u32(0);  // colour mode data
}

void writePSDResources(psdOut& w, int dpi) {
  w.u32(28);
  w.bytes("8BIM");
  w.u16(1005);
  w.u16(0);
  w.u32(16);
  for (int i = 0; i < 2; i++) {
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
  size_t info = 2;
  for (const psdLayer& l : layers) {
    std::vector<std::string> ch;
    for (int c : {-1, 0, 1, 2}) ch.push_back(packChannel(l.pixels, l.rect, c));
    info += recordSize(l);
    for (const auto& c : ch) info += c.size();
    packed.push_back(std::move(ch));
  }
  bool pad = info % 2 != 0;
  size_t L = info + (pad ? 1 : 0);
  w.u32(static_cast<uint32_t>(L + 8));
  w.u32(static_cast<uint32_t>(L));
  w.u16(static_cast<uint16_t>(layers.size()));
  for (size_t i = 0; i < layers.size(); i++) writeLayerRecord(w, layers[i], packed[i]);
  for (const auto& ch : packed)
    for (const auto& c : ch) w.bytes(c);
  if (pad) w.u8(0);
  w.u32(0);  // global layer mask
}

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

std::string temporaryBeside(const std::string& path) {
  static std::atomic<uint64_t> next{0};
  return path + "." + std::to_string(::getpid()) + "-" + std::to_string(next.fetch_add(1)) + ".part";
}

}  // namespace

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
    size_t start = i;
    while (i < n && i - start < 128 && !(i + 1 < n && row[i] == row[i + 1])) i++;
    out += static_cast<char>(i - start - 1);
    out.append(row.substr(start, i - start));
  }
  return out;
}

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
  if (x0 > x1) return {};
  return {x0, y0, x1, y1};
}

core::Status writePSD(const std::string& path, const picture::RGBA& merged, const std::vector<psdLayer>& layers,
                      int dpi) {
  if (merged.width() > kMaxSide || merged.height() > kMaxSide)
    return core::fail(core::errorf("the spread is too big for a Photoshop file ({} × {} pixels)", merged.width(),
                                   merged.height()));
  std::string temp = temporaryBeside(path);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return core::fail(core::wrapf(core::os_error("open", temp, errno), "creating {}", path));
  psdOut w(fd);
  writePSDHeader(w, merged);
  writePSDResources(w, dpi);
  writePSDLayers(w, layers);
  writePSDFlat(w, merged);
  w.flush();
  std::optional<core::Error> err;
  if (w.failed()) err = core::wrapf(core::os_error("write", temp, *w.failed()), "writing {}", path);
  if (::close(fd) != 0 && !err) err = core::wrapf(core::os_error("close", temp, errno), "writing {}", path);
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0)
    err = core::wrapf(core::os_error("rename", temp, errno), "writing {}", path);
  if (err) {
    ::unlink(temp.c_str());
    return core::fail(*err);
  }
  return {};
}

core::Status renderLayered(const std::string& path, const album::Album&, int, const album::Spread&, const Options&) {
  return core::fail(core::errorf("writing {}: layered files are not made yet", path));
}

}  // namespace printfile
