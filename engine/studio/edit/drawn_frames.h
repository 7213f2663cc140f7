#pragma once
// Words for counted things in the drawn-frame and saved-layout refusals.
#include <cstdint>
#include <string>
#include <string_view>

namespace studio {

// The singular text when the count is 1, else the plural one.
std::string plural(int64_t count, std::string_view singular, std::string_view pluralText);

}  // namespace studio
