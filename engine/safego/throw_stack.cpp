// Kept apart from the C++ runtime's headers: the throw hook below is declared with plain
// pointer types, which those headers would contradict.
#include "safego/throw_stack.h"

#include <dlfcn.h>
#include <execinfo.h>

namespace safego {
namespace {
thread_local ThrowStack last_throw;
}  // namespace

ThrowStack& LastThrow() { return last_throw; }

}  // namespace safego

extern "C" {
// Wraps the C++ runtime's throw so that every failure carries the stack of its throw site.
[[noreturn]] void __cxa_throw(void* obj, void* type, void (*dest)(void*)) {
  using Real = void (*)(void*, void*, void (*)(void*));
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_throw"));
  safego::last_throw.n = backtrace(safego::last_throw.frames, 64);
  real(obj, type, dest);
  __builtin_unreachable();
}
}
