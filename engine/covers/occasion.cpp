// The cover words of each shoot kind.
#include <algorithm>
#include <map>

#include "covers/occasion.h"

namespace covers {

namespace {

// Built on the first call and kept for the whole run. The transparent std::less<> lets find take a
// string_view without building a string, and the map's key order is what gives occasionKinds its
// ascending list.
const std::map<std::string, occasion, std::less<>>& occasions() {
  static const std::map<std::string, occasion, std::less<>> table = {
      {"wedding", {"Our wedding", "Wedding", "Our love story", "Our", "Wedding"}},
      {"traditional", {"Our engagement", "Engagement", "Our love story", "Our", "Engagement"}},
      {"birthday", {"Happy birthday", "Birthday", "Celebrating", "Happy", "Birthday"}},
      {"burial", {"Celebrating a life", "In memory", "In loving memory", "In loving", "Memory"}},
      {"corporate", {"Event highlights", "Highlights", "The story of the day", "Event", "Highlights"}},
      {"portrait", {"Portraits", "Portraits", "Portraits", "The", "Portraits"}},
      {"fashion", {"The lookbook", "Lookbook", "The lookbook", "The", "Lookbook"}},
      {"lifestyle", {"Our moments", "Moments", "Our story", "Our", "Moments"}},
  };
  return table;
}

}  // namespace

occasion defaultOccasion() { return {"A celebration", "Celebration", "Our story", "A", "Celebration"}; }

// The match is exact, so "Wedding" with a capital or an empty kind gets the default words. The row
// is returned as a copy, which leaves the shared table untouched.
occasion occasionFor(std::string_view kind) {
  const auto& table = occasions();
  if (auto it = table.find(kind); it != table.end()) return it->second;
  return defaultOccasion();
}

// Collected once from the table, so a new row there shows up here without a second list to keep.
const std::vector<std::string>& occasionKinds() {
  static const std::vector<std::string> kinds = [] {
    std::vector<std::string> out;
    for (const auto& [kind, words] : occasions()) out.push_back(kind);
    return out;
  }();
  return kinds;
}

}  // namespace covers
