/*
 * Cuts, scales, turns and encodes pictures through libvips, with a start-up that runs once and
 * whose outcome all operations share. Each operation asks started() first and gives up if libvips
 * isn't usable; otherwise it builds a chain of images, passing each into a held object that
 * releases them on return. libvips mostly puts off pixel work until a chain is written, saved or
 * copied to memory, so source pixels must stay alive until then. Failures surface as an error from
 * Cut and as false from the others, which clear libvips's error text or move it into a message.
 */
#include "vips/vips.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/error.h"
#include "core/format.h"
#include "vips/tv_vips.h"

namespace vips {

namespace {

constexpr const char* kNotWorking = "libvips isn't working on this computer";
// Debian's libvips from the system's library path: never a file from a folder the user can write.
constexpr const char* kLibrary = "libvips.so.42";

// The numbers this libvips gives the named options, looked up at start-up and only read
// afterwards. They mean something only while state::why is empty.
struct settings {
  int uchar = 0, sequential = 0, cubic = 0, down = 0, subsampleOff = 0, keepNone = 0;
  int d90 = 0, d180 = 0, d270 = 0;
};

struct state {
  std::string why;  // "" when libvips works
  settings s;
};

std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// libvips's error text, read and cleared at once: the buffer is shared by the whole process.
std::string lastError() {
  // The text must be copied into a string before the clear, since tv_error points into libvips's
  // own buffer.
  std::string text = tv_error();
  tv_error_clear();
  return text;
}

// Call this right after the failing step: it takes whatever text libvips holds at that moment.
// With no text the description stands alone, without a trailing colon.
core::Error failed(const std::string& description) {
  std::string text = lastError();
  return text.empty() ? core::Error(description) : core::Error(description + ": " + text);
}

// Anything but a whole number from 1 to 1024 counts as 1: "4" gives 4, while "4x", "0", "2000" and
// an empty value give 1.
int threads() {
  const char* v = std::getenv("VIPS_CONCURRENCY");
  if (v == nullptr || *v == 0) return 1;
  char* end = nullptr;
  // strtol sets errno on overflow but never resets it, so an old value would look like a failure.
  errno = 0;
  long n = std::strtol(v, &end, 10);
  if (errno != 0 || end == v || *end != 0 || n < 1 || n > 1024) return 1;
  return static_cast<int>(n);
}

// The order matters: the switch is read before any library is opened, and names can be looked up
// only after tv_init. The first problem ends the start and becomes the text that Why() answers.
std::string startUp(settings& s) {
  if (const char* off = std::getenv("TESSAVINE_NO_VIPS"); off != nullptr && *off != 0)
    return "switched off (TESSAVINE_NO_VIPS)";
  if (const char* err = tv_load(kLibrary); err != nullptr) return fmt::format("loading {}: {}", kLibrary, err);
  if (tv_init(threads()) != 0) return "libvips wouldn't start";
  struct named {
    int kind;
    const char* name;
    int* out;
  } table[] = {
      {TV_FORMAT, "uchar", &s.uchar},      {TV_ACCESS, "sequential", &s.sequential},
      {TV_KERNEL, "cubic", &s.cubic},      {TV_SIZE, "down", &s.down},
      {TV_SUBSAMPLE, "off", &s.subsampleOff}, {TV_KEEP, "none", &s.keepNone},
      {TV_ANGLE, "d90", &s.d90},           {TV_ANGLE, "d180", &s.d180},
      {TV_ANGLE, "d270", &s.d270},
  };
  for (const named& n : table) {
    *n.out = tv_number(n.kind, n.name);
    // Zero is a valid number, and also the answer for TV_KEEP when the library has no keep flags,
    // so only negatives are refused.
    if (*n.out < 0) {
      tv_error_clear();
      return "libvips doesn't know " + core::quote(n.name);
    }
  }
  return "";
}

const state& started() {
  // Threads arriving together wait for one start-up and then all read the same unchanging state.
  // The environment is therefore read at first use only; changing TESSAVINE_NO_VIPS later has no
  // effect here.
  static std::once_flag once;
  static state st;
  std::call_once(once, [] { st.why = startUp(st.s); });
  return st;
}

// Every image one operation makes, released last made first when the operation returns.
class held {
 public:
  held() = default;
  // A copy would hold the same references and release them a second time.
  held(const held&) = delete;
  held& operator=(const held&) = delete;
  ~held() { letGo(); }
  // Takes over the caller's reference and hands the pointer straight back, so img can be
  // overwritten at each step without losing the earlier image. Null passes through unrecorded,
  // leaving one test for the caller.
  tv_image* keep(tv_image* image) {
    if (image != nullptr) images_.push_back(image);
    return image;
  }
  void letGo() {
    for (auto it = images_.rbegin(); it != images_.rend(); ++it) tv_unref(*it);
    images_.clear();
  }

