#pragma once
// The album document: the one record of a photo book that every other part of the system edits,
// saves, renders and lays out. All records are plain values; copying a spread copies everything
// it holds (optional records are owned copies, never shared).
//
// Units: lengths in inches on the spread (x from the left trimmed edge, the fold at pageWidth,
// y downwards from the top trimmed edge), fractions 0..1, angles in degrees clockwise, font
// sizes in points, colours "#RRGGBB".
//
// Each record's fields are listed once (core/json_fields.h): the members, their JSON keys (the
// member names), their order in the file and whether they are left out when empty all come from
// that list.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/json_fields.h"
#include "photo/record.h"
#include "album/why.h"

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
#define ALBUM_AREA_FIELDS(F) \
  F(double, x, kept)           \
  F(double, y, kept)           \
  F(double, width, kept)       \
  F(double, height, kept)
struct Area {
  TV_DECLARE_FIELDS(ALBUM_AREA_FIELDS)

  // width / height, or 0 when that is no usable aspect (no height, a negative side, or a value
  // that is not a finite number; the same test as a photo's, `photo::usableAspect`), so that no
  // NaN leaks into the boxes built from it.
  double Aspect() const;

  bool operator==(const Area&) const = default;
};
TV_WALK_FIELDS(Area, ALBUM_AREA_FIELDS)

// Spacing of one page.
#define ALBUM_PAGE_SPACING_FIELDS(F) \
  F(double, margin, kept)              \
  F(double, gap, kept)                 \
  F(bool, fill, omit)
struct PageSpacing {
  TV_DECLARE_FIELDS(ALBUM_PAGE_SPACING_FIELDS)

  bool operator==(const PageSpacing&) const = default;
};
TV_WALK_FIELDS(PageSpacing, ALBUM_PAGE_SPACING_FIELDS)

// Per-spread spacing that overrides the album's.
#define ALBUM_SPACING_FIELDS(F) \
  F(PageSpacing, left, kept)      \
  F(PageSpacing, right, kept)
struct Spacing {
  TV_DECLARE_FIELDS(ALBUM_SPACING_FIELDS)

  bool operator==(const Spacing&) const = default;
};
TV_WALK_FIELDS(Spacing, ALBUM_SPACING_FIELDS)

// Size and spacing of the book.
#define ALBUM_SPEC_FIELDS(F)                                        \
  F(double, pageWidth, kept) /* one page; a spread is twice as wide */ \
  F(double, pageHeight, kept)                                         \
  F(int64_t, spreads, kept)                                           \
  F(double, margin, kept)                                             \
  F(double, gap, kept)                                                \
  F(double, gutter, kept)                                             \
  F(double, bleed, kept)                                              \
  F(double, safeZone, kept)                                           \
  F(double, maxCrop, kept)                                            \
  F(double, tidy, omit)                                               \
  F(bool, layflat, kept)                                              \
  F(bool, fill, omit)                                                 \
  F(std::string, frames, omit) /* "even" or empty */
struct Spec {
  TV_DECLARE_FIELDS(ALBUM_SPEC_FIELDS)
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
TV_WALK_FIELDS(Spec, ALBUM_SPEC_FIELDS)

// The default spec for a page size.
Spec NewSpec(double pageWidth, double pageHeight, int64_t spreads);
// A spec from a size name such as "12x12", "8 × 10" or "page 8x20".
core::Result<Spec> SpecFromSizeName(std::string_view name, int64_t spreads);
// The two positive numbers of "AxB".
core::Result<std::pair<double, double>> parseTwoNumbers(std::string_view text);
// The shortest plain decimal text that reads back as x.
std::string shortNumber(double x);

// Album-wide look of photo boxes.
#define ALBUM_STYLE_FIELDS(F)       \
  F(double, border, kept)            \
  F(std::string, borderColour, kept) \
  F(double, corner, kept)            \
  F(double, shadow, kept)
struct Style {
  TV_DECLARE_FIELDS(ALBUM_STYLE_FIELDS)

  bool operator==(const Style&) const = default;
};
TV_WALK_FIELDS(Style, ALBUM_STYLE_FIELDS)

// The print lab's rules on the number of spreads (a cover not counted); 0 is no rule.
#define ALBUM_PAGE_RULES_FIELDS(F) \
  F(int64_t, minSpreads, kept)      \
  F(int64_t, maxSpreads, kept)      \
  F(int64_t, multiple, kept)
struct PageRules {
  TV_DECLARE_FIELDS(ALBUM_PAGE_RULES_FIELDS)

