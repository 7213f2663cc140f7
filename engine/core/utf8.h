#pragma once
// Cutting texts at byte bounds without leaving half a character behind.
#include <string>
#include <string_view>

namespace core {

// s without the bytes that are not part of valid UTF-8 (such as a character cut at the end).
std::string drop_invalid_utf8(std::string_view s);

}  // namespace core