 private:
  std::vector<tv_image*> images_;
};

// The resolved angle of a clockwise turn; nothing for turns other than 90, 180 and 270.
std::optional<int> angleOf(const settings& s, int turn) {
  switch (turn) {
    case 90: return s.d90;
    case 180: return s.d180;
    case 270: return s.d270;
    default: return std::nullopt;
  }
}

// What wrap needs: pixels that start at the origin, since crop coordinates count from there, and
// rows without padding, since tv_from_memory is told no stride.
bool plainRGBA(const picture::RGBA& p) {
  return p.bounds.x0 == 0 && p.bounds.y0 == 0 && !p.empty() && p.pix != nullptr && p.compact();
}

// The image borrows p's pixels, so p must outlive every use of the chain built on it.
tv_image* wrap(held& h, const settings& s, const picture::RGBA& p) {
  size_t length = static_cast<size_t>(p.stride) * static_cast<size_t>(p.height());
  return h.keep(tv_from_memory(p.pix, length, p.width(), p.height(), 4, s.uchar));
}

// Writes the whole file through a unique temporary beside it, renamed over it.
core::Status writeFile(const std::string& destination, std::string_view bytes) {
  std::filesystem::path dest(destination);
  // For "/photos/a.jpg" this is "/photos/a.jpg-XXXXXX.part". Being in the same folder keeps the
  // rename within one file system, where it replaces the destination in one step.
  std::string temp = (dest.parent_path() / (dest.filename().string() + "-XXXXXX.part")).string();
  // mkstemps replaces the X's in temp itself, so later calls use the real name. The 5 is the
  // length of ".part".
  int fd = ::mkstemps(temp.data(), 5);
  if (fd < 0) return core::fail(core::os_error("open", temp, errno));
  core::Status result;
  size_t done = 0;
  // write may take only part of the bytes, so the loop carries on from done, and it tries again
  // when a signal interrupts it.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = core::fail(core::os_error("write", temp, errno));
      break;
    }
    done += static_cast<size_t>(n);
  }
  // close can report a late write error, so the rename waits for it; an earlier error is kept in
  // preference to this one. On any failure the temporary is removed and the destination stays
  // untouched.
  if (::close(fd) != 0 && result) result = core::fail(core::os_error("close", temp, errno));
  if (result && ::rename(temp.c_str(), destination.c_str()) != 0)
    result = core::fail(core::os_error("rename", temp, errno));
  if (!result) ::unlink(temp.c_str());
  return result;
}

core::Status saveJPEG(tv_image* image, const settings& s, const std::string& destination) {
  size_t length = 0;
  // The zero for set_subsample leaves chroma subsampling to libvips's default, so the last number
  // is ignored.
  void* buf = tv_jpeg(image, 82, s.keepNone, 0, 0, &length);
  if (buf == nullptr) return core::fail(failed("saving " + baseName(destination)));
  core::Status st = writeFile(destination, std::string_view(static_cast<const char*>(buf), length));
  tv_free(buf);
  return st;
}

