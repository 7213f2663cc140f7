#pragma once
// A session is one model loaded into ONNX Runtime with the system's fixed settings (highest
// graph optimisation, one thread a run), optionally with named free dimensions fixed. Inputs
// are wrapped without copying; each float output is copied out once.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "photo/models.h"
#include "photo/onnx.h"

namespace photo {

struct ortPort {
  std::string name;
  std::vector<int64_t> shape;  // a free dimension is -1
};

// One input tensor: row-major float32 values and the shape.
struct ortTensor {
  const float* values = nullptr;
  size_t count = 0;
  std::vector<int64_t> shape;
  ortTensor() = default;
  ortTensor(const std::vector<float>& v, std::vector<int64_t> s) : values(v.data()), count(v.size()), shape(std::move(s)) {}
  ortTensor(const float* v, size_t n, std::vector<int64_t> s) : values(v), count(n), shape(std::move(s)) {}
};

using ortOutputs = std::map<std::string, std::vector<float>>;
using ortSizes = std::map<std::string, int64_t>;

class ortSession {
 public:
  ~ortSession();
  ortSession(const ortSession&) = delete;
  ortSession& operator=(const ortSession&) = delete;

  const ortPort& input() const { return input_; }
  const std::vector<ortPort>& outputs() const { return outputs_; }
  const std::vector<std::string>& inputNames() const { return inName_; }

  // Runs the model on one tensor per model input (in the model's order) and returns the
  // named float outputs.
  core::Result<ortOutputs> runAll(const std::vector<ortTensor>& inputs, const std::vector<std::string>& names);
  // Releases the session's handles; later calls do nothing.
  void close();

 private:
  friend core::Result<std::unique_ptr<ortSession>> newSizedORTSession(std::shared_ptr<const ortAPI>, word,
                                                                      const std::string&, const cardHook*,
                                                                      const ortSizes*);
  explicit ortSession(std::shared_ptr<const ortAPI> api) : api_(std::move(api)) {}
  core::Status openFile(word env, const std::string& path, word options);
  core::Status openPlain(word env, const std::string& path, word options);
  core::Status describe();
  core::Result<ortPort> port(int nameFn, int typeFn, size_t index);
  core::Result<std::vector<int64_t>> dimensions(word info);
  core::Result<std::vector<float>> copyOut(word value, const std::string& name);

  std::shared_ptr<const ortAPI> api_;
  word session_ = 0;
  word memory_ = 0;
  ortPort input_;
  std::vector<ortPort> outputs_;
  std::vector<std::string> inName_;
  bool oneAtATime_ = false;
  std::mutex running_;
};

core::Result<word> sessionOptions(const ortAPI& api, bool accelerated);
// Opens a model file. `hook` adds an accelerator (none on this system); `sizes` fixes free
// dimensions by name.
core::Result<std::unique_ptr<ortSession>> newSizedORTSession(std::shared_ptr<const ortAPI> api, word env,
                                                             const std::string& path, const cardHook* hook = nullptr,
                                                             const ortSizes* sizes = nullptr);
// Opens a model of the table and checks that it has every needed output.
core::Result<std::unique_ptr<ortSession>> loadSized(const onnxRuntime& rt, const aiModel& row,
                                                    const std::vector<std::string>& needed,
                                                    const ortSizes* sizes = nullptr);

// The first two steps of opening the YuNet face finder: its session from the runtime's model,
// with the accelerator only when asked for and a hook exists, and the finder's description.
// The finder itself is made from these by the face finder's own code.
struct yunetOpened {
  std::unique_ptr<ortSession> session;
  std::string description;
};
core::Result<yunetOpened> yunetSession(const onnxRuntime& rt, bool accelerated);

}  // namespace photo
