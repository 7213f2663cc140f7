/*
 * Opens model files as ONNX Runtime sessions and runs them on float tensors. loadSized and
 * yunetSession choose between the processor and an accelerator and call newSizedORTSession, which
 * builds the options, opens the file and lets describe() read the names and shapes. runAll then
 * wraps the caller's values, runs the session and copies the requested outputs into vectors.
 * Runtime handles are plain words without an owner, so Cleanup guards or explicit releases free
 * them, and close() frees the session and its memory info.
 */
#include "photo/onnx_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/cleanup.h"
#include "photo/rewrite8.h"

namespace photo {
namespace {

// These stand for enumeration values of the runtime's C interface, whose header is not included,
// so they must agree with it.
constexpr word kEnableAll = 99;
constexpr word kSequential = 0;
constexpr word kArenaAllocator = 1;
constexpr word kMemTypeDefault = 0;
constexpr word kFloatElement = 1;

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

core::Result<std::string> readWhole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return core::fail(core::os_error("open", path, errno));
  std::string bytes;
  struct stat st;
  // The size is only a hint for the allocation. The loop reads until read() returns 0, so a file
  // whose size is unknown or changes is still read to its end.
  if (fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(size_t(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close() may overwrite errno.
      int e = errno;
      close(fd);
      return core::fail(core::os_error("read", path, e));
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  close(fd);
  return bytes;
}

}  // namespace

core::Result<word> sessionOptions(const ortAPI& api, bool accelerated) {
  word options = 0;
  if (auto st = api.call(ort::CreateSessionOptions, &options); !st) return core::fail(st.error());
  // The settings are gathered in a lambda so that a failure of any of them leads to the one place
  // below that releases the options.
  auto steps = [&]() -> core::Status {
    if (auto st = api.call(ort::SetSessionGraphOptimizationLevel, options, kEnableAll); !st) return st;
    if (auto st = api.call(ort::SetIntraOpNumThreads, options, word{1}); !st) return st;
    if (accelerated) {
      if (auto st = api.call(ort::DisableMemPattern, options); !st) return st;
      if (auto st = api.call(ort::SetSessionExecutionMode, options, kSequential); !st) return st;
    }
    return {};
  };
  if (auto st = steps(); !st) {
    api.release(ort::ReleaseSessionOptions, options);
    return core::fail(st.error());
  }
  return options;
}

core::Result<std::unique_ptr<ortSession>> newSizedORTSession(std::shared_ptr<const ortAPI> api, word env,
                                                             const std::string& path, const cardHook* hook,
                                                             const ortSizes* sizes) {
  // Needs both a hook pointer and a callable inside it; an empty cardHook counts as no
  // accelerator.
  bool accelerated = hook && *hook;
  auto options = sessionOptions(*api, accelerated);
  if (!options) return core::fail(options.error());
  // Runs on success too: the session no longer needs the options once it has been created.
  core::Cleanup guard{[&calls = *api, options = *options] { calls.release(ort::ReleaseSessionOptions, options); }};

  if (sizes) {
    for (const auto& [name, size] : *sizes) {
      // Fixes a dimension the model left open by name, for instance "n" to 1. Like the hook below,
      // this must come before the session is opened, because the options are read at that moment.
      if (auto st = api->call(ort::AddFreeDimensionOverrideByName, *options, name.c_str(), size); !st) {
        return core::fail(st.error());
      }
    }
  }
  if (accelerated) {
    if (auto st = (*hook)(*options); !st) return core::fail(st.error());
  }
  std::unique_ptr<ortSession> s(new ortSession(api));
  s->oneAtATime_ = accelerated;
  std::string file = baseName(path);
  // Chosen by file name alone, so the folder does not matter. These two models have their weights
  // rewritten in memory before they are opened; the others are opened by path.
  auto opened = (file == pictureModel.file || file == beautyModel.file) ? s->openPlain(env, path, *options)
                                                                         : s->openFile(env, path, *options);
  if (!opened) return core::fail(opened.error());
  if (auto st = s->describe(); !st) {
    // The destructor will call close() again, which does no harm because the handles are already 0
    // by then.
    s->close();
    return core::fail(st.error());
  }
  return s;
}

core::Status ortSession::openFile(word env, const std::string& path, word options) {
  return api_->call(ort::CreateSession, env, path.c_str(), options, &session_);
}

core::Status ortSession::openPlain(word env, const std::string& path, word options) {
  auto bytes = readWhole(path);
  if (!bytes) return core::fail(bytes.error());
  auto plain = plainWeights(*bytes);
  if (!plain) return core::fail(plain.error());
  // Gives the original bytes back before the session is built, so both copies need not be in
  // memory along with it. clear() alone would keep the capacity. This holds only while
  // plainWeights returns data of its own and not a view into these bytes.
  bytes->clear();
  bytes->shrink_to_fit();
  return api_->call(ort::CreateSessionFromArray, env, plain->data(), plain->size(), options, &session_);
}

core::Status ortSession::describe() {
  if (auto st = api_->call(ort::CreateCpuMemoryInfo, kArenaAllocator, kMemTypeDefault, &memory_); !st) return st;
  size_t inputs = 0, outputs = 0;
  if (auto st = api_->call(ort::SessionGetInputCount, session_, &inputs); !st) return st;
  if (auto st = api_->call(ort::SessionGetOutputCount, session_, &outputs); !st) return st;
  if (inputs == 0) return core::fail("the model has no input");
  for (size_t i = 0; i < inputs; ++i) {
    auto p = port(ort::SessionGetInputName, ort::SessionGetInputTypeInfo, i);
    if (!p) return core::fail(p.error());
    // Name and shape are kept for the first input; of the later ones only the name is, which
    // runAll needs for matching.
    if (i == 0) input_ = *p;
    inName_.push_back(p->name);
  }
  for (size_t i = 0; i < outputs; ++i) {
    auto p = port(ort::SessionGetOutputName, ort::SessionGetOutputTypeInfo, i);
    if (!p) return core::fail(p.error());
    outputs_.push_back(std::move(*p));
  }
  return {};
}

core::Result<ortPort> ortSession::port(int nameFn, int typeFn, size_t index) {
  word allocator = 0;
  if (auto st = api_->call(ort::GetAllocatorWithDefaultOptions, &allocator); !st) return core::fail(st.error());
  char* raw = nullptr;
  if (auto st = api_->call(nameFn, session_, index, allocator, &raw); !st) return core::fail(st.error());
  ortPort p;
  // The name was allocated by the runtime, so it is copied and then handed back to the same
  // allocator; free() would be wrong here.
  if (raw) {
    p.name = raw;
    (void)api_->call(ort::AllocatorFree, allocator, raw);
  }
  word typeInfo = 0;
  if (auto st = api_->call(typeFn, session_, index, &typeInfo); !st) return core::fail(st.error());
  // The tensor info obtained below is a view into this handle and is not released by itself, so
  // the dimensions must be read before the guard runs.
  core::Cleanup guard{[&calls = *api_, typeInfo] { calls.release(ort::ReleaseTypeInfo, typeInfo); }};
  word tensorInfo = 0;
  if (auto st = api_->call(ort::CastTypeInfoToTensorInfo, typeInfo, &tensorInfo); !st) return core::fail(st.error());
  // The cast succeeds with a null result for types such as sequences and maps, so the status alone
  // is not enough.
  if (tensorInfo == 0) return core::fail(core::errorf("{} is not a tensor", p.name));
  auto dims = dimensions(tensorInfo);
  if (!dims) return core::fail(dims.error());
  p.shape = std::move(*dims);
  return p;
}

core::Result<std::vector<int64_t>> ortSession::dimensions(word info) {
  size_t count = 0;
  if (auto st = api_->call(ort::GetDimensionsCount, info, &count); !st) return core::fail(st.error());
  std::vector<int64_t> dims(count);
  if (count > 0) {
    if (auto st = api_->call(ort::GetDimensions, info, dims.data(), count); !st) return core::fail(st.error());
  }
  return dims;
}

core::Result<std::vector<float>> ortSession::copyOut(word value, const std::string& name) {
  word info = 0;
  if (auto st = api_->call(ort::GetTensorTypeAndShape, value, &info); !st) return core::fail(st.error());
  auto dims = dimensions(info);
  int32_t element = 0;
  // Both reads are done before info is released and their errors are looked at only afterwards, so
  // no early return can leak it. When dims failed, typed is left as success and dims is reported
  // first.
  auto typed = dims ? api_->call(ort::GetTensorElementType, info, &element) : core::Status{};
  api_->release(ort::ReleaseTensorTypeAndShapeInfo, info);
  if (!dims) return core::fail(dims.error());
  if (!typed) return core::fail(typed.error());
  // Reading another element type as floats would hand back garbage, so it is refused.
  if (word(element) != kFloatElement) return core::fail(core::errorf("the output {} is not float", name));
  const float* data = nullptr;
  if (auto st = api_->call(ort::GetTensorMutableData, value, &data); !st) return core::fail(st.error());
  size_t count = 1;
  // Shape {1, 3} gives 3, and a scalar with no dimensions keeps the starting 1. A zero or negative
  // dimension makes the count 0 and the result an empty vector.
  for (int64_t d : *dims) count *= d > 0 ? size_t(d) : 0;
  if (count > 0 && !data) return core::fail(core::errorf("the output {} has no data", name));
  return std::vector<float>(data, data + count);
}

core::Result<ortOutputs> ortSession::runAll(const std::vector<ortTensor>& inputs,
                                            const std::vector<std::string>& names) {
  // Inputs are matched to the model by position, not by name, so the caller must pass them in the
  // model's own order.
  if (inputs.size() != inName_.size()) {
    return core::fail(core::errorf("the model takes {} inputs, not {}", inName_.size(), inputs.size()));
  }
  if (names.empty()) return core::fail("no output was asked for");
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i].values || inputs[i].count == 0 || inputs[i].shape.empty()) {
      return core::fail(core::errorf("the input {} has no values or no shape", inName_[i]));
    }
  }
  // A 0 in out asks the runtime to allocate that output itself. It also lets the guard skip slots
  // that were never filled.
  std::vector<word> in(inputs.size(), 0), out(names.size(), 0);
  // Captures the vectors by reference to see handles filled in later, and is declared after them
  // so that it runs before they are destroyed.
  core::Cleanup guard{[&calls = *api_, &in, &out] {
    for (word v : out) calls.release(ort::ReleaseValue, v);
    for (word v : in) calls.release(ort::ReleaseValue, v);
  }};

  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto& t = inputs[i];
    // The tensor points at the caller's values without copying them, so they must stay alive and
    // unchanged until the run is over. The length is in bytes: 3 floats are passed as 12.
    if (auto st = api_->call(ort::CreateTensorWithDataAsOrtValue, memory_, t.values,
                             t.count * sizeof(float), t.shape.data(), t.shape.size(), kFloatElement, &in[i]);
        !st) {
      return core::fail(st.error());
    }
  }
  std::vector<const char*> inNames, outNames;
  for (const auto& n : inName_) inNames.push_back(n.c_str());
  for (const auto& n : names) outNames.push_back(n.c_str());

  core::Status ran;
  {
    // The lock is created open and taken only for an accelerated session, whose runs must not
    // overlap. Runs on the processor may go on side by side.
    std::unique_lock<std::mutex> lock(running_, std::defer_lock);
    if (oneAtATime_) lock.lock();
    ran = api_->call(ort::Run, session_, word{0}, inNames.data(), in.data(), in.size(), outNames.data(),
                     outNames.size(), out.data());
  }
  if (!ran) return core::fail(ran.error());
  ortOutputs result;
  for (size_t i = 0; i < names.size(); ++i) {
    auto values = copyOut(out[i], names[i]);
    if (!values) return core::fail(values.error());
    result[names[i]] = std::move(*values);
  }
  return result;
}

