#pragma once
// Colour profiles: print files are sRGB. A photo that carries a matrix-and-curve RGB profile of a
// wider space (Adobe RGB, Display P3 …) in its JPEG file is converted to sRGB through it; every
// spread JPEG carries the program's own sRGB profile.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace printfile {

using Matrix = std::array<std::array<double, 3>, 3>;
using Curve = std::array<float, 256>;

// What converts a photo's pixels to sRGB: each channel's linear value for every 8-bit code, and
// the matrix from linear photo RGB to linear sRGB.
struct rgbProfile {
  std::array<Curve, 3> curves;
  Matrix matrix;
  // Converts 8-bit RGBA pixels to sRGB in place; alpha is left as it is. `bytes` counts every
  // whole group of four.
  void toStandard(uint8_t* pixels, size_t bytes) const;
};

// The file's profile when it has a usable one that is not already close to sRGB; null otherwise.
// Each path is examined once per process.
std::shared_ptr<const rgbProfile> profileOf(const std::string& path);

// Reads a JPEG file's embedded profile and understands it; none when the file cannot be opened
// or holds no usable profile.
std::optional<rgbProfile> readProfile(const std::string& path);

// Where the bytes of a file come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `out` with exactly n bytes, or says false.
  virtual bool read(uint8_t* out, size_t n) = 0;
  virtual bool skip(size_t n);
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  bool read(uint8_t* out, size_t n) override;
  bool skip(size_t n) override;

 private:
  std::string_view rest_;
};

// The embedded ICC profile of a JPEG read from its start: its chunks joined in order, or none.
// Only the header segments are read, up to the start of the scan.
std::optional<std::string> jpegProfile(ByteSource& in);

// A matrix-and-curve RGB profile to XYZ as a conversion to sRGB; none when it is not one, when it
// is damaged, or when it is sRGB within tolerance.
std::optional<rgbProfile> parseProfile(std::string_view profile);

// One curve tag sampled at 256 points, or none when it is not understood (or not finite).
std::optional<Curve> readCurve(std::string_view tag);

// The parametric curves of types 0 to 4 with parameters g, a, b, c, d, e, f.
double parametric(int type, double x, const std::array<double, 7>& p);

// The inverse by cofactors.
Matrix invert(const Matrix& m);

// Whether a matrix to XYZ and three curves are sRGB within tolerance.
bool isStandard(const Matrix& toXYZ, const std::array<Curve, 3>& curves);

// Linear sRGB to D50 XYZ, as profiles store it.
const Matrix& standardToXYZ();
// The sRGB curves: encoded 0..1 to linear, and back.
double decodeSRGB(double v);
double encodeSRGB(double v);

// round(255 × encoding(i ÷ 4095)) for i = 0..4095.
const std::array<uint8_t, 4096>& encodeTable();

// The bytes of an ICC 2.1 RGB display profile with one curve shared by its three channels.
std::string buildProfile(std::string_view description, const std::function<double(double)>& transfer,
                         const Matrix& toXYZ);

// The program's sRGB profile, "sRGB (Tessavine)": 2524 bytes, made once.
const std::string& standardProfile();

}  // namespace printfile
