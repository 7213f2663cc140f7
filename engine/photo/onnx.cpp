/*
 * Loads the ONNX Runtime library at run time, copies its function table and reaches its functions
 * through ortInvoke. runtimeForAI checks that the files are present, verifies the library, then
 * goes through openONNXRuntime and newONNXRuntime and keeps the result in one process-wide pointer
 * guarded by runtimeMu. Statuses become errors in ortAPI::check. The environment is a bare handle
 * that the struct does not release by itself; letONNXRuntimeGo does so for the process-wide one.
 */
#include "photo/onnx.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "photo/models.h"

namespace photo {

// C++ fixes a call's parameter list at compile time, so each argument count needs its own function
// type.
word ortInvoke(word fn, std::span<const word> a) {
  if (a.size() > 8) {
    throw std::logic_error(fmt::format("an ONNX Runtime call with {} arguments", a.size()));
  }
  using W = word;
  switch (a.size()) {
    case 0: return reinterpret_cast<W (*)()>(fn)();
    case 1: return reinterpret_cast<W (*)(W)>(fn)(a[0]);
    case 2: return reinterpret_cast<W (*)(W, W)>(fn)(a[0], a[1]);
    case 3: return reinterpret_cast<W (*)(W, W, W)>(fn)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<W (*)(W, W, W, W)>(fn)(a[0], a[1], a[2], a[3]);
    case 5: return reinterpret_cast<W (*)(W, W, W, W, W)>(fn)(a[0], a[1], a[2], a[3], a[4]);
    case 6: return reinterpret_cast<W (*)(W, W, W, W, W, W)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5]);
    case 7:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    case 8:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W)>(fn)(a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                                                                 a[7]);
  }
  return 0;
}

core::Status ortAPI::call(int position, std::span<const word> args) const {
  if (position < 0 || position >= kOrtCalls) {
    throw std::out_of_range(fmt::format("ONNX Runtime table position {} is out of range", position));
  }
  return callAt(calls[position], args);
}

core::Status ortAPI::callAt(word fn, std::span<const word> args) const { return check(ortInvoke(fn, args)); }

core::Status ortAPI::check(word status) const {
  if (status == 0) return {};
  const word one[] = {status};
  std::string text;
  // GetErrorMessage returns a text pointer and not a status, so it bypasses call(). The text
  // belongs to the status and must be copied before the status is released.
  if (auto msg = reinterpret_cast<const char*>(ortInvoke(calls[ort::GetErrorMessage], one))) text = msg;
  ortInvoke(calls[ort::ReleaseStatus], one);
  return core::fail("onnx runtime: " + text);
}

void ortAPI::release(int position, word handle) const {
  if (handle == 0) return;
  const word one[] = {handle};
  // Release functions return nothing, so the word that comes back is meaningless and must not go
  // to check().
  ortInvoke(calls.at(position), one);
}

core::Result<word> openONNXRuntime(const std::string& path) {
  // RTLD_NOW resolves all symbols here, so a missing one fails the load and not a later call.
  // RTLD_LOCAL keeps the library's names out of the lookups of other libraries.
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    return core::fail(std::string("opening ONNX Runtime: ") + (why ? why : "unknown failure"));
  }
  dlerror();
  void* sym = dlsym(lib, "OrtGetApiBase");
  if (!sym) return core::fail("ONNX Runtime has no OrtGetApiBase");
  return reinterpret_cast<word>(sym);
}

core::Result<std::shared_ptr<const ortAPI>> newORTAPI(word getApiBase) {
  word base = ortInvoke(getApiBase, {});
  if (base == 0) return core::fail("onnx runtime gave no api base");
  // The record's first member is GetApi(version).
  word getApi = *reinterpret_cast<const word*>(base);
  word table = 0;
  // GetApi returns null for a version the library does not know, so one that only reaches 22 gives
  // 0 first and its table on the second turn.
  for (word version : {word{24}, word{22}}) {
    const word arg[] = {version};
    table = ortInvoke(getApi, arg);
    if (table != 0) break;
  }
  if (table == 0) return core::fail("onnx runtime offers neither api version 24 nor 22");
  auto api = std::make_shared<ortAPI>();
  // Reads kOrtCalls words whatever the library offers, so the table of the oldest version accepted
  // above must be at least that long.
  std::memcpy(api->calls.data(), reinterpret_cast<const void*>(table), sizeof(word) * kOrtCalls);
  return api;
}

core::Result<std::shared_ptr<onnxRuntime>> newONNXRuntime(word getApiBase, const std::string& yunetPath) {
  auto api = newORTAPI(getApiBase);
  if (!api) return core::fail(api.error());
  auto rt = std::make_shared<onnxRuntime>();
  rt->api = *api;
  rt->model = yunetPath;
  constexpr word kLoggingWarning = 2;
  static const char kLogId[] = "tessavine";
  if (auto st = rt->api->call(ort::CreateEnv, kLoggingWarning, kLogId, &rt->env); !st) {
    return core::fail(st.error());
  }
  return rt;
}

namespace {
std::mutex runtimeMu;
std::shared_ptr<onnxRuntime> current;
}  // namespace

core::Result<std::shared_ptr<onnxRuntime>> runtimeForAI() {
  // Held through the whole load, so two first callers cannot make two environments. After a
  // failure current stays empty and the next call tries again.
  std::lock_guard lock(runtimeMu);
  if (current) return current;
  if (!ortLibraryModel.present() || !yunetModel.present()) {
    return core::fail("the photo AI's ONNX Runtime isn't here yet");
  }
  auto libPath = ortLibraryModel.path();
  if (!libPath) return core::fail(libPath.error());
  auto yunetPath = yunetModel.path();
  if (!yunetPath) return core::fail(yunetPath.error());
  // Native code runs only when it is byte for byte the file of the table, checked at the
  // last moment before it is loaded.
  if (auto st = ortLibraryModel.verified(*libPath); !st) return core::fail(st.error());
  auto base = openONNXRuntime(*libPath);
  if (!base) return core::fail(base.error());
  auto rt = newONNXRuntime(*base, *yunetPath);
  if (!rt) return core::fail(rt.error());
  current = *rt;
  return current;
}

void letONNXRuntimeGo() {
  std::lock_guard lock(runtimeMu);
  if (!current) return;
  current->api->release(ort::ReleaseEnv, current->env);
  // Others may still hold the shared pointer. They keep the table but now see env as 0, so they
  // must ask runtimeForAI again before opening a session.
  current->env = 0;
  current.reset();
}

bool onnxRuntimeLoaded() {
  std::lock_guard lock(runtimeMu);
  return current != nullptr;
}

}  // namespace photo
