/*
 * Builds ONNX files byte by byte, so the tests need neither a protocol-buffers library nor stored
 * models. Each builder returns one finished message as a string, and the caller embeds it as a
 * length-prefixed field: types go into value infos, attributes into nodes, and these with the
 * initialisers into a graph and then a model. The field numbers are those of the ONNX schema; a
 * wrong one yields a file that the runtime misreads or rejects.
 */
#pragma once
// Test support: a tiny protocol-buffers writer that builds small ONNX models, and a temporary
// home for the tests (HOME and the XDG folders pointed into it). Used only by the tests.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace onnxtest {

// Writes seven bits a byte, lowest first, with the high bit set on all but the last. 300 becomes
// AC 02, and zero still takes one byte.
inline void varint(std::string& o, uint64_t v) {
  while (v >= 0x80) {
    o.push_back(char(uint8_t(v) | 0x80));
    v >>= 7;
  }
  o.push_back(char(v));
}
// The key is the field number shifted by three, plus wire type 2 for length-prefixed data.
// Strings, raw data and nested messages all go this way, so field 1 starts with the byte 0A.
inline void bytesField(std::string& o, int n, const std::string& b) {
  varint(o, uint64_t(n) << 3 | 2);
  varint(o, b.size());
  o += b;
}
inline void intField(std::string& o, int n, int64_t v) {
  varint(o, uint64_t(n) << 3);
  // A negative value becomes a large unsigned one and takes ten bytes, as the format expects for
  // int64.
  varint(o, uint64_t(v));
}

enum elem { FLOAT = 1, UINT8 = 2, INT64 = 7 };

// A dimension: a fixed size, or a named free one when `param` is set.
struct dim {
  int64_t value = 0;
  std::string param;
  // Both constructors are implicit so that lists such as {"n", 3} work. A plain literal 0 would
  // fit either one and not compile, which is why a zero size is written int64_t{0}.
  dim(int64_t v) : value(v) {}
  dim(const char* p) : param(p) {}
};

// A TypeProto of a tensor.
inline std::string tensorTypeProto(int type, const std::vector<dim>& dims) {
  // Built from the inside out, because a length must be known before its content is written. With
  // no dimensions the shape is still written, empty, which means a scalar and not an unknown
  // shape.
  std::string shape;
  for (const auto& d : dims) {
    std::string dm;
    if (d.param.empty()) intField(dm, 1, d.value);
    else bytesField(dm, 2, d.param);
    bytesField(shape, 1, dm);
  }
  std::string tensorType;
  intField(tensorType, 1, type);
  bytesField(tensorType, 2, shape);
  std::string typeProto;
  bytesField(typeProto, 1, tensorType);
  return typeProto;
}

inline std::string valueInfoOf(const std::string& name, const std::string& typeProto) {
  std::string vi;
  bytesField(vi, 1, name);
  bytesField(vi, 2, typeProto);
  return vi;
}

inline std::string valueInfo(const std::string& name, int type, const std::vector<dim>& dims) {
  return valueInfoOf(name, tensorTypeProto(type, dims));
}

// A value that is a sequence of tensors rather than a tensor.
inline std::string sequenceInfo(const std::string& name, int type, const std::vector<dim>& dims) {
  std::string seq;
  bytesField(seq, 1, tensorTypeProto(type, dims));
  std::string typeProto;
  // Field 4 of a TypeProto is the sequence kind, where a tensor uses field 1.
  bytesField(typeProto, 4, seq);
  return valueInfoOf(name, typeProto);
}

