#pragma once
// The album document: the one record of a photo book that every other part of the system edits,
// saves, renders and lays out. All records are plain values; copying a spread copies everything
// it holds (optional records are owned copies, never shared).
//
// Units: lengths in inches on the spread (x from the left trimmed edge, the fold at pageWidth,
// y downwards from the top trimmed edge), fractions 0..1, angles in degrees clockwise, font
// sizes in points, colours "#RRGGBB".
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "photo/record.h"
#include "pick/why.h"

namespace album {

// A list that remembers whether it was written as an empty array or as null, so that a document
// reads and writes back byte for byte. A list built in code is null until it holds something;
// `MarkArray` makes an empty list write as [] (a non-empty list always writes as an array).
template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  List() = default;
  List(std::vector<T> v) : std::vector<T>(std::move(v)), array_(true) {}

  bool IsNull() const { return this->empty() && !array_; }
  void MarkArray(bool array = true) { array_ = array; }

  // Null and empty hold the same photos, boxes or spreads.
  friend bool operator==(const List& a, const List& b) {
    return static_cast<const std::vector<T>&>(a) == static_cast<const std::vector<T>&>(b);
  }

 private:
  bool array_ = false;
};

// A rectangle in spread inches; x, y is the top-left corner.
struct Area {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // width / height, or 0 when that is no usable aspect (no height, a negative side, or a value
  // that is not a finite number; the same test as a photo's, `photo::usableAspect`), so that no
  // NaN leaks into the boxes built from it.
  double Aspect() const;

  bool operator==(const Area&) const = default;
};

// Spacing of one page.
struct PageSpacing {
  double margin = 0;
  double gap = 0;
  bool fill = false;

  bool operator==(const PageSpacing&) const = default;
};

// Per-spread spacing that overrides the album's.
struct Spacing {
  PageSpacing left;
  PageSpacing right;

  bool operator==(const Spacing&) const = default;
};

// Size and spacing of the book.
struct Spec {
  double pageWidth = 0;   // one page; a spread is twice as wide
  double pageHeight = 0;
  int64_t spreads = 0;
  double margin = 0;
  double gap = 0;
  double gutter = 0;
  double bleed = 0;
  double safeZone = 0;
  double maxCrop = 0;
  double tidy = 0;
  bool layflat = false;
  bool fill = false;
  std::string frames;  // "even" or empty
  // Right-page spacing when it differs from the left page's. Never saved: the layout code sets
  // it on a working copy from a spread's spacing.
  std::optional<PageSpacing> right;

  // "W×H" of one page, whatever the spreads or spacing.
  std::string SizeName() const;
  // Margin and gap of the right page.
  std::pair<double, double> RightPage() const;
  // Whether the right page is filled to the trimmed edge.
  bool RightFill() const;
  // Whether every frame of a layout is to have the same size.
  bool Even() const;
  double SpreadWidth() const;

  bool operator==(const Spec&) const = default;
};

// The default spec for a page size.
Spec NewSpec(double pageWidth, double pageHeight, int64_t spreads);
// A spec from a size name such as "12x12", "8 × 10" or "page 8x20".
core::Result<Spec> SpecFromSizeName(std::string_view name, int64_t spreads);
// The two positive numbers of "AxB".
core::Result<std::pair<double, double>> parseTwoNumbers(std::string_view text);
// The shortest plain decimal text that reads back as x.
std::string shortNumber(double x);

// Album-wide look of photo boxes.
struct Style {
  double border = 0;
  std::string borderColour;
  double corner = 0;
  double shadow = 0;

  bool operator==(const Style&) const = default;
};

// The print lab's rules on the number of spreads (a cover not counted); 0 is no rule.
struct PageRules {
  int64_t minSpreads = 0;
  int64_t maxSpreads = 0;
  int64_t multiple = 0;

  bool operator==(const PageRules&) const = default;
};

// The lab's cover guide.
struct CoverGuide {
  double spine = 0;   // inches, 0 to 4
  std::string image;  // path of the lab's cover template picture

  bool operator==(const CoverGuide&) const = default;
};

// Border and corner of one photo box.
struct BoxFrame {
  double border = 0;
  std::string borderColour;
  double corner = 0;

  bool operator==(const BoxFrame&) const = default;
};

