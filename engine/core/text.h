#pragma once
// Small helpers over text that several packages share.
#include <string>
#include <string_view>
#include <vector>

namespace core {

// s without the white space (space, tab, line ends, form feed, vertical tab) at either end.
std::string trim_space(std::string_view s);
// The words of s: its runs of anything but that white space, in order.
std::vector<std::string> split_space(std::string_view s);

}  // namespace core
