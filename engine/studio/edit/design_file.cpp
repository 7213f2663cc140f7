#include "studio/edit/design_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "album/rules.h"
#include "album/json.h"
#include "album/photo_refs.h"
#include "atomicfile/atomicfile.h"
#include "fonts/font.h"
#include "core/text.h"
#include "studio/edit/saved_album.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

// The largest page side, in inches, of any album a lab prints; a design beyond it is damaged.
constexpr double kLargestPageSide = 30;

// The last element of a path; a folder written with a closing "/" is named all the same.
std::string baseNameOf(std::string_view path) {
  std::string p(path);
  while (p.size() > 1 && p.ends_with('/')) p.pop_back();
  return lastElement(p);
}

// Within lo..hi; a value that is no number at all is lo.
double limited(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// The album-wide spacing limits, as the spacing route sets them.
void limitSpacing(double& margin, double& gap) {
  margin = limited(margin, 0, 2);
  gap = limited(gap, 0, 1);
}

bool usablePageSide(double v) { return std::isfinite(v) && v > 0 && v <= kLargestPageSide; }

}  // namespace

designFile designFileOf(const std::string& name, const album::Album& a) {
  designFile f;
  f.kind = std::string(kDesignKind);
  f.version = 1;
  f.name = name;
  f.spec = a.spec;
  f.style = a.style;
  f.rules = a.rules;
  f.spreads = a.spreads;
  f.photoNames.reserve(a.photos.size());
  for (const photo::Photo& p : a.photos) f.photoNames.push_back(baseNameOf(p.Path));
  return f;
}

std::string designFileText(const designFile& f) { return core::json::to_text(f, 1); }

core::Result<designFile> readDesignFile(std::string_view text) {
  auto v = core::json::parse(text);
  if (!v) return core::fail(v.error());
  if (!v->is_object()) return core::fail(core::errorf("a design file should be an object, not {}", core::json::kind_of(*v)));
  designFile f;
  if (auto read = core::json::read_value(*v, f); !read) return core::fail(read.error());
  return f;
}

core::Result<album::Album> albumFrom(const std::vector<photo::Photo>& photos, const designFile& f) {
  if ((f.kind != kDesignKind && f.kind != kOldDesignKind) || f.spreads.empty()) {
    return core::fail(core::Error("that isn't a Tessavine design file"));
  }
  std::map<std::string, int64_t> idByName;
  for (const photo::Photo& p : photos) idByName[fonts::lowerCase(baseNameOf(p.Path))] = p.ID;
  // The shoot's photo id of a design's photo index; none when the design names no such photo or
  // the photo is not in this folder.
  auto mapped = [&](int64_t index) -> std::optional<int64_t> {
    if (index < 0 || index >= static_cast<int64_t>(f.photoNames.size())) return std::nullopt;
    auto it = idByName.find(fonts::lowerCase(f.photoNames[static_cast<size_t>(index)]));
    if (it == idByName.end()) return std::nullopt;
    return it->second;
  };
  album::Album a;
  a.spec = f.spec;
  a.style = f.style;
  a.rules = f.rules;
  a.photos = album::List<photo::Photo>(photos);
  a.spreads = f.spreads;
  bool anyKept = false;
  album::WalkPhotoRefs(a, [&](album::PhotoRef ref, int64_t& index) {
    auto id = mapped(index);
    if (!id) return false;
    index = *id;
    anyKept = anyKept || ref == album::PhotoRef::Box;
    return true;
  });
  if (!anyKept) return core::fail(core::Error("none of the design's photos are in this album's folder"));
  return a;
}

core::Status checkOutsideDesign(album::Album& a) {
  album::Spec& spec = a.spec;
  if (!usablePageSide(spec.pageWidth) || !usablePageSide(spec.pageHeight)) {
    return core::fail(core::Error("the design's page size isn't one an album can have"));
  }
  limitSpacing(spec.margin, spec.gap);
  spec.bleed = limited(spec.bleed, 0, 0.5);
  for (album::Spread& sp : a.spreads) {
    if (sp.spacing) {
      limitSpacing(sp.spacing->left.margin, sp.spacing->left.gap);
      limitSpacing(sp.spacing->right.margin, sp.spacing->right.gap);
    }
    for (album::PhotoBox& b : sp.boxes) b.area = album::keepInsideSpread(spec, b.area.x, b.area.y, b.area.width, b.area.height);
    for (album::Area& slot : sp.slots) slot = album::keepInsideSpread(spec, slot.x, slot.y, slot.width, slot.height);
    for (album::TextBox& t : sp.texts) {
      if (auto checked = album::checkText(t); !checked) return checked;
    }
  }
  return {};
}

std::string safeFileName(std::string_view name) {
  static constexpr std::string_view refused = "<>:\"/\\|?*";
  std::string out;
  for (char c : core::trim_space(name)) {
    if (static_cast<unsigned char>(c) < 32 || refused.find(c) != std::string_view::npos) continue;
    out.push_back(c);
  }
  return out.empty() ? "Album" : out;
}

std::string folderName(std::string_view path) { return baseNameOf(path); }

core::Result<std::string> saveDesignFile(const std::string& folder, const std::string& name, const album::Album& a) {
  const std::string path = (fs::path(folder) / (safeFileName(name) + std::string(kDesignExtension))).string();
  // Through a file beside it and a rename, so that a failed write never leaves half a design over
  // the one the photographer saved before.
  if (auto written = atomicfile::Write(path, designFileText(designFileOf(name, a)), 0644, 0755); !written) {
    return core::fail(written.error());
  }
  return path;
}

}  // namespace studio
