/*
 * Finds the ICC profile in a JPEG's header segments, turns it into three curves and a matrix, and
 * converts pixels to sRGB with them; it also builds the program's own sRGB profile. profileOf
 * caches by path what readProfile finds, and readProfile passes the bytes joined by jpegProfile to
 * parseProfile. A missing, unusable or already standard profile comes back as nothing, and the
 * photo's pixels then need no conversion. toStandard goes from code to linear light by curve,
 * through the matrix, and back to codes by encodeTable.
 */
#include "printfile/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace printfile {
namespace {

// Big-endian, with no bounds check: callers test the size first. The step through uint8_t stops a
// signed char from spreading its sign bit over the higher bytes.
uint32_t be32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}
uint16_t be16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }
// Signed, with 16 fraction bits: 0xFFFF8000 reads as -0.5.
double s15Fixed16(std::string_view b, size_t at) { return double(int32_t(be32(b, at))) / 65536.0; }

// Half away from zero.
int64_t roundAway(double v) { return int64_t(std::round(v)); }

void put32(std::string& s, uint32_t v) {
  s.push_back(char(v >> 24));
  s.push_back(char(v >> 16));
  s.push_back(char(v >> 8));
  s.push_back(char(v));
}
void put16(std::string& s, uint16_t v) {
  s.push_back(char(v >> 8));
  s.push_back(char(v));
}
void padTo4(std::string& s) {
  while (s.size() % 4 != 0) s.push_back('\0');
}

// The D50 white as profile headers encode it.
constexpr uint32_t kD50[3] = {0x0000F6D6, 0x00010000, 0x0000D32D};

// Borrows the open file; readProfile closes it. Skipping uses the base class, which reads and
// discards.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* f) : f_(f) {}
  bool read(uint8_t* out, size_t n) override { return std::fread(out, 1, n, f_) == n; }

 private:
  std::FILE* f_;
};

}  // namespace

// Works for a source that can only read: 10000 bytes go as 4096, 4096 and 1808. On failure, part
// of the input may already be consumed.
bool ByteSource::skip(size_t n) {
  uint8_t scratch[4096];
  while (n > 0) {
    size_t take = std::min(n, sizeof scratch);
    if (!read(scratch, take)) return false;
    n -= take;
  }
  return true;
}

// All or nothing: when fewer than n bytes are left, the position does not move.
bool MemorySource::read(uint8_t* out, size_t n) {
  if (n > rest_.size()) return false;
  std::memcpy(out, rest_.data(), n);
  rest_.remove_prefix(n);
  return true;
}

bool MemorySource::skip(size_t n) {
  if (n > rest_.size()) return false;
  rest_.remove_prefix(n);
  return true;
}

// Rows are X, Y, Z and columns red, green, blue. Each row adds up to about the D50 white (0.9642,
// 1, 0.8252), so equal full channels give white.
const Matrix& standardToXYZ() {
  static const Matrix s = {{{0.4360747, 0.3850649, 0.1430804},
                            {0.2225045, 0.7168786, 0.0606169},
                            {0.0139322, 0.0971045, 0.7141733}}};
  return s;
}