// The made look of a photo box, kept to restore it.
struct BoxLook {
  std::string mask;
  std::optional<BoxFrame> frame;
  double shadow = 0;
  double rotate = 0;

  bool operator==(const BoxLook&) const = default;
};

// Something holding a loose print on the page.
struct Holder {
  std::string kind;  // "tape", "pin", "clip", "corner"
  double at = 0;     // along the print's edge, 0 = left end
  bool bottom = false;
  double turn = 0;
  std::string colour;

  bool operator==(const Holder&) const = default;
};

// One photo placed on a spread.
struct PhotoBox {
  int64_t photoId = 0;
  Area area;
  double crop = 0;
  double focusX = 0;
  double focusY = 0;
  double zoom = 0;
  bool mono = false;
  bool flip = false;
  std::string tone;
  double fade = 0;
  double rotate = 0;
  double shadow = 0;
  double shape = 0;
  bool kept = false;
  double tilt = 0;
  double brightness = 0;
  double contrast = 0;
  std::optional<BoxFrame> frame;
  int64_t link = 0;
  std::string mask;
  std::string melt;
  bool card = false;
  std::vector<Holder> holders;
  std::optional<BoxLook> made;

  // The box's mask, frame, shadow and rotation as a look, or none when it has none of them.
  std::optional<BoxLook> LookNow() const;
  // The effective tone: `tone`, else "mono" when `mono` is set, else empty.
  std::string ToneOf() const;
  // The effective zoom: at least 1.
  double ZoomLevel() const;

  bool operator==(const PhotoBox&) const = default;
};

// The look of a text box.
struct TextLook {
  std::string font;
  double size = 0;
  std::string colour;
  std::string align;
  bool bold = false;
  bool italic = false;
  std::string fill;
  double rotate = 0;
  std::string fillShape;
  std::string fillFit;
  double fillClear = 0;
  double shadow = 0;
  double outline = 0;
  std::string outlineColour;
  double spacing = 0;

  bool operator==(const TextLook&) const = default;
};

// Letters filled with a photo.
struct WordsPhoto {
  int64_t photoId = 0;
  double focusX = 0;
  double focusY = 0;

  bool operator==(const WordsPhoto&) const = default;
};

// An offset, blurred copy of the words drawn behind them.
struct Echo {
  double x = 0;     // fractions of the font size
  double y = 0;
  double blur = 0;
  std::string colour;

  bool operator==(const Echo&) const = default;
};

// Words on a spread.
struct TextBox {
  int64_t id = 0;
  Area area;
  std::string text;
  std::string font;
  double size = 0;  // points
  std::string colour;
  std::string align;
  bool bold = false;
  bool italic = false;
  std::string fill;
  std::string fillShape;
  std::string fillFit;
  double fillClear = 0;
  double shadow = 0;
  double outline = 0;
  std::string outlineColour;
  double spacing = 0;
  std::string role;
  double rotate = 0;
  std::optional<TextLook> was;
  double fit = 0;
  std::string wrote;
  std::optional<WordsPhoto> photo;
  std::string foil;
  std::string curve;
  bool hollow = false;
  std::vector<Echo> echoes;
  std::string blend;
  double stretch = 0;
  bool under = false;

  TextLook Look() const;
  // The effective horizontal stretch: `stretch` when above 0, else 1.
  double Stretched() const;

  bool operator==(const TextBox&) const = default;
};

// A colour block on a spread: a panel, a strip of tape, a stamp, a card.
struct Block {
  Area area;
  std::string colour;
  double opacity = 0;
  bool over = false;
  std::string fade;
  bool torn = false;
  std::string texture;
  double rotate = 0;
  bool stamp = false;
  bool held = false;
  double shadow = 0;
  bool ends = false;
  bool layout = false;
  bool round = false;
  std::string to;
  std::string foil;
  std::string blend;
  int64_t part = 0;

  // The effective opacity: `opacity` when in (0, 1], else fully opaque.
  double Strength() const;

  bool operator==(const Block&) const = default;
};

// A picture from the built-in art on a spread.
struct Ornament {
  std::string name;
  Area area;
  double rotate = 0;
  std::string colour;
  double opacity = 0;
  bool held = false;
  bool under = false;
  int64_t part = 0;

