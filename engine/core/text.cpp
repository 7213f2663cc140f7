#include "core/text.h"

namespace core {

std::string trim_space(std::string_view s) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const size_t a = s.find_first_not_of(space);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(space) - a + 1));
}

}  // namespace core
