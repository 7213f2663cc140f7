/*
 * Tests the rewrite from both ends: whole models go through plainWeights and are read back, while
 * single steps and encoders are called directly. Models come from the onnxtest helpers, and
 * stepModel varies the one step under test. Reading back uses protoFields and readNode, the same
 * parsers the rewrite relies on, so DamagedMessages and BuildingBlocks check against literal bytes
 * instead.
 */
#include "photo/rewrite8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "photo/onnx_testing.h"

namespace photo {
namespace {

using namespace onnxtest;

// The graph of a model, the nodes and the initializer names of that graph, as read back.
struct readBack {
  // Both lists keep the order of the graph, which the tests compare exactly.
  std::vector<onnxNode> nodes;
  std::vector<std::string> initializers;
  std::vector<std::string> fieldOrder;  // "node", "init" or "other", per graph field
};

// Field 7 of a model is its graph; in the graph, 1 is a node and 5 an initializer. Several graph
// fields would be gathered into one result.
readBack readModel(const std::string& modelBytes) {
  readBack r;
  auto fields = protoFields(modelBytes);
  EXPECT_TRUE(fields);
  for (const auto& f : *fields) {
    if (f.number != 7) continue;
    auto g = protoFields(f.value);
    EXPECT_TRUE(g);
    for (const auto& gf : *g) {
      if (gf.number == 1) {
        r.nodes.push_back(*readNode(gf.value));
        r.fieldOrder.push_back("node");
      } else if (gf.number == 5) {
        auto tensorFields = protoFields(gf.value);
        for (const auto& tf : *tensorFields) {
          // Field 8 of a tensor is its name.
          if (tf.number == 8) r.initializers.emplace_back(tf.value);
        }
        r.fieldOrder.push_back("init");
      } else {
        r.fieldOrder.push_back("other");
      }
    }
  }
  return r;
}

std::vector<std::string> ops(const readBack& r) {
  std::vector<std::string> o;
  for (const auto& n : r.nodes) o.push_back(n.opType);
  return o;
}

// The graph has no initializers of its own, so those read back come from the rewrite. The node is
// named "step" because the refusal message starts with that name. N stays 8 and the block size 32.
std::string stepModel(int64_t K, int64_t bits, std::vector<std::string> inputs, int outputs = 1) {
  std::vector<std::string> outs;
  for (int i = 0; i < outputs; ++i) outs.push_back("y" + std::to_string(i));
  return model(graph({node("MatMulNBits", inputs, outs,
                           {intAttr("K", K), intAttr("N", 8), intAttr("bits", bits), intAttr("block_size", 32)},
                           "com.microsoft", "step")},
                     {}, {valueInfo("a", FLOAT, {1, K})}, {valueInfo("y0", FLOAT, {1, 8})}),
               true);
}

// Compares bytes, not just meaning: field order and encoding must survive when there is nothing to
// replace.
TEST(Rewrite, ModelWithoutStepsKeepsItsContent) {
  std::string m = doublerModel();
  auto out = plainWeights(m);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, m);
}

// K 100 leaves the last of its 4 blocks partly filled and needs a Slice, while 128 fills them
// exactly. An empty fourth name must act like a missing zero point, and an empty fifth must still
// let the bias at position 5 through.
TEST(Rewrite, StepShapes) {
  struct Case {
    int64_t K;
    std::vector<std::string> inputs;
    std::vector<std::string> ops;
    std::vector<std::string> inits;
    std::string zero;  // the second input of Sub
  } cases[] = {
      {100,
       {"a", "b", "s", "z"},
       {"Cast", "Cast", "Unsqueeze", "Sub", "Unsqueeze", "Mul", "Reshape", "Slice", "Transpose", "MatMul"},
       {"y0_tessavine_shape", "y0_tessavine_from", "y0_tessavine_to", "y0_tessavine_along", "tessavine_axis_2",
        "tessavine_zero_128"},
       "y0_tessavine_zu"},
      {128,
       {"a", "b", "s"},
       {"Cast", "Sub", "Unsqueeze", "Mul", "Reshape", "Transpose", "MatMul"},
       {"y0_tessavine_shape", "tessavine_axis_2", "tessavine_zero_128"},
       "tessavine_zero_128"},
      {128,
       {"a", "b", "s", ""},
       {"Cast", "Sub", "Unsqueeze", "Mul", "Reshape", "Transpose", "MatMul"},
       {"y0_tessavine_shape", "tessavine_axis_2", "tessavine_zero_128"},
       "tessavine_zero_128"},
      {128,
       {"a", "b", "s", "", "", "bias"},
       {"Cast", "Sub", "Unsqueeze", "Mul", "Reshape", "Transpose", "MatMul", "Add"},
       {"y0_tessavine_shape", "tessavine_axis_2", "tessavine_zero_128"},
       "tessavine_zero_128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.K);
    // Three cases share K 128, so the number of inputs tells them apart in a failure.
    SCOPED_TRACE(c.inputs.size());
    auto out = plainWeights(stepModel(c.K, 8, c.inputs));
    ASSERT_TRUE(out) << out.error().message();
    auto r = readModel(*out);
    EXPECT_EQ(ops(r), c.ops);
    EXPECT_EQ(r.initializers, c.inits);
    // The model holds one step, so the first Sub is the only one.
    auto sub = std::find_if(r.nodes.begin(), r.nodes.end(), [](auto& n) { return n.opType == "Sub"; });
    ASSERT_NE(sub, r.nodes.end());
    EXPECT_EQ(sub->inputs.at(1), c.zero);
    // Every new node is named after its output, and the last one writes the step's output.
    for (const auto& n : r.nodes) EXPECT_EQ(n.name, n.outputs.at(0) + "_step");
    EXPECT_EQ(r.nodes.back().outputs.at(0), "y0");
    // Only the bias case has six inputs; there the product gets a name of its own and Add takes
    // over the step's output.
    if (c.inputs.size() == 6) {
      EXPECT_EQ(r.nodes.back().inputs, (std::vector<std::string>{"y0_tessavine_product", "bias"}));
    }
    // The new initializers come after every other field of the graph.
    auto firstInit = std::find(r.fieldOrder.begin(), r.fieldOrder.end(), "init");
    EXPECT_TRUE(std::all_of(firstInit, r.fieldOrder.end(), [](auto& s) { return s == "init"; }));
  }
}

// Calls plainMatMul directly, so the shared initializers, which plainGraph adds, are absent and
// four remain: shape, from, to and along.
TEST(Rewrite, ReshapeAndTrimValues) {
  onnxNode n{"step", "MatMulNBits", {"a", "b", "s"}, {"y"}, {{"K", 100}, {"N", 8}, {"bits", 8}, {"block_size", 32}}};
  auto step = plainMatMul(n);
  ASSERT_TRUE(step);
  ASSERT_EQ(step->initializers.size(), 4u);
  auto values = [](const std::string& init) {
    auto outer = protoFields(init);
    // Each initializer is a whole graph field, so the tensor sits one level down.
    auto t = protoFields(outer->at(0).value);
    EXPECT_TRUE(t);
    std::vector<int64_t> dims, v;
    int type = 0;
    for (const auto& f : *t) {
      if (f.number == 1) dims.push_back(int64_t(f.varint));
      if (f.number == 2) type = int(f.varint);
      if (f.number == 9) {
        for (size_t i = 0; i + 8 <= f.value.size(); i += 8) {
          int64_t x;
          // Copied out because the view's data need not be aligned for a 64-bit integer.
          std::memcpy(&x, f.value.data() + i, 8);
          v.push_back(x);
        }
      }
    }
    EXPECT_EQ(type, 7);
    return std::pair(dims, v);
  };
  // 100 rounded up to whole blocks of 32 is 128, so the rows are reshaped with their padding still
  // on.
  EXPECT_EQ(values(step->initializers[0]), std::pair(std::vector<int64_t>{2}, std::vector<int64_t>{8, 128}));
  // The end of the Slice is the true K, which cuts columns 100 to 127.
  EXPECT_EQ(values(step->initializers[2]), std::pair(std::vector<int64_t>{1}, std::vector<int64_t>{100}));
}

// Both steps use the same weights and scales, so only the prefix taken from each output, h or y,
// keeps their intermediate names apart. K 32 is exactly one block and needs no trimming.
TEST(Rewrite, SharedInitializersOnceForTwoSteps) {
  auto attrs = std::vector<std::string>{intAttr("K", 32), intAttr("N", 4), intAttr("bits", 8), intAttr("block_size", 32)};
  std::string m = model(graph({node("MatMulNBits", {"a", "b", "s"}, {"h"}, attrs, "com.microsoft"),
                               node("MatMulNBits", {"h", "b", "s"}, {"y"}, attrs, "com.microsoft")},
                              {}, {}, {}));
  auto out = plainWeights(m);
  ASSERT_TRUE(out);
  auto r = readModel(*out);
  EXPECT_EQ(std::count(r.initializers.begin(), r.initializers.end(), "tessavine_axis_2"), 1);
  EXPECT_EQ(std::count(r.initializers.begin(), r.initializers.end(), "tessavine_zero_128"), 1);
  // Initializers of the steps come in step order, ahead of the shared ones.
  EXPECT_EQ(r.initializers.front(), "h_tessavine_shape");
}

// Each case breaks one condition of plainMatMul, and plainWeights must then fail as a whole
// instead of leaving that step in place.
TEST(Rewrite, StepsItCannotRewrite) {
  struct Case {
    int64_t K, bits;
    std::vector<std::string> inputs;
    int outputs;
  } cases[] = {
      {128, 4, {"a", "b", "s"}, 1},             // 4-bit
      {128, 8, {"a", "b"}, 1},                  // no scales
      {128, 8, {"a", "b", "s"}, 2},             // two outputs
      {0, 8, {"a", "b", "s"}, 1},               // no size
      {128, 8, {"a", "b", "s", "z", "g"}, 1},   // a group index reorders the weights
  };
  for (const auto& c : cases) {
    auto out = plainWeights(stepModel(c.K, c.bits, c.inputs, c.outputs));
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), "step: an 8-bit step in a shape this can't rewrite");
    // The added node name must not hide which error it was.
    EXPECT_TRUE(out.error().is(ErrStepShape));
  }
}

