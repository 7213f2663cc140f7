// The cost the binding adds to a model run: wrapping inputs, the run through the copied table and
// copying outputs out, on a model that does almost nothing, and one run of the carried face finder.
#include <benchmark/benchmark.h>

#include "photo/models.h"
#include "photo/onnx.h"
#include "photo/onnx_session.h"
#include "photo/onnx_testing.h"

namespace {

using namespace onnxtest;

std::shared_ptr<photo::onnxRuntime> runtime() {
  static tempHome home;
  photo::setBundleFolder(sourceShare());
  auto rt = photo::runtimeForAI();
  if (!rt) return nullptr;
  return *rt;
}

void BM_RunTinyModel(benchmark::State& state) {
  auto rt = runtime();
  if (!rt) return state.SkipWithError("no runtime (run engine/photo/setup.sh)");
  static tempHome home;
  std::string p = home.dir + "/doubler.onnx";
  writeFile(p, doublerModel());
  photo::ortSizes sizes{{"n", 1}};
  auto s = photo::newSizedORTSession(rt->api, rt->env, p, nullptr, &sizes);
  if (!s) return state.SkipWithError(s.error().message().c_str());
  std::vector<float> x{1, 2, 3};
  for (auto _ : state) {
    auto out = (*s)->runAll({photo::ortTensor(x, {1, 3})}, {"y"});
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RunTinyModel);

void BM_FaceFinder640(benchmark::State& state) {
  auto rt = runtime();
  if (!rt) return state.SkipWithError("no runtime (run engine/photo/setup.sh)");
  photo::ortSizes sizes{{"height", 640}, {"width", 640}};
  auto s = photo::newSizedORTSession(rt->api, rt->env, rt->model, nullptr, nullptr);
  if (!s) return state.SkipWithError(s.error().message().c_str());
  std::vector<float> img(3 * 640 * 640, 100.0f);
  for (auto _ : state) {
    auto out = (*s)->runAll({photo::ortTensor(img, {1, 3, 640, 640})}, {"cls_8"});
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FaceFinder640)->Unit(benchmark::kMillisecond);

}  // namespace
