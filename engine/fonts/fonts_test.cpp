/*
 * Checks the font list, the scan of the user's folders, the fallbacks, the serving of files, and
 * shaping and drawing. Test fonts are made by patching the carried files in memory: names are
 * replaced or the character map is hidden, and the result is written to a temporary home. The
 * tests share that home and the program's font caches, so each uses family names of its own, and
 * some delete their files at the end. The fallback checks expect a computer without the
 * catalogue's installed families.
 */
#include "fonts/fonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/home_testing.h"

#include "fonts/fontfiles.h"

namespace fonts {
namespace {
namespace fs = std::filesystem;

// Every test of this program shares one home folder, set before anything asks for a folder.
coretest::TemporaryHome* home = coretest::useTemporaryHome("tv-fonts");

// Needs XDG_DATA_HOME to be set, since a null value cannot become a path. Creating a folder that
// already exists is no error, so every test may call this.
fs::path userFolder() {
  fs::path p = fs::path(std::getenv("XDG_DATA_HOME")) / "fonts";
  fs::create_directories(p);
  return p;
}

// A missing name marks the test as failed but does not stop it; the caller goes on with an empty
// string.
std::string carried(std::string_view name) {
  for (const auto& f : fontFiles())
    if (f.path == name) return std::string(f.data);
  ADD_FAILURE() << "no carried " << name;
  return "";
}

uint32_t u32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}
// Font files are big-endian. Only the low 16 bits are kept: 0x0409 is written as 04 09. The bytes
// must already exist, as nothing is appended.
void put16(std::string& b, size_t at, uint32_t v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v);
}
void put32(std::string& b, size_t at, uint32_t v) {
  put16(b, at, v >> 16);
  put16(b, at + 2, v & 0xFFFF);
}

// A font file with its name records replaced (Windows, Unicode, English), the new table put at
// the end and the directory pointed at it.
std::string withNames(std::string font, const std::map<int, std::string>& names) {
  // A 6-byte header and 12 bytes for each record, with the strings after them. Two names give 6 +
  // 24 = 30, which is also the offset of the strings written into the header.
  std::string table(6 + 12 * names.size(), '\0');
  std::string strings;
  put16(table, 2, static_cast<uint32_t>(names.size()));
  put16(table, 4, static_cast<uint32_t>(table.size()));
  size_t r = 6;
  // The map yields ascending ids, the order in which a name table keeps its records.
  for (const auto& [id, text] : names) {
    std::string utf16;
    // Puts a zero byte before each character, which makes valid UTF-16 for ASCII text only.
    for (unsigned char c : text) utf16 += {'\0', static_cast<char>(c)};
    put16(table, r, 3);
    put16(table, r + 2, 1);
    put16(table, r + 4, 0x409);
    put16(table, r + 6, static_cast<uint32_t>(id));
    // Length and offset count bytes, not characters, and the offset starts at the string area. For
    // "Bold" the length is 8.
    put16(table, r + 8, static_cast<uint32_t>(utf16.size()));
    put16(table, r + 10, static_cast<uint32_t>(strings.size()));
    strings += utf16;
    r += 12;
  }
  table += strings;
  while (font.size() % 4) font += '\0';
  // The file has just been padded to a multiple of four, so the new table starts on the boundary
  // that font tables need.
  size_t at = font.size();
  font += table;
  int tables = uint8_t(font[4]) << 8 | uint8_t(font[5]);
  for (int i = 0; i < tables; ++i) {
    // The directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset,
    // length. The offset is therefore at +8 and the length at +12. The old table's bytes stay in
    // the file, but nothing points to them.
    size_t rec = 12 + 16 * static_cast<size_t>(i);
    if (font.compare(rec, 4, "name") == 0) {
      put32(font, rec + 8, static_cast<uint32_t>(at));
      put32(font, rec + 12, static_cast<uint32_t>(table.size()));
    }
  }
  return font;
}

// The same font without a character map: it maps no letter to a glyph.
std::string withoutCharacters(std::string font) {
  // The number of tables is the big-endian 16-bit value at byte 4.
  int tables = uint8_t(font[4]) << 8 | uint8_t(font[5]);
  for (int i = 0; i < tables; ++i) {
    size_t rec = 12 + 16 * static_cast<size_t>(i);
    // Without names for its glyphs either, from which a map could be made up.
    if (font.compare(rec, 4, "cmap") == 0 || font.compare(rec, 4, "post") == 0) font[rec + 3] = 'q';
  }
  (void)u32;
  return font;
}

