// The words of each undo step, worked out from a change request before its handler runs.
#include <string>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "studio/answers.h"
#include "studio/studio.h"

namespace studio {

namespace {

using table = std::unordered_map<std::string_view, std::string_view>;

const table& albumChangeLabels() {
  static const table t = {
      {"/api/spreads/new", "Added a spread"},
      {"/api/album/cover", "Cover put on or taken off"},
      {"/api/album/closing", "Added a closing page"},
      {"/api/album/spacing", "Spacing for the whole album"},
      {"/api/album/style", "Photo borders and corners for the whole album"},
      {"/api/album/bleed", "Bleed for the whole album"},
      {"/api/album/rules", "Lab rules"},
      {"/api/album/frames", "Frames for the whole album"},
      {"/api/album/cover-guide", "Lab cover template"},
      {"/api/build", "Designed the album again"},
      {"/api/album/cover-words", "Names and date on the cover"},
      {"/api/plan", "Changed the plan"},
  };
  return t;
}

const table& designLabels() {
  static const table t = {
      {"taped", "Taped prints"},     {"weddingtop", "Wedding on top"},
      {"washi", "Washi tape"},       {"double", "Double exposure"},
      {"pinned", "Pinned prints"},   {"fabric", "Names on linen"},
      {"corners", "Photo corners"},  {"row", "Three in a row"},
      {"clipped", "Clipped prints"}, {"strips", "Photo strips"},
      {"polaroids", "Polaroids"},    {"torn", "Torn band"},
      {"stamps", "Stamps"},          {"grid4", "Four photos"},
      {"textured", "Textured paper"}, {"ghoststamp", "Stamp on dark photo"},
      {"twotone", "Two tones"},      {"tiltstamp", "Turned stamp"},
      {"block", "Colour block"},     {"clean", "Clean arch"},
      {"ghost", "Ghost photo"},      {"book", "Book"},
      {"vintage", "Vintage panel"},  {"black", "Black cover"},
      {"stamp", "Stamp"},            {"plaque", "Plaque"},
      {"half", "Half and half"},     {"magazine", "Magazine"},
      {"dark", "Names on dark"},     {"names", "Big names"},
      {"postcard", "Card"},          {"date", "Big date"},
      {"onthisday", "On this day"},  {"plain", "Plain"},
  };
  return t;
}

const table& spreadChangeLabels() {
  static const table t = {
      {"add", "Added a photo to %s"},
      {"apply-design", "Used one of your layouts on %s"},
      {"area", "Moved or resized a photo on %s"},
      {"areas", "Moved photos on %s"},
      {"arrange", "Arranged %s again"},
      {"fit", "Fitted photos on %s"},
      {"backdrop", "Photo behind %s"},
      {"band", "Colour band on %s"},
      {"prints", "Prints finish on %s"},
      {"background", "Background colour on %s"},
      {"background/reset", "Background put back on %s"},
      {"background/shared", "Background of %s on every spread"},
      {"recentre", "Centred a photo on %s"},
      {"delete", "Deleted %s"},
      {"duplicate", "Copied %s"},
      {"fill", "A photo filled a page on %s"},
      {"flip", "Swapped the left and right pages of %s"},
      {"focus", "Moved a photo inside its frame on %s"},
      {"join-next", "Joined %s with the next"},
      {"kind", "Page type of %s"},
      {"layer", "Changed what's in front on %s"},
      {"layout", "Picked a layout for %s"},
      {"link", "Linked photos on %s"},
      {"look", "Photo look on %s"},
      {"photo-look", "Photo look on %s"},
      {"move", "Moved %s"},
      {"order", "Photo order on %s"},
      {"ornaments/clear", "Removed flowers and drawings from %s"},
      {"ornaments/restore", "Put the flowers and drawings back on %s"},
      {"page-shuffle", "Shuffled a page of %s"},
      {"parts/remove", "Removed a decoration from %s"},
      {"pattern", "Pattern on %s"},
      {"place", "Placed a photo on %s"},
      {"place-in-frame", "Placed a photo on %s"},
      {"remove", "Took a photo off %s"},
      {"replace", "Swapped in another photo on %s"},
      {"send", "Sent a photo away from %s"},
      {"shape", "Photo shape on %s"},
      {"restore", "Put %s back as it was"},
      {"slots", "Drew boxes on %s"},
      {"fill-slot", "Put photos in the boxes on %s"},
      {"shuffle", "Shuffled %s"},
      {"shuffle-photos", "Mixed up which photo goes where on %s"},
      {"spacing", "Space on %s"},
      {"split", "Cut %s in two"},
      {"swap", "Swapped two photos on %s"},
      {"texts", "Added words to %s"},
      {"texture", "Texture on %s"},
      {"tidy", "Tidied %s"},
      {"zoom", "Zoomed a photo on %s"},
  };
  return t;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The pattern with its first "%s" replaced by the words.
std::string fill(std::string_view pattern, std::string_view words) {
  std::string out(pattern);
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, words);
  return out;
}

// The body's fields that labels read; a body that is no JSON object counts as empty, and a
// member of the wrong kind is left out.
struct labelBody {
  std::string design;
  bool all = false;
  bool on = false;
  size_t photoIds = 0;
  size_t spreads = 0;
  size_t keys = 0;
};

size_t listLength(const core::json::Value& obj, std::string_view key) {
  const auto* m = core::json::find(obj, key);
  return m && m->is_array() ? m->size() : 0;
}

labelBody readLabelBody(std::string_view bytes) {
  labelBody b;
  auto v = core::json::parse(bytes);
  if (!v || !v->is_object()) return b;
  if (const auto* m = core::json::find(*v, "design"); m && m->is_string()) b.design = m->get<std::string>();
  if (const auto* m = core::json::find(*v, "all"); m && m->is_boolean()) b.all = m->get<bool>();
  if (const auto* m = core::json::find(*v, "on"); m && m->is_boolean()) b.on = m->get<bool>();
  b.photoIds = listLength(*v, "photoIds");
  b.spreads = listLength(*v, "spreads");
  b.keys = listLength(*v, "keys");
  return b;
}

}  // namespace

std::string severalWords(std::string_view op, std::string_view body) {
  labelBody b = readLabelBody(body);
  size_t n = b.spreads + b.keys;
  std::string words = n == 1 ? std::string("a spread") : fmt::format("{} spreads", n);
  if (op == "move") return "Moved " + words;
  if (op == "delete") return "Deleted " + words;
  if (op == "shuffle") return "Shuffled " + words;
  if (op == "duplicate") return "Copied " + words;
  if (op == "background") return "Same background on " + words;
  return {};
}

std::string Studio::spreadWords(int64_t index) const {
  if (sess.validSpread(index)) {
    const auto& spreads = sess.design->spreads;
    const std::string& kind = spreads[index].kind;
    if (kind == "cover") return "the cover";
    if (kind == "closing") return "the closing page";
    if (kind == "opening") return "the opening page";
    int64_t plain = 0;
    for (int64_t i = 0; i <= index; ++i) {
      if (spreads[i].kind.empty()) ++plain;
    }
    return fmt::format("spread {}", plain);
  }
  return fmt::format("spread {}", static_cast<int64_t>(static_cast<uint64_t>(index) + 1));
}

std::string Studio::describe(std::string_view path, std::string_view body) {
  const auto& album = albumChangeLabels();
  if (auto it = album.find(path); it != album.end()) return std::string(it->second);
  if (startsWith(path, "/api/spreads/several/")) return severalWords(path.substr(21), body);
  if (!startsWith(path, "/api/spreads/")) return {};
  std::string_view rest = path.substr(13);
  std::string_view indexText = rest;
  std::string_view sub;
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    indexText = rest.substr(0, slash);
    sub = rest.substr(slash + 1);
  }
  auto index = parseWhole(indexText);
  if (!index) return {};
  std::string w = spreadWords(*index);
  labelBody b = readLabelBody(body);
  const auto& rows = spreadChangeLabels();
  if (sub == "remove" && b.photoIds > 1) return fmt::format("Took {} photos off {}", b.photoIds, w);
  if (sub == "photo-look" && b.photoIds > 1) return fmt::format("Look on {} photos on {}", b.photoIds, w);
  if (sub == "design") {
    const auto& designs = designLabels();
    if (auto it = designs.find(b.design); it != designs.end()) return fmt::format("{} on {}", it->second, w);
  }
  if ((sub == "background" || sub == "texture" || sub == "pattern") && b.all) {
    return fill(rows.at(sub), "every spread");
  }
  if (sub == "background/shared" && !b.on) return "Each spread's own background back";
  if (startsWith(sub, "texts/") && endsWith(sub, "/delete")) return "Deleted words on " + w;
  if (startsWith(sub, "texts/")) return "Changed words on " + w;
  if (auto it = rows.find(sub); it != rows.end()) return fill(it->second, w);
  return {};
}

}  // namespace studio
