/*
 * Checks that album documents keep their content and exact text when read and written as JSON, and
 * that damaged ones end in a readable error. Two fixture files are read, written again and
 * compared byte for byte, while short inline documents pin single rules such as null against empty
 * lists, letter case and unknown keys. Most tests go through ReadAlbum and WriteAlbum; single
 * records go through compact and Decode. The last test covers UsedPhotoIDs, which gathers photo
 * ids from the boxes of an album.
 */
#include "album/json.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "album/testdata/full_album.h"

namespace album {
namespace {

// Binary mode keeps line ends as they are on disk, which the byte comparisons rely on. A file that
// cannot be opened gives an empty string rather than an error.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(TV_TEST_DIR) + "/testdata/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The fixtures are indented by 2 and end in a newline, which WriteAlbum does not add.
std::string write(const Album& a) { return WriteAlbum(a, 2) + "\n"; }

// Writes any record on one line without indentation, so expected texts can be given whole and a
// key too many or too few shows at once.
template <class T>
std::string compact(const T& v) {
  return core::json::to_text(v);
}

TEST(AlbumFile, FullAlbumRoundTripsByteForByte) {
  std::string text = readFixture("full_album.json");
  // Catches a missing fixture here, before it turns into a puzzling parse error.
  ASSERT_FALSE(text.empty());
  auto a = ReadAlbum(text);
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_EQ(write(*a), text);
  // The fixture is exactly what the album built in code writes (the right-page spacing left out).
  Album built = testdata::fullAlbum();
  EXPECT_EQ(write(built), text);
  // Equal text would not reveal a value that writing drops, so the parsed parts are also compared
  // with those built in code.
  EXPECT_EQ(a->spreads, built.spreads);
  EXPECT_EQ(a->photos, built.photos);
  EXPECT_EQ(a->why, built.why);
  EXPECT_EQ(a->sharedPaper, built.sharedPaper);
  EXPECT_FALSE(a->spec.right.has_value());
}

TEST(AlbumFile, SparseAlbumRoundTripsByteForByte) {
  std::string text = readFixture("sparse_album.json");
  auto a = ReadAlbum(text);
  ASSERT_TRUE(a.has_value()) << a.error().message();
  // A null list is a state of its own, apart from an empty one, and must survive for the text to
  // match again.
  EXPECT_TRUE(a->photos.IsNull());
  EXPECT_TRUE(a->spreads.IsNull());
  EXPECT_EQ(a->cover, CoverGuide{});
  EXPECT_EQ(write(*a), text);
}

TEST(AlbumFile, NullAndEmptyListsKeepTheirForm) {
  // The three spreads hold the three forms of a list: null, empty and missing. Missing and null
  // both read as null and are written as null, while [] stays [].
  auto a = ReadAlbum(R"({"photos":[],"spreads":[{"boxes":null},{"boxes":[]},{}]})");
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_FALSE(a->photos.IsNull());
  ASSERT_EQ(a->spreads.size(), 3u);
  EXPECT_TRUE(a->spreads[0].boxes.IsNull());
  EXPECT_FALSE(a->spreads[1].boxes.IsNull());
  EXPECT_TRUE(a->spreads[2].boxes.IsNull());
  auto v = *core::json::parse(WriteAlbum(*a));
  EXPECT_EQ(core::json::dump(v["photos"]), "[]");
  EXPECT_EQ(core::json::dump(v["spreads"][0]["boxes"]), "null");
  EXPECT_EQ(core::json::dump(v["spreads"][1]["boxes"]), "[]");
  EXPECT_EQ(core::json::dump(v["spreads"][2]["boxes"]), "null");
  // Spreads with null or empty boxes must pass through the id search without adding anything.
  EXPECT_TRUE(UsedPhotoIDs(*a).empty());
}

// Pins which keys a default record always writes, and their order. A record whose keys may all be
// left out comes out as {}. A new field that is always written, or a changed order, fails here and
// would also change saved files.
TEST(AlbumFile, EmptyRecordsWriteOnlyTheirAlwaysKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {compact(Album{}),
       R"({"spec":{"pageWidth":0,"pageHeight":0,"spreads":0,"margin":0,"gap":0,"gutter":0,"bleed":0,"safeZone":0,)"
       R"("maxCrop":0,"layflat":false},"photos":null,"spreads":null,"style":{"border":0,"borderColour":"",)"
       R"("corner":0,"shadow":0},"rules":{"minSpreads":0,"maxSpreads":0,"multiple":0},"cover":{}})"},
      {compact(Spread{}), R"({"index":0,"layoutName":"","moment":0,"boxes":null})"},
      {compact(PhotoBox{}),
       R"({"photoId":0,"area":{"x":0,"y":0,"width":0,"height":0},"crop":0,"focusX":0,"focusY":0})"},
      {compact(TextBox{}),
       R"({"id":0,"area":{"x":0,"y":0,"width":0,"height":0},"text":"","font":"","size":0,"colour":"","align":""})"},
      {compact(TextLook{}), R"({"font":"","size":0,"colour":"","align":""})"},
      {compact(Block{}), R"({"area":{"x":0,"y":0,"width":0,"height":0},"colour":""})"},
      {compact(Ornament{}), R"({"name":"","area":{"x":0,"y":0,"width":0,"height":0}})"},
      {compact(Holder{}), R"({"kind":"","at":0})"},
      {compact(BoxFrame{}), R"({"border":0,"borderColour":"","corner":0})"},
      {compact(BoxLook{}), "{}"},
      {compact(WordsPhoto{}), R"({"photoId":0,"focusX":0,"focusY":0})"},
      {compact(Echo{}), R"({"colour":""})"},
      {compact(Pattern{}), R"({"name":"","colour":"","opacity":0,"size":0})"},
      {compact(Texture{}), R"({"name":"","strength":0})"},
      {compact(Backdrop{}), R"({"photoId":0,"page":"","blur":0,"fade":0,"focusX":0,"focusY":0})"},
      {compact(Paper{}), "{}"},
      {compact(Look{}), "{}"},
      {compact(Spacing{}), R"({"left":{"margin":0,"gap":0},"right":{"margin":0,"gap":0}})"},
      {compact(CoverGuide{}), "{}"},
      {compact(album::Why{}), R"({"id":0,"reason":""})"},
      {compact(Shape{}), "{}"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(AlbumFile, RightPageSpacingIsNeverWrittenNorRead) {
  Spec s = NewSpec(10, 10, 20);
  // The value is set on purpose, so that its absence from the text shows it was skipped and not
  // merely empty.
  s.right = PageSpacing{1, 1, true};
  std::string text = compact(s);
  EXPECT_EQ(text.find("right"), std::string::npos) << text;
  Spec back;
  // Both spellings are tried because keys match without letter case. pageWidth stands beside them
  // to show that the rest of the object was read.
  auto v = core::json::parse(R"({"pageWidth":10,"right":{"margin":1,"gap":1},"Right":{"margin":2}})");
  ASSERT_TRUE(v.has_value());
  ASSERT_TRUE(Decode(*v, back).has_value());
  EXPECT_EQ(back.pageWidth, 10);
  EXPECT_FALSE(back.right.has_value());
}

TEST(AlbumFile, KeysMatchWithoutCaseAndUnknownKeysAreIgnored) {
  auto a = ReadAlbum(R"({
    "SPEC": {"PageWidth": 8.5, "pageheight": 11, "spreads": 2, "futureSpacing": [1, 2]},
    "Spreads": [{"INDEX": 4, "Boxes": [{"PhotoID": 3, "AREA": {"X": 1, "Width": 2}}], "glitter": true}],
    "coverdate": "May", "version": 99, "newRecord": {"a": [1, {"b": null}]}
  })");
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_EQ(a->spec.pageWidth, 8.5);
  EXPECT_EQ(a->spec.pageHeight, 11);
  EXPECT_EQ(a->coverDate, "May");
  ASSERT_EQ(a->spreads.size(), 1u);
  EXPECT_EQ(a->spreads[0].index, 4);
  ASSERT_EQ(a->spreads[0].boxes.size(), 1u);
  EXPECT_EQ(a->spreads[0].boxes[0].photoId, 3);
  // The keys for y and height are missing from the input, so they read as 0.
  EXPECT_EQ(a->spreads[0].boxes[0].area, (Area{1, 0, 2, 0}));
}

TEST(AlbumFile, NullRecordsReadAsAbsent) {
  // A null where a record is expected reads as the absent or default record. Inside a list it
  // still takes its place: texts holding one null gives one default TextBox, not an empty list.
  auto a = ReadAlbum(R"({"sharedPaper":null,"cover":null,"why":null,"spec":null,
    "spreads":[{"pattern":null,"made":null,"texts":[null],"boxes":[{"frame":null,"holders":null}]}]})");
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_FALSE(a->sharedPaper.has_value());
  EXPECT_EQ(a->cover, CoverGuide{});
  EXPECT_TRUE(a->why.empty());
  ASSERT_EQ(a->spreads.size(), 1u);
  EXPECT_FALSE(a->spreads[0].pattern.has_value());
  ASSERT_EQ(a->spreads[0].texts.size(), 1u);
  EXPECT_EQ(a->spreads[0].texts[0], TextBox{});
  EXPECT_FALSE(a->spreads[0].boxes[0].frame.has_value());
}

TEST(AlbumFile, DamagedFilesGiveClearErrors) {
  // The path in a message grows from the outside in, as in spreads[1]: boxes[0]: area. When a list
  // item is itself of the wrong kind, the message names the list and the item number instead, as
  // in field "echoes" item 0.
  const std::pair<std::string, std::string> cases[] = {
      {"", "reading album: unexpected end of JSON input"},
      {"   ", "reading album: unexpected end of JSON input"},
      {R"({"spec": {"pageWidth": 12,)", "reading album: "},
      {"null", "reading album: the document should be an object, not null"},
      {"[]", "reading album: the document should be an object, not a list"},
      {"\"album\"", "reading album: the document should be an object, not text"},
      {"PK\x03\x04", "reading album: invalid JSON at line 1, column 1"},
      {R"({"spec": 3})", R"(reading album: field "spec" should be an object, not a number)"},
      {R"({"spec": {"pageWidth": "12in"}})", R"(reading album: spec: field "pageWidth" should be a number, not text)"},
      {R"({"spreads": {}})", R"(reading album: field "spreads" should be a list, not an object)"},
      {R"({"spreads": [{}, {"boxes": [{"area": {"x": "1"}}]}]})",
       R"(reading album: spreads[1]: boxes[0]: area: field "x" should be a number, not text)"},
      {R"({"spreads": [{"index": 1.5}]})", R"(reading album: spreads[0]: field "index" should be a whole number, not 1.5)"},
      {R"({"spreads": [{"index": 1e30}]})",
       R"(reading album: spreads[0]: field "index" should be a whole number from -9223372036854775808 to )"
       R"(9223372036854775807, not 1e+30)"},
      {R"({"spreads": [{"texts": [{"echoes": [7]}]}]})",
       R"(reading album: spreads[0]: texts[0]: field "echoes" item 0 should be an object, not a number)"},
      {R"({"why": [{"id": "x"}]})", R"(reading album: why[0]: field "id" should be a whole number, not text)"},
      {R"({"why": [[]]})", R"(reading album: field "why" item 0 should be an object, not a list)"},
      {R"({"photos": [{"width": "wide"}]})", R"(reading album: photos[0]: field "width" should be a whole number, not text)"},
      {R"({"photos": [{"faces": [{"points": [0.1, "x"]}]}]})",
       R"(reading album: photos[0]: faces[0]: field "points" item 1 should be a number, not text)"},
      {R"({"photos": [{"takenAt": "yesterday"}]})",
       R"(reading album: photos[0]: field "takenAt" should be a date and time such as 2024-06-01T15:04:05+02:00, )"
       R"(not "yesterday")"},
      {R"({"photos": 5})", R"(reading album: field "photos" should be a list, not a number)"},
      {R"({"allowRepeats": "yes"})", R"(reading album: field "allowRepeats" should be true or false, not text)"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    auto a = ReadAlbum(text);
    ASSERT_FALSE(a.has_value());
    // Only the start of the message is compared, so a case can leave the parser's own wording
    // open, as the cut-off document does with just "reading album: ". A message shorter than
    // expected still fails.
    EXPECT_EQ(a.error().message().substr(0, want.size()), want) << a.error().message();
  }
}

TEST(AlbumFile, EveryCutOfAFileFailsCleanly) {
  // A file cut short anywhere (a crash of another program, a full disk) reads as an error.
  std::string text = readFixture("full_album.json");
  // This is the index of the closing brace. Cuts stay below it because a text that lacks only its
  // trailing newline is a complete document and would read without error.
  size_t end = text.find_last_not_of(" \n");
  // Each prefix is parsed from its start, so the time grows with the square of the fixture's size.
  for (size_t n = 0; n < end; n += 1) {
    auto a = ReadAlbum(std::string_view(text).substr(0, n));
    ASSERT_FALSE(a.has_value()) << n;
  }
}

TEST(AlbumFile, DeepNestingDoesNotCrash) {
  // The 200000 nested lists sit under an unknown key, so they must be parsed and then ignored
  // without exhausting the stack. The lists are balanced, so the document is valid and its one
  // spread must be there.
  std::string deep = R"({"spreads":[{"newThing":)" + std::string(200000, '[') + std::string(200000, ']') + "}]}";
  auto a = ReadAlbum(deep);
  ASSERT_TRUE(a.has_value()) << a.error().message();
  EXPECT_EQ(a->spreads.size(), 1u);
  // The same depth without closing brackets is invalid and must come back as an error, not as a
  // crash.
  auto b = ReadAlbum(std::string(200000, '['));
  EXPECT_FALSE(b.has_value());
}

TEST(AlbumFile, NumbersThatAreNotFiniteNeverReachTheFile) {
  Album a;
  Spread s;
  PhotoBox b;
  // JSON has no form for NaN or infinity, so such numbers are written as 0. Finite neighbours keep
  // their values: the area comes out as 0, 1, 0, 2.
  b.area = Area{std::numeric_limits<double>::quiet_NaN(), 1, std::numeric_limits<double>::infinity(), 2};
  // A zoom that is not finite disappears altogether, since its key is left out when empty.
  b.zoom = std::numeric_limits<double>::quiet_NaN();
  b.focusX = -std::numeric_limits<double>::infinity();
  s.boxes = {b};
  a.spreads = {s};
  std::string text = write(a);
  EXPECT_EQ(compact(b), R"({"photoId":0,"area":{"x":0,"y":1,"width":0,"height":2},"crop":0,"focusX":0,"focusY":0})");
  // Reading the text again shows that the document stayed valid JSON.
  auto back = ReadAlbum(text);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->spreads[0].boxes[0].area, (Area{0, 1, 0, 2}));
  EXPECT_EQ(back->spreads[0].boxes[0].focusX, 0);
}

TEST(UsedPhotoIDs, BoxesOnlyEachIdOnce) {
  Album a = testdata::fullAlbum();
  // Photo 1 stands in a box, a backdrop and photo-filled words; photo 0 in one box.
  auto used = UsedPhotoIDs(a);
  EXPECT_EQ(used, (std::set<int64_t>{0, 1}));
  // A second spread with photo 0 again adds nothing; a backdrop-only photo is not counted.
  Spread again;
  PhotoBox box;
  box.photoId = 0;
  again.boxes = {box};
  // Photo 7 stands only in this backdrop, so it would raise the count to 3 if backdrops were
  // searched.
  again.backdrop = Backdrop{7, "spread", 0, 0, 0.5, 0.5};
  a.spreads.push_back(again);
  EXPECT_EQ(UsedPhotoIDs(a).size(), 2u);
  EXPECT_EQ(UsedPhotoIDs(a).count(7), 0u);
  EXPECT_TRUE(UsedPhotoIDs(Album{}).empty());
}

}  // namespace
}  // namespace album