// The temporary stream closes at the end of the statement, so the file is complete when a test
// scans the folder.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The pointer leads into the list, so a caller that reads the entry must keep the list in a
// variable. Calls on a temporary list may only compare the result with nullptr.
const Choice* named(const std::vector<Choice>& list, std::string_view name) {
  for (const auto& c : list)
    if (c.name == name) return &c;
  return nullptr;
}

// Entries of the user's own are left out of the comparison because other tests may have put fonts
// in the shared home. The names are expected in catalogue order.
TEST(Available, ListsTheCarriedFamiliesAndNoMissingSystemFamily) {
  auto list = Available();
  std::vector<std::string> carriedNames;
  for (const auto& c : list)
    if (c.style != "yours") carriedNames.push_back(c.name);
  EXPECT_EQ(carriedNames, (std::vector<std::string>{"Great Vibes", "Allura", "Pinyon Script", "Parisienne", "Alex Brush",
                                                    "Cormorant Garamond", "Poppins Light", "Poppins", "Outfit",
                                                    "Nothing You Could Do"}));
  const Choice* gv = named(list, "Great Vibes");
  ASSERT_NE(gv, nullptr);
  EXPECT_EQ(gv->url, "/api/fonts/file/GreatVibes-Regular.ttf");
  EXPECT_EQ(gv->style, "script");
  EXPECT_FALSE(gv->italic);
  EXPECT_EQ(toJSON({*gv}),
            R"([{"name":"Great Vibes","style":"script","italic":false,"url":"/api/fonts/file/GreatVibes-Regular.ttf"}])");
}

// The absence is checked first, so that the later hit can only come from the copy. Removing the
// file must take the entry away again without a restart.
TEST(Available, AFontCopiedIntoTheUsersFolderShowsAtTheNextCall) {
  fs::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  EXPECT_EQ(named(Available(), "DejaVu Sans"), nullptr);
  fs::path copy = userFolder() / "DejaVuSans.ttf";
  fs::copy_file(dejavu, copy, fs::copy_options::overwrite_existing);
  auto list = Available();
  const Choice* c = named(list, "DejaVu Sans");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->style, "yours");
  EXPECT_EQ(c->url, "/api/fonts/yours/" + fileKey(copy.string()));
  auto bytes = YourFile(fileKey(copy.string()));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), fs::file_size(dejavu));
  EXPECT_NE(toJSON(list).find(R"({"name":"DejaVu Sans","style":"yours","italic":false,"url":"/api/fonts/yours/)"),
            std::string::npos);
  fs::remove(copy);
  EXPECT_EQ(named(Available(), "DejaVu Sans"), nullptr);
}

// The copy's family record says "GEORGIA", so a face made from it would give that name. "Gelasio"
// shows that the carried file was used: the catalogue match is exact, the user's copy is not
// listed, and the default family takes over.
TEST(Available, AUsersCopyOfACatalogueFamilyIsNotOffered) {
  fs::path file = userFolder() / "my-georgia.ttf";
  write(file, withNames(carried("Gelasio-Regular.ttf"), {{1, "GEORGIA"}, {2, "Regular"}}));
  for (const auto& c : Available()) EXPECT_FALSE(c.style == "yours" && c.name == "GEORGIA");
  EXPECT_EQ(Face("GEORGIA", 20).value()->family(), "Gelasio") << "the user's copy is not the default family";
  fs::remove(file);
}

TEST(YourFonts, GroupsStylesAndRefusesWhatItCannotOffer) {
  fs::path dir = fs::path(home->root) / "scan";
  fs::create_directories(dir);
  std::string regular = carried("Poppins-Regular.ttf"), light = carried("Poppins-Light.ttf");
  write(dir / "b-light.otf", withNames(light, {{1, "Tessa One"}, {2, "Light"}}));
  write(dir / "a-regular.TTF", withNames(regular, {{1, " Tessa One "}, {2, "Regular"}}));
  write(dir / "c-bold.ttf", withNames(regular, {{1, "tessa one"}, {2, "Bold"}}));
  write(dir / "lonely.otf", withNames(light, {{1, "Tessa Two"}, {2, "Light"}}));
  write(dir / "maker.ttf", withNames(regular, {{0, "(c) Apple Inc. 2020"}, {1, "Tessa Three"}, {2, "Regular"}}));
  write(dir / "symbols.ttf", withNames(withoutCharacters(regular), {{1, "Tessa Four"}, {2, "Regular"}}));
  write(dir / "georgia.ttf", withNames(regular, {{1, "Georgia"}, {2, "Regular"}}));
  write(dir / "notes.txt", "not a font");
  write(dir / "broken.ttf", "not a font either");
  // Takes the place of the check against the catalogue, so the scan can be tested with a single
  // refused name.
  auto families = findYourFonts({dir.string(), (dir / "missing").string()}, [](std::string_view f) {
    return f == "Georgia";
  });
  ASSERT_EQ(families.size(), 2u);
  EXPECT_EQ(families[0].name, "Tessa One");
  EXPECT_EQ(families[0].files, (std::array<std::string, 4>{(dir / "a-regular.TTF").string(),
                                                          (dir / "c-bold.ttf").string(), "", ""}));
  EXPECT_EQ(families[1].name, "Tessa Two");
  EXPECT_EQ(families[1].files[0], (dir / "lonely.otf").string());
}

