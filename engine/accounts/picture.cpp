/*
 * Sets and removes an account's profile picture. An upload is checked by size and header, decoded,
 * cropped to its middle square, scaled to 256 × 256 and stored as a JPEG. The slow work happens
 * under a process-wide gate and before mu_ is taken, so other calls that need mu_ don't wait for
 * it. The file changes first and the account record second.
 */
#include "accounts/picture.h"

#include <unistd.h>

#include <cerrno>

#include "accounts/service.h"
#include "atomicfile/atomicfile.h"
#include "photo/decode.h"
#include "picture/encode.h"
#include "picture/resample.h"

namespace accounts {

namespace {

constexpr size_t kMaxPictureBytes = 4 * 1024 * 1024;
constexpr int kMaxSide = 1024;
constexpr int kStoredSide = 256;

const core::Error& errNoPictures() {
  static const core::Error e{"Profile pictures aren't available."};
  return e;
}
const core::Error& errUnreadable() {
  static const core::Error e{"That file isn't a picture Tessavine can read. Try a JPEG or PNG."};
  return e;
}

// One picture decoded at a time in the whole process: a picture may take 4 MiB of pixels per
// megapixel, and sign-ups need no more than one at once.
std::mutex& pictureGate() {
  static std::mutex gate;
  return gate;
}

// The last element of a path, as the platform's base name gives it.
std::string lastElement(std::string_view id) {
  while (id.size() > 1 && id.back() == '/') id.remove_suffix(1);
  // "a/b/" gives "b" and "" gives ".". Keeping just the last element means an id with slashes
  // can't lead out of the picture folder.
  if (id.empty()) return ".";
  if (id == "/") return "/";
  size_t slash = id.rfind('/');
  return std::string(slash == std::string_view::npos ? id : id.substr(slash + 1));
}

}  // namespace

std::string Pictures::File(const std::string& id) const { return folder + "/" + lastElement(id) + ".jpg"; }

picture::RGBA middleSquare(const picture::Picture& p, int side) {
  picture::Rect b = picture::boundsOf(p);
  int s = std::min(b.dx(), b.dy());
  // For 800 × 600 the side is 600 and x0 is 100, which cuts 100 pixels from each side. An odd
  // difference is rounded down, and b.x0 covers bounds that don't start at zero.
  int x0 = b.x0 + (b.dx() - s) / 2;
  int y0 = b.y0 + (b.dy() - s) / 2;
  picture::RGBA out(picture::rect(side, side));
  picture::catmullRom(out, p, picture::Rect{x0, y0, x0 + s, y0 + s});
  return out;
}

core::Result<Public> Service::SetPicture(const std::string& token, std::string_view bytes) {
  if (auto u = usable(); !u) return core::fail(u.error());
  if (!pictures) return core::fail(errNoPictures());
  // Turns away a bad session before any decoding is paid for.
  if (auto me = Me(token); !me) return core::fail(me.error());
  if (bytes.size() > kMaxPictureBytes) return core::fail("The image must be smaller than 4 MB.");

  std::string jpeg;
  {
    std::lock_guard gate(pictureGate());
    auto header = photo::ReadHeader(bytes);
    // A small file can declare enormous dimensions, so the header is checked before the pixels are
    // decoded. Sides from 1 to 1024 pass.
    if (!header || header->width < 1 || header->width > kMaxSide || header->height < 1 || header->height > kMaxSide) {
      return core::fail(errUnreadable());
    }
    auto decoded = photo::DecodeBytes(bytes);
    if (!decoded) return core::fail(errUnreadable());
    picture::RGBA square = middleSquare(picture::adopt(std::move(*decoded)), kStoredSide);
    auto encoded = picture::encodeJPEG(square, picture::JPEGOptions{.quality = 85});
    if (!encoded) return core::fail(encoded.error());
    jpeg = std::move(*encoded);
  }

  std::lock_guard lock(mu_);
  // The session is looked up again because it may have ended, or the account changed, while the
  // picture was decoded without this lock.
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  if (auto w = atomicfile::Write(pictures->File(a->id), jpeg, 0600, 0700); !w) return core::fail(w.error());
  core::Time t = now();
  // The upload time in milliseconds, 5 s and 250,000,000 ns giving 5250. Zero means no picture, as
  // RemovePicture sets it.
  a->picture = t.unix_sec * 1000 + t.nsec / 1'000'000;
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  return a->view();
}

core::Result<Public> Service::RemovePicture(const std::string& token) {
  if (auto u = usable(); !u) return core::fail(u.error());
  if (!pictures) return core::fail(errNoPictures());
  std::lock_guard lock(mu_);
  auto a = sessionAccount(token);
  if (!a) return core::fail(a.error());
  std::string path = pictures->File(a->id);
  // A file that is already gone counts as removed, so the call can be repeated, also after a
  // failed save below.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return core::fail(core::os_error("remove", path, errno));
  a->picture = 0;
  if (auto s = store->Save(*a); !s) return core::fail(s.error());
  return a->view();
}

}  // namespace accounts