  bool operator==(const PageRules&) const = default;
};
TV_WALK_FIELDS(PageRules, ALBUM_PAGE_RULES_FIELDS)

// The lab's cover guide.
#define ALBUM_COVER_GUIDE_FIELDS(F)   \
  F(double, spine, omit) /* inches, 0 to 4 */ \
  F(std::string, image, omit) /* path of the lab's cover template picture */
struct CoverGuide {
  TV_DECLARE_FIELDS(ALBUM_COVER_GUIDE_FIELDS)

  bool operator==(const CoverGuide&) const = default;
};
TV_WALK_FIELDS(CoverGuide, ALBUM_COVER_GUIDE_FIELDS)

// Border and corner of one photo box.
#define ALBUM_BOX_FRAME_FIELDS(F)   \
  F(double, border, kept)            \
  F(std::string, borderColour, kept) \
  F(double, corner, kept)
struct BoxFrame {
  TV_DECLARE_FIELDS(ALBUM_BOX_FRAME_FIELDS)

  bool operator==(const BoxFrame&) const = default;
};
TV_WALK_FIELDS(BoxFrame, ALBUM_BOX_FRAME_FIELDS)

// The made look of a photo box, kept to restore it.
#define ALBUM_BOX_LOOK_FIELDS(F)        \
  F(std::string, mask, omit)             \
  F(std::optional<BoxFrame>, frame, omit) \
  F(double, shadow, omit)                \
  F(double, rotate, omit)
struct BoxLook {
  TV_DECLARE_FIELDS(ALBUM_BOX_LOOK_FIELDS)

  bool operator==(const BoxLook&) const = default;
};
TV_WALK_FIELDS(BoxLook, ALBUM_BOX_LOOK_FIELDS)

// Something holding a loose print on the page.
#define ALBUM_HOLDER_FIELDS(F)                                  \
  F(std::string, kind, kept) /* "tape", "pin", "clip", "corner" */ \
  F(double, at, kept) /* along the print's edge, 0 = left end */   \
  F(bool, bottom, omit)                                           \
  F(double, turn, omit)                                           \
  F(std::string, colour, omit)
struct Holder {
  TV_DECLARE_FIELDS(ALBUM_HOLDER_FIELDS)

  bool operator==(const Holder&) const = default;
};
TV_WALK_FIELDS(Holder, ALBUM_HOLDER_FIELDS)

// One photo placed on a spread.
#define ALBUM_PHOTO_BOX_FIELDS(F)         \
  F(int64_t, photoId, kept)                \
  F(Area, area, kept)                      \
  F(double, crop, kept)                    \
  F(double, focusX, kept)                  \
  F(double, focusY, kept)                  \
  F(double, zoom, omit)                    \
  F(bool, mono, omit)                      \
  F(bool, flip, omit)                      \
  F(std::string, tone, omit)               \
  F(double, fade, omit)                    \
  F(double, rotate, omit)                  \
  F(double, shadow, omit)                  \
  F(double, shape, omit)                   \
  F(bool, kept, omit)                      \
  F(double, tilt, omit)                    \
  F(double, brightness, omit)              \
  F(double, contrast, omit)                \
  F(std::optional<BoxFrame>, frame, omit)  \
  F(int64_t, link, omit)                   \
  F(std::string, mask, omit)               \
  F(std::string, melt, omit)               \
  F(bool, card, omit)                      \
  F(std::vector<Holder>, holders, omit)    \
  F(std::optional<BoxLook>, made, omit)
struct PhotoBox {
  TV_DECLARE_FIELDS(ALBUM_PHOTO_BOX_FIELDS)

  // The box's mask, frame, shadow and rotation as a look, or none when it has none of them.
  std::optional<BoxLook> LookNow() const;
  // The effective tone: `tone`, else "mono" when `mono` is set, else empty.
  std::string ToneOf() const;
  // The effective zoom: at least 1.
  double ZoomLevel() const;

