/*
 * Defines checkText to accept any text box and leave it unchanged.
 */
#include "studio/texts.h"

namespace studio {

core::Status checkText(album::TextBox&) { return {}; }

}  // namespace studio
