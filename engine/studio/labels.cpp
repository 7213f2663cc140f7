#include "studio/studio.h"

namespace studio {

// No change has words of its own yet: every step reads "A change".
std::string Studio::describe(std::string_view, std::string_view) { return {}; }

}  // namespace studio
