#pragma once
// The occasion table: the cover words each shoot kind gives the designs that write them.
#include <string>
#include <string_view>
#include <vector>

namespace covers {

// A shoot kind's cover words: its line, one-word title, story heading, and two short lines set
// one above the other.
struct occasion {
  std::string line;
  std::string title;
  std::string story;
  std::string overFirst;
  std::string overSecond;
  bool operator==(const occasion&) const = default;
};

// The occasion of a kind outside the table: "A celebration".
occasion defaultOccasion();
// The kind's row of the occasion table; the default occasion for any other kind.
occasion occasionFor(std::string_view kind);
// The kinds of the occasion table, in ascending order.
const std::vector<std::string>& occasionKinds();

}  // namespace covers
