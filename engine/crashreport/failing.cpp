// Starts a crash log in the folder given, then fails as asked: "segv" writes to a page that may not
// be written, "throw" lets a failure out of main, "record" writes a line and ends normally; the
// "overflow" ones run out of stack on the starting thread, on a thread of the program and in
// background work.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/thread.h"
#include "crashreport/crashreport.h"
#include "safego/safego.h"

namespace {

[[gnu::noinline]] void throwFromDeepInside() { throw std::runtime_error("the album index is out of range"); }

// A real segmentation fault without undefined behaviour: a store through a null pointer would be
// caught by the undefined-behaviour checker of a sanitized build (which ends the program itself,
// so the log never sees the signal) or dropped by the optimiser of a release one.
void writeToAForbiddenPage() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return;
  *static_cast<volatile int*>(page) = 1;
}

// Every call keeps a frame of its own (the store through a volatile and the addition after the
// call), so the recursion runs until the stack is gone.
volatile bool goDeeper = true;

[[gnu::noinline]] int deeper(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (goDeeper) return deeper(depth + 1) + frame[0];
  return frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string how = argv[1];
  crashreport::Start(argv[2], "0.5.21");
  std::printf("%s\n", crashreport::logPath().c_str());
  std::fflush(stdout);
  if (how == "segv") {
    writeToAForbiddenPage();
  } else if (how == "throw") {
    throwFromDeepInside();
  } else if (how == "overflow-main") {
    (void)deeper(0);
  } else if (how == "overflow-thread") {
    core::Thread([] { (void)deeper(0); }).join();
  } else if (how == "overflow-work") {
    safego::Go("deep", [] { (void)deeper(0); });
    for (;;) ::pause();  // the work's crash ends the process
  } else if (how == "record") {
    crashreport::Record("a line of our own");
  }
  return 0;
}
