#pragma once
// The spread designs and looks the program knows by id: one row each, with the name that undo
// steps and the library give it and what kind of design it is. Every part of the program that
// names a design asks this one table.
#include <span>
#include <string_view>
#include <vector>

namespace covers {

struct cover;

struct spreadDesign {
  std::string_view id;
  std::string_view name;
  // A look the program lays out itself; a spread laid out by one may carry its id or its name as
  // its layout name, and keeps its arrangement.
  bool madeLook = false;
  // A loose-print finish that can be laid over a spread's prints.
  bool finish = false;
  // A title grid: one page cut into equal cells, one of them a coloured title tile.
  bool grid = false;
};

// Every row, in a fixed order.
const std::vector<spreadDesign>& spreadDesigns();
// The row of an id; none for an unknown one.
const spreadDesign* findDesign(std::string_view id);
// The name that undo labels give a design: a cover design's catalogue name, else the spread
// design's ("polaroids" → "Polaroids"); empty for an unknown id.
std::string_view labelOfDesign(std::string_view id);
// The title of a spread look: a finish, a paper look or a title grid ("titlegrid-right" → "Title
// grid"); any other id is its own title. Options built from a look are named by it.
std::string designName(std::string_view id);
inline std::string lookTitle(std::string_view id) { return designName(id); }
// Whether the layout name is one of the looks the program makes (the finishes and the paper
// looks), by id or by title: a spread so named got its arrangement from a design.
bool isDesignedLayoutName(std::string_view layoutName);
// Whether the design is a loose-print finish.
bool isFinish(std::string_view design);
// The looks the program lays out itself, in table order: the finishes, then the paper looks.
std::vector<std::string_view> madeLooks();

// ---- cover designs ----

// Draws a whole cover spread through the cover kit; it cannot fail.
using coverDraw = void (*)(cover&);

// One design of the cover catalogue.
struct coverDesign {
  std::string_view id;
  std::string_view name;
  // Without a cover colour of its own the cover takes the deep colour of its photo, not the soft.
  bool deep = false;
  bool over = false;  // kept with the record; nothing reads it
  // Each page's contents are moved down to sit centred once drawn.
  bool grouped = false;
  // Offered first among the designs.
  bool featured = false;
  // None for the designs the cover frame draws itself, and for those not yet part of the program.
  coverDraw draw = nullptr;
};

// One group of the catalogue, as the photographer finds it: the designs of one table, in table
// order.
struct coverGroup {
  std::string_view id;    // "birthday"
  std::string_view name;  // "Birthday"
  std::span<const coverDesign> designs;
};

// The groups in the order the catalogue joins them: the neutral designs, the occasion groups
// (birthday, wedding, family, portrait, graduation, newborn, travel) and the everyday designs.
const std::vector<coverGroup>& coverGroups();
// The whole catalogue: every group's designs, in the groups' order. Made once, on first use, and
// only read afterwards.
const std::vector<coverDesign>& coverDesigns();
// The ids of `coverDesigns`, in its order.
const std::vector<std::string_view>& coverDesignIDs();
// The featured ids, in catalogue order.
const std::vector<std::string_view>& featuredDesigns();
// The first record with exactly this id; an empty record (no draw, no flags) for an unknown one.
coverDesign coverDesignOf(std::string_view id);
// Whether the id names a catalogue design.
bool isCoverDesign(std::string_view id);

// ---- how a design name is drawn ----
// Besides the catalogue: the classic cover looks, the quiet ones among them (the last 13), the
// loose-print finishes and the paper looks, each in its fixed order. No name stands in two of
// these lists or in the catalogue, apart from the quiet looks being classic ones.
const std::vector<std::string_view>& classicLooks();
const std::vector<std::string_view>& quietLooks();
const std::vector<std::string_view>& finishes();
const std::vector<std::string_view>& paperLooks();
// A catalogue design or a classic look.
bool isCoverName(std::string_view name);

}  // namespace covers
