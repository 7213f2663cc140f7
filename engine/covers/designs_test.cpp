/*
 * Pins down the cover catalogue and the table of spread designs against lists written out by hand.
 * The catalogue is compared row by row, then by the places where its groups meet, and then group
 * by group with the joined result. Further tests cover the featured list, exact lookup of ids, and
 * the three ways a name is used: as an undo label, as a look title and as a layout name. Order is
 * checked along with content, so adding, moving or renaming a design means changing the lists here
 * too.
 */
#include "covers/designs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace covers {
namespace {

// Every cover design in catalogue order, with its flags: d deep, o over, g grouped.
struct catalogueRow {
  std::string_view id;
  std::string_view name;
  // Any mix of the three letters in any order; an empty text means that none of the flags is set.
  std::string_view flags;
};
// Ids are unique here but names are not: "typeset" and "bigtitle" are both "Big title", and "arch"
// and "archway" are both "Arch". A new design goes in at the place where its group table puts it,
// since rows are compared by position.
constexpr catalogueRow kCatalogue[] = {
      {"plain", "Plain", ""},
      {"band", "Colour band", "d"},
      {"window", "Window", "dg"},
      {"mosaic", "Mosaic", "d"},
      {"film", "Film strip", ""},
      {"polaroid", "Polaroid", "og"},
      {"tint", "Tinted photo", "do"},
      {"circle", "Circle", "g"},
      {"typeset", "Big title", "d"},
      {"blurframe", "Photo on blur", "dg"},
      {"sash", "Sash", "do"},
      {"arches", "Two arches", "g"},
      {"panel", "Side panel", "d"},
      {"contact", "Contact sheet", "g"},
      {"fanned", "Fanned prints", "g"},
      {"upright", "Title down the side", "d"},
      {"scrapbook", "Scrapbook", "g"},
      {"poststamp", "Postage stamp", "dg"},
      {"label", "Label", "do"},
      {"torn", "Torn band", "d"},
      {"onthisday", "On this day", "d"},
      {"bignumber", "The big number", ""},
      {"confetti", "Confetti", "g"},
      {"seal", "The seal", ""},
      {"thennow", "Then and now", ""},
      {"diagonal", "Diagonal", ""},
      {"signature", "Signature", ""},
      {"between", "Between the lines", ""},
      {"poster", "Poster", ""},
      {"balloon", "Balloon", ""},
      {"neon", "Neon sign", "dg"},
      {"bunting", "Bunting", ""},
      {"outline", "Outline age", ""},
      {"gilded", "Gilded", "d"},
      {"ticket", "Ticket", ""},
      {"candy", "Candy stripes", ""},
      {"splitname", "Split name", ""},
      {"sunburst", "Sunburst", ""},
      {"goldscript", "Gold script", "d"},
      {"ampersand", "The ampersand", ""},
      {"cameo", "Cameo", ""},
      {"apart", "Either side", ""},
      {"monogram", "Monogram", "g"},
      {"fade", "Into the dark", "d"},
      {"two", "Two photos", ""},
      {"arch", "Arch", "g"},
      {"twoinitials", "Two initials", ""},
      {"panes", "Window panes", ""},
      {"headline", "Headline", ""},
      {"mirror", "Mirror", ""},
      {"frosted", "Frosted", ""},
      {"gate", "Gate", ""},
      {"stacknames", "Names apart", ""},
      {"monochrome", "Colour on black and white", "d"},
      {"offsetframes", "Offset frames", "g"},
      {"rollcall", "Roll call", ""},
      {"home", "Home", "g"},
      {"circles", "Three circles", "g"},
      {"fourphotos", "Four photos", ""},
      {"triptych", "Three in a row", "g"},
      {"wrap", "Edge to edge", ""},
      {"wall", "Photo wall", "g"},
      {"clothesline", "Washing line", "g"},
      {"steps", "Heights", ""},
      {"ninetiles", "Nine tiles", ""},
      {"crest", "Crest", "dg"},
      {"generations", "Generations", ""},
      {"streetsign", "Street sign", "d"},
      {"tree", "Family tree", "g"},
      {"stripes", "Stripes", "d"},
      {"gazette", "Front page", ""},
      {"nested", "Nested frames", ""},
      {"cornerblock", "Corner block", ""},
      {"capsule", "Capsule", ""},
      {"scatter", "Scatter", ""},
      {"slices", "Slices", ""},
      {"echo", "Echo", ""},
      {"column", "Column", ""},
      {"coverstory", "Cover story", ""},
      {"photoname", "Photo in the name", ""},
      {"ring", "Ring of words", "g"},
      {"behind", "Behind the name", ""},
      {"fourcrops", "Four crops", ""},
      {"crossing", "Crossing circle", "d"},
      {"cornerwords", "Corners", ""},
      {"quiet", "Quiet", ""},
      {"halftone", "Halftone", "d"},
      {"offset", "Offset", ""},
      {"windowcut", "Window cut", "d"},
      {"vintageprint", "Vintage print", "dg"},
      {"initial", "Big initial", ""},
      {"tall", "Tall letters", ""},
      {"pixels", "Pixels", ""},
      {"glow", "Golden hour", ""},
      {"eyeline", "Eye line", ""},
      {"diploma", "Diploma", ""},
      {"tiles", "Tiles", "d"},
      {"spotlight", "Spotlight", "d"},
      {"timeline", "Timeline", ""},
      {"bigtitle", "Big title", ""},
      {"mortarboard", "Mortarboard", "g"},
      {"jersey", "Jersey", "d"},
      {"pennant", "Pennant", ""},
      {"notebook", "Notebook", "g"},
      {"honours", "Honours", "d"},
      {"rosette", "Rosette", ""},
      {"chalkboard", "Chalkboard", "d"},
      {"bookshelf", "Bookshelf", ""},
      {"blueprint", "Blueprint", "d"},
      {"tassel", "Tassel", "d"},
      {"yearbook", "Yearbook", ""},
      {"goldbar", "Gold bar", "d"},
      {"badges", "Three badges", "g"},
      {"recordcard", "Record card", ""},
      {"birthcard", "Birth card", ""},
      {"crescent", "Crescent moon", "d"},
      {"little", "Little", ""},
      {"wave", "Wave", ""},
      {"gallery", "Gallery", ""},
      {"cloud", "Cloud", ""},
      {"stitched", "Stitched", ""},
      {"blocks", "Baby blocks", ""},
      {"firstyear", "First year", ""},
      {"softglow", "Soft glow", ""},
      {"gingham", "Gingham", ""},
      {"nametag", "Name band", ""},
      {"scallop", "Scallop", ""},
      {"lowercase", "Lowercase", ""},
      {"mobile", "Mobile", ""},
      {"envelope", "Envelope", ""},
      {"blob", "Soft shape", ""},
      {"layered", "Layered prints", ""},
      {"weeks", "Week by week", ""},
      {"passport", "Passport stamp", ""},
      {"horizon", "Horizon", ""},
      {"panorama", "Panorama band", ""},
      {"tornphoto", "Torn photo", "d"},
      {"boarding", "Boarding pass", ""},
      {"postcardphoto", "Postcard", ""},
      {"luggage", "Luggage tag", ""},
      {"compass", "Compass", ""},
      {"windowseat", "Window seat", ""},
      {"route", "The route", ""},
      {"pile", "Pile of prints", ""},
      {"travelposter", "Travel poster", "d"},
      {"coords", "Coordinates", ""},
      {"sunset", "Setting sun", "d"},
      {"triwide", "Three panels", ""},
      {"globe", "Globe", ""},
      {"destinations", "Destinations", ""},
      {"fullphoto", "Full photo", "d"},
      {"wraparound", "Wrap-around", ""},
      {"linedframe", "Fine frame", "g"},
      {"archway", "Arch", "g"},
      {"ruledtitle", "Title between lines", "d"},
};

TEST(CoverCatalogue, HoldsEveryDesignInJoinOrderWithItsNameAndFlags) {
  const auto& all = coverDesigns();
  // Stops the test when the sizes differ, because the loop below uses one index for both lists.
  ASSERT_EQ(all.size(), std::size(kCatalogue));
  for (size_t i = 0; i < all.size(); ++i) {
    const catalogueRow& want = kCatalogue[i];
    // Names the place, counted from one, and the expected id in each failure. After an insertion
    // every later row fails, so the first message shows where the lists part.
    SCOPED_TRACE(testing::Message() << "position " << i + 1 << " " << want.id);
    EXPECT_EQ(all[i].id, want.id);
    EXPECT_EQ(all[i].name, want.name);
    // A flag is set when its letter occurs anywhere in the text, so "do" expects deep and over but
    // not grouped.
    EXPECT_EQ(all[i].deep, want.flags.find('d') != std::string_view::npos);
    EXPECT_EQ(all[i].grouped, want.flags.find('g') != std::string_view::npos);
    // Only the neutral designs' over flags are known; the others are kept unset.
    EXPECT_EQ(all[i].over, want.flags.find('o') != std::string_view::npos);
    // Also ties the separate list of ids to the same order as the records.
    EXPECT_EQ(coverDesignIDs()[i], want.id);
  }
}

TEST(CoverCatalogue, GroupsStartWhereTheJoinPutsThem) {
  // The first and last design of each group, at its one-based place in the catalogue.
  const std::pair<size_t, std::string_view> edges[] = {
      {1, "plain"},       {21, "onthisday"},  {22, "bignumber"},  {39, "goldscript"}, {40, "ampersand"},
      {51, "frosted"},    {55, "offsetframes"}, {56, "rollcall"},  {75, "scatter"},    {76, "slices"},
      {95, "eyeline"},    {96, "diploma"},    {114, "recordcard"}, {115, "birthcard"}, {133, "weeks"},
      {134, "passport"},  {150, "destinations"}, {151, "fullphoto"}, {155, "ruledtitle"},
  };
  // Places count from one and the list from zero, so place 22 reads index 21. `at` throws on a
  // list that is too short, which fails the test instead of reading past the end. Place 51 is an
  // inner point of the wedding group, which runs from 40 to 55.
  for (const auto& [place, id] : edges) EXPECT_EQ(coverDesignIDs().at(place - 1), id) << place;
}

// The groups the photographer browses are the tables the catalogue is joined from, in its order.
TEST(CoverCatalogue, GroupsAreTheJoinedTablesWithTheirNames) {
  struct group {
    std::string_view id, name;
    size_t size;
  };
  // The sizes add up to the edges tested above: 21 neutral designs end at place 21, 18 birthday
  // designs at 39, 16 wedding designs at 55, and so on up to 155.
  const std::vector<group> want = {{"neutral", "Neutral", 21},  {"birthday", "Birthday", 18},
                                   {"wedding", "Wedding", 16},  {"family", "Family", 20},
                                   {"portrait", "Portrait", 20}, {"graduation", "Graduation", 19},
                                   {"newborn", "Newborn", 19},  {"travel", "Travel", 17},
                                   {"everyday", "Everyday", 5}};
  const auto& groups = coverGroups();
  ASSERT_EQ(groups.size(), want.size());
  // Collects the ids by walking the groups afresh, so the comparison at the end shows that the
  // catalogue neither drops, repeats nor reorders a design of any group.
  std::vector<std::string_view> joined;
  for (size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE(want[g].id);
    EXPECT_EQ(groups[g].id, want[g].id);
    EXPECT_EQ(groups[g].name, want[g].name);
    EXPECT_EQ(groups[g].designs.size(), want[g].size);
    for (const coverDesign& d : groups[g].designs) joined.push_back(d.id);
  }
  EXPECT_EQ(joined, coverDesignIDs());
}

TEST(CoverCatalogue, IdsNeverRepeatAndNoneIsAlsoALookMadeByTheProgram) {
  std::set<std::string_view> seen;
  // `insert` reports false for an id already in the set. A repeated id would leave the later
  // design out of reach, because `coverDesignOf` returns the first match.
  for (std::string_view id : coverDesignIDs()) EXPECT_TRUE(seen.insert(id).second) << id;
  // A shared id would also hide the look's own name, since `labelOfDesign` asks the catalogue
  // first. "polaroid" and "polaroids" are close but distinct: the first is a cover design, the
  // second a finish.
  for (std::string_view look : madeLooks()) EXPECT_FALSE(isCoverDesign(look)) << look;
}

TEST(CoverCatalogue, FeaturedDesignsInTheirOfferedOrder) {
  // The featured flag has no letter in `kCatalogue`, so this list is where it is checked. The
  // order is that of the catalogue and not a ranking of its own: "plain" comes first because it
  // opens the neutral group.
  const std::vector<std::string_view> want = {
      "plain", "window", "circle", "bignumber", "diagonal", "signature", "between", "neon", "candy",
      "apart", "monogram", "two", "twoinitials", "headline", "stripes", "column", "photoname", "wave",
      "gallery", "travelposter", "fullphoto", "wraparound", "linedframe", "archway", "ruledtitle"};
  EXPECT_EQ(featuredDesigns(), want);
}

// Covers a design with no draw function, several that have one, and ids that must not match.
// "arch" and "archway" share a name, which shows that the lookup goes by id and that one id being
// the start of another does no harm.
TEST(CoverCatalogue, LookingUpAnIdIsExact) {
  struct {
    std::string_view id;
    std::string_view name;  // empty: no design
    bool deep;
    bool grouped;
    bool drawn;  // has a draw function of its own
  } cases[] = {
      {"plain", "Plain", false, false, false},  // drawn by the frame
      {"Plain", "", false, false, false},       // letter case matters
      {"bignumber", "The big number", false, false, true},
      {"neon", "Neon sign", true, true, true},
      {"archway", "Arch", false, true, true},
      {"arch", "Arch", false, true, true},
      {"xyz", "", false, false, false},
      {"", "", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // An unknown id gives a default record, so the same checks work for every case: empty name, no
    // flags and no draw function.
    const coverDesign d = coverDesignOf(c.id);
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.deep, c.deep);
    EXPECT_EQ(d.grouped, c.grouped);
    // The empty name stands for "no design" in the cases, so it also gives the answer expected
    // from `isCoverDesign`.
    EXPECT_EQ(isCoverDesign(c.id), !c.name.empty());
    EXPECT_EQ(d.draw != nullptr, c.drawn);
  }
}

// "band" is found in the catalogue, while "taped", "magazine" and "ghost" are not there and get
// their names from the spread designs. An id in neither place gives an empty label, unlike
// `designName`, which would hand the id back.
TEST(CoverCatalogue, UndoLabelsNameCatalogueDesignsAndKeepTheLooksOwnNames) {
  struct {
    std::string_view id;
    std::string_view name;
  } cases[] = {
      {"band", "Colour band"},   {"plain", "Plain"},          {"taped", "Taped prints"},
      {"magazine", "Magazine"},  {"bigtitle", "Big title"},  {"ruledtitle", "Title between lines"},
      {"ghost", "Ghost photo"},  {"nothing", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(labelOfDesign(c.id), c.name) << c.id;
}

// The two functions read the same rows but differ on title grids: "titlegrid-right" has a title,
// yet is no designed layout name. They also differ on what they accept, because `designName` looks
// up ids alone while `isDesignedLayoutName` takes the title as well.
TEST(CoverCatalogue, LookTitlesAndDesignedLayoutNamesShareTheTable) {
  struct {
    std::string_view name;
    std::string_view title;  // designName
    bool designed;           // isDesignedLayoutName
  } cases[] = {
      {"washi", "Washi tape", true},          {"Washi tape", "Washi tape", true},
      {"ghost", "Ghost photo", true},         {"Two tones", "Two tones", true},
      {"titlegrid-right", "Title grid", false}, {"Title grid", "Title grid", false},
      {"band", "band", false},                {"magazine", "magazine", false},
      {"Custom", "Custom", false},            {"", "", false},
  };
  // "Washi tape" is no id, so `designName` returns it unchanged, which happens to equal the title.
  // "magazine" has a row named "Magazine" but is neither a made look nor a grid, so it keeps its
  // lower-case id.
  for (const auto& c : cases) {
    EXPECT_EQ(designName(c.name), c.title) << c.name;
    EXPECT_EQ(lookTitle(c.name), c.title) << c.name;
    EXPECT_EQ(isDesignedLayoutName(c.name), c.designed) << c.name;
  }
}

TEST(CoverCatalogue, MadeLooksAreTheFinishesThenThePaperLooks) {
  // Seven finishes and then four paper looks. `madeLooks` does not sort, so this holds only while
  // the rows of the table stand in that order.
  const std::vector<std::string_view> want = {"taped",    "washi",    "clipped", "pinned", "corners", "polaroids",
                                              "stamps",   "textured", "twotone", "block",  "ghost"};
  EXPECT_EQ(madeLooks(), want);
}

}  // namespace
}  // namespace covers
