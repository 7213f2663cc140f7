#pragma once
// The lists compiled into the program (engine/accounts/lists, made by scripts/account-lists).
#include <span>

#include "core/embedded.h"

namespace accounts {
std::span<const core::EmbeddedFile> accountLists();
}  // namespace accounts
