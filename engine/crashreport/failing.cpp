// Starts a crash log in the folder given, then fails as asked: "segv" dereferences a null
// pointer, "throw" lets a failure out of main, "record" writes a line and ends normally.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "crashreport/crashreport.h"

namespace {

[[gnu::noinline]] void throwFromDeepInside() { throw std::runtime_error("the album index is out of range"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string how = argv[1];
  crashreport::Start(argv[2], "0.5.21");
  std::printf("%s\n", crashreport::logPath().c_str());
  std::fflush(stdout);
  if (how == "segv") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  } else if (how == "throw") {
    throwFromDeepInside();
  } else if (how == "record") {
    crashreport::Record("a line of our own");
  }
  return 0;
}
