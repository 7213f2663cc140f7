// The photographer's saved layouts: the records, the order they are offered in, reading the file
// and the frames a spread gives a layout.
#include "studio/edit/my_designs.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "studio/edit/session.h"


namespace studio {

namespace {

// The failure text framesOf returns for a spread with neither slots nor boxes.
constexpr std::string_view kNoFrames = "draw some boxes on the spread first, or put photos on it";

}  // namespace

std::string designsPath(const std::string& data) { return (std::filesystem::path(data) / "my-designs.json").string(); }

designsRead readDesignsFile(const std::string& path) {
  designsRead out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // A file that is simply absent is an empty, undamaged list. If it exists, or the check itself
    // fails, it counts as damaged, so that unreadable layouts are not taken for none.
    if (std::filesystem::exists(path, ec) || ec) {
      out.damaged = true;
      out.fault = "it cannot be opened";
    }
    return out;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto v = core::json::parse(text.str());
  if (!v) {
    out.damaged = true;
    out.fault = v.error().message();
    return out;
  }
  if (!v->is_array()) {
    out.damaged = true;
    out.fault = "it holds " + core::json::kind_of(*v) + ", not a list";
    return out;
  }
  for (const core::json::Value& item : *v) {
    myDesign d;
    // Reading stops at the first bad record, and the layouts before it stay in the list.
    if (auto st = core::json::read_record(item, d); !st) {
      out.damaged = true;
      out.fault = st.error().message();
      return out;
    }
    out.list.push_back(std::move(d));
  }
  return out;
}

std::vector<myDesign> designsFor(std::vector<myDesign> list, int64_t count) {
  std::stable_sort(list.begin(), list.end(), [count](const myDesign& a, const myDesign& b) {
    const bool aFits = count > 0 && static_cast<int64_t>(a.frames.size()) == count;
    const bool bFits = count > 0 && static_cast<int64_t>(b.frames.size()) == count;
    // For a count of 3, an old layout with 3 frames comes before a newer one with 2; the date
    // decides only when both fit or neither does.
    if (aFits != bFits) return aFits;
    return a.savedAt.after(b.savedAt);
  });
  return list;
}

std::optional<designsStamp> stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds and nanoseconds are joined into one count, so a change within the same second can show
  // where the file system records it.
  return designsStamp{.device = st.st_dev,
                   .inode = st.st_ino,
                   .size = st.st_size,
                   .changedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The session must have a design and index must be a valid spread position; neither is checked
// here.
core::Result<std::vector<album::Area>> framesOf(const session& sess, int64_t index) {
  const album::Spread& s = sess.design->spreads[static_cast<size_t>(index)];
  std::vector<album::Area> inches(s.slots.begin(), s.slots.end());
  for (const auto& b : s.boxes) inches.push_back(b.area);
  if (inches.empty()) return core::fail(std::string(kNoFrames));
  const double spreadWidth = 2 * sess.design->spec.pageWidth;
  const double pageHeight = sess.design->spec.pageHeight;
  std::vector<album::Area> frames;
  frames.reserve(inches.size());
  for (const auto& a : inches) {
    // Both pages share one width: on pages 12 inches wide, a box at x = 12 with a width of 6
    // becomes 0.5 and 0.25.
    frames.push_back({a.x / spreadWidth, a.y / pageHeight, a.width / spreadWidth, a.height / pageHeight});
  }
  return frames;
}

}  // namespace studio
