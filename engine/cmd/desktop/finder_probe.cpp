// Prints the name of the fast face finder that a program in this folder would use, or
// "none: <reason>". The install test runs it from an installed bin folder.
#include <cstdio>

#include "photo/faces.h"

int main() {
  auto finder = photo::theFastFinder();
  if (!finder) {
    std::printf("none: %s\n", finder.error().message().c_str());
    return 1;
  }
  auto name = photo::FastFaces();
  std::printf("%s\n", name ? name->c_str() : "none");
  return name ? 0 : 1;
}
