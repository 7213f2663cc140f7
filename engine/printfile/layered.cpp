#include "printfile/layered.h"

namespace printfile {

core::Status renderLayered(const std::string& path, const album::Album&, int, const album::Spread&, const Options&) {
  return core::fail(core::errorf("writing {}: layered files are not made yet", path));
}

}  // namespace printfile
