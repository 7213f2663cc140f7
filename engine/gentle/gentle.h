#pragma once
// Letting heavy background work yield to the photographer.
#include <functional>

namespace gentle {

// A release function that acts once.
using Release = std::function<void()>;
// Restores the calling thread's priority; call it once, on the thread that called Thread.
using Restore = std::function<void()>;

// Marks a stretch of background work.
Release Work();
// How many stretches are in progress (for tests).
int InProgress();

// Lowers the calling thread to the background class. Call it only on a thread made for the
// work: Linux lets a thread lower its priority but not raise it again without privilege, so a
// shared thread would stay slow.
Restore Thread();

// The three system calls behind Thread: the current class, lowering to the background class
// (0 on success), and setting a class back.
int current();
int utility();
void back(int cls);

}  // namespace gentle