// Fits the long side to size and never enlarges: 4096×2048 with size 512 has scale 0.125 and gives
// 512×256. The floor of 1 matters for thin pictures, as 4096×4 would otherwise get height 0.
std::pair<int, int> shrunkSize(int w, int h, int size) {
  double scale = std::min(1.0, static_cast<double>(size) / std::max(w, h));
  return {std::max(1, static_cast<int>(w * scale)), std::max(1, static_cast<int>(h * scale))};
}

}  // namespace

std::string Why() { return started().why; }

bool Ready() { return Why().empty(); }

core::Result<picture::RGBA> Cut(const std::string& path, int turn, const std::function<Cutting(int, int)>& sizing) {
  const state& st = started();
  if (!st.why.empty()) return core::fail(kNotWorking);
  const settings& s = st.s;
  std::string name = baseName(path);
  held h;
  tv_image* img = h.keep(tv_open_file(path.c_str(), s.sequential));
  if (img == nullptr) return core::fail(failed("opening " + name));
  // Checked before sizing is called, so grey pictures, pictures with alpha and those with deeper
  // samples never reach it.
  if (tv_bands(img) != 3 || tv_format(img) != s.uchar) return core::fail("not a plain colour photo");
  Cutting c = sizing(tv_width(img), tv_height(img));
  if (c.area.x0 >= c.area.x1 || c.area.y0 >= c.area.y1 || c.width <= 0 || c.height <= 0)
    return core::fail(core::errorf("nothing to cut from {}", name));
  img = h.keep(tv_crop(img, c.area.x0, c.area.y0, c.area.dx(), c.area.dy()));
  if (img == nullptr) return core::fail(failed("cutting " + name));
  // Each axis has its own scale, because rounding the output to whole pixels can make the two
  // differ slightly. For an area of 1000×500 and an output of 500×251 they are 0.5 and 0.502.
  img = h.keep(tv_resize(img, static_cast<double>(c.width) / c.area.dx(), static_cast<double>(c.height) / c.area.dy(),
                         s.cubic));
  if (img == nullptr) return core::fail(failed("resizing " + name));
  // libvips derives the size from the scales, so this confirms that it came to exactly the pixels
  // asked for. It has to run before the turn, which may swap the sides.
  if (tv_width(img) != c.width || tv_height(img) != c.height)
    return core::fail(core::errorf("{} came out {}×{}, not {}×{}", name, tv_width(img), tv_height(img), c.width,
                                   c.height));
  if (turn != 0) {
    std::optional<int> angle = angleOf(s, turn);
    img = angle ? h.keep(tv_rot(img, *angle)) : nullptr;
    if (img == nullptr) return core::fail(failed("turning " + name));
  }
  img = h.keep(tv_with_alpha(img));
  if (img == nullptr) return core::fail(failed("making the picture solid"));
  // Read again after the turn: a 500×250 cut turned by 90 is now 250×500.
  int w = tv_width(img), ht = tv_height(img);
  picture::RGBA out = picture::RGBA::Uninitialised(picture::rect(w, ht));
  if (out.empty()) return out;
  // An image laid over out's own memory, so tv_write puts the pixels straight into the picture
  // returned. It is released by hand, before the status is tested, so that nothing of libvips
  // still refers to out when it is handed over.
  tv_image* room = tv_from_memory(out.pix, static_cast<size_t>(out.stride) * ht, w, ht, 4, s.uchar);
  if (room == nullptr) return core::fail(failed("making room for the picture"));
  int status = tv_write(img, room);
  tv_unref(room);
  if (status != 0) return core::fail(failed("working the picture out"));
  return out;
}

