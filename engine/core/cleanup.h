#pragma once
// Work that must run when a scope ends, however it ends (a return, an exception): the one guard
// for closing, joining and giving back what a function took for itself.
//
//   std::FILE* f = ...;
//   core::Cleanup close{[f] { std::fclose(f); }};
#include <utility>

namespace core {

template <class F>
class [[nodiscard]] Cleanup {
 public:
  explicit Cleanup(F f) : f_(std::move(f)) {}
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() { f_(); }

 private:
  F f_;
};

}  // namespace core
