#include "printfile/marks.h"

namespace printfile {

std::map<int64_t, int> photoNumbers(const album::Album&) { return {}; }
void overlayTitle(const picture::RGBA&, bool, int) {}
void spreadMark(const picture::RGBA&, const std::string&, int) {}
void numberBadge(const picture::RGBA&, int, picture::Rect, int) {}

}  // namespace printfile
