/*
 * Works in nested passes over encoded bytes. plainWeights splits the model into fields and hands
 * the graph to plainGraph, which decodes each node with readNode and replaces a MatMulNBits node
 * by what plainMatMul builds. All other fields are appended through their `whole` view, so the
 * input bytes must stay alive until the output is finished. The put helpers write the new pieces,
 * and the first failure at any level ends the whole rewrite with no partial result.
 */
#include "photo/rewrite8.h"

#include <cstring>

namespace photo {
namespace {

// ONNX element type numbers, used both as the target of Cast and as the data type of new tensors.
constexpr int kFloat = 1;
constexpr int kInt64 = 7;

// Reads a varint at `pos`; false when broken (ends inside, a tenth byte above 1, or longer).
bool readVarint(std::string_view b, size_t& pos, uint64_t& out) {
  uint64_t v = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos >= b.size()) return false;
    auto byte = static_cast<uint8_t>(b[pos++]);
    // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone; a larger value would be
    // shifted out and lost.
    if (i == 9 && byte > 1) return false;
    v |= uint64_t(byte & 0x7f) << (7 * i);
    if ((byte & 0x80) == 0) {
      out = v;
      return true;
    }
  }
  return false;
}

// Low seven bits go first, with the top bit set while more follow: 300 becomes AC 02. Zero skips
// the loop and still writes one byte.
void putVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(char(uint8_t(v) | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}

// The shift binds tighter than the or. Field 20 with wire type 0 gives 160, which takes two bytes,
// A0 01.
void putTag(std::string& out, int number, int wire) { putVarint(out, uint64_t(number) << 3 | uint64_t(wire)); }

void putBytes(std::string& out, int number, std::string_view b) {
  putTag(out, number, 2);
  putVarint(out, b.size());
  out.append(b);
}

// A negative value is written as its 64-bit two's complement and so takes ten bytes.
void putInt(std::string& out, int number, int64_t v) {
  putTag(out, number, 0);
  putVarint(out, uint64_t(v));
}

// Shifting fixes the order as little-endian, which ONNX raw data requires, whatever the machine:
// 100 becomes 64 followed by seven zero bytes.
std::string int64Raw(const std::vector<int64_t>& values) {
  std::string raw;
  for (int64_t v : values) {
    auto u = uint64_t(v);
    for (int i = 0; i < 8; ++i) raw.push_back(char(uint8_t(u >> (8 * i))));
  }
  return raw;
}

// No domain is written, so the node belongs to the standard operator set. Its name comes from its
// output, which is unique within a graph.
std::string node(const std::vector<std::string>& inputs, const std::string& output, std::string_view op,
                 const std::vector<std::string>& attributes = {}) {
  std::string n;
  for (const auto& in : inputs) putBytes(n, 1, in);
  putBytes(n, 2, output);
  putBytes(n, 3, output + "_step");
  putBytes(n, 4, op);
  for (const auto& a : attributes) putBytes(n, 5, a);
  return n;
}

// Adds the graph's own field tag, so the result can be appended to a graph as it is. Nodes differ:
// they stay bare until plainGraph tags them.
std::string initializerField(const std::string& tensorBytes) {
  std::string f;
  putBytes(f, 5, tensorBytes);
  return f;
}

}  // namespace

// Splits one level only; nested messages stay as bytes for another call. An empty message gives an
// empty list.
core::Result<std::vector<protoField>> protoFields(std::string_view msg) {
  std::vector<protoField> fields;
  size_t pos = 0;
  while (pos < msg.size()) {
    size_t start = pos;
    uint64_t tag = 0;
    if (!readVarint(msg, pos, tag)) return core::fail(ErrModelDamaged);
    protoField f;
    uint64_t number = tag >> 3;
    // Checked before the cast, as a tag can hold up to 61 bits of field number and an int can't.
    if (number > uint64_t(INT32_MAX)) return core::fail(ErrModelDamaged);
    f.number = int(number);
    switch (tag & 7) {
      case 0:
        if (!readVarint(msg, pos, f.varint)) return core::fail(ErrModelDamaged);
        break;
      case 1:
        if (8 > msg.size() - pos) return core::fail(ErrModelDamaged);
        pos += 8;
        break;
      case 5:
        if (4 > msg.size() - pos) return core::fail(ErrModelDamaged);
        pos += 4;
        break;
      case 2: {
        uint64_t len = 0;
        if (!readVarint(msg, pos, len)) return core::fail(ErrModelDamaged);
        // Compared with the bytes left, because `pos + len` could wrap for a huge length. The
        // subtraction can't wrap, since `pos` never passes the end.
        if (len > msg.size() - pos) return core::fail(ErrModelDamaged);
        f.value = msg.substr(pos, size_t(len));
        pos += size_t(len);
        break;
      }
      default:
        return core::fail(ErrModelDamaged);
    }
    f.whole = msg.substr(start, pos - start);
    fields.push_back(f);
  }
  return fields;
}

