// Papers, looks and decoration parts of a spread, and the effective values of boxes, texts,
// blocks and ornaments that the renderer draws with.
#include <algorithm>
#include <string>
#include <type_traits>

#include "album/album.h"

namespace album {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

constexpr std::string_view kWhite = "#FFFFFF";

std::string leftOf(const std::string& background) {
  return background.empty() ? std::string(kWhite) : upper(background);
}

std::string rightOf(const std::string& background, const std::string& rightPaper) {
  if (!rightPaper.empty()) return upper(rightPaper);
  return leftOf(background);
}

double opacityStrength(double opacity) { return opacity > 0 && opacity <= 1 ? opacity : 1; }

}  // namespace

// A spread's look and paper are copied member by member from their field lists, so a member added
// to a list is carried by every copy.
#define ALBUM_FROM_SPREAD_(type, name, ...) out.name = name;
#define ALBUM_ONTO_SPREAD_(type, name, ...) name = from.name;

// Saved files fix three key orders (a paper's, a look's and a spread's), so the members are listed
// three times; these checks tie the lists together, so a member added to one is not lost by a copy.
#define ALBUM_PAPER_IN_LOOK_(type, name, ...) \
  static_assert(std::is_same_v<decltype(Look::name), type>, "every paper member is a look member");
#define ALBUM_LOOK_ON_SPREAD_(type, name, ...) \
  static_assert(std::is_same_v<decltype(Spread::name), type>, "every look member is a spread member");
ALBUM_PAPER_FIELDS(ALBUM_PAPER_IN_LOOK_)
ALBUM_LOOK_FIELDS(ALBUM_LOOK_ON_SPREAD_)

Look Spread::LookNow() const {
  Look out;
  ALBUM_LOOK_FIELDS(ALBUM_FROM_SPREAD_)
  return out;
}

void Spread::PutLook(const Look& from) { ALBUM_LOOK_FIELDS(ALBUM_ONTO_SPREAD_) }

Paper Spread::PaperNow() const {
  Paper out;
  ALBUM_PAPER_FIELDS(ALBUM_FROM_SPREAD_)
  return out;
}

void Spread::PutPaper(const Paper& paper, bool keep) {
  // A plain colour put with keep leaves a photo backdrop in place; a pattern or a grain always
  // takes the paper's own backdrop (or none) with it.
  const std::optional<Backdrop> kept = backdrop;
  const Paper& from = paper;
  ALBUM_PAPER_FIELDS(ALBUM_ONTO_SPREAD_)
  if (keep && !paper.pattern && !paper.texture) backdrop = kept;
}

#undef ALBUM_FROM_SPREAD_
#undef ALBUM_ONTO_SPREAD_

bool SamePaper(const Spread& spread, const Paper& paper) {
  if (leftOf(spread.background) != leftOf(paper.background)) return false;
  if (rightOf(spread.background, spread.rightPaper) != rightOf(paper.background, paper.rightPaper)) return false;
  if (spread.pattern != paper.pattern) return false;
  return spread.texture == paper.texture;
}

std::string Spread::UsablePages() const {
  if (kind == "closing") return "left";
  if (kind == "opening") return "right";
  return "both";
}

int64_t Spread::NewPart() const {
  int64_t top = 0;
  for (const Block& b : blocks) top = std::max(top, b.part);
  for (const Ornament& o : ornaments) top = std::max(top, o.part);
  return top + 1;
}

bool Spread::RemovePart(std::string_view kind, int64_t index) {
  int64_t group = 0;
  bool isBlock = kind == "block";
  if (isBlock) {
    if (index < 0 || index >= static_cast<int64_t>(blocks.size())) return false;
    const Block& b = blocks[static_cast<size_t>(index)];
    if (b.held) return false;
    group = b.part;
  } else if (kind == "ornament") {
    if (index < 0 || index >= static_cast<int64_t>(ornaments.size())) return false;
    const Ornament& o = ornaments[static_cast<size_t>(index)];
    if (o.held) return false;
    group = o.part;
  } else {
    return false;
  }
  std::vector<Block> keptBlocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (isBlock && static_cast<int64_t>(i) == index) continue;
    if (group > 0 && blocks[i].part == group) continue;
    keptBlocks.push_back(blocks[i]);
  }
  std::vector<Ornament> keptOrnaments;
  for (size_t i = 0; i < ornaments.size(); ++i) {
    if (!isBlock && static_cast<int64_t>(i) == index) continue;
    if (group > 0 && ornaments[i].part == group) continue;
    keptOrnaments.push_back(ornaments[i]);
  }
  blocks = std::move(keptBlocks);
  ornaments = std::move(keptOrnaments);
  return true;
}

std::optional<BoxLook> PhotoBox::LookNow() const {
  if (mask.empty() && !frame && shadow == 0 && rotate == 0) return std::nullopt;
  BoxLook l;
  l.mask = mask;
  l.frame = frame;
  l.shadow = shadow;
  l.rotate = rotate;
  return l;
}

std::string PhotoBox::ToneOf() const {
  if (!tone.empty()) return tone;
  if (mono) return "mono";
  return "";
}

// Written as "not at least 1" so that a zoom that is not a number also draws at 1.
double PhotoBox::ZoomLevel() const { return !(zoom >= 1) ? 1 : zoom; }

TextLook TextBox::Look() const {
  TextLook l;
#define ALBUM_COPY_LOOK_FIELD_(type, name, ...) l.name = name;
  ALBUM_TEXT_LOOK_FIELDS(ALBUM_COPY_LOOK_FIELD_)
#undef ALBUM_COPY_LOOK_FIELD_
  return l;
}

double TextBox::Stretched() const { return stretch > 0 ? stretch : 1; }

double Block::Strength() const { return opacityStrength(opacity); }

double Ornament::Strength() const { return opacityStrength(opacity); }

std::set<int64_t> UsedPhotoIDs(const Album& a) {
  std::set<int64_t> used;
  for (const Spread& s : a.spreads) {
    for (const PhotoBox& b : s.boxes) used.insert(b.photoId);
  }
  return used;
}

}  // namespace album
