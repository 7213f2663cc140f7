#pragma once
// Resting the AI: the models, the face finder and the ONNX Runtime environment stay loaded while
// they are used and are let go a minute after the last use, with the freed memory handed back.
// Every stretch of AI work holds `usingAI`, which keeps everything loaded until it is released.
#include <chrono>
#include <functional>

#include "core/hold.h"

namespace photo {

struct stopUsingAI {
  void operator()() const;
};
// The shared hold of AI work; given up once, at the latest when it goes out of scope.
using aiHold = core::Hold<stopUsingAI>;

// Takes the shared hold (waiting while a rest is under way or waiting to start) and marks the
// AI as used; releasing it marks the AI used again and gives the hold up.
aiHold usingAI();
// Notes a use now and starts the watcher when none is running.
void markUsed();
// The watcher's body: looks every 15 s and rests the AI once 60 s have passed without use.
void waitToRest();
// Lets every AI part go, in order, then the runtime, and hands memory back.
void letAIRest();

// The parts that own sessions, let go in this order before the runtime.
enum class restingPart { photoAI, beauty, fastFinder };
// Installs the function that lets a part go (the part's owner calls this once).
void onRest(restingPart part, std::function<void()> letGo);

// The watcher's look interval and the idle time before a rest (15 s and 60 s; for tests).
void setRestTiming(std::chrono::milliseconds look, std::chrono::milliseconds idle);
// Whether a watcher is running now (for tests).
bool aiWatcherRunning();
// Whether a rest is waiting for AI work in progress to end (for tests).
bool aiRestWaiting();
// How many rests have happened in this process (for tests and logs).
int aiRests();
// How many watchers have been started in this process (for tests).
int aiWatchersStarted();

}  // namespace photo