  bool operator==(const PhotoBox&) const = default;
};
TV_WALK_FIELDS(PhotoBox, ALBUM_PHOTO_BOX_FIELDS)

// The look of a text box.
// A text box carries the same fields, but keeps its turn further down (after its role), so the
// look's fields come in two runs around `rotate`.
#define ALBUM_TEXT_LOOK_HEAD(F) \
  F(std::string, font, kept)     \
  F(double, size, kept)          \
  F(std::string, colour, kept)   \
  F(std::string, align, kept)    \
  F(bool, bold, omit)            \
  F(bool, italic, omit)          \
  F(std::string, fill, omit)
#define ALBUM_TEXT_LOOK_TAIL(F)       \
  F(std::string, fillShape, omit)      \
  F(std::string, fillFit, omit)        \
  F(double, fillClear, omit)           \
  F(double, shadow, omit)              \
  F(double, outline, omit)             \
  F(std::string, outlineColour, omit)  \
  F(double, spacing, omit)
#define ALBUM_TEXT_LOOK_FIELDS(F) \
  ALBUM_TEXT_LOOK_HEAD(F)          \
  F(double, rotate, omit)          \
  ALBUM_TEXT_LOOK_TAIL(F)
struct TextLook {
  TV_DECLARE_FIELDS(ALBUM_TEXT_LOOK_FIELDS)

  bool operator==(const TextLook&) const = default;
};
TV_WALK_FIELDS(TextLook, ALBUM_TEXT_LOOK_FIELDS)

// Letters filled with a photo.
#define ALBUM_WORDS_PHOTO_FIELDS(F) \
  F(int64_t, photoId, kept)          \
  F(double, focusX, kept)            \
  F(double, focusY, kept)
struct WordsPhoto {
  TV_DECLARE_FIELDS(ALBUM_WORDS_PHOTO_FIELDS)

  bool operator==(const WordsPhoto&) const = default;
};
TV_WALK_FIELDS(WordsPhoto, ALBUM_WORDS_PHOTO_FIELDS)

// An offset, blurred copy of the words drawn behind them.
#define ALBUM_ECHO_FIELDS(F)                          \
  F(double, x, omit) /* fractions of the font size */ \
  F(double, y, omit)                                   \
  F(double, blur, omit)                                \
  F(std::string, colour, kept)
struct Echo {
  TV_DECLARE_FIELDS(ALBUM_ECHO_FIELDS)

  bool operator==(const Echo&) const = default;
};
TV_WALK_FIELDS(Echo, ALBUM_ECHO_FIELDS)

// Words on a spread.
#define ALBUM_TEXT_BOX_FIELDS(F)                  \
  F(int64_t, id, kept)                             \
  F(Area, area, kept)                              \
  F(std::string, text, kept)                       \
  ALBUM_TEXT_LOOK_HEAD(F) /* size in points */     \
  ALBUM_TEXT_LOOK_TAIL(F)                          \
  F(std::string, role, omit)                       \
  F(double, rotate, omit)                          \
  F(std::optional<TextLook>, was, omit)            \
  F(double, fit, omit)                             \
  F(std::string, wrote, omit)                      \
  F(std::optional<WordsPhoto>, photo, omit)        \
  F(std::string, foil, omit)                       \
  F(std::string, curve, omit)                      \
  F(bool, hollow, omit)                            \
  F(std::vector<Echo>, echoes, omit)               \
  F(std::string, blend, omit)                      \
  F(double, stretch, omit)                         \
  F(bool, under, omit)
struct TextBox {
  TV_DECLARE_FIELDS(ALBUM_TEXT_BOX_FIELDS)

  TextLook Look() const;
  // The effective horizontal stretch: `stretch` when above 0, else 1.
  double Stretched() const;

  bool operator==(const TextBox&) const = default;
};
TV_WALK_FIELDS(TextBox, ALBUM_TEXT_BOX_FIELDS)

// A colour block on a spread: a panel, a strip of tape, a stamp, a card.
#define ALBUM_BLOCK_FIELDS(F)    \
  F(Area, area, kept)             \
  F(std::string, colour, kept)    \
  F(double, opacity, omit)        \
  F(bool, over, omit)             \
  F(std::string, fade, omit)      \
  F(bool, torn, omit)             \
  F(std::string, texture, omit)   \
  F(double, rotate, omit)         \
  F(bool, stamp, omit)            \
  F(bool, held, omit)             \
  F(double, shadow, omit)         \
  F(bool, ends, omit)             \
  F(bool, layout, omit)           \
  F(bool, round, omit)            \
  F(std::string, to, omit)        \
  F(std::string, foil, omit)      \
  F(std::string, blend, omit)     \
  F(int64_t, part, omit)
struct Block {
  TV_DECLARE_FIELDS(ALBUM_BLOCK_FIELDS)