// Case and spaces do not matter, and an empty name counts as regular. One unknown word spoils the
// whole name: "Bold Condensed" gives -1, not 1.
TEST(YourFonts, StyleOfTheSubFamily) {
  struct Case {
    std::string_view sub;
    int style;
  } cases[] = {{"", 0},          {"Book", 0},        {" Regular ", 0},  {"Standard", 0},       {"Bold", 1},
               {"Italic", 2},    {"Oblique", 2},     {"BoldItalic", 3}, {"Bold  Italic", 3},   {"bold oblique", 3},
               {"Light", -1},    {"SemiBold", -1},   {"Bold Condensed", -1}};
  for (const auto& c : cases) EXPECT_EQ(styleOf(c.sub), c.style) << c.sub;
}

// The family must not be drawn before its file is removed. A font once loaded stays in the face
// cache, and Face would then return it instead of falling back.
TEST(YourFonts, ADeletedFileFallsBackAndIsNoLongerServed) {
  fs::path file = userFolder() / "gone.ttf";
  write(file, withNames(carried("Allura-Regular.ttf"), {{1, "Tessa Gone"}, {2, "Regular"}}));
  ASSERT_NE(named(Available(), "Tessa Gone"), nullptr);
  std::string key = fileKey(file.string());
  fs::remove(file);
  auto face = Face("Tessa Gone", 40);
  ASSERT_TRUE(face);
  EXPECT_EQ((*face)->family(), "Gelasio");
  auto bytes = YourFile(key);
  ASSERT_FALSE(bytes);
  EXPECT_TRUE(bytes.error().is(fileDoesNotExist()));
}

// Only the regular and italic slots are filled. Italic therefore has a file of its own, while bold
// returns the regular face with styled false, leaving the caller to imitate it. The lower-case
// query shows that user families are matched without case.
TEST(YourFonts, AUsersFamilyDrawsWithItsOwnStyles) {
  fs::path dir = userFolder();
  std::string regular = carried("Poppins-Regular.ttf");
  write(dir / "mine.ttf", withNames(regular, {{1, "Tessa Mine"}, {2, "Regular"}}));
  write(dir / "mine-i.ttf", withNames(carried("Poppins-Light.ttf"), {{1, "Tessa Mine"}, {2, "Italic"}}));
  EXPECT_TRUE(HasItalic("tessa mine"));
  auto styled = StyledFace("Tessa Mine", false, true, 30);
  ASSERT_TRUE(styled);
  EXPECT_TRUE(styled->styled);
  auto bold = StyledFace("Tessa Mine", true, false, 30);
  ASSERT_TRUE(bold);
  EXPECT_FALSE(bold->styled);
  EXPECT_EQ(bold->face->family(), "Tessa Mine");
  auto list = Available();
  const Choice* c = named(list, "Tessa Mine");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->italic);
  EXPECT_EQ(c->variants, (std::map<std::string, std::string>{
                             {"italic", "/api/fonts/yours/" + fileKey((dir / "mine-i.ttf").string())}}));
}

// A name with a slash or backslash anywhere, even at the end, gets the refusal message; a
// well-formed but unknown name gets the shared missing-file error.
TEST(Files, BundledFileRefusesPathsAndServesTheLicences) {
  for (std::string_view bad : {"../x", "a/b.ttf", "..\\x", "x\\"}) {
    auto r = BundledFile(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().message(), "no such font file");
  }
  auto lic = BundledFile("LICENSES.txt");
  ASSERT_TRUE(lic);
  EXPECT_NE(lic->find("SIL OPEN FONT LICENSE Version 1.1"), std::string_view::npos);
  for (std::string_view font : {"Great Vibes", "Poppins", "Gelasio"}) EXPECT_NE(lic->find(font), std::string_view::npos);
  auto gv = BundledFile("GreatVibes-Regular.ttf");
  ASSERT_TRUE(gv);
  EXPECT_GT(gv->size(), 10000u);
  auto none = BundledFile("Nothing.ttf");
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(fileDoesNotExist()));
}

