/*
 * Runs named work so that an exception thrown in it ends in a log entry instead of leaving the
 * thread. The public entry points choose the thread and the log wording, and one shared wrapper
 * does the catching. Inside its catch block the failure is turned into text and the stack recorded
 * at the throw is printed with readable function names. That stack is per thread, so it has to be
 * read on the thread that failed.
 */
#include "safego/safego.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <thread>
#include <typeinfo>

#include "core/format.h"
#include "core/log.h"
#include "core/thread.h"
#include "safego/throw_stack.h"

namespace safego {
namespace {

std::string symbolize(void* const* frames, int n, int skip);

}  // namespace
}  // namespace safego

namespace safego {
namespace {

// Names that are not mangled come back unchanged; a type name such as "i" becomes "int".
std::string demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d != nullptr ? d : name;
  // The demangler allocates its result with malloc, so it is copied into out before being freed;
  // freeing null is harmless.
  std::free(d);
  return out;
}

}  // namespace

// Must run while an exception is being handled, because the bare throw raises that exception again
// to sort it by type. A rethrow does not pass through __cxa_throw, so the recorded stack stays as
// it was.
std::string FailureText() {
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
    return t != nullptr ? "unexpected failure of type " + demangle(t->name()) : "unexpected failure";
  }
}

std::string FailureStack() {
  ThrowStack& t = LastThrow();
  std::string stack = t.n > 0 ? symbolize(t.frames, t.n, 1) : Stack();
  // Marks the recorded stack as used, so a second call without a new throw falls back to the
  // current stack.
  t.n = 0;
  return stack;
}

namespace {

// Runs work and, when it throws, logs `format` filled with the name, the failure and the stack.
template <class Log>
void guarded(const Work& work, Log&& log) {
  try {
    work();
  } catch (...) {
    log(FailureText(), FailureStack());
  }
}

}  // namespace

namespace {

std::string symbolize(void* const* frames, int n, int skip) {
  char** syms = backtrace_symbols(frames, n);
  std::string out;
  for (int i = skip; i < n; ++i) {
    std::string line = syms != nullptr ? syms[i] : "?";
    // "binary(mangled+0x12) [0x...]": show the function's real name where there is one.
    auto open = line.find('(');
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    // For "app(_Z3foov+0x12)" open is 3 and plus is 11, so "_Z3foov" is cut out and the line reads
    // "app(foo()+0x12)". In "app(+0x12)" there is no name between the two, and the line stays as
    // it is.
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      std::string mangled = line.substr(open + 1, plus - open - 1);
      line = line.substr(0, open + 1) + demangle(mangled.c_str()) + line.substr(plus);
    }
    out += "\t" + line + "\n";
  }
  // backtrace_symbols returns one block holding the array and its strings, so a single free
  // releases both.
  std::free(syms);
  return out;
}

}  // namespace

std::string Stack() {
  void* frames[64];
  int n = backtrace(frames, 64);
  return symbolize(frames, n, 1);  // frame 0 is this function
}

void Run(const std::string& name, const Work& work) {
  guarded(work, [&](const std::string& failure, const std::string& stack) {
    core::log(fmt::format("work {} stopped: {}\n{}", core::quote(name), failure, stack));
  });
}

void Go(std::string name, Work work) {
  core::Thread([name = std::move(name), work = std::move(work)] {
    guarded(work, [&](const std::string& failure, const std::string& stack) {
      core::log(fmt::format("background work {} stopped: {}\n{}", core::quote(name), failure, stack));
    });
  }).detach();
}

void ForeverEvery(std::string name, Work work, std::chrono::milliseconds pause) {
  core::Thread([name = std::move(name), work = std::move(work), pause] {
    for (;;) {
      guarded(work, [&](const std::string& failure, const std::string& stack) {
        core::log(fmt::format("background work {} stopped, starting again in 30 seconds: {}\n{}", core::quote(name),
                              failure, stack));
      });
      // The pause follows normal ends as well as failures and is counted from the end of a run, so
      // runs never overlap.
      std::this_thread::sleep_for(pause);
    }
  }).detach();
}

void Forever(std::string name, Work work) { ForeverEvery(std::move(name), std::move(work), std::chrono::seconds(30)); }

}  // namespace safego
