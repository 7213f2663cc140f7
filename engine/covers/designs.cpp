/*
 * Answers questions about designs by id from two sources: the table of spread designs written out
 * here, and the cover catalogue joined from the group tables. The catalogue is built in a chain on
 * first use, from `coverGroups` to `coverDesigns` to the id and featured lists, and each result is
 * kept in a function-local static that later calls share. Lookups are linear, exact and
 * case-sensitive, and yield a null pointer, an empty record or an empty text for an unknown id.
 * The order of rows and groups matters, because the derived lists copy it.
 */
#include "covers/designs.h"

#include <algorithm>

#include "covers/cover_groups.h"

namespace covers {

// Row order is part of the result: `madeLooks`, `finishes` and `paperLooks` filter these rows
// without sorting. A new finish therefore belongs among the finishes at the top, before the paper
// looks. Ids must be unique, since `findDesign` stops at the first match.
const std::vector<spreadDesign>& spreadDesigns() {
  static const std::vector<spreadDesign> rows = {
      {.id = "taped", .name = "Taped prints", .madeLook = true, .finish = true},
      {.id = "washi", .name = "Washi tape", .madeLook = true, .finish = true},
      {.id = "clipped", .name = "Clipped prints", .madeLook = true, .finish = true},
      {.id = "pinned", .name = "Pinned prints", .madeLook = true, .finish = true},
      {.id = "corners", .name = "Photo corners", .madeLook = true, .finish = true},
      {.id = "polaroids", .name = "Polaroids", .madeLook = true, .finish = true},
      {.id = "stamps", .name = "Stamps", .madeLook = true, .finish = true},
      {.id = "textured", .name = "Textured paper", .madeLook = true},
      {.id = "twotone", .name = "Two tones", .madeLook = true},
      {.id = "block", .name = "Colour block", .madeLook = true},
      {.id = "ghost", .name = "Ghost photo", .madeLook = true},
      {.id = "titlegrid", .name = "Title grid", .grid = true},
      {.id = "titlegrid-two", .name = "Title grid", .grid = true},
      {.id = "titlegrid-right", .name = "Title grid", .grid = true},
      {.id = "vintage", .name = "Vintage panel"},
      {.id = "stamp", .name = "Stamp"},
      {.id = "half", .name = "Half and half"},
      {.id = "dark", .name = "Names on dark"},
      {.id = "postcard", .name = "Card"},
      {.id = "onthisday", .name = "On this day"},
      {.id = "weddingtop", .name = "Wedding on top"},
      {.id = "double", .name = "Double exposure"},
      {.id = "fabric", .name = "Names on linen"},
      {.id = "row", .name = "Three in a row"},
      {.id = "strips", .name = "Photo strips"},
      {.id = "torn", .name = "Torn band"},
      {.id = "grid4", .name = "Four photos"},
      {.id = "ghoststamp", .name = "Stamp on dark photo"},
      {.id = "tiltstamp", .name = "Turned stamp"},
      {.id = "clean", .name = "Clean arch"},
      {.id = "book", .name = "Book"},
      {.id = "black", .name = "Black cover"},
      {.id = "plaque", .name = "Plaque"},
      {.id = "magazine", .name = "Magazine"},
      {.id = "names", .name = "Big names"},
      {.id = "date", .name = "Big date"},
      {.id = "plain", .name = "Plain"},
  };
  return rows;
}

// The pointer leads into the static table, which never changes, so it stays good for the rest of
// the program and must not be freed.
const spreadDesign* findDesign(std::string_view id) {
  const auto& rows = spreadDesigns();
  auto it = std::find_if(rows.begin(), rows.end(), [&](const spreadDesign& d) { return d.id == id; });
  return it == rows.end() ? nullptr : &*it;
}

std::string_view labelOfDesign(std::string_view id) {
  // The catalogue's names come last and win, as they would overwrite a label map built from
  // the spread designs.
  const coverDesign c = coverDesignOf(id);
  // An empty id marks the record of an unknown design. The name is a view of the table's text, so
  // it does not depend on the local copy `c`.
  if (!c.id.empty()) return c.name;
  const spreadDesign* d = findDesign(id);
  return d ? d->name : std::string_view();
}

std::string designName(std::string_view id) {
  const spreadDesign* d = findDesign(id);
  // Only made looks and title grids give their name: "titlegrid-two" becomes "Title grid", but
  // "vintage" stays "vintage" although its row has a name. A null row is caught before its flags
  // are read.
  return std::string(d && (d->madeLook || d->grid) ? d->name : id);
}

bool isDesignedLayoutName(std::string_view layoutName) {
  const auto& rows = spreadDesigns();
  return std::any_of(rows.begin(), rows.end(), [&](const spreadDesign& d) {
    // Title grids do not carry this flag, so neither "titlegrid" nor "Title grid" counts as a
    // designed layout.
    return d.madeLook && (layoutName == d.id || layoutName == d.name);
  });
}

bool isFinish(std::string_view design) {
  const spreadDesign* d = findDesign(design);
  return d && d->finish;
}

std::vector<std::string_view> madeLooks() {
  std::vector<std::string_view> out;
  for (const spreadDesign& d : spreadDesigns()) {
    if (d.madeLook) out.push_back(d.id);
  }
  return out;
}

// The order here fixes the place of every design in the catalogue and in the lists made from it.
// Each group holds a span and not a copy, so the tables behind it must live as long as the groups
// do.
const std::vector<coverGroup>& coverGroups() {
  static const std::vector<coverGroup> groups = {
      {"neutral", "Neutral", neutralDesigns()},       {"birthday", "Birthday", birthdayDesigns()},
      {"wedding", "Wedding", weddingDesigns()},       {"family", "Family", familyDesigns()},
      {"portrait", "Portrait", portraitDesigns()},    {"graduation", "Graduation", graduationDesigns()},
      {"newborn", "Newborn", newbornDesigns()},       {"travel", "Travel", travelDesigns()},
      {"everyday", "Everyday", properDesigns()},
  };
  return groups;
}

// Copies the records into one vector, so the spans are walked once and later lookups search a
// single list.
const std::vector<coverDesign>& coverDesigns() {
  static const std::vector<coverDesign> all = [] {
    std::vector<coverDesign> out;
    for (const coverGroup& g : coverGroups()) out.insert(out.end(), g.designs.begin(), g.designs.end());
    return out;
  }();
  return all;
}

// Place i here is the design at place i of `coverDesigns`.
const std::vector<std::string_view>& coverDesignIDs() {
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> out;
    for (const coverDesign& d : coverDesigns()) out.push_back(d.id);
    return out;
  }();
  return ids;
}