inline std::string tensorBytes(const std::string& name, int type, const std::vector<int64_t>& dims,
                               const std::string& raw) {
  std::string t;
  // Each dimension is written as a separate field; an empty list makes a scalar.
  for (auto d : dims) intField(t, 1, d);
  intField(t, 2, type);
  bytesField(t, 8, name);
  bytesField(t, 9, raw);
  return t;
}
inline std::string floats(const std::vector<float>& v) {
  std::string r(v.size() * 4, '\0');
  // Copies the host's byte order, so this relies on a little-endian machine, the order ONNX fixes
  // for raw data.
  std::memcpy(r.data(), v.data(), r.size());
  return r;
}
inline std::string int64s(const std::vector<int64_t>& v) {
  std::string r(v.size() * 8, '\0');
  std::memcpy(r.data(), v.data(), r.size());
  return r;
}
inline std::string uint8s(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

inline std::string intAttr(const std::string& name, int64_t v) {
  std::string a;
  bytesField(a, 1, name);
  intField(a, 3, v);
  // Field 20 states which value field counts: 2 for one integer, 7 for a list of integers, 4 for a
  // tensor. It must match the field written before it.
  intField(a, 20, 2);
  return a;
}
inline std::string intsAttr(const std::string& name, const std::vector<int64_t>& v) {
  std::string a;
  bytesField(a, 1, name);
  for (auto x : v) intField(a, 8, x);
  intField(a, 20, 7);
  return a;
}
inline std::string tensorAttr(const std::string& name, const std::string& tensor) {
  std::string a;
  bytesField(a, 1, name);
  bytesField(a, 5, tensor);
  intField(a, 20, 4);
  return a;
}

inline std::string node(const std::string& op, const std::vector<std::string>& in, const std::vector<std::string>& out,
                        const std::vector<std::string>& attrs = {}, const std::string& domain = "",
                        const std::string& name = "") {
  std::string n;
  for (const auto& i : in) bytesField(n, 1, i);
  for (const auto& o : out) bytesField(n, 2, o);
  // An unnamed node is called after its first output, so it needs at least one; at(0) throws
  // otherwise.
  bytesField(n, 3, name.empty() ? out.at(0) + "_node" : name);
  bytesField(n, 4, op);
  for (const auto& a : attrs) bytesField(n, 5, a);
  if (!domain.empty()) bytesField(n, 7, domain);
  return n;
}

inline std::string graph(const std::vector<std::string>& nodes, const std::vector<std::string>& initializers,
                         const std::vector<std::string>& inputs, const std::vector<std::string>& outputs) {
  std::string g;
  // Nodes are written in the order given, and ONNX wants a node to come after those whose outputs
  // it uses.
  for (const auto& n : nodes) bytesField(g, 1, n);
  bytesField(g, 2, "test");
  for (const auto& t : initializers) bytesField(g, 5, t);
  for (const auto& i : inputs) bytesField(g, 11, i);
  for (const auto& o : outputs) bytesField(g, 12, o);
  return g;
}

inline std::string model(const std::string& graphBytes, bool microsoft = false) {
  std::string m;
  intField(m, 1, 8);  // IR version 8
  bytesField(m, 2, "tessavine-tests");
  std::string opset;
  bytesField(opset, 1, "");
  // Operator set 17 settles how the operators are written: Slice, for one, takes its bounds as
  // inputs and not as attributes.
  intField(opset, 2, 17);
  bytesField(m, 8, opset);
  if (microsoft) {
    std::string ms;
    bytesField(ms, 1, "com.microsoft");
    intField(ms, 2, 1);
    bytesField(m, 8, ms);
  }
  bytesField(m, 7, graphBytes);
  return m;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// y = x * 2 over [n, 3] with a free "n"; s = the sum of x (a scalar); e = x[:, 0:0] (empty).
inline std::string doublerModel() {
  // Slice gets start 0, end 0 and axis 1, hence a width of zero. ReduceSum without axes adds up
  // everything, and keepdims 0 makes that a scalar.
  return model(graph(
      {node("Mul", {"x", "two"}, {"y"}), node("ReduceSum", {"x"}, {"s"}, {intAttr("keepdims", 0)}),
       node("Slice", {"x", "zero", "zero", "one"}, {"e"})},
      {tensorBytes("two", FLOAT, {}, floats({2.0f})), tensorBytes("zero", INT64, {1}, int64s({0})),
       tensorBytes("one", INT64, {1}, int64s({1}))},
      {valueInfo("x", FLOAT, {"n", 3})},
      {valueInfo("y", FLOAT, {"n", 3}), valueInfo("s", FLOAT, {}), valueInfo("e", FLOAT, {"n", int64_t{0}})}));
}

// A temporary folder that is removed at the end; HOME and the XDG folders point into it.
struct tempHome {
  std::string dir;
  tempHome() {
    char tmpl[] = "/tmp/tessavine-test-XXXXXX";
    // mkdtemp fills in the X characters in place, so the template must be a writable array. The
    // variables belong to the whole process, so the tempHome built last decides where they point.
    dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  }
  ~tempHome() {
    std::error_code ec;
    // The error code form keeps the destructor from throwing on a file system error. Symbolic
    // links are removed themselves, and their targets stay.
    std::filesystem::remove_all(dir, ec);
  }
};

// The share folder the set-up step fills in the source tree.
inline std::string sourceShare() { return std::string(TV_SOURCE_DIR) + "/build-share/tessavine/ai"; }

}  // namespace onnxtest
