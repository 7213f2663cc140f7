#include "printfile/blocks.h"

namespace printfile {

core::Status drawBackdrop(const picture::RGBA&, int, const Loader&, bool, double, const album::Album&,
                          const album::Spread&) {
  return {};
}

void drawBlocks(const picture::RGBA&, const std::vector<album::Block>&, int, bool, double) {}

}  // namespace printfile
