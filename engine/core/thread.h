#pragma once
// The program's threads. Each takes a signal stack of its own when it starts: a fatal signal is
// handled on the stack of the thread it lands in, so a thread whose own stack ran out (a recursion
// too deep) could not report its crash without one.
//
// Every thread of the engine is made as a core::Thread or core::JThread; a pool that a library
// starts calls SignalStack at the top of the work it hands its threads.
#include <concepts>
#include <functional>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace core {

// Gives the calling thread a signal stack unless it has one already (the starting thread's, or a
// sanitizer's); afterwards it costs a thread-local read. The stack goes with the thread. False
// when the thread has none (the system refused one).
bool SignalStack();

namespace thread_start {

// The function and its arguments, copied as std::thread copies them, run after SignalStack.
template <class F, class... A>
auto withSignalStack(F&& f, A&&... a) {
  return [f = std::decay_t<F>(std::forward<F>(f)), args = std::tuple<std::decay_t<A>...>(std::forward<A>(a)...)]() mutable {
    (void)SignalStack();
    std::apply(std::move(f), std::move(args));
  };
}

}  // namespace thread_start

// std::thread, with the signal stack.
class Thread : public std::thread {
 public:
  Thread() noexcept = default;
  template <class F, class... A>
    requires(!std::same_as<std::remove_cvref_t<F>, Thread>)
  explicit Thread(F&& f, A&&... a)
      : std::thread(thread_start::withSignalStack(std::forward<F>(f), std::forward<A>(a)...)) {}
};

// std::jthread, with the signal stack (its function takes no stop token).
class JThread : public std::jthread {
 public:
  JThread() noexcept = default;
  template <class F, class... A>
    requires(!std::same_as<std::remove_cvref_t<F>, JThread>)
  explicit JThread(F&& f, A&&... a)
      : std::jthread(thread_start::withSignalStack(std::forward<F>(f), std::forward<A>(a)...)) {}
};

}  // namespace core
