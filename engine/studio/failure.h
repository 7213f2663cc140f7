#pragma once
// The plain text of the failure being handled (call only inside a catch block).
#include <string>

namespace studio {
std::string failureText();
}  // namespace studio
