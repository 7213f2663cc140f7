/*
 * Trims and splits text at one shared set of six ASCII white-space characters, returning copies
 * that do not depend on the input view.
 */
#include "core/text.h"

namespace core {
namespace {
constexpr std::string_view space = " \t\n\r\f\v";
}  // namespace

std::string trim_space(std::string_view s) {
  const size_t a = s.find_first_not_of(space);
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(space) - a + 1));
}

std::vector<std::string> split_space(std::string_view s) {
  std::vector<std::string> out;
  for (size_t from = s.find_first_not_of(space); from != std::string_view::npos;) {
    const size_t to = s.find_first_of(space, from);
    out.emplace_back(s.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
    // Trailing white space makes this npos as well, so the loop ends without adding an empty word.
    from = to == std::string_view::npos ? to : s.find_first_not_of(space, to);
  }
  return out;
}

}  // namespace core
