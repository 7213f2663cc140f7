#pragma once
// Typefaces: a fixed catalogue of families (some looked for among the computer's installed fonts,
// some carried in the program), the user's own fonts, and faces sized in pixels for drawing.
//
// Parsed font files are kept for the whole run and shared read-only between faces; a face is
// one task's own (it is not safe to use from two tasks at once) and is closed when dropped.
// Faces are unhinted. Text is measured and drawn through one shaping step in which only pair
// kerning is on, so every character keeps its own glyph.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

struct FT_FaceRec_;
struct hb_font_t;
struct hb_buffer_t;

namespace fonts {

// One entry of the fixed catalogue. A file beginning with "bundled/" is carried in the program.
struct Family {
  std::string_view name;
  std::string_view style;  // "serif", "sans" or "script"
  std::string_view file;
};
const std::vector<Family>& catalogue();

// The family every missing family falls back to.
inline constexpr std::string_view kDefaultFamily = "Georgia";
// The carried face that stands in for the default family when the computer lacks it.
inline constexpr std::string_view kLastResort = "bundled/Gelasio-Regular.ttf";

// One glyph of shaped text. Advances and offsets are in 1/64 pixel.
struct Glyph {
  uint32_t id = 0;
  uint32_t cluster = 0;  // byte offset of its character in the text
  int32_t advance = 0;   // with the kerning towards the next glyph
  int32_t plain = 0;     // without it
  int32_t dx = 0, dy = 0;
};

// One glyph's coverage, placed in the target's pixels: row r, column c is
// pixels[r × pitch + c], at (left + c, top + r).
struct Coverage {
  const uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0, height = 0;
  int left = 0, top = 0;
};

class Font;

// A font at one size.
class FontFace {
 public:
  FontFace(std::shared_ptr<const Font> font, double pixels);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The same font at another size.
  std::unique_ptr<FontFace> at(double pixels) const;

  // The em size in 1/64 pixel.
  int64_t scale() const { return scale_; }
  // Above and below the baseline, in pixels (both positive for ordinary fonts).
  double ascent() const;
  double descent() const;
  // The font's family name record.
  const std::string& family() const;

  std::vector<Glyph> shape(std::string_view utf8) const;
  // The width of a shaped run (the last glyph without kerning), 1/64 pixel.
  static int64_t width(const std::vector<Glyph>& run, size_t from, size_t to);
  uint32_t glyphOf(char32_t c) const;
  int32_t advanceOf(uint32_t glyph) const;
  // Rasterises one glyph with its origin at (x, y), 1/64 pixel, y growing downwards, and hands
  // its coverage to the sink. A glyph without an outline draws nothing.
  void draw(uint32_t glyph, int64_t x, int64_t y, const std::function<void(const Coverage&)>& sink) const;

 private:
  std::shared_ptr<const Font> font_;
  int64_t scale_;
  hb_font_t* hb_ = nullptr;
  mutable hb_buffer_t* buffer_ = nullptr;
  mutable FT_FaceRec_* ft_ = nullptr;
};
using FacePtr = std::unique_ptr<FontFace>;

// A face of the family, or of the default family when it cannot be had.
core::Result<FacePtr> Face(std::string_view family, double pixels);
// The family's own bold, italic or bold-italic file when it has one (styled true), else the
// plain face of Face (styled false: the caller imitates the style).
struct Styled {
  FacePtr face;
  bool styled = false;
};
core::Result<Styled> StyledFace(std::string_view family, bool bold, bool italic, double pixels);
// A face of one carried file.
core::Result<FacePtr> Own(std::string_view file, double pixels);

// The file that holds that style of the family, and whether it is there.
struct VariantFile {
  std::string file;
  bool found = false;
};
VariantFile Variant(std::string_view family, bool bold, bool italic);
bool HasItalic(std::string_view family);

// One entry of the font list the text editor offers.
struct Choice {
  std::string name;
  std::string style;  // "serif", "sans", "script" or "yours"
  bool italic = false;
  std::string url;
  std::map<std::string, std::string> variants;  // "bold", "italic", "bold italic" → URL
  bool operator==(const Choice&) const = default;
};
std::vector<Choice> Available();
std::string toJSON(const std::vector<Choice>& choices);

// A carried file ("LICENSES.txt" or a font file).
core::Result<std::string_view> BundledFile(std::string_view name);
// One of the user's font files by its key.
core::Result<std::string> YourFile(std::string_view key);

// What a missing file answers.
const core::Error& fileDoesNotExist();

// ---- the parts below are the package's own, open for its tests ----

// Where a catalogue file lies: the carried name itself, or a path in the system's font folders.
std::optional<std::string> find(std::string_view file);
// The system's font folders, searched through their subfolders.
const std::vector<std::string>& systemFolders();
// The user's own font folders, in the order they are scanned.
std::vector<std::string> yourFolders();
core::Result<std::string> readFont(std::string_view name);

// One of the user's families: files in the order regular, bold, italic, bold italic.
struct yourFamily {
  std::string name;
  std::array<std::string, 4> files;
  bool operator==(const yourFamily&) const = default;
};
std::string folderStamp(const std::vector<std::string>& folders);
std::vector<yourFamily> yourFamilies();
std::vector<yourFamily> findYourFonts(const std::vector<std::string>& folders,
                                      const std::function<bool(std::string_view)>& skip);
// What one user's font file offers: its family and style (0 regular … 3 bold italic, -1 other).
struct yourFont {
  std::string family;
  int style = -1;
};
std::optional<yourFont> readYourFont(const std::string& path);
bool madeForTheComputer(FT_FaceRec_* face);
bool drawsLetters(FT_FaceRec_* face);
int styleOf(std::string_view subFamily);
std::string fileKey(std::string_view path);
// Name record `id` of a font, as UTF-8; empty when it has none.
std::string nameRecord(FT_FaceRec_* face, unsigned id);
// Changes whenever a scan of the user's folders finds something new, so that what was worked out
// from fonts can be kept until then.
uint64_t generation();

}  // namespace fonts