  double Strength() const;

  bool operator==(const Ornament&) const = default;
};

// A repeating pattern printed on the paper.
struct Pattern {
  std::string name;
  std::string colour;
  double opacity = 0;
  double size = 0;   // inches, side of one square tile
  std::string page;  // empty (both), "left", "right"

  bool operator==(const Pattern&) const = default;
};

// Paper grain.
struct Texture {
  std::string name;
  double strength = 0;
  std::string page;

  bool operator==(const Texture&) const = default;
};

// A photo shown blurred and faded behind a page or the spread.
struct Backdrop {
  int64_t photoId = 0;
  std::string page;  // "left", "right", "spread"
  double blur = 0;
  double fade = 0;
  double focusX = 0;
  double focusY = 0;

  bool operator==(const Backdrop&) const = default;
};

// A spread's paper.
struct Paper {
  std::string background;
  std::string rightPaper;
  std::optional<Pattern> pattern;
  std::optional<Texture> texture;
  std::optional<Backdrop> backdrop;

  bool operator==(const Paper&) const = default;
};

// A spread's paper with its blocks and ornaments.
struct Look {
  std::string background;
  std::string rightPaper;
  std::optional<Pattern> pattern;
  std::optional<Backdrop> backdrop;
  std::optional<Texture> texture;
  std::vector<Block> blocks;
  std::vector<Ornament> ornaments;

  bool operator==(const Look&) const = default;
};

// One shape of a pattern tile, in tile fractions: a circle (x, y, r) or a polygon (points).
struct Shape {
  double x = 0;
  double y = 0;
  double r = 0;
  std::vector<std::pair<double, double>> points;

  bool operator==(const Shape&) const = default;
};

// A built-in pattern design. Not stored in albums.
struct PatternDesign {
  std::string name;
  std::string label;
  std::vector<Shape> shapes;

  bool operator==(const PatternDesign&) const = default;
};

// The built-in pattern designs, in their fixed order.
const std::vector<PatternDesign>& PatternDesigns();
// The design whose name equals `name` exactly, or nothing.
std::optional<PatternDesign> PatternDesignNamed(std::string_view name);

// One opening of the book, or a cover, opening page or closing page.
struct Spread {
  int64_t index = 0;
  std::string layoutName;
  int64_t moment = 0;
  List<PhotoBox> boxes;
  std::vector<Area> slots;
  std::string key;
  bool drawn = false;
  std::string background;
  std::string rightPaper;
  std::optional<Pattern> pattern;
  std::optional<Backdrop> backdrop;
  std::vector<Block> blocks;
  std::optional<Texture> texture;
  std::string kind;  // "", "cover", "opening", "closing"
  std::vector<TextBox> texts;
  std::vector<Ornament> ornaments;
  std::optional<Spacing> spacing;
  std::optional<Look> made;
  std::string design;
  std::string madeDesign;
  bool layoutPicked = false;
  std::optional<Paper> paperBefore;
  std::string coverColour;
  std::string madeColour;

  Look LookNow() const;
  void PutLook(const Look& look);
  Paper PaperNow() const;
  void PutPaper(const Paper& paper, bool keep);
  // "left" for a closing page, "right" for an opening page, "both" otherwise.
  std::string UsablePages() const;
  // 1 + the largest part among blocks and ornaments.
  int64_t NewPart() const;
  // Removes a block or ornament ("block" / "ornament") with the rest of its part; false when
  // the kind is unknown, the index out of range or the item held.
  bool RemovePart(std::string_view kind, int64_t index);

  bool operator==(const Spread&) const = default;
};

// Whether the spread already wears the paper (backdrops are not compared).
bool SamePaper(const Spread& spread, const Paper& paper);

// The document.
struct Album {
  Spec spec;
  List<photo::Photo> photos;
  List<Spread> spreads;
  Style style;
  PageRules rules;
  bool allowRepeats = false;
  CoverGuide cover;
  std::string coverDate;
  std::string coverTitle;
  std::vector<pick::Why> why;
  std::optional<Paper> sharedPaper;
};

// The ids of the photos that stand in at least one photo box of any spread.
std::set<int64_t> UsedPhotoIDs(const Album& a);

}  // namespace album