const std::vector<std::string_view>& featuredDesigns() {
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> out;
    for (const coverDesign& d : coverDesigns()) {
      if (d.featured) out.push_back(d.id);
    }
    return out;
  }();
  return ids;
}

// Returns a copy, so callers need no null check; for an unknown id the copy has an empty id, which
// `labelOfDesign` relies on.
coverDesign coverDesignOf(std::string_view id) {
  const auto& all = coverDesigns();
  auto it = std::find_if(all.begin(), all.end(), [&](const coverDesign& d) { return d.id == id; });
  return it == all.end() ? coverDesign{} : *it;
}

bool isCoverDesign(std::string_view id) {
  const auto& ids = coverDesignIDs();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

namespace {

bool among(const std::vector<std::string_view>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// The first seven places matter, because `quietLooks` cuts the list there: of 20 names the last
// 13, from "vintage" on, are quiet. A name added before that point shifts the cut.
const std::vector<std::string_view>& classicLooks() {
  static const std::vector<std::string_view> looks = {
      "magazine", "names",  "date",       "clean", "black",  "plaque", "book",
      "vintage",  "stamp",  "half",       "dark",  "postcard", "weddingtop", "double",
      "fabric",   "row",    "strips",     "grid4", "ghoststamp", "tiltstamp"};
  return looks;
}

// Both iterators must come from the same vector, which holds because `classicLooks` returns a
// reference to its static list.
const std::vector<std::string_view>& quietLooks() {
  // The classic looks after the first seven, which draw fronts of their own.
  static const std::vector<std::string_view> looks(classicLooks().begin() + 7, classicLooks().end());
  return looks;
}

const std::vector<std::string_view>& finishes() {
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> out;
    for (const spreadDesign& d : spreadDesigns()) {
      if (d.finish) out.push_back(d.id);
    }
    return out;
  }();
  return ids;
}

// The made looks that are not finishes, so this list and `finishes` together give `madeLooks`.
const std::vector<std::string_view>& paperLooks() {
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> out;
    for (const spreadDesign& d : spreadDesigns()) {
      if (d.madeLook && !d.finish) out.push_back(d.id);
    }
    return out;
  }();
  return ids;
}

// Finishes and paper looks are not cover names: "stamp" passes as a classic look, while "stamps"
// does not.
bool isCoverName(std::string_view name) { return isCoverDesign(name) || among(classicLooks(), name); }

}  // namespace covers