TEST(Rewrite, DamagedMessages) {
  // Tag of field 7 with a length. The cases built on it give the graph a correct length, so the
  // damage is met one or two levels further down.
  std::string graphTag("\x3a", 1);
  // Lengths are spelled out so that a zero byte could not cut a case short.
  const std::string cases[] = {
      std::string("\x08\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01", 12),  // an eleven-byte varint
      std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02", 11),      // a tenth byte above 1
      std::string("\x0b", 1),                                          // wire type 3
      std::string("\x0d\x01\x02", 3),                                  // 32-bit field cut short
      std::string("\x3a\x05\x0a\x01", 4),                              // graph longer than the bytes
      graphTag + std::string("\x02\x0a\x05", 3),                       // node past the end of the graph
      graphTag + std::string("\x04\x0a\x02\x2a\x7f", 5),               // attribute past the end of its node
  };
  for (const auto& c : cases) {
    auto out = plainWeights(c);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().message(), "the model file is damaged");
  }
  // The largest value ten bytes may carry. Only the varint, held by value, is read afterwards,
  // because the views point into a string that is already gone.
  auto fine = protoFields(std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11));
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->at(0).varint, UINT64_MAX);
  // A well-formed message with field 1 alone gets its own error, distinct from damage.
  auto noGraph = plainWeights(std::string("\x08\x08", 2));
  ASSERT_FALSE(noGraph);
  EXPECT_EQ(noGraph.error().message(), "the model has no graph");
}

// Pins the encoding byte for byte. A0 01 is the two-byte tag of field 20, and the scalar tensor
// starts at its data type because it has no dimensions to write.
TEST(Rewrite, BuildingBlocks) {
  EXPECT_EQ(intAttribute("to", 1), std::string("\x0a\x02to\x18\x01\xa0\x01\x02", 9));
  EXPECT_EQ(intsAttribute("perm", {1, 0}), std::string("\x0a\x04perm\x40\x01\x40\x00\xa0\x01\x07", 13));
  EXPECT_EQ(tensor("z", 1, {}, std::string("\0\0\0\x43", 4)), std::string("\x10\x01\x42\x01z\x4a\x04\0\0\0\x43", 11));
}

}  // namespace
}  // namespace photo
