#pragma once
// Starting another program (never through a shell).
//
// The program's own threads block the stop signals so that one thread can wait for them; a
// child would inherit that mask (and any ignored signal) through exec and then could not be
// stopped by its own user with Ctrl+C or a plain kill. Every child starts with the signal state
// a freshly started program expects.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace core {

// Starts the program named by argv[0] (looked up on PATH) with its arguments. Its standard output
// goes to `stdoutTo` when that is an open descriptor, else nowhere (/dev/null). Gives the child's
// pid, none when it could not start; the caller reaps it.
std::optional<pid_t> startChild(const std::vector<std::string>& argv, int stdoutTo = -1);

}  // namespace core
