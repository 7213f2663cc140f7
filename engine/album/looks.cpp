// Papers, looks and decoration parts of a spread, and the effective values of boxes, texts,
// blocks and ornaments that the renderer draws with.
#include <algorithm>
#include <string>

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

Look Spread::LookNow() const {
  Look l;
  l.background = background;
  l.rightPaper = rightPaper;
  l.pattern = pattern;
  l.backdrop = backdrop;
  l.texture = texture;
  l.blocks = blocks;
  l.ornaments = ornaments;
  return l;
}

void Spread::PutLook(const Look& look) {
  background = look.background;
  rightPaper = look.rightPaper;
  pattern = look.pattern;
  backdrop = look.backdrop;
  texture = look.texture;
  blocks = look.blocks;
  ornaments = look.ornaments;
}

Paper Spread::PaperNow() const {
  Paper p;
  p.background = background;
  p.rightPaper = rightPaper;
  p.pattern = pattern;
  p.texture = texture;
  p.backdrop = backdrop;
  return p;
}

void Spread::PutPaper(const Paper& paper, bool keep) {
  background = paper.background;
  rightPaper = paper.rightPaper;
  pattern = paper.pattern;
  texture = paper.texture;
  // A plain colour put with keep leaves a photo backdrop in place; a pattern or a grain always
  // takes the paper's own backdrop (or none) with it.
  if (keep && !paper.pattern && !paper.texture) return;
  backdrop = paper.backdrop;
}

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
  l.font = font;
  l.size = size;
  l.colour = colour;
  l.align = align;
  l.bold = bold;
  l.italic = italic;
  l.fill = fill;
  l.rotate = rotate;
  l.fillShape = fillShape;
  l.fillFit = fillFit;
  l.fillClear = fillClear;
  l.shadow = shadow;
  l.outline = outline;
  l.outlineColour = outlineColour;
  l.spacing = spacing;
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
