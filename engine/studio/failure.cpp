/*
 * Rethrows the exception in flight to sort it by type: standard exceptions and thrown strings give
 * their own text, others their type's name.
 */
#include "studio/failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace studio {

std::string failureText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s;
  } catch (...) {
    std::type_info* t = abi::__cxa_current_exception_type();
    if (t == nullptr) return "unexpected failure";
    int status = 0;
    char* d = abi::__cxa_demangle(t->name(), nullptr, nullptr, &status);
    std::string out = "unexpected failure of type " + std::string(status == 0 && d != nullptr ? d : t->name());
    // The demangled name is malloc'ed; out holds its own copy by now.
    std::free(d);
    return out;
  }
}

}  // namespace studio
