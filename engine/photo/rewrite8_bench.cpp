// The rewrite of a model with large 8-bit weight steps: the weights are copied as byte ranges,
// so the time should follow the copying of the file and not the number of values.
#include <benchmark/benchmark.h>

#include "photo/onnx_testing.h"
#include "photo/rewrite8.h"

namespace {

using namespace onnxtest;

// A model of `steps` 8-bit steps of 768 × 768 weights (block 32), about 0.6 MB each.
std::string bigModel(int steps) {
  const int64_t K = 768, N = 768, bs = 32, blocks = K / bs;
  std::vector<std::string> nodes, inits;
  std::string prev = "a";
  for (int i = 0; i < steps; ++i) {
    std::string n = std::to_string(i);
    nodes.push_back(node("MatMulNBits", {prev, "b" + n, "s" + n}, {"h" + n},
                         {intAttr("K", K), intAttr("N", N), intAttr("bits", 8), intAttr("block_size", bs)},
                         "com.microsoft"));
    inits.push_back(tensorBytes("b" + n, UINT8, {N, blocks, bs}, std::string(size_t(N * K), '\x80')));
    inits.push_back(tensorBytes("s" + n, FLOAT, {N, blocks}, floats(std::vector<float>(size_t(N * blocks), 0.01f))));
    prev = "h" + n;
  }
  return model(graph(nodes, inits, {valueInfo("a", FLOAT, {1, K})}, {valueInfo(prev, FLOAT, {1, N})}), true);
}

void BM_PlainWeights(benchmark::State& state) {
  std::string m = bigModel(int(state.range(0)));
  for (auto _ : state) {
    auto out = photo::plainWeights(m);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(m.size()));
}
BENCHMARK(BM_PlainWeights)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace

