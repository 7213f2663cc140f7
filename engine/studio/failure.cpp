#include "studio/failure.h"

#include "safego/safego.h"

namespace studio {

std::string failureText() { return safego::FailureText(); }

}  // namespace studio
