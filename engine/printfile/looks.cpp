#include "printfile/looks.h"

namespace printfile {

picture::RGBA applyLook(const picture::RGBA& p, const album::PhotoBox&) { return p; }

}  // namespace printfile