double decodeSRGB(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double encodeSRGB(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

const std::array<uint8_t, 4096>& encodeTable() {
  static const std::array<uint8_t, 4096> table = [] {
    std::array<uint8_t, 4096> t{};
    for (int i = 0; i < 4096; i++) t[i] = uint8_t(roundAway(255 * encodeSRGB(i / 4095.0)));
    return t;
  }();
  return table;
}

// Parameters that a type does not use are ignored. In types 1 and 2 the power part starts at -b /
// a: with a = 2 and b = -0.5 that is 0.25, so type 1 gives 0 for x = 0.2.
double parametric(int type, double x, const std::array<double, 7>& p) {
  double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
  switch (type) {
    case 0:
      return std::pow(x, g);
    case 1:
      return x >= -b / a ? std::pow(a * x + b, g) : 0;
    case 2:
      return x >= -b / a ? std::pow(a * x + b, g) + c : c;
    case 3:
      return x >= d ? std::pow(a * x + b, g) : c * x;
    case 4:
      return x >= d ? std::pow(a * x + b, g) + e : c * x + f;
  }
  return 0;
}

// Picks a function for the tag's type, then samples it at i / 255. The table function keeps a view
// of the tag, which is fine because it is called only before this returns.
std::optional<Curve> readCurve(std::string_view tag) {
  if (tag.size() < 12) return std::nullopt;
  std::function<double(double)> fn;
  std::string_view type = tag.substr(0, 4);
  if (type == "curv") {
    uint32_t n = be32(tag, 8);
    // A count of 0 means the identity, 1 means a single gamma value, and more means a table of
    // 16-bit samples.
    if (n == 0) {
      fn = [](double x) { return x; };
    } else if (n == 1) {
      if (tag.size() < 14) return std::nullopt;
      // Unsigned with 8 fraction bits: 0x0233 is 563 / 256, about 2.2.
      double gamma = be16(tag, 12) / 256.0;
      fn = [gamma](double x) { return std::pow(x, gamma); };
    } else {
      // Counted in 64 bits: a count near 2^32 must not wrap past the check.
      if (uint64_t(tag.size()) < 12 + 2 * uint64_t(n)) return std::nullopt;
      fn = [tag, n](double x) {
        double p = x * (n - 1);
        // Stopping at n - 2 leaves a right-hand neighbour to read. For n = 3 and x = 1, p is 2 and
        // i is 1, so the fraction is 1 and the last entry comes out exactly.
        uint32_t i = std::min(uint32_t(p), n - 2);
        double lo = be16(tag, 12 + 2 * size_t(i)), hi = be16(tag, 12 + 2 * size_t(i) + 2);
        return (lo + (p - i) * (hi - lo)) / 65535.0;
      };
    }
  } else if (type == "para") {
    int kind = be16(tag, 8);
    // How many parameters each kind stores, four bytes apiece: kind 3 has five and needs a tag of
    // at least 32 bytes.
    static constexpr int kCount[] = {1, 3, 4, 5, 7};
    if (kind < 0 || kind > 4) return std::nullopt;
    size_t count = size_t(kCount[kind]);
    if (tag.size() < 12 + 4 * count) return std::nullopt;
    std::array<double, 7> params{};
    for (size_t i = 0; i < count; i++) params[i] = s15Fixed16(tag, 12 + 4 * i);
    fn = [kind, params](double x) { return parametric(kind, x, params); };
  } else {
    return std::nullopt;
  }
  Curve out;
  for (int i = 0; i < 256; i++) {
    double y = fn(i / 255.0);
    // A curve that leaves the numbers (a negative base under a fractional power, say) is not
    // a curve this program can convert through.
    if (!std::isfinite(y)) return std::nullopt;
    // Finite values outside 0..1 are clipped, not refused.
    out[i] = float(std::clamp(y, 0.0, 1.0));
  }
  return out;
}

// The cofactors of m's first row become the first column of the result. The matrix must have a
// determinant other than zero, as there is no test for it.
Matrix invert(const Matrix& m) {
  double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  Matrix r;
  r[0] = {c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det, (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
  r[1] = {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det, (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
  r[2] = {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det, (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
  return r;
}

// The comparisons are written as a negated <= so that a NaN counts as different. All nine matrix
// entries and all 256 samples of each curve have to be close.
bool isStandard(const Matrix& toXYZ, const std::array<Curve, 3>& curves) {
  const Matrix& s = standardToXYZ();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      if (!(std::abs(toXYZ[r][c] - s[r][c]) <= 0.003)) return false;
  for (const Curve& curve : curves)
    for (int i = 0; i < 256; i++)
      if (!(std::abs(curve[i] - decodeSRGB(i / 255.0)) <= 0.004)) return false;
  return true;
}

std::optional<rgbProfile> parseProfile(std::string_view p) {
  // The header is 128 bytes and the tag count takes four more. Bytes 16 and 20 name the colour
  // space and the connection space.
  if (p.size() < 132 || p.substr(16, 4) != "RGB " || p.substr(20, 4) != "XYZ ") return std::nullopt;
  uint64_t count = be32(p, 128);
  std::map<std::string, std::string_view> tags;
  // Entry i ends at 144 + 12 * i, so the loop stops at the last whole entry however large the
  // stated count is.
  for (uint64_t i = 0; i < count && uint64_t(p.size()) >= 144 + 12 * i; i++) {
    size_t at = size_t(132 + 12 * i);
    uint64_t offset = be32(p, at + 4), size = be32(p, at + 8);
    if (size == 0) continue;
    // The sum is 64-bit, so offset and size cannot wrap past the test. A bad entry is only
    // skipped; it matters later if it was one of the six tags needed.
    if (offset + size > p.size()) continue;
    tags[std::string(p.substr(at, 4))] = p.substr(size_t(offset), size_t(size));
  }
  Matrix m{};
  std::array<Curve, 3> curves;
  const char* channels[] = {"r", "g", "b"};
  for (int ch = 0; ch < 3; ch++) {
    auto xyz = tags.find(std::string(channels[ch]) + "XYZ");
    // Eight bytes of type and padding, then three four-byte numbers, make 20.
    if (xyz == tags.end() || xyz->second.size() < 20 || xyz->second.substr(0, 4) != "XYZ ") return std::nullopt;
    // Each channel's XYZ value fills a column, the same layout as standardToXYZ.
    for (int row = 0; row < 3; row++) m[row][ch] = s15Fixed16(xyz->second, 8 + 4 * size_t(row));
    auto trc = tags.find(std::string(channels[ch]) + "TRC");
    if (trc == tags.end()) return std::nullopt;
    auto curve = readCurve(trc->second);
    if (!curve) return std::nullopt;
    curves[ch] = *curve;
  }
  if (isStandard(m, curves)) return std::nullopt;
  // Photo RGB goes to XYZ by m and from there to linear sRGB by inv. Multiplying the two once here
  // leaves toStandard a single matrix per pixel.
  Matrix inv = invert(standardToXYZ());
  rgbProfile out;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      double sum = 0;
      for (int t = 0; t < 3; t++) sum += inv[r][t] * m[t][c];
      out.matrix[r][c] = sum;
    }
  out.curves = curves;
  return out;
}

std::optional<std::string> jpegProfile(ByteSource& in) {
  uint8_t soi[2];
  if (!in.read(soi, 2) || soi[0] != 0xff || soi[1] != 0xd8) return std::nullopt;
  std::map<int, std::string> chunks;
  std::string payload;
  for (;;) {
    uint8_t marker = 0xff;
    bool ok = true;
    // Reads past the 0xff prefix, and any number of 0xff fill bytes, to the marker code itself.
    while (marker == 0xff && (ok = in.read(&marker, 1))) {
    }
    // Running out of bytes between segments ends the search but keeps the chunks found so far;
    // running out inside a segment returns nothing.
    if (!ok || marker == 0xda || marker == 0xd9) break;
    uint8_t len2[2];
    if (!in.read(len2, 2)) return std::nullopt;
    size_t length = size_t(len2[0]) << 8 | len2[1];
    // The length counts its own two bytes, so a smaller one would make length - 2 wrap.
    if (length < 2) return std::nullopt;
    // 16 is two length bytes, the 12-byte name, the chunk number and the chunk total. It
    // guarantees that payload[12] and substr(14) are within the payload.
    if (marker == 0xe2 && length >= 16) {
      payload.resize(length - 2);
      if (!in.read(reinterpret_cast<uint8_t*>(payload.data()), payload.size())) return std::nullopt;
      if (payload.compare(0, 12, std::string_view("ICC_PROFILE\0", 12)) == 0) {
        chunks[uint8_t(payload[12])] = payload.substr(14);
      }
    } else if (!in.skip(length - 2)) {
      return std::nullopt;
    }
  }
  if (chunks.empty()) return std::nullopt;
  std::string joined;
  // The map is ordered by chunk number, so chunks stored as 2, 3, 1 are joined as 1, 2, 3.
  for (auto& [n, data] : chunks) joined += data;
  return joined;
}

std::optional<rgbProfile> readProfile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return std::nullopt;
  char buf[4096];
  // Must come before the first read, and buf must outlive the stream, which is closed below while
  // buf is still in scope.
  std::setvbuf(f, buf, _IOFBF, sizeof buf);
  FileSource src(f);
  auto bytes = jpegProfile(src);
  std::fclose(f);
  if (!bytes) return std::nullopt;
  return parseProfile(*bytes);
}

std::shared_ptr<const rgbProfile> profileOf(const std::string& path) {
  static std::mutex mu;
  static std::unordered_map<std::string, std::shared_ptr<const rgbProfile>> cache;
  {
    std::lock_guard lock(mu);
    if (auto it = cache.find(path); it != cache.end()) return it->second;
  }
  // Read outside the lock: two tasks asking at once may both read, and both find the same.
  std::shared_ptr<const rgbProfile> found;
  if (auto p = readProfile(path)) found = std::make_shared<const rgbProfile>(std::move(*p));
  std::lock_guard lock(mu);
  // Null is stored as well, so a photo without a usable profile is not opened again. Replacing an
  // entry does not harm pointers already handed out, since they share ownership.
  cache[path] = found;
  return found;
}

void rgbProfile::toStandard(uint8_t* px, size_t bytes) const {
  const auto& enc = encodeTable();
  const double m00 = matrix[0][0], m01 = matrix[0][1], m02 = matrix[0][2];
  const double m10 = matrix[1][0], m11 = matrix[1][1], m12 = matrix[1][2];
  const double m20 = matrix[2][0], m21 = matrix[2][1], m22 = matrix[2][2];
  const float* cr = curves[0].data();
  const float* cg = curves[1].data();
  const float* cb = curves[2].data();
  auto code = [&enc](double v) {
    // Colours outside sRGB land below 0 or above 1; without the clamp the index would leave the
    // table.
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    return enc[size_t(v * 4095 + 0.5)];
  };
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    // All three channels are read before any is written, because the result overwrites the same
    // pixel.
    double r = cr[px[i]], g = cg[px[i + 1]], b = cb[px[i + 2]];
    px[i] = code(m00 * r + m01 * g + m02 * b);
    px[i + 1] = code(m10 * r + m11 * g + m12 * b);
    px[i + 2] = code(m20 * r + m21 * g + m22 * b);
  }
}

// The tag data is laid out first, because the table needs its offsets and the header needs the
// total size. Seven elements serve nine tags.
std::string buildProfile(std::string_view description, const std::function<double(double)>& transfer,
                         const Matrix& toXYZ) {
  std::vector<std::string> elements;
  {
    std::string desc = "desc";
    put32(desc, 0);
    // The count includes the closing zero byte.
    put32(desc, uint32_t(description.size() + 1));
    desc += description;
    desc.push_back('\0');
    // The empty Unicode and script parts that this tag type carries after its ASCII text.
    desc.append(78, '\0');
    elements.push_back(desc);
  }
  {
    std::string cprt = "text";
    put32(cprt, 0);
    cprt += "No copyright, use freely";
    cprt.push_back('\0');
    elements.push_back(cprt);
  }
  {
    std::string wtpt = "XYZ ";
    put32(wtpt, 0);
    for (uint32_t v : kD50) put32(wtpt, v);
    elements.push_back(wtpt);
  }
  for (int col = 0; col < 3; col++) {
    std::string xyz = "XYZ ";
    put32(xyz, 0);
    // Going through int32_t keeps a negative value in two's complement. 0.4360747 becomes 28579,
    // or 0x6FA3.
    for (int row = 0; row < 3; row++) put32(xyz, uint32_t(int32_t(roundAway(toXYZ[row][col] * 65536))));
    elements.push_back(xyz);
  }
  {
    std::string trc = "curv";
    put32(trc, 0);
    put32(trc, 1024);
    for (int i = 0; i < 1024; i++) put16(trc, uint16_t(roundAway(transfer(i / 1023.0) * 65535)));
    elements.push_back(trc);
  }
  std::string data;
  std::vector<std::pair<uint32_t, uint32_t>> placed;  // offset, size
  for (const std::string& e : elements) {
    padTo4(data);
    // Offsets count from the start of the profile: 128 bytes of header, 4 of tag count and 9
    // entries of 12 make 240.
    placed.emplace_back(uint32_t(240 + data.size()), uint32_t(e.size()));
    data += e;
  }
  padTo4(data);
  const char* sigs[] = {"desc", "cprt", "wtpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
  std::string table;
  put32(table, 9);
  for (int i = 0; i < 9; i++) {
    table += sigs[i];
    // The last three tags, 6 to 8, all point at element 6, the one shared curve.
    auto [offset, size] = placed[size_t(std::min(i, 6))];
    put32(table, offset);
    put32(table, size);
  }
  std::string header(128, '\0');
  uint32_t total = uint32_t(128 + table.size() + data.size());
  auto at32 = [&header](size_t at, uint32_t v) {
    header[at] = char(v >> 24), header[at + 1] = char(v >> 16), header[at + 2] = char(v >> 8), header[at + 3] = char(v);
  };
  at32(0, total);
  at32(8, 0x02100000);
  header.replace(12, 4, "mntr");
  header.replace(16, 4, "RGB ");
  header.replace(20, 4, "XYZ ");
  // A fixed date keeps the profile's bytes the same on every run.
  const uint16_t date[6] = {2026, 10, 6, 0, 0, 0};
  for (int i = 0; i < 6; i++) header[24 + 2 * i] = char(date[i] >> 8), header[25 + 2 * i] = char(date[i]);
  header.replace(36, 4, "acsp");
  for (int i = 0; i < 3; i++) at32(68 + 4 * size_t(i), kD50[i]);
  return header + table + data;
}

const std::string& standardProfile() {
  static const std::string p = buildProfile("sRGB (Tessavine)", decodeSRGB, standardToXYZ());
  return p;
}

}  // namespace printfile
