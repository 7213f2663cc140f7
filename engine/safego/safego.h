#pragma once
// Named work that survives unexpected failures: a thrown exception inside the work is logged
// with the work's name and the stack trace, and the program goes on.
#include <chrono>
#include <functional>
#include <string>

namespace safego {

using Work = std::function<void()>;

// Starts the work on a new thread and returns at once.
void Go(std::string name, Work work);
// Runs the work on the caller's thread; returns normally even when it fails.
void Run(const std::string& name, const Work& work);
// Runs the work on a new thread again and again, pausing 30 seconds after each end.
void Forever(std::string name, Work work);
// The same with another pause, for loops that are tested.
void ForeverEvery(std::string name, Work work, std::chrono::milliseconds pause);

// The current thread's stack as text, one frame a line.
std::string Stack();

// Inside a catch block: the plain text of the failure being handled, and the stack of the
// place it was thrown from (the current stack when that is not known).
std::string FailureText();
std::string FailureStack();

}  // namespace safego
