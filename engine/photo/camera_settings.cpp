/*
 * Turns decoded EXIF tags into a few plain camera facts and sorts maker names into drone or phone.
 * The three typed readers look a tag up through findTag and check its stored type before they
 * convert it, so an absent or mistyped tag gives an empty string or 0 and a caller cannot tell a
 * missing number from a stored 0. readCameraSettings fills its struct through these readers, while
 * deviceKind needs only the maker text.
 */
#include "photo/camera_settings.h"

#include <array>
#include <cmath>

#include <exiv2/exiv2.hpp>

#include "core/format.h"

namespace photo {

namespace {

// The pointer leads into exif, so it holds only while that set lives unchanged. A key name the
// library rejects throws, which is answered here as an absent tag.
const Exiv2::Exifdatum* findTag(const Exiv2::ExifData& exif, std::string_view field) {
  try {
    auto it = exif.findKey(Exiv2::ExifKey(std::string(field)));
    if (it == exif.end()) return nullptr;
    return &*it;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Rationals are left out, so that exifNumber never cuts a fraction down to a whole number.
bool isInteger(Exiv2::TypeId t) {
  switch (t) {
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
      return true;
    default:
      return false;
  }
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimSpace(std::string s) {
  size_t b = 0, e = s.size();
  while (b < e && isSpace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string exifText(const Exiv2::ExifData& exif, std::string_view field) {
  const Exiv2::Exifdatum* d = findTag(exif, field);
  if (d == nullptr || d->typeId() != Exiv2::asciiString) return {};
  std::string s;
  try {
    s = d->toString();
  } catch (const std::exception&) {
    return {};
  }
  while (!s.empty() && s.back() == '\0') s.pop_back();
  // The zero bytes have to go first, because trimSpace does not count them as space: "ab \0\0"
  // becomes "ab " and then "ab".
  s = trimSpace(std::move(s));
  if (!core::valid_utf8(s)) return {};
  return s;
}

int64_t exifNumber(const Exiv2::ExifData& exif, std::string_view field) {
  const Exiv2::Exifdatum* d = findTag(exif, field);
  if (d == nullptr || !isInteger(d->typeId()) || d->count() < 1) return 0;
  try {
    return static_cast<int64_t>(d->toLong(0));
  } catch (const std::exception&) {
    return 0;
  }
}

double exifRatio(const Exiv2::ExifData& exif, std::string_view field) {
  const Exiv2::Exifdatum* d = findTag(exif, field);
  if (d == nullptr || d->count() < 1) return 0;
  try {
    if (d->typeId() == Exiv2::unsignedRational) {
      // Read from the value itself, because toRational gives a signed pair, too narrow for the
      // largest unsigned parts. A stored 28/10 gives 2.8.
      const auto* v = dynamic_cast<const Exiv2::URationalValue*>(&d->value());
      if (v == nullptr || v->value_.empty() || v->value_[0].second == 0) return 0;
      return static_cast<double>(v->value_[0].first) / static_cast<double>(v->value_[0].second);
    }
    if (d->typeId() == Exiv2::signedRational) {
      Exiv2::Rational r = d->toRational(0);
      if (r.second == 0) return 0;
      return static_cast<double>(r.first) / static_cast<double>(r.second);
    }
  } catch (const std::exception&) {
  }
  return 0;
}

double focalLength(const Exiv2::ExifData& exif) {
  int64_t mm35 = exifNumber(exif, "Exif.Photo.FocalLengthIn35mmFilm");
  // A 0 here means absent or unknown, so the lens's real focal length is given instead, without
  // conversion to the 35 mm scale.
  if (mm35 >= 1) return static_cast<double>(mm35);
  return exifRatio(exif, "Exif.Photo.FocalLength");
}

cameraSettings readCameraSettings(const Exiv2::ExifData& exif) {
  cameraSettings s;
  s.Maker = exifText(exif, "Exif.Image.Make");
  s.Lens = exifText(exif, "Exif.Photo.LensModel");
  s.Focal = photo::focalLength(exif);
  s.Aperture = exifRatio(exif, "Exif.Photo.FNumber");
  s.ISO = exifNumber(exif, "Exif.Photo.ISOSpeedRatings");
  // Bit 0 tells whether the flash fired; the higher bits describe mode and return light. So 25
  // gives true and 16 gives false.
  s.Flash = (exifNumber(exif, "Exif.Photo.Flash") & 1) != 0;
  return s;
}

std::string deviceKind(std::string_view maker) {
  static constexpr std::array<std::string_view, 5> drones = {"dji", "autel", "parrot", "skydio", "hubsan"};
  static constexpr std::array<std::string_view, 20> phones = {
      "apple", "samsung", "google", "huawei", "honor",   "xiaomi", "redmi", "oneplus", "oppo", "vivo",
      "tecno", "infinix", "itel",   "realme", "motorola", "nokia", "hmd",   "nothing", "zte",  "lg electronics"};
  std::string m = trimSpace(std::string(maker));
  for (char& c : m) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (m.empty()) return {};
  for (auto p : drones) {
    // A prefix is enough, so a maker name with further words after it still matches. The list
    // entries must stay in lower case, as m is by now.
    if (m.starts_with(p)) return "drone";
  }
  for (auto p : phones) {
    if (m.starts_with(p)) return "phone";
  }
  return {};
}

}  // namespace photo
