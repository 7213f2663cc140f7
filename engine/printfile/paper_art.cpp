#include "printfile/paper_art.h"

namespace printfile {

void drawTexture(const picture::RGBA&, const std::optional<album::Texture>&, int, double, double) {}
void drawPattern(const picture::RGBA&, const std::optional<album::Pattern>&, int, double, double) {}
void drawOrnaments(const picture::RGBA&, const std::vector<album::Ornament>&, int, bool, double) {}

}  // namespace printfile
