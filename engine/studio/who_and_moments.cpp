#include "studio/studio.h"

namespace studio {

// Until the shoot's AI cache exists nothing is known of people or moments, and the builder
// treats every photo alike.
pick::WhoList Studio::whoIsIn() { return {}; }

std::vector<std::string> Studio::momentOfEach() { return {}; }

}  // namespace studio
