#include "studio/edit/design_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "album/json.h"
#include "atomicfile/atomicfile.h"
#include "fonts/font.h"
#include "studio/answers.h"
#include "studio/edit/keep_inside.h"
#include "studio/photo_files.h"
#include "studio/shoot.h"
#include "studio/studio.h"
#include "studio/edit/texts.h"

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
  auto mapBackdrop = [&](std::optional<album::Backdrop>& b) {
    if (!b) return;
    if (auto id = mapped(b->photoId)) {
      b->photoId = *id;
    } else {
      b.reset();
    }
  };

  album::Album a;
  a.spec = f.spec;
  a.style = f.style;
  a.rules = f.rules;
  a.photos = album::List<photo::Photo>(photos);
  a.spreads = f.spreads;
  bool anyKept = false;
  for (album::Spread& sp : a.spreads) {
    album::List<album::PhotoBox> kept;
    kept.MarkArray(!sp.boxes.IsNull());
    for (album::PhotoBox& b : sp.boxes) {
      auto id = mapped(b.photoId);
      if (!id) continue;
      b.photoId = *id;
      kept.push_back(std::move(b));
    }
    anyKept = anyKept || !kept.empty();
    sp.boxes = std::move(kept);
    mapBackdrop(sp.backdrop);
    if (sp.made) mapBackdrop(sp.made->backdrop);
    if (sp.paperBefore) mapBackdrop(sp.paperBefore->backdrop);
    for (album::TextBox& t : sp.texts) {
      if (!t.photo) continue;
      if (auto id = mapped(t.photo->photoId)) {
        t.photo->photoId = *id;
      } else {
        t.photo.reset();
      }
    }
  }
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
    for (album::PhotoBox& b : sp.boxes) b.area = keepInsideSpread(spec, b.area.x, b.area.y, b.area.width, b.area.height);
    for (album::Area& slot : sp.slots) slot = keepInsideSpread(spec, slot.x, slot.y, slot.width, slot.height);
    for (album::TextBox& t : sp.texts) {
      if (auto checked = checkText(t); !checked) return checked;
    }
  }
  return {};
}

std::string safeFileName(std::string_view name) {
  static constexpr std::string_view refused = "<>:\"/\\|?*";
  std::string out;
  for (char c : trimSpace(name)) {
    if (static_cast<unsigned char>(c) < 32 || refused.find(c) != std::string_view::npos) continue;
    out.push_back(c);
  }
  return out.empty() ? "Album" : out;
}

void handleSaveDesignFile(Studio& s, Response& w, const Request&) {
  std::string name;
  if (auto record = s.library->Get(s.sess.projectID)) {
    name = record->name;
  } else {
    name = baseNameOf(s.sess.folder);
  }
  const std::string path = (fs::path(s.sess.folder) / (safeFileName(name) + std::string(kDesignExtension))).string();
  // Through a file beside it and a rename, so that a failed write never leaves half a design over
  // the one the photographer saved before.
  if (auto written = atomicfile::Write(path, designFileText(designFileOf(name, *s.sess.design)), 0644, 0755);
      !written) {
    sendError(w, 500, "The design file couldn't be saved: " + written.error().message());
    return;
  }
  core::json::Value v = core::json::Value::object();
  v["path"] = path;
  sendJSON(w, v);
}

}  // namespace studio
