#pragma once
// Quoting of texts inside messages: double quotes with backslash escapes, so that a name with a
// tab, a quote or bytes that are not UTF-8 shows plainly in a log line or an error.
#include <string>
#include <string_view>

namespace core {

std::string quote(std::string_view s);

// True when s is valid UTF-8.
bool valid_utf8(std::string_view s);

// s with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);

}  // namespace core
