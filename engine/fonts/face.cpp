// Parsed fonts and faces: FreeType for outlines and name records, HarfBuzz for advances and the
// fonts' pair kerning (the carried fonts keep it in GPOS only, where FreeType does not look).
#include <algorithm>
#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include <hb-ot.h>
#include <hb.h>

#include "fonts/font.h"

namespace fonts {
namespace {

// One library for the process; opening and closing faces on it is guarded, using a face is not
// (each face belongs to one task).
std::mutex libraryMu;
// Made on first use and kept for the life of the process. If FreeType cannot start, the null
// stays, and openFace reports an error every time.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
    return l;
  }();
  return lib;
}

// Every feature that could join or swap characters is off; pair kerning stays.
const std::vector<hb_feature_t>& features() {
  // Built once and shared by all shaping calls; a name HarfBuzz cannot parse is left out.
  static const std::vector<hb_feature_t> list = [] {
    std::vector<hb_feature_t> f;
    for (const char* name : {"-liga", "-clig", "-calt", "-rlig", "-dlig", "-hlig", "-ccmp", "-locl", "-rclt", "-curs",
                             "-mark", "-mkmk", "-init", "-medi", "-fina", "-isol", "-swsh", "-salt", "+kern"}) {
      hb_feature_t one;
      if (hb_feature_from_string(name, -1, &one)) f.push_back(one);
    }
    return f;
  }();
  return list;
}