  // The effective opacity: `opacity` when in (0, 1], else fully opaque.
  double Strength() const;

  bool operator==(const Block&) const = default;
};
TV_WALK_FIELDS(Block, ALBUM_BLOCK_FIELDS)

// A picture from the built-in art on a spread.
#define ALBUM_ORNAMENT_FIELDS(F) \
  F(std::string, name, kept)      \
  F(Area, area, kept)             \
  F(double, rotate, omit)         \
  F(std::string, colour, omit)    \
  F(double, opacity, omit)        \
  F(bool, held, omit)             \
  F(bool, under, omit)            \
  F(int64_t, part, omit)
struct Ornament {
  TV_DECLARE_FIELDS(ALBUM_ORNAMENT_FIELDS)

  double Strength() const;

  bool operator==(const Ornament&) const = default;
};
TV_WALK_FIELDS(Ornament, ALBUM_ORNAMENT_FIELDS)

// A repeating pattern printed on the paper.
#define ALBUM_PATTERN_FIELDS(F)                                \
  F(std::string, name, kept)                                   \
  F(std::string, colour, kept)                                 \
  F(double, opacity, kept)                                     \
  F(double, size, kept) /* inches, side of one square tile */  \
  F(std::string, page, omit) /* empty (both), "left", "right" */
struct Pattern {
  TV_DECLARE_FIELDS(ALBUM_PATTERN_FIELDS)

  bool operator==(const Pattern&) const = default;
};
TV_WALK_FIELDS(Pattern, ALBUM_PATTERN_FIELDS)

// Paper grain.
#define ALBUM_TEXTURE_FIELDS(F) \
  F(std::string, name, kept)     \
  F(double, strength, kept)      \
  F(std::string, page, omit)
struct Texture {
  TV_DECLARE_FIELDS(ALBUM_TEXTURE_FIELDS)

  bool operator==(const Texture&) const = default;
};
TV_WALK_FIELDS(Texture, ALBUM_TEXTURE_FIELDS)

// A photo shown blurred and faded behind a page or the spread.
#define ALBUM_BACKDROP_FIELDS(F)                          \
  F(int64_t, photoId, kept)                               \
  F(std::string, page, kept) /* "left", "right", "spread" */ \
  F(double, blur, kept)                                   \
  F(double, fade, kept)                                   \
  F(double, focusX, kept)                                 \
  F(double, focusY, kept)
struct Backdrop {
  TV_DECLARE_FIELDS(ALBUM_BACKDROP_FIELDS)

  bool operator==(const Backdrop&) const = default;
};
TV_WALK_FIELDS(Backdrop, ALBUM_BACKDROP_FIELDS)

// A spread's paper.
#define ALBUM_PAPER_FIELDS(F)                \
  F(std::string, background, omit)           \
  F(std::string, rightPaper, omit)           \
  F(std::optional<Pattern>, pattern, omit)   \
  F(std::optional<Texture>, texture, omit)   \
  F(std::optional<Backdrop>, backdrop, omit)
struct Paper {
  TV_DECLARE_FIELDS(ALBUM_PAPER_FIELDS)

  bool operator==(const Paper&) const = default;
};
TV_WALK_FIELDS(Paper, ALBUM_PAPER_FIELDS)

// A spread's paper with its blocks and ornaments.
// The same keys as a paper's, but with the backdrop before the grain.
#define ALBUM_LOOK_FIELDS(F)                 \
  F(std::string, background, omit)           \
  F(std::string, rightPaper, omit)           \
  F(std::optional<Pattern>, pattern, omit)   \
  F(std::optional<Backdrop>, backdrop, omit) \
  F(std::optional<Texture>, texture, omit)   \
  F(std::vector<Block>, blocks, omit)        \
  F(std::vector<Ornament>, ornaments, omit)
struct Look {
  TV_DECLARE_FIELDS(ALBUM_LOOK_FIELDS)

