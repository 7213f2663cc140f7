// Starts a crash log in the folder given, then fails as asked: "segv" writes to a page that may not
// be written, "throw" lets a failure out of main, "record" writes a line and ends normally.
#include <sys/mman.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "crashreport/crashreport.h"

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
  } else if (how == "record") {
    crashreport::Record("a line of our own");
  }
  return 0;
}
