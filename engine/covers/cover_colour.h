#pragma once
// The inks of a cover, all made from its one main colour, and the small arithmetic on colour
// texts ("#" and six hexadecimal digits) that makes them.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace covers {

// Red, green and blue, 0 to 255. A leading "#" is dropped; the rest is read as three groups of at
// most two hexadecimal digits; a group that cannot be read, and every group after it, is 0.
std::array<double, 3> readHex(std::string_view colour);
// A mixed share s of the way from a to b, each channel rounded to the nearest whole number.
std::string mixHex(std::string_view a, std::string_view b, double s);
// Whether words on the colour want a dark ink.
bool lightHex(std::string_view colour);

struct coverInks {
  std::string main;
  std::string ink;      // words on the main colour
  std::string deeper;
  std::string lighter;
  std::string pale;
  std::string accent;
  // The six in the order above.
  std::vector<std::string> all() const;
  bool operator==(const coverInks&) const = default;
};
coverInks inksFor(std::string_view colour);

}  // namespace covers