  bool operator==(const Look&) const = default;
};
TV_WALK_FIELDS(Look, ALBUM_LOOK_FIELDS)

// One shape of a pattern tile, in tile fractions: a circle (x, y, r) or a polygon (points).
using Points = std::vector<std::pair<double, double>>;
#define ALBUM_SHAPE_FIELDS(F) \
  F(double, x, omit)           \
  F(double, y, omit)           \
  F(double, r, omit)           \
  F(Points, points, omit)
struct Shape {
  TV_DECLARE_FIELDS(ALBUM_SHAPE_FIELDS)

  bool operator==(const Shape&) const = default;
};
TV_WALK_FIELDS(Shape, ALBUM_SHAPE_FIELDS)

// A built-in pattern design. Not stored in albums.
#define ALBUM_PATTERN_DESIGN_FIELDS(F) \
  F(std::string, name, kept)            \
  F(std::string, label, kept)           \
  F(std::vector<Shape>, shapes, kept)
struct PatternDesign {
  TV_DECLARE_FIELDS(ALBUM_PATTERN_DESIGN_FIELDS)

  bool operator==(const PatternDesign&) const = default;
};
TV_WALK_FIELDS(PatternDesign, ALBUM_PATTERN_DESIGN_FIELDS)

// The built-in pattern designs, in their fixed order.
const std::vector<PatternDesign>& PatternDesigns();
// The design whose name equals `name` exactly, or nothing.
std::optional<PatternDesign> PatternDesignNamed(std::string_view name);

// One opening of the book, or a cover, opening page or closing page.
#define ALBUM_SPREAD_FIELDS(F)                                     \
  F(int64_t, index, kept)                                          \
  F(std::string, layoutName, kept)                                 \
  F(int64_t, moment, kept)                                         \
  F(List<PhotoBox>, boxes, kept)                                   \
  F(std::vector<Area>, slots, omit)                                \
  F(std::string, key, omit)                                        \
  F(bool, drawn, omit)                                             \
  F(std::string, background, omit)                                 \
  F(std::string, rightPaper, omit)                                 \
  F(std::optional<Pattern>, pattern, omit)                         \
  F(std::optional<Backdrop>, backdrop, omit)                       \
  F(std::vector<Block>, blocks, omit)                              \
  F(std::optional<Texture>, texture, omit)                         \
  F(std::string, kind, omit) /* "", "cover", "opening", "closing" */ \
  F(std::vector<TextBox>, texts, omit)                             \
  F(std::vector<Ornament>, ornaments, omit)                        \
  F(std::optional<Spacing>, spacing, omit)                         \
  F(std::optional<Look>, made, omit)                               \
  F(std::string, design, omit)                                     \
  F(std::string, madeDesign, omit)                                 \
  F(bool, layoutPicked, omit)                                      \
  F(std::optional<Paper>, paperBefore, omit)                       \
  F(std::string, coverColour, omit)                                \
  F(std::string, madeColour, omit)
struct Spread {
  TV_DECLARE_FIELDS(ALBUM_SPREAD_FIELDS)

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
TV_WALK_FIELDS(Spread, ALBUM_SPREAD_FIELDS)

// Whether the spread already wears the paper (backdrops are not compared).
bool SamePaper(const Spread& spread, const Paper& paper);

// The document.
#define ALBUM_FIELDS(F)                                                  \
  F(Spec, spec, kept)                                                    \
  F(List<photo::Photo>, photos, kept)                                    \
  F(List<Spread>, spreads, kept)                                         \
  F(Style, style, kept)                                                  \
  F(PageRules, rules, kept)                                              \
  F(bool, allowRepeats, omit)                                            \
  F(CoverGuide, cover, kept) /* a record: written even when empty */     \
  F(std::string, coverDate, omit)                                        \
  F(std::string, coverTitle, omit)                                       \
  F(std::vector<Why>, why, omit)                                   \
  F(std::optional<Paper>, sharedPaper, omit)
struct Album {
  TV_DECLARE_FIELDS(ALBUM_FIELDS)
};
TV_WALK_FIELDS(Album, ALBUM_FIELDS)

// The ids of the photos that stand in at least one photo box of any spread.
std::set<int64_t> UsedPhotoIDs(const Album& a);

}  // namespace album