// The names reach the fallback by different ways. "bahnschrift" fails the exact catalogue match,
// "Bahnschrift" is listed but has no file here, and "Georgia" is the default itself, replaced
// inside load.
TEST(Faces, MissingFamiliesFallBackToTheCarriedFace) {
  for (std::string_view family : {"bahnschrift", "Bahnschrift", "Georgia", "Segoe UI Light", "No Such Family"}) {
    auto face = Face(family, 40);
    ASSERT_TRUE(face) << family;
    EXPECT_EQ((*face)->family(), "Gelasio") << family;
    // Sizes are kept in 1/64 pixel, so 40 pixels give 2560.
    EXPECT_EQ((*face)->scale(), 40 * 64);
  }
  auto gv = Face("Great Vibes", 40);
  ASSERT_TRUE(gv);
  EXPECT_EQ((*gv)->family(), "Great Vibes");
}

// Garamond's row leaves bold italic empty, Georgia names an italic file that is not installed, and
// the other two have no row at all. All of them must still give a face.
TEST(Faces, StylesWithoutFilesAreImitated) {
  struct Case {
    std::string_view family;
    bool bold, italic;
  } cases[] = {{"Garamond", true, true}, {"Great Vibes", true, false}, {"Georgia", false, true}, {"Poppins", true, true}};
  for (const auto& c : cases) {
    auto s = StyledFace(c.family, c.bold, c.italic, 20);
    ASSERT_TRUE(s) << c.family;
    EXPECT_FALSE(s->styled) << c.family;
  }
  EXPECT_FALSE(HasItalic("Great Vibes"));
  EXPECT_EQ(Variant("Garamond", true, true).file, "");
  // The file name is reported even though the file is not there; only found tells whether it can
  // be used.
  EXPECT_EQ(Variant("Georgia", true, true).file, "georgiaz.ttf");
}

TEST(Faces, OwnFacesAndTheirErrors) {
  auto own = Own("Poppins-Regular.ttf", 12);
  ASSERT_TRUE(own);
  EXPECT_EQ((*own)->family(), "Poppins");
  auto missing = Own("Nothing.ttf", 12);
  ASSERT_FALSE(missing);
  // The message carries the "bundled/" prefix that Own adds before reading.
  EXPECT_EQ(missing.error().message(), "font file bundled/Nothing.ttf missing");
  auto unread = readFont("NoSuchFile.TTF");
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error().message(), "font file NoSuchFile.TTF missing");
}

TEST(Shaping, KerningComesFromThePairTableAndEveryCharacterKeepsItsGlyph) {
  auto face = Face("Outfit", 100);
  ASSERT_TRUE(face);
  auto av = (*face)->shape("AV");
  ASSERT_EQ(av.size(), 2u);
  // The width counts the kerning between A and V but none after V, so it is smaller than the two
  // plain advances only if the pair was moved closer.
  EXPECT_LT(FontFace::width(av, 0, 2), av[0].plain + av[1].plain) << "no pair kerning";
  auto fi = (*face)->shape("ffi fl");  // joined into ligatures when shaped plainly
  // Five letters and a space must stay six glyphs; a ligature would give fewer.
  EXPECT_EQ(fi.size(), 6u);
  EXPECT_EQ(FontFace::width(fi, 0, 0), 0);
}

// The origin is at (10, 100) pixels with y growing downwards, so the H stands on row 100. Its top
// row must lie above that but less than one em of 50 pixels up, between 50 and 100. Pixels more
// than half covered are counted, to show that the letter is really filled.
TEST(Shaping, GlyphsDraw) {
  auto face = Face("Poppins", 50);
  ASSERT_TRUE(face);
  auto run = (*face)->shape("H");
  ASSERT_EQ(run.size(), 1u);
  int drawn = 0, top = 0;
  (*face)->draw(run[0].id, 10 * 64, 100 * 64, [&](const Coverage& c) {
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) drawn += c.pixels[y * c.pitch + x] > 128;
    top = c.top;
  });
  EXPECT_GT(drawn, 200);
  EXPECT_LT(top, 100);
  EXPECT_GT(top, 100 - 50);
  EXPECT_GT((*face)->ascent(), 30);
  EXPECT_GT((*face)->descent(), 5);
}

}  // namespace
}  // namespace fonts
