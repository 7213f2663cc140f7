#pragma once
// The stack of the last throw on this thread. A failure is only caught after the stack has
// unwound, so the frames that matter (where it went wrong) are taken when it is thrown.
namespace safego {

struct ThrowStack {
  void* frames[64];
  int n = 0;
};

ThrowStack& LastThrow();

}  // namespace safego
