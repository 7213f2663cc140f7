// The fixed vocabularies of the shoot's analysis: the shoot kinds with their moments, and the
// things any photo may show, each with its reference vectors in the picture model's space.
//
// PLACEHOLDER VECTORS. The reference vectors belong with the picture model, which this program
// does not carry yet. Until they come with it, every label holds the neutral vector (768 bytes of
// 128, which unpacks to all zeros), in the packed base64 form the real ones will have, and as
// many of them as the label will have. Against the neutral vector every photo scores 0 for every
// label, so no moment is decided, no thing is seen and no photo counts as a getting-ready photo;
// only the best guess falls on a kind's first moment. Replace kNeutral by the model's vectors,
// one string per reference vector, when the model is here.
#include <string_view>
#include <vector>

#include "studio/edit/analysis.h"

namespace studio {

namespace {

constexpr std::string_view kNeutral =
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA"
    "gICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICAgICA";

std::vector<std::string_view> neutral(int n) { return std::vector<std::string_view>(static_cast<size_t>(n), kNeutral); }

}  // namespace

const std::vector<shootKindRow>& shootKinds() {
  static const std::vector<shootKindRow> table = {
      {"wedding", "Wedding", {
          {"getting-ready", "Getting ready", neutral(5)},
          {"details", "Details", neutral(6)},
          {"bride", "The bride", neutral(4)},
          {"groom", "The groom", neutral(4)},
          {"couple", "The couple", neutral(4)},
          {"ceremony", "Church ceremony", neutral(2)},
          {"aisle", "Down the aisle", neutral(1)},
          {"kiss", "The kiss", neutral(1)},
          {"register", "Signing", neutral(1)},
          {"bridal-party", "Bridal party", neutral(2)},
          {"family", "Group photos", neutral(1)},
          {"first-dance", "First dance", neutral(1)},
          {"dancing", "Dancing", neutral(1)},
          {"spraying", "Spraying", neutral(2)},
          {"cake", "Cake", neutral(4)},
          {"speech", "Speeches & toasts", neutral(2)},
          {"guests", "Guests", neutral(1)},
          {"decor", "Decor", neutral(2)},
          {"food", "Food", neutral(1)},
          {"families", "Families", neutral(2)},
          {"prostrating", "Prostrating", neutral(2)},
          {"kneeling", "Kneeling", neutral(2)},
          {"cap", "The cap", neutral(1)},
          {"gifts", "Gifts", neutral(2)},
      }},
      {"traditional", "Traditional engagement", {
          {"bride", "The bride", neutral(2)},
          {"groom", "The groom", neutral(2)},
          {"couple", "The couple", neutral(2)},
          {"families", "Families", neutral(2)},
          {"prostrating", "Prostrating", neutral(2)},
          {"kneeling", "Kneeling", neutral(2)},
          {"cap", "The cap", neutral(1)},
          {"gifts", "Gifts", neutral(2)},
          {"details", "Details", neutral(3)},
          {"dancing", "Dancing", neutral(1)},
          {"spraying", "Spraying", neutral(2)},
          {"cake", "Cake", neutral(2)},
          {"guests", "Guests", neutral(1)},
          {"decor", "Decor", neutral(1)},
          {"food", "Food", neutral(1)},
      }},
      {"corporate", "Corporate event", {
          {"speakers", "Speakers", neutral(2)},
          {"panel", "Panel", neutral(1)},
          {"audience", "Audience", neutral(2)},
          {"networking", "Networking", neutral(1)},
          {"arrivals", "Arrivals", neutral(2)},
          {"awards", "Awards", neutral(2)},
          {"group", "Group photos", neutral(1)},
          {"branding", "Branding", neutral(2)},
          {"performance", "Performers", neutral(2)},
          {"food", "Food", neutral(2)},
      }},
      {"burial", "Burial", {
          {"portrait", "Portrait of the departed", neutral(1)},
          {"casket", "Casket", neutral(2)},
          {"procession", "Procession", neutral(1)},
          {"service", "Service", neutral(2)},
          {"graveside", "Graveside", neutral(2)},
          {"family", "Family", neutral(2)},
          {"programme", "Programme", neutral(1)},
          {"guests", "Guests", neutral(1)},
          {"dancing", "Dancing", neutral(1)},
          {"food", "Food", neutral(2)},
      }},
      {"birthday", "Birthday", {
          {"celebrant", "The celebrant", neutral(3)},
          {"cake", "Cake & candles", neutral(3)},
          {"decor", "Decorations", neutral(2)},
          {"gifts", "Gifts", neutral(2)},
          {"speech", "Speeches", neutral(1)},
          {"dancing", "Dancing", neutral(1)},
          {"spraying", "Spraying", neutral(2)},
          {"group", "Group photos", neutral(1)},
          {"guests", "Guests", neutral(1)},
          {"food", "Food", neutral(2)},
      }},
      {"portrait", "Portrait", {
          {"headshot", "Headshots", neutral(2)},
          {"half-body", "Half body", neutral(1)},
          {"full-length", "Full length", neutral(1)},
          {"seated", "Seated", neutral(1)},
          {"studio", "Studio", neutral(1)},
          {"outdoors", "Outdoors", neutral(1)},
          {"details", "Details", neutral(3)},
          {"couple", "Couples", neutral(1)},
          {"family", "Families", neutral(1)},
      }},
      {"fashion", "Fashion", {
          {"full-look", "Full looks", neutral(1)},
          {"close-up", "Close-ups", neutral(1)},
          {"details", "Details", neutral(4)},
          {"walking", "Walking", neutral(1)},
          {"studio", "Studio", neutral(1)},
          {"outdoors", "Outdoors", neutral(2)},
      }},
      {"lifestyle", "Lifestyle", {
          {"home", "At home", neutral(2)},
          {"outdoors", "Outdoors", neutral(3)},
          {"laughing", "Laughing", neutral(1)},
          {"food", "Food & drink", neutral(2)},
          {"details", "Details", neutral(1)},
          {"couple", "Couples", neutral(1)},
          {"family", "Families", neutral(2)},
      }},
  };
  return table;
}

const std::vector<labelRow>& things() {
  static const std::vector<labelRow> table = {
      {"white-gown", "White gown", neutral(1)},
      {"suit", "Suits", neutral(1)},
      {"agbada", "Agbada", neutral(1)},
      {"gele", "Gele", neutral(1)},
      {"aso-ebi", "Aso-ebi groups", neutral(1)},
      {"traditional-attire", "Traditional attire", neutral(1)},
      {"church", "Church", neutral(1)},
      {"outdoors", "Outdoors", neutral(1)},
      {"night", "Night", neutral(1)},
      {"hands", "Hands", neutral(1)},
      {"children", "Children", neutral(1)},
  };
  return table;
}

}  // namespace studio
