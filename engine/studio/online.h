#pragma once
// Calls to the online service that carry the photographer's sign-in (made by online::Caller).
#include <string_view>

#include "online/caller.h"

namespace studio {

using online::ErrNoInternet;
using online::onlineError;
using online::OnlineStatus;

// The system name that online calls carry.
inline constexpr std::string_view kSystemName = "linux";

}  // namespace studio