// Reads big-endian UTF-16 and writes UTF-8; an odd last byte is dropped.
std::string fromUTF16(const FT_Byte* p, FT_UInt n) {
  std::string out;
  for (FT_UInt i = 0; i + 1 < n; i += 2) {
    char32_t c = static_cast<char32_t>(p[i] << 8 | p[i + 1]);
    // A high surrogate is joined with the low one after it, if that is wholly inside the text:
    // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
      char32_t lo = static_cast<char32_t>(p[i + 2] << 8 | p[i + 3]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        // Together with the loop's own step this passes over all four bytes of the pair.
        i += 2;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Mac Roman's lower half is ASCII; the upper half is kept as Latin-1 (names rarely use it).
std::string fromMacRoman(const FT_Byte* p, FT_UInt n) {
  std::string out;
  for (FT_UInt i = 0; i < n; ++i) {
    unsigned char c = p[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Two bytes are enough for anything from 0x80 to 0xFF: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// FreeType reads from `bytes` without copying them, so they must stay in place until closeFace.
// The lock is taken before library(), which covers its first use too. `error` may be null.
FT_FaceRec_* openFace(std::string_view bytes, int* error) {
  FT_Face face = nullptr;
  std::lock_guard lock(libraryMu);
  FT_Library lib = library();
  int e = lib == nullptr ? FT_Err_Cannot_Open_Resource
                         : FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                              static_cast<FT_Long>(bytes.size()), 0, &face);
  if (error) *error = e;
  return e == 0 ? face : nullptr;
}

void closeFace(FT_FaceRec_* face) {
  if (face == nullptr) return;
  std::lock_guard lock(libraryMu);
  FT_Done_Face(face);
}

// FreeType has error texts only when built with them; otherwise the number is shown, except for
// the one error worded here.
std::string freetypeMessage(int error) {
  const char* s = FT_Error_String(error);
  if (s != nullptr) return s;
  if (error == FT_Err_Unknown_File_Format) return "unknown file format";
  return fmt::format("FreeType error {}", error);
}

std::string nameRecord(FT_FaceRec_* face, unsigned id) {
  // The English Windows record first, then any Unicode one, then a Mac Roman one.
  int best = -1, bestRank = 99;
  FT_UInt n = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < n; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
    // A record that gets no better rank stays at 99 and can never be chosen, since 99 is not below
    // the starting best.
    int rank = 99;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4))
      rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 0 : 1;
    else if (name.platform_id == TT_PLATFORM_APPLE_UNICODE)
      rank = 2;
    else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN)
      rank = name.language_id == TT_MAC_LANGID_ENGLISH ? 3 : 4;
    // Strictly lower, so the first of several equal records wins.
    if (rank < bestRank) {
      bestRank = rank;
      best = static_cast<int>(i);
    }
  }
  if (best < 0) return "";
  FT_SfntName name;
  if (FT_Get_Sfnt_Name(face, static_cast<FT_UInt>(best), &name) != 0) return "";
  // Ranks 0 to 2 are the Unicode records, stored as UTF-16; 3 and 4 are Mac Roman. The bytes have
  // no closing zero, so the length goes along.
  return bestRank <= 2 ? fromUTF16(name.string, name.string_len) : fromMacRoman(name.string, name.string_len);
}

// Tries to load "a" and "A" as outlines; a missing glyph (index 0) or a glyph of another format is
// a no. It leaves the face set to 64 pixels.
bool drawsLetters(FT_FaceRec_* face) {
  if (FT_Set_Pixel_Sizes(face, 0, 64) != 0) return false;
  for (FT_ULong c : {FT_ULong('a'), FT_ULong('A')}) {
    FT_UInt g = FT_Get_Char_Index(face, c);
    if (g == 0) return false;
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  }
  return true;
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  // The unsigned char matters: std::tolower is undefined for the negative values a plain char can
  // have.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool sameLetters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool madeForTheComputer(FT_FaceRec_* face) {
  for (unsigned id : {0u, 7u, 8u}) {
    std::string s = lowerCase(nameRecord(face, id));
    for (std::string_view maker : {"microsoft", "apple inc", "apple computer"})
      if (s.find(maker) != std::string::npos) return true;
  }
  return false;
}

core::Result<std::shared_ptr<const Font>> Font::parse(std::string bytes) {
  auto f = std::make_shared<Font>();
  // The bytes move into the Font before anything opens them, because the FreeType face and the
  // HarfBuzz blob both point into this string. It must not change afterwards.
  f->bytes = std::move(bytes);
  int error = 0;
  FT_Face face = openFace(f->bytes, &error);
  if (face == nullptr) return core::fail(core::Error(freetypeMessage(error)));
  f->familyName = nameRecord(face, 1);
  // Read before the face is closed, as the macro looks inside it.
  bool scalable = FT_IS_SCALABLE(face);
  closeFace(face);
  if (!scalable) return core::fail("not an outline font");
  hb_blob_t* blob = hb_blob_create(f->bytes.data(), static_cast<unsigned>(f->bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  f->hb = hb_face_create(blob, 0);
  // The HarfBuzz face holds its own reference to the blob, so ours can go.
  hb_blob_destroy(blob);
  return std::shared_ptr<const Font>(std::move(f));
}

Font::~Font() {
  // Null when parse failed early. The destructor's body runs before the members are destroyed, so
  // the bytes are still there.
  if (hb) hb_face_destroy(hb);
}

// The scale is the size in 64ths of a pixel, at least 1: 10.5 pixels give 672. HarfBuzz then
// answers in the same 64ths that FreeType draws with.
FontFace::FontFace(std::shared_ptr<const Font> font, double pixels)
    : font_(std::move(font)), scale_(std::max<int64_t>(1, std::llround(pixels * 64))) {
  hb_ = hb_font_create(font_->hb);
  hb_ot_font_set_funcs(hb_);
  hb_font_set_scale(hb_, static_cast<int>(scale_), static_cast<int>(scale_));
  hb_font_make_immutable(hb_);
}

FontFace::~FontFace() {
  // The FreeType face goes while font_ still keeps its bytes alive; font_ is let go after this
  // body.
  closeFace(ft_);
  if (buffer_) hb_buffer_destroy(buffer_);
  hb_font_destroy(hb_);
}

// The new face shares the parsed font but has its own HarfBuzz font, buffer and FreeType face.
std::unique_ptr<FontFace> FontFace::at(double pixels) const { return std::make_unique<FontFace>(font_, pixels); }

double FontFace::ascent() const {
  hb_font_extents_t e{};
  hb_font_get_h_extents(hb_, &e);
  return e.ascender / 64.0;
}

double FontFace::descent() const {
  hb_font_extents_t e{};
  hb_font_get_h_extents(hb_, &e);
  // HarfBuzz counts depth below the baseline as negative, so the sign is turned: -192 becomes 3.0
  // pixels.
  return -e.descender / 64.0;
}

const std::string& FontFace::family() const { return font_->familyName; }

std::vector<Glyph> FontFace::shape(std::string_view utf8) const {
  std::vector<Glyph> out;
  if (utf8.empty()) return out;
  // The buffer is kept between calls to save making a new one, so although this method is const,
  // two threads must not shape with one face at once.
  if (buffer_ == nullptr) buffer_ = hb_buffer_create();
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf8(buffer_, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_guess_segment_properties(buffer_);
  // Letters go in the order they are typed, whatever the script.
  hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
  const auto& f = features();
  hb_shape(hb_, buffer_, f.data(), static_cast<unsigned>(f.size()));
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    Glyph g;
    g.id = info[i].codepoint;
    // The cluster is the byte offset in `utf8` of the text the glyph came from.
    g.cluster = info[i].cluster;
    g.advance = pos[i].x_advance;
    // The advance without kerning, which width() needs for the last glyph of a piece.
    g.plain = hb_font_get_glyph_h_advance(hb_, g.id);
    g.dx = pos[i].x_offset;
    g.dy = pos[i].y_offset;
    out.push_back(g);
  }
  return out;
}

// Measures glyphs from `from` up to but not including `to`, in 64ths of a pixel. The last one
// counts with its plain advance, because its kerning belongs to a neighbour outside the piece:
// advances 600 and 580 with plain widths of 640 give 600 + 640 = 1240. `to` must not pass the end
// of the run.
int64_t FontFace::width(const std::vector<Glyph>& run, size_t from, size_t to) {
  if (to <= from) return 0;
  int64_t w = 0;
  for (size_t i = from; i + 1 < to; ++i) w += run[i].advance;
  return w + run[to - 1].plain;
}

uint32_t FontFace::glyphOf(char32_t c) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(hb_, c, &g) ? g : 0;
}

int32_t FontFace::advanceOf(uint32_t glyph) const { return hb_font_get_glyph_h_advance(hb_, glyph); }

// Positions are in 64ths of a pixel with y growing downwards. If the glyph cannot be loaded or has
// nothing to show, the sink is not called.
void FontFace::draw(uint32_t glyph, int64_t x, int64_t y, const std::function<void(const Coverage&)>& sink) const {
  // Opened at the first drawing, so a face used only for measuring needs no FreeType face. After a
  // failure ft_ is null again and the next call retries.
  if (ft_ == nullptr) {
    ft_ = openFace(font_->bytes, nullptr);
    if (ft_ == nullptr) return;
    // At 72 dots per inch a point is a pixel, so scale_ can be passed as it is.
    if (FT_Set_Char_Size(ft_, scale_, scale_, 72, 72) != 0) {
      closeFace(ft_);
      ft_ = nullptr;
      return;
    }
  }
  if (FT_Load_Glyph(ft_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = ft_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return;
  // The whole pixels go into the placing; the fraction moves the outline (y is up in FreeType).
  int64_t ix = x >> 6, iy = y >> 6;
  // The shift rounds down, so the fraction is 0 to 63 even left of zero: x = 100 gives pixel 1 and
  // 36, x = -10 gives pixel -1 and 54.
  FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(x - ix * 64), -static_cast<FT_Pos>(y - iy * 64));
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& b = slot->bitmap;
  if (b.width == 0 || b.rows == 0 || b.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  Coverage c;
  // With a negative pitch the start moves to the last row in memory, and stepping by the pitch
  // walks back through the buffer: pitch -8 and 10 rows start at byte 72 and end at 0.
  c.pixels = b.pitch >= 0 ? b.buffer : b.buffer + static_cast<ptrdiff_t>(-b.pitch) * (b.rows - 1);
  c.pitch = b.pitch;
  c.width = static_cast<int>(b.width);
  c.height = static_cast<int>(b.rows);
  c.left = static_cast<int>(ix) + slot->bitmap_left;
  // bitmap_top counts upwards from the baseline, hence the minus: baseline row 20 with a top of 9
  // starts at row 11.
  c.top = static_cast<int>(iy) - slot->bitmap_top;
  // The pixels belong to the face's glyph slot and are overwritten by the next glyph, so the sink
  // must use or copy them before it returns.
  sink(c);
}

}  // namespace fonts