// Zeroing each handle makes a second call harmless, since release() skips 0. It does not take
// running_, so it must not be called while runAll is at work.
void ortSession::close() {
  api_->release(ort::ReleaseMemoryInfo, memory_);
  memory_ = 0;
  api_->release(ort::ReleaseSession, session_);
  session_ = 0;
}

ortSession::~ortSession() { close(); }

core::Result<std::unique_ptr<ortSession>> loadSized(const onnxRuntime& rt, const aiModel& row,
                                                    const std::vector<std::string>& needed, const ortSizes* sizes) {
  auto path = row.path();
  if (!path) return core::fail(path.error());
  std::unique_ptr<ortSession> s;
  if (rt.onCard && rt.useCard) {
    // A failure on the accelerator is dropped on purpose: s stays empty and the processor is tried
    // next, so only that second error reaches the caller.
    if (auto tried = newSizedORTSession(rt.api, rt.env, *path, &rt.useCard, sizes)) s = std::move(*tried);
  }
  if (!s) {
    auto opened = newSizedORTSession(rt.api, rt.env, *path, nullptr, sizes);
    if (!opened) return core::fail(core::wrapf(opened.error(), "loading {}", row.file));
    s = std::move(*opened);
  }
  // Checking the names here makes a model file that does not fit fail when it is loaded and not at
  // its first run.
  for (const auto& name : needed) {
    bool found = false;
    for (const auto& o : s->outputs()) found = found || o.name == name;
    if (!found) {
      s->close();
      return core::fail(core::errorf("{} has no output {}", row.file, name));
    }
  }
  return s;
}

// Unlike loadSized, this does not fall back: if opening on the card fails, the caller gets the
// error and may ask again with accelerated false. The label names the choice that was really used.
core::Result<yunetOpened> yunetSession(const onnxRuntime& rt, bool accelerated) {
  bool card = accelerated && rt.useCard;
  auto s = newSizedORTSession(rt.api, rt.env, rt.model, card ? &rt.useCard : nullptr, nullptr);
  if (!s) return core::fail(s.error());
  return yunetOpened{std::move(*s), card ? "YuNet on the graphics card" : "YuNet on the processor"};
}

}  // namespace photo