std::string intAttribute(std::string_view name, int64_t value) {
  std::string a;
  putBytes(a, 1, name);
  putInt(a, 3, value);
  putInt(a, 20, 2);
  return a;
}

// Each value gets its own tag instead of sharing one packed field, so {1, 0} is written as 40 01
// 40 00.
std::string intsAttribute(std::string_view name, const std::vector<int64_t>& values) {
  std::string a;
  putBytes(a, 1, name);
  for (int64_t v : values) putInt(a, 8, v);
  putInt(a, 20, 7);
  return a;
}

// Empty `dims` makes a scalar. `raw` must already be little-endian and hold as many elements as
// the dimensions multiply to.
std::string tensor(std::string_view name, int dataType, const std::vector<int64_t>& dims, std::string_view raw) {
  std::string t;
  for (int64_t d : dims) putInt(t, 1, d);
  putInt(t, 2, dataType);
  putBytes(t, 8, name);
  putBytes(t, 9, raw);
  return t;
}

// Copies the text out of `bytes`, so the node doesn't depend on them afterwards. Empty input names
// are kept, because an input's meaning is its position.
core::Result<onnxNode> readNode(std::string_view bytes) {
  auto fields = protoFields(bytes);
  if (!fields) return core::fail(fields.error());
  onnxNode n;
  for (const auto& f : *fields) {
    switch (f.number) {
      case 1: n.inputs.emplace_back(f.value); break;
      case 2: n.outputs.emplace_back(f.value); break;
      case 3: n.name = std::string(f.value); break;
      case 4: n.opType = std::string(f.value); break;
      case 5: {
        auto af = protoFields(f.value);
        if (!af) return core::fail(af.error());
        std::string name;
        int64_t i = 0;
        for (const auto& a : *af) {
          if (a.number == 1) name = std::string(a.value);
          if (a.number == 3) i = int64_t(a.varint);
        }
        // An attribute without an integer is stored too, with 0.
        n.ints[name] = i;
        break;
      }
      default: break;
    }
  }
  return n;
}

