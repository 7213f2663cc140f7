#pragma once
// Test support: small ONNX models with the ports of the photo AI's models, so that the code
// around the real models can run here, and plain pictures. Used only by the tests.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "photo/decode.h"
#include "photo/onnx_testing.h"

namespace aitest {

using namespace onnxtest;

// [1, c, h, w] → the mean of each plane as [1, c], times a c × k matrix: [1, k].
inline std::string planesToCode(const std::string& in, const std::vector<dim>& inDims, int64_t c,
                                const std::string& out, const std::vector<float>& weights, int64_t k,
                                const std::string& batch = "") {
  std::vector<dim> outDims = {batch.empty() ? dim(int64_t{1}) : dim(batch.c_str()), k};
  return model(graph({node("GlobalAveragePool", {in}, {"pooled"}), node("Reshape", {"pooled", "flat"}, {"means"}),
                      node("MatMul", {"means", "w"}, {out})},
                     {tensorBytes("flat", INT64, {2}, int64s({-1, c})), tensorBytes("w", FLOAT, {c, k}, floats(weights))},
                     {valueInfo(in, FLOAT, inDims)}, {valueInfo(out, FLOAT, outDims)}));
}

// The face-code model: 128 values from the three plane means.
inline std::string sfaceModelBytes() {
  std::vector<float> w(3 * 128);
  for (size_t i = 0; i < w.size(); ++i) w[i] = float((i * 37) % 11) - 5.0f;
  return planesToCode("data", {1, 3, 112, 112}, 3, "fc1", w, 128);
}

// The large face-code model with its free batch "None": 512 values.
inline std::string glintModelBytes() {
  std::vector<float> w(3 * 512);
  for (size_t i = 0; i < w.size(); ++i) w[i] = float((i * 13) % 7) - 3.0f;
  return planesToCode("input.1", {"None", 3, 112, 112}, 3, "683", w, 512, "None");
}

// The picture model: an 8-value code.
inline std::string picturePlanesModelBytes() {
  std::vector<float> w = {1, 0, 0, 1, 0.5f, -1, 0, 1, 0, 0, -1, 0.25f, 0, 0, 1, 1, 0, 0.5f, 1, -1, 0, 0, 0, 1};
  return planesToCode("pixel_values", {1, 3, 256, 256}, 3, "pooler_output", w, 8);
}

// The gender model: logits (l0, l1) = (0, mean of the red plane × 4): brighter faces read as men.
inline std::string genderModelBytes() {
  return planesToCode("pixel_values", {1, 3, 224, 224}, 3, "logits", {0, 4, 0, 0, 0, 0}, 2);
}

// The face-mesh model: 478 fixed landmarks (a frontal face: nose tip at x 128, outer eye corners
// at x 88 and 168) and a presence logit of (mean value − 0.25) × 20, so a dark crop is no face.
inline std::vector<float> meshLandmarks() {
  std::vector<float> m(478 * 3);
  for (int k = 0; k < 478; ++k) {
    m[3 * k] = float(40 + (k * 7) % 176);
    m[3 * k + 1] = float(40 + (k * 11) % 176);
    m[3 * k + 2] = 0;
  }
  m[3 * 1] = 138;    // nose tip, a little toward the right eye
  m[3 * 33] = 88;    // outer eye corner on the picture's left
  m[3 * 263] = 168;  // outer eye corner on the picture's right
  return m;
}
inline std::string meshModelBytes() {
  return model(graph({node("Identity", {"marks"}, {"Identity"}), node("ReduceMean", {"input_1"}, {"mean"}, {intAttr("keepdims", 0)}),
                      node("Sub", {"mean", "quarter"}, {"off"}), node("Mul", {"off", "twenty"}, {"logit"}),
                      node("Reshape", {"logit", "oneone"}, {"Identity_1"})},
                     {tensorBytes("marks", FLOAT, {1, 478 * 3}, floats(meshLandmarks())),
                      tensorBytes("quarter", FLOAT, {}, floats({0.25f})), tensorBytes("twenty", FLOAT, {}, floats({20.0f})),
                      tensorBytes("oneone", INT64, {2}, int64s({1, 1}))},
                     {valueInfo("input_1", FLOAT, {1, 256, 256, 3})},
                     {valueInfo("Identity", FLOAT, {1, 478 * 3}), valueInfo("Identity_1", FLOAT, {1, 1})}));
}

// The expression model: 52 fixed scores plus 0 × the landmarks' sum.
inline std::vector<float> blendScores() {
  std::vector<float> e(52, 0.05f);
  e[9] = 0.9f, e[10] = 0.7f;                               // both eyes shut
  e[13] = -0.2f, e[14] = 0.3f, e[15] = 0.1f, e[16] = -0.4f;  // sideways looks
  e[44] = 0.8f, e[45] = 0.6f;                              // smile
  return e;
}
inline std::string blendModelBytes() {
  return model(graph({node("ReduceSum", {"input_points"}, {"sum"}, {intAttr("keepdims", 0)}),
                      node("Mul", {"sum", "zero"}, {"nothing"}), node("Add", {"scores", "nothing"}, {"StatefulPartitionedCall:0"})},
                     {tensorBytes("scores", FLOAT, {52}, floats(blendScores())), tensorBytes("zero", FLOAT, {}, floats({0.0f}))},
                     {valueInfo("input_points", FLOAT, {1, 146, 2})},
                     {valueInfo("StatefulPartitionedCall:0", FLOAT, {52})}));
}

// The subject model: the map is the red plane itself.
inline std::string subjectModelBytes() {
  return model(graph({node("Slice", {"input.1", "s0", "s1", "ax"}, {"1959"})},
                     {tensorBytes("s0", INT64, {1}, int64s({0})), tensorBytes("s1", INT64, {1}, int64s({1})),
                      tensorBytes("ax", INT64, {1}, int64s({1}))},
                     {valueInfo("input.1", FLOAT, {1, 3, 320, 320})}, {valueInfo("1959", FLOAT, {1, 1, 320, 320})}));
}

// The beauty model: score = 5 + the mean of the patches + 0 × the position weights' sum.
inline std::string beautyModelBytes() {
  return model(graph({node("ReduceMean", {"pixel_values"}, {"m"}, {intAttr("keepdims", 0)}),
                      node("ReduceSum", {"spatial"}, {"ws"}, {intAttr("keepdims", 0)}), node("Mul", {"ws", "zero"}, {"nothing"}),
                      node("Add", {"m", "five"}, {"m5"}), node("Add", {"m5", "nothing"}, {"m6"}),
                      node("Reshape", {"m6", "one"}, {"score"})},
                     {tensorBytes("zero", FLOAT, {}, floats({0.0f})), tensorBytes("five", FLOAT, {}, floats({5.0f})),
                      tensorBytes("one", INT64, {1}, int64s({1}))},
                     {valueInfo("pixel_values", FLOAT, {1, "n", 768}), valueInfo("spatial", FLOAT, {"n", 256})},
                     {valueInfo("score", FLOAT, {1})}));
}

// A model shaped like the face finder but with another input and a chosen set of outputs.
inline std::string finderLikeModel(const std::vector<dim>& inDims, const std::vector<std::string>& outputs) {
  std::vector<std::string> nodes = {node("ReduceSum", {"input"}, {"total"}, {intAttr("keepdims", 0)})};
  std::vector<std::string> outs;
  for (const auto& o : outputs) {
    nodes.push_back(node("Identity", {"total"}, {o}));
    outs.push_back(valueInfo(o, FLOAT, {}));
  }
  return model(graph(nodes, {}, {valueInfo("input", FLOAT, inDims)}, outs));
}

// Pictures.
inline photo::Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  photo::Image p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      q[0] = r, q[1] = g, q[2] = b, q[3] = 255;
    }
  return p;
}
inline photo::Image noise(int w, int h, unsigned seed = 3) {
  std::mt19937 rng(seed);
  photo::Image p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.at(x, y);
      q[0] = uint8_t(rng()), q[1] = uint8_t(rng()), q[2] = uint8_t(rng()), q[3] = 255;
    }
  return p;
}
inline photo::Image loadPhoto(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  auto img = photo::DecodeWholeFile(f);
  std::fclose(f);
  return img ? std::move(*img) : photo::Image();
}
inline const std::string& astronautPath() {
  static const std::string p = std::string(TV_TEST_DIR) + "/testdata/shoot/astronaut.jpg";
  return p;
}

}  // namespace aitest