std::pair<bool, core::Status> JPEG(const picture::RGBA& p, picture::Rect area, int quality,
                                   const std::function<core::Status(std::string_view)>& write) {
  // An area equal to its intersection with the bounds lies wholly inside them. These tests come
  // first, so unsuitable input never starts libvips.
  if (!plainRGBA(p) || area.empty() || area.intersect(p.bounds) != area) return {false, {}};
  const state& st = started();
  if (!st.why.empty()) return {false, {}};
  const settings& s = st.s;
  held h;
  tv_image* img = wrap(h, s, p);
  if (img != nullptr && area != p.bounds) img = h.keep(tv_crop(img, area.x0, area.y0, area.dx(), area.dy()));
  // JPEG has no alpha, so only the three colour bands go on.
  if (img != nullptr) img = h.keep(tv_first_bands(img, 3));
  size_t length = 0;
  void* buf = img != nullptr ? tv_jpeg(img, quality, s.keepNone, 1, s.subsampleOff, &length) : nullptr;
  if (buf == nullptr) {
    tv_error_clear();
    return {false, {}};
  }
  // From here the answer is true even if write fails: the bytes were handed over, and a caller
  // that saw false would do the work again. The buffer is freed right after, so write must not
  // keep the view.
  core::Status result = write(std::string_view(static_cast<const char*>(buf), length));
  tv_free(buf);
  return {true, std::move(result)};
}

bool SaveCopies(const picture::Picture& pic, int turn, const std::vector<Copy>& copies) {
  const picture::RGBA* p = std::get_if<picture::RGBA>(&pic);
  if (p == nullptr || !plainRGBA(*p) || copies.empty()) return false;
  const state& st = started();
  if (!st.why.empty()) return false;
  const settings& s = st.s;
  held h;
  tv_image* img = wrap(h, s, *p);
  if (img != nullptr) img = h.keep(tv_first_bands(img, 3));
  if (img == nullptr) return (tv_error_clear(), false);
  bool first = true;
  for (const Copy& c : copies) {
    int w = tv_width(img), ht = tv_height(img);
    // Sizes limit the long side, so they hold whether or not the image has been turned. A copy
    // larger than the current image is saved at the current size.
    auto [nw, nh] = shrunkSize(w, ht, c.Size);
    if (nw != w || nh != ht) {
      img = h.keep(tv_resize(img, static_cast<double>(nw) / w, static_cast<double>(nh) / ht, s.cubic));
      if (img == nullptr) return (tv_error_clear(), false);
    }
    // Only the first copy is turned, after shrinking, when there are fewer pixels to move. Later
    // copies start from the turned image: 4096×2048 with turn 90 and sizes 1024 and 512 gives
    // 512×1024, then 256×512.
    if (first && turn != 0) {
      std::optional<int> angle = angleOf(s, turn);
      img = angle ? h.keep(tv_rot(img, *angle)) : nullptr;
      if (img == nullptr) return (tv_error_clear(), false);
    }
    first = false;
    // Both the save below and the next smaller copy read this image; finished pixels in memory
    // spare them from running the whole chain again.
    img = h.keep(tv_copy_memory(img));
    if (img == nullptr) return (tv_error_clear(), false);
    // Copies written before a failure stay on disk, so false doesn't mean that no file was made.
    if (!saveJPEG(img, s, c.Path)) return false;
  }
  return true;
}

bool SaveCopyOfFile(const std::string& path, int turn, int size, const std::string& destination) {
  const state& st = started();
  if (!st.why.empty()) return false;
  const settings& s = st.s;
  held h;
  tv_image* img = h.keep(tv_thumbnail(path.c_str(), size, s.down));
  if (img == nullptr) return (tv_error_clear(), false);
  // Two or four bands are left to the caller, since no step here flattens or converts them before
  // the save.
  if (int bands = tv_bands(img); bands == 2 || bands == 4) return false;
  if (turn != 0) {
    std::optional<int> angle = angleOf(s, turn);
    img = angle ? h.keep(tv_rot(img, *angle)) : nullptr;
    if (img == nullptr) return (tv_error_clear(), false);
  }
  return static_cast<bool>(saveJPEG(img, s, destination));
}

namespace testing {
std::string loadReason(const std::string& path) {
  const char* err = tv_load(path.c_str());
  return err == nullptr ? "" : fmt::format("loading {}: {}", path, err);
}
int threadCount() { return threads(); }
}  // namespace testing

}  // namespace vips