// Computes (weights - zero point) * scale per block, joins the blocks into rows, trims the padding
// and transposes for an ordinary MatMul. Shapes go from [N, blocks, blockSize] through [N, K] to
// [K, N].
core::Result<plainStep> plainMatMul(const onnxNode& n) {
  // A missing attribute reads as 0, which the check below refuses for all four.
  auto attr = [&](const char* k) -> int64_t {
    auto it = n.ints.find(k);
    return it == n.ints.end() ? 0 : it->second;
  };
  const int64_t K = attr("K"), N = attr("N"), blockSize = attr("block_size"), bits = attr("bits");
  // Input 4 is the group index in the operator's published form; a model that uses it
  // reorders the weights, which this rewrite does not do, so it is refused rather than
  // silently computed wrong. The bias sits at input 5.
  bool groupIndex = n.inputs.size() > 4 && !n.inputs[4].empty();
  // The last condition keeps the rounding up below from overflowing; it is reached only once
  // blockSize is known to be positive.
  if (bits != 8 || n.inputs.size() < 3 || n.outputs.size() != 1 || N <= 0 || blockSize <= 0 || K <= 0 ||
      groupIndex || K > INT64_MAX - blockSize) {
    return core::fail(ErrStepShape);
  }
  // Rounds up: K 100 with blocks of 32 gives 4 blocks, a padded width of 128.
  const int64_t blocks = (K + blockSize - 1) / blockSize;
  const std::string& Y = n.outputs[0];
  const std::string P = Y + "_tessavine_";
  const std::string& A = n.inputs[0];
  const std::string& B = n.inputs[1];
  const std::string& scales = n.inputs[2];
  plainStep s;

  // Converted before the subtraction, because an unsigned byte can't hold a negative difference.
  s.nodes.push_back(node({B}, P + "q", "Cast", {intAttribute("to", kFloat)}));
  std::string zero = "tessavine_zero_128";
  if (n.inputs.size() > 3 && !n.inputs[3].empty()) {
    s.nodes.push_back(node({n.inputs[3]}, P + "z", "Cast", {intAttribute("to", kFloat)}));
    // One zero point per block, [N, blocks], becomes [N, blocks, 1] to broadcast over the block's
    // values. The scales get the same treatment.
    s.nodes.push_back(node({P + "z", "tessavine_axis_2"}, P + "zu", "Unsqueeze"));
    zero = P + "zu";
  }
  s.nodes.push_back(node({P + "q", zero}, P + "d", "Sub"));
  s.nodes.push_back(node({scales, "tessavine_axis_2"}, P + "s", "Unsqueeze"));
  s.nodes.push_back(node({P + "d", P + "s"}, P + "blocks", "Mul"));
  s.initializers.push_back(
      initializerField(tensor(P + "shape", kInt64, {2}, int64Raw({N, blocks * blockSize}))));
  s.nodes.push_back(node({P + "blocks", P + "shape"}, P + "rows", "Reshape"));
  std::string rows = P + "rows";
  // With K 100 this keeps columns 0 to 99 of 128; a K that fills its blocks needs no Slice.
  if (K != blocks * blockSize) {
    s.initializers.push_back(initializerField(tensor(P + "from", kInt64, {1}, int64Raw({0}))));
    s.initializers.push_back(initializerField(tensor(P + "to", kInt64, {1}, int64Raw({K}))));
    s.initializers.push_back(initializerField(tensor(P + "along", kInt64, {1}, int64Raw({1}))));
    s.nodes.push_back(node({rows, P + "from", P + "to", P + "along"}, P + "trimmed", "Slice"));
    rows = P + "trimmed";
  }
  s.nodes.push_back(node({rows}, P + "w", "Transpose", {intsAttribute("perm", {1, 0})}));
  // Whichever node comes last must write Y itself, since later nodes refer to that name.
  if (n.inputs.size() > 5 && !n.inputs[5].empty()) {
    s.nodes.push_back(node({A, P + "w"}, P + "product", "MatMul"));
    s.nodes.push_back(node({P + "product", n.inputs[5]}, Y, "Add"));
  } else {
    s.nodes.push_back(node({A, P + "w"}, Y, "MatMul"));
  }
  return s;
}

core::Result<std::string> plainGraph(std::string_view graph) {
  auto fields = protoFields(graph);
  if (!fields) return core::fail(fields.error());
  std::string out;
  out.reserve(graph.size() + 65536);
  std::vector<std::string> initializers;
  bool rewrote = false;
  for (const auto& f : *fields) {
    if (f.number == 1) {
      auto n = readNode(f.value);
      if (!n) return core::fail(n.error());
      if (n->opType == "MatMulNBits") {
        auto step = plainMatMul(*n);
        if (!step) return core::fail(core::wrapf(step.error(), "{}", n->name));
        // The new nodes take the old step's place, keeping producers ahead of consumers as ONNX
        // demands.
        for (const auto& nb : step->nodes) putBytes(out, 1, nb);
        for (auto& i : step->initializers) initializers.push_back(std::move(i));
        rewrote = true;
        continue;
      }
    }
    out.append(f.whole);
  }
  // Shared by all steps and therefore added once per graph; two initializers of one name would
  // make it invalid.
  if (rewrote) {
    initializers.push_back(initializerField(tensor("tessavine_axis_2", kInt64, {1}, int64Raw({2}))));
    // The length is given because the bytes start with zeros, where a C string would end.
    initializers.push_back(initializerField(tensor("tessavine_zero_128", kFloat, {}, std::string_view("\0\0\0\x43", 4))));
  }
  for (const auto& i : initializers) out.append(i);
  return out;
}

core::Result<std::string> plainWeights(std::string_view model) {
  auto fields = protoFields(model);
  if (!fields) return core::fail(fields.error());
  std::string out;
  out.reserve(model.size() + 65536);
  bool sawGraph = false;
  for (const auto& f : *fields) {
    if (f.number == 7) {
      auto g = plainGraph(f.value);
      if (!g) return core::fail(g.error());
      // The graph is written with a fresh length, as its size may have changed.
      putBytes(out, 7, *g);
      sawGraph = true;
    } else {
      out.append(f.whole);
    }
  }
  if (!sawGraph) return core::fail(ErrNoGraph);
  return out;
}

}  // namespace photo
