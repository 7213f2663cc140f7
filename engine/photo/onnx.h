#pragma once
// The thin layer over ONNX Runtime. The library is not linked: it is loaded by path the first
// time an AI part needs it, its function table is copied once, and every function is reached
// by its position in that table through one generic call frame. No ONNX Runtime header is
// needed, and a failing status always comes back as "onnx runtime: " and the runtime's text.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "core/error.h"

namespace photo {

// Positions in the published OrtApi table (the same in API versions 22 and 24).
namespace ort {
inline constexpr int GetErrorMessage = 2;
inline constexpr int CreateEnv = 3;
inline constexpr int CreateSession = 7;
inline constexpr int CreateSessionFromArray = 8;
inline constexpr int Run = 9;
inline constexpr int CreateSessionOptions = 10;
inline constexpr int SetSessionExecutionMode = 13;
inline constexpr int DisableMemPattern = 17;
inline constexpr int SetSessionGraphOptimizationLevel = 23;
inline constexpr int SetIntraOpNumThreads = 24;
inline constexpr int SessionGetInputCount = 30;
inline constexpr int SessionGetOutputCount = 31;
inline constexpr int SessionGetInputTypeInfo = 33;
inline constexpr int SessionGetOutputTypeInfo = 34;
inline constexpr int SessionGetInputName = 36;
inline constexpr int SessionGetOutputName = 37;
inline constexpr int CreateTensorWithDataAsOrtValue = 49;
inline constexpr int GetTensorMutableData = 51;
inline constexpr int CastTypeInfoToTensorInfo = 55;
inline constexpr int GetTensorElementType = 60;
inline constexpr int GetDimensionsCount = 61;
inline constexpr int GetDimensions = 62;
inline constexpr int GetTensorTypeAndShape = 65;
inline constexpr int CreateCpuMemoryInfo = 69;
inline constexpr int AllocatorFree = 76;
inline constexpr int GetAllocatorWithDefaultOptions = 78;
inline constexpr int ReleaseEnv = 92;
inline constexpr int ReleaseStatus = 93;
inline constexpr int ReleaseMemoryInfo = 94;
inline constexpr int ReleaseSession = 95;
inline constexpr int ReleaseValue = 96;
inline constexpr int ReleaseTypeInfo = 98;
inline constexpr int ReleaseTensorTypeAndShapeInfo = 99;
inline constexpr int ReleaseSessionOptions = 100;
inline constexpr int AddFreeDimensionOverrideByName = 124;
}  // namespace ort

// How many entries of the library's table are copied; every position used lies below.
inline constexpr int kOrtCalls = 196;

// A machine word as every argument and result of the call frame.
using word = uintptr_t;

// Turns a pointer, an integer or an enumeration into the word the call frame passes.
template <class T>
word w(T v) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<word>(v);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<word>(static_cast<std::underlying_type_t<T>>(v));
  } else {
    static_assert(std::is_integral_v<T>, "only pointers and integers pass through the call frame");
    return static_cast<word>(v);
  }
}

// Calls the function at `fn` with up to 8 word arguments in order, as the platform's standard
// calling convention passes integers, and returns its word result. More than 8 arguments is a
// programming error and throws.
word ortInvoke(word fn, std::span<const word> args);

// The private copy of the library's function table.
struct ortAPI {
  std::array<word, kOrtCalls> calls{};

  // The function at `position`, its status turned into an error. A position of 196 or more
  // is a programming error and throws.
  core::Status call(int position, std::span<const word> args) const;
  template <class... A>
  core::Status call(int position, A... args) const {
    const word a[] = {w(args)..., 0};
    return call(position, std::span<const word>(a, sizeof...(A)));
  }
  core::Status callAt(word fn, std::span<const word> args) const;
  // Turns a status handle into an error (none for a null status) and releases the status.
  core::Status check(word status) const;
  // Calls the release function at `position` on a handle, unless the handle is 0.
  void release(int position, word handle) const;
};

// Opens the library (never closed again) and returns the address of its OrtGetApiBase.
core::Result<word> openONNXRuntime(const std::string& path);
// Asks the library for API version 24, else 22, and copies the table.
core::Result<std::shared_ptr<const ortAPI>> newORTAPI(word getApiBase);

// Hook that adds an accelerator to a session's options; nothing installs one on this system.
using cardHook = std::function<core::Status(word options)>;

// The loaded runtime: its table, its one environment and the face finder's model path.
struct onnxRuntime {
  std::shared_ptr<const ortAPI> api;
  word env = 0;
  std::string model;
  bool onCard = false;
  cardHook useCard;
};

core::Result<std::shared_ptr<onnxRuntime>> newONNXRuntime(word getApiBase, const std::string& yunetPath);

// The process-wide runtime, made on first need from the carried or kept model files.
core::Result<std::shared_ptr<onnxRuntime>> runtimeForAI();
// Releases the process-wide runtime's environment; the library itself stays loaded.
void letONNXRuntimeGo();
// Whether a process-wide runtime exists now (for the resting step's tests and logs).
bool onnxRuntimeLoaded();

}  // namespace photo
