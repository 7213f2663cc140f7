#pragma once
// Rewrites the 8-bit weight steps (MatMulNBits) of an ONNX model into standard operators that
// turn the weights into floats and multiply, working straight on the protocol-buffers bytes:
// only what is needed is read, everything else is copied byte for byte.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace photo {

// One field of a message as read; the views point into the message.
struct protoField {
  int number = 0;
  std::string_view value;  // payload of a length-delimited field
  uint64_t varint = 0;     // value of a varint field
  std::string_view whole;  // the whole field, tag included
};

// A node as the rewrite reads it.
struct onnxNode {
  std::string name;
  std::string opType;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::map<std::string, int64_t> ints;
};

// The new nodes (NodeProto bytes) and initializers (whole `initializer` fields) of one step.
struct plainStep {
  std::vector<std::string> nodes;
  std::vector<std::string> initializers;
};

core::Result<std::vector<protoField>> protoFields(std::string_view msg);
core::Result<std::string> plainWeights(std::string_view model);
core::Result<std::string> plainGraph(std::string_view graph);
core::Result<onnxNode> readNode(std::string_view node);
core::Result<plainStep> plainMatMul(const onnxNode& node);

std::string intAttribute(std::string_view name, int64_t value);
std::string intsAttribute(std::string_view name, const std::vector<int64_t>& values);
std::string tensor(std::string_view name, int dataType, const std::vector<int64_t>& dims, std::string_view raw);

// The fixed errors of the rewrite.
inline const core::Error ErrModelDamaged{"the model file is damaged"};
inline const core::Error ErrNoGraph{"the model has no graph"};
inline const core::Error ErrStepShape{"an 8-bit step in a shape this can't rewrite"};

}  // namespace photo
