/*
 * Checks the ONNX Runtime binding in two stages. The Binding tests drive the version choice, the
 * status check and the call frame with fake functions passed as plain addresses, and try two
 * libraries that must be refused. The Runtime fixture loads the library from the source tree's
 * share folder and opens small models, most of them written as bytes into a temporary home, so
 * that names, shapes and values are known in advance. The fakes share globals, which the tests
 * that use them set or clear first.
 */
#include "photo/onnx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "photo/models.h"
#include "photo/onnx_session.h"
#include "photo/onnx_testing.h"
#include "photo/rewrite8.h"

namespace photo {
namespace {

using namespace onnxtest;

// A stand-in library table for the cases the real library never produces.
word fakeTable[kOrtCalls];
std::vector<word> askedVersions;
word answerVersion = 22;
std::vector<word> releasedStatuses;

// Notes the version before answering, so a test can check the order of the requests as well as the
// outcome. Zero stands for a version the library does not offer.
word fakeGetApi(word version) {
  askedVersions.push_back(version);
  return version == answerVersion ? reinterpret_cast<word>(fakeTable) : 0;
}
// Mirrors the record behind OrtGetApiBase: the function that hands out the call table comes first,
// the version function second. The record is read by position, so the two fields must keep this
// order.
struct {
  word getApi;
  word version;
} fakeBase{reinterpret_cast<word>(&fakeGetApi), 0};
word fakeGetApiBase() { return reinterpret_cast<word>(&fakeBase); }
word nullGetApiBase() { return 0; }
word nullMessage(word) { return 0; }
word releaseStatus(word s) {
  releasedStatuses.push_back(s);
  return 0;
}
word sum8(word a, word b, word c, word d, word e, word f, word g, word h) { return a + b + c + d + e + f + g + h; }

// Each row gives the version the fake answers and the requests that must follow. With 22 the
// binding asks for 24, gets zero, then asks for 22; with 21 both requests get zero and the opening
// fails.
TEST(Binding, VersionTwentyFourFirstThenTwentyTwo) {
  struct Case {
    word answers;
    std::vector<word> asked;
    const char* error;
  } cases[] = {
      {24, {24}, nullptr},
      {22, {24, 22}, nullptr},
      {21, {24, 22}, "onnx runtime offers neither api version 24 nor 22"},
  };
  for (const auto& c : cases) {
    askedVersions.clear();
    answerVersion = c.answers;
    // Marks at index 5 and at the last index, 195, show that table entries keep their places when
    // copied into `calls`. The values are compared and never called.
    fakeTable[5] = 0x5555;
    fakeTable[195] = 0x195;
    auto api = newORTAPI(reinterpret_cast<word>(&fakeGetApiBase));
    EXPECT_EQ(askedVersions, c.asked);
    if (c.error) {
      ASSERT_FALSE(api);
      EXPECT_EQ(api.error().message(), c.error);
    } else {
      ASSERT_TRUE(api) << api.error().message();
      EXPECT_EQ((*api)->calls[5], 0x5555u);
      EXPECT_EQ((*api)->calls[195], 0x195u);
    }
  }
  // A null base record is an error of its own, separate from a base that offers no usable version.
  auto none = newORTAPI(reinterpret_cast<word>(&nullGetApiBase));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "onnx runtime gave no api base");
}

// A status without message text must still become an error, with nothing after the prefix, and
// must still be released. Zero means success; the list holding a single release shows that nothing
// was released for it.
TEST(Binding, StatusWithoutMessageIsReleased) {
  ortAPI api;
  api.calls[ort::GetErrorMessage] = reinterpret_cast<word>(&nullMessage);
  api.calls[ort::ReleaseStatus] = reinterpret_cast<word>(&releaseStatus);
  releasedStatuses.clear();
  EXPECT_TRUE(api.check(0));
  auto st = api.check(0x1234);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "onnx runtime: ");
  EXPECT_EQ(releasedStatuses, std::vector<word>{0x1234});
}

// Eight is the longest argument list the frame carries, and 1 + 2 + ... + 8 = 36 shows that all of
// them arrive. A ninth must throw instead of being dropped, and so must a table index of 196, one
// past the end.
TEST(Binding, CallFrameTakesAtMostEightArguments) {
  const word eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(ortInvoke(reinterpret_cast<word>(&sum8), eight), 36u);
  const word nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  try {
    ortInvoke(reinterpret_cast<word>(&sum8), nine);
    FAIL() << "a call with nine arguments was made";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "an ONNX Runtime call with 9 arguments");
  }
  ortAPI api;
  EXPECT_THROW((void)api.call(196), std::out_of_range);
}

// Covers two separate failures: a path that cannot be opened, which the message must name, and a
// library that opens but lacks the entry point. The C maths library serves for the second.
TEST(Binding, LoaderFailures) {
  auto missing = openONNXRuntime("/nonexistent/libonnxruntime.so.1");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("opening ONNX Runtime: /nonexistent/libonnxruntime.so.1"))
      << missing.error().message();
  auto other = openONNXRuntime("libm.so.6");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "ONNX Runtime has no OrtGetApiBase");
}

class Runtime : public ::testing::Test {
 protected:
  // The member home_ is built before this runs, so HOME and the XDG folders already point into the
  // temporary folder when the runtime is asked for.
  void SetUp() override {
    setBundleFolder(sourceShare());
    auto rt = runtimeForAI();
    ASSERT_TRUE(rt) << rt.error().message() << " (run engine/photo/setup.sh)";
    rt_ = *rt;
  }
  // The fixture drops its own reference before asking for the release, then puts the bundle folder
  // back, so that the next test starts without this one's runtime or folder.
  void TearDown() override {
    rt_.reset();
    letONNXRuntimeGo();
    setBundleFolder(std::nullopt);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string p = home_.dir + "/" + name;
    writeFile(p, bytes);
    return p;
  }
  // Passes no accelerator hook; a null `sizes` leaves the free dimensions free.
  core::Result<std::unique_ptr<ortSession>> open(const std::string& path, const ortSizes* sizes = nullptr) {
    return newSizedORTSession(rt_->api, rt_->env, path, nullptr, sizes);
  }
  tempHome home_;
  std::shared_ptr<onnxRuntime> rt_;
};

TEST_F(Runtime, RealLibraryRefusesTwentyFourAndAnswersTwentyTwo) {
  auto base = openONNXRuntime(sourceShare() + "/" + ortLibraryModel.file);
  ASSERT_TRUE(base) << base.error().message();
  // The loader returns the address of OrtGetApiBase, not its result, so the function is called
  // here to reach the two-function record.
  word apiBase = ortInvoke(*base, {});
  ASSERT_NE(apiBase, 0u);
  const word* record = reinterpret_cast<const word*>(apiBase);
  const word v24[] = {24}, v22[] = {22};
  EXPECT_EQ(ortInvoke(record[0], v24), 0u);
  EXPECT_NE(ortInvoke(record[0], v22), 0u);
  EXPECT_STREQ(reinterpret_cast<const char*>(ortInvoke(record[1], {})), "1.22.0");
  EXPECT_NE(rt_->env, 0u);
  EXPECT_EQ(rt_->model, sourceShare() + "/" + yunetModel.file);
}

TEST_F(Runtime, FailingStatusBecomesOnnxRuntimeError) {
  auto s = open(home_.dir + "/missing.onnx");
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.error().message().starts_with("onnx runtime: ")) << s.error().message();
  // The length check makes sure that the runtime's own text follows the prefix.
  EXPECT_GT(s.error().message().size(), std::string("onnx runtime: ").size());
}

TEST_F(Runtime, RunsAtTwoSizesOfAFreeDimension) {
  std::string p = write("doubler.onnx", doublerModel());
  auto free = open(p);
  ASSERT_TRUE(free) << free.error().message();
  EXPECT_EQ((*free)->input().name, "x");
  // A named dimension that was not fixed shows as -1, and the scalar output below has an empty
  // shape, not a shape of {1}.
  EXPECT_EQ((*free)->input().shape, (std::vector<int64_t>{-1, 3}));
  ASSERT_EQ((*free)->outputs().size(), 3u);
  EXPECT_EQ((*free)->outputs()[0].name, "y");
  EXPECT_EQ((*free)->outputs()[1].shape, std::vector<int64_t>{});

  for (int64_t n : {4, 2}) {
    ortSizes sizes{{"n", n}};
    auto s = open(p, &sizes);
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ((*s)->input().shape, (std::vector<int64_t>{n, 3}));
    std::vector<float> x(size_t(n) * 3);
    // For n = 4 the values run from -1.5 to 9.5 and add up to 48; for n = 2 they run to 3.5 and
    // add up to 6. Halves of this size are exact in a float, which is why the results can be
    // compared for equality.
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(i) - 1.5f;
    auto out = (*s)->runAll({ortTensor(x, {n, 3})}, {"y", "s", "e"});
    ASSERT_TRUE(out) << out.error().message();
    ASSERT_EQ(out->at("y").size(), x.size());
    float sum = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(out->at("y")[i], 2 * x[i]);
      sum += x[i];
    }
    EXPECT_EQ(out->at("s"), std::vector<float>{sum});
    // An output without elements must come back as an empty vector under its name, not as an
    // error.
    EXPECT_TRUE(out->at("e").empty());
    // A size the session was fixed to no longer accepts another.
    std::vector<float> wrong(size_t(n + 1) * 3, 1.0f);
    auto bad = (*s)->runAll({ortTensor(wrong, {n + 1, 3})}, {"y"});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().message().starts_with("onnx runtime: ")) << bad.error().message();
  }
}

// The count is compared before the runtime is called, so the message carries no "onnx runtime: "
// prefix. An input without values and a request for no outputs must fail too.
TEST_F(Runtime, RefusesWrongInputCountWithoutRunning) {
  auto s = open(write("doubler.onnx", doublerModel()));
  ASSERT_TRUE(s);
  std::vector<float> x(3, 1.0f);
  auto out = (*s)->runAll({ortTensor(x, {1, 3}), ortTensor(x, {1, 3})}, {"y"});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "the model takes 1 inputs, not 2");
  std::vector<float> none;
  EXPECT_FALSE((*s)->runAll({ortTensor(none, {0, 3})}, {"y"}));
  EXPECT_FALSE((*s)->runAll({ortTensor(x, {1, 3})}, {}));
}

// A lone Constant node makes a graph with an output and no input. The refusal comes at opening, so
// a session that did open has a port for input() to return.
TEST_F(Runtime, ModelWithoutInputIsRefused) {
  std::string g = graph({node("Constant", {}, {"c"}, {tensorAttr("value", tensorBytes("v", FLOAT, {1}, floats({1})))})},
                        {}, {}, {valueInfo("c", FLOAT, {1})});
  auto s = open(write("noinput.onnx", model(g)));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "the model has no input");
}

// Ports are examined while the session opens, so an output that is a sequence stops the opening
// itself, before any run.
TEST_F(Runtime, PortThatIsNotATensorIsRefused) {
  std::string g = graph({node("SequenceConstruct", {"x"}, {"q"})}, {}, {valueInfo("x", FLOAT, {2})},
                        {sequenceInfo("q", FLOAT, {2})});
  auto s = open(write("sequence.onnx", model(g)));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "q is not a tensor");
}

// The element type, unlike the kind of port, is judged when the output is fetched: a model with an
// INT64 output opens normally and fails once that output is asked for.
TEST_F(Runtime, OutputThatIsNotFloatIsRefused) {
  std::string g = graph({node("Cast", {"x"}, {"i"}, {intAttr("to", INT64)})}, {}, {valueInfo("x", FLOAT, {2})},
                        {valueInfo("i", INT64, {2})});
  auto s = open(write("cast.onnx", model(g)));
  ASSERT_TRUE(s) << s.error().message();
  std::vector<float> x{1, 2};
  auto out = (*s)->runAll({ortTensor(x, {2})}, {"i"});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().message(), "the output i is not float");
}

TEST_F(Runtime, LoadSizedChecksOutputs) {
  std::string bytes = doublerModel();
  auto folder = aiModelsFolder();
  ASSERT_TRUE(folder);
  writeFile(*folder + "/doubler.onnx", bytes);
  aiModel row{"doubler.onnx", int64_t(bytes.size()), ""};
  ortSizes sizes{{"n", 2}};
  // Fixing "n" at 2 turns the input shape from [-1, 3] into [2, 3].
  auto ok = loadSized(*rt_, row, {"y", "s"}, &sizes);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ((*ok)->input().shape, (std::vector<int64_t>{2, 3}));
  // The file opens and has y, so it is the check of the needed names that fails here, and the
  // error must say which one is lacking.
  auto lacking = loadSized(*rt_, row, {"y", "z"});
  ASSERT_FALSE(lacking);
  EXPECT_EQ(lacking.error().message(), "doubler.onnx has no output z");
  aiModel missing{"missing.onnx", 10, ""};
  auto gone = loadSized(*rt_, missing, {"y"});
  ASSERT_FALSE(gone);
  // Both layers must stay in the message: the file being loaded and what the runtime said about
  // it.
  EXPECT_TRUE(gone.error().message().starts_with("loading missing.onnx: onnx runtime: ")) << gone.error().message();
}

TEST_F(Runtime, CarriedFaceFinderOpens) {
  // Without a hook the accelerator is never used, even when asked for.
  for (bool accelerated : {false, true}) {
    auto y = yunetSession(*rt_, accelerated);
    ASSERT_TRUE(y) << y.error().message();
    EXPECT_EQ(y->description, "YuNet on the processor");
    EXPECT_EQ(y->session->input().name, "input");
    EXPECT_EQ(y->session->input().shape, (std::vector<int64_t>{1, 3, -1, -1}));
    EXPECT_EQ(y->session->outputs().size(), 12u);
  }
}

// A model with two 8-bit steps (K = 100 with block 32 and zero points; K = 64 with the default
// zero point and a bias at input 5), and its float twin with the dequantised weights.
struct quantPair {
  std::string quantized, plain;
};
// The generator has a fixed seed, so one standard library gives the same weights on each run and a
// failure can be repeated.
quantPair quantizedModels() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_real_distribution<float> scale(0.001f, 0.02f);
  // 100 inputs in blocks of 32 need 4 blocks, which hold 128 bytes: the last block carries 4
  // weights and 28 bytes of padding. The padding is random as well, so code that wrongly used it
  // would disagree with the twin. 64 inputs fill 4 blocks of 16 exactly.
  const int64_t K1 = 100, N1 = 64, bs1 = 32, blocks1 = 4;
  const int64_t K2 = 64, N2 = 8, bs2 = 16, blocks2 = 4;
  std::vector<uint8_t> b1(N1 * blocks1 * bs1), z1(N1 * blocks1), b2(N2 * blocks2 * bs2);
  std::vector<float> s1(N1 * blocks1), s2(N2 * blocks2), bias(N2);
  for (auto& v : b1) v = uint8_t(byte(rng));
  for (auto& v : z1) v = uint8_t(byte(rng));
  for (auto& v : b2) v = uint8_t(byte(rng));
  for (auto& v : s1) v = scale(rng);
  for (auto& v : s2) v = scale(rng);
  for (auto& v : bias) v = scale(rng) * 10;
  // The K × N float weights that each step stands for.
  std::vector<float> w1(K1 * N1), w2(K2 * N2);
  for (int64_t n = 0; n < N1; ++n)
    for (int64_t k = 0; k < K1; ++k) {
      // The bytes lie output by output and block by block, while MatMul wants K rows of N. For n =
      // 1 and k = 33 that is block 1, place 1: byte 161, with zero point and scale number 5, goes
      // to w1[2113].
      int64_t blk = k / bs1, at = k % bs1;
      w1[k * N1 + n] = (float(b1[(n * blocks1 + blk) * bs1 + at]) - float(z1[n * blocks1 + blk])) * s1[n * blocks1 + blk];
    }
  for (int64_t n = 0; n < N2; ++n)
    for (int64_t k = 0; k < K2; ++k) {
      int64_t blk = k / bs2, at = k % bs2;
      // Without zero points the operator takes the middle of the 8-bit range, 128. A byte of 130
      // with scale 0.01 stands for 0.02.
      w2[k * N2 + n] = (float(b2[(n * blocks2 + blk) * bs2 + at]) - 128.0f) * s2[n * blocks2 + blk];
    }
  auto attrs = [](int64_t K, int64_t N, int64_t bs) {
    return std::vector<std::string>{intAttr("K", K), intAttr("N", N), intAttr("bits", 8), intAttr("block_size", bs),
                                    intAttr("accuracy_level", 0)};
  };
  std::vector<std::string> io_in{valueInfo("a", FLOAT, {"batch", K1})};
  std::vector<std::string> io_out{valueInfo("out", FLOAT, {"batch", N2})};
  quantPair p;
  // The empty names leave out optional inputs 3 and 4, which keeps the bias at position 5. The
  // final `true` declares the com.microsoft operator set, which MatMulNBits belongs to.
  p.quantized = model(
      graph({node("MatMulNBits", {"a", "b1", "s1", "z1"}, {"h"}, attrs(K1, N1, bs1), "com.microsoft", "first"),
             node("Relu", {"h"}, {"r"}),
             node("MatMulNBits", {"r", "b2", "s2", "", "", "bias"}, {"out"}, attrs(K2, N2, bs2), "com.microsoft",
                  "second")},
            {tensorBytes("b1", UINT8, {N1, blocks1, bs1}, uint8s(b1)), tensorBytes("s1", FLOAT, {N1, blocks1}, floats(s1)),
             tensorBytes("z1", UINT8, {N1, blocks1}, uint8s(z1)), tensorBytes("b2", UINT8, {N2, blocks2, bs2}, uint8s(b2)),
             tensorBytes("s2", FLOAT, {N2, blocks2}, floats(s2)), tensorBytes("bias", FLOAT, {N2}, floats(bias))},
            io_in, io_out),
      true);
  // MatMul takes no bias, so the twin adds it in a step of its own. Input and output names match
  // the quantised model, so both can be run with the same calls.
  p.plain = model(graph({node("MatMul", {"a", "w1"}, {"h"}), node("Relu", {"h"}, {"r"}),
                         node("MatMul", {"r", "w2"}, {"m"}), node("Add", {"m", "bias"}, {"out"})},
                        {tensorBytes("w1", FLOAT, {K1, N1}, floats(w1)), tensorBytes("w2", FLOAT, {K2, N2}, floats(w2)),
                         tensorBytes("bias", FLOAT, {N2}, floats(bias))},
                        io_in, io_out));
  return p;
}

TEST_F(Runtime, RewrittenModelMatchesItsFloatTwin) {
  auto pair = quantizedModels();
  // The picture model's file name is what sends a model through the rewrite.
  std::filesystem::create_directories(home_.dir + "/q");
  std::string qPath = home_.dir + "/q/" + pictureModel.file;
  writeFile(qPath, pair.quantized);
  auto q = open(qPath);
  ASSERT_TRUE(q) << q.error().message();
  auto f = open(write("plain.onnx", pair.plain));
  ASSERT_TRUE(f) << f.error().message();

  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> a(3 * 100);
  for (auto& v : a) v = u(rng);
  auto qo = (*q)->runAll({ortTensor(a, {3, 100})}, {"out"});
  auto fo = (*f)->runAll({ortTensor(a, {3, 100})}, {"out"});
  ASSERT_TRUE(qo) << qo.error().message();
  ASSERT_TRUE(fo) << fo.error().message();
  // Three rows of eight outputs make 24 values. They are compared with a tolerance because the two
  // models need not round in the same order.
  ASSERT_EQ(qo->at("out").size(), 24u);
  for (size_t i = 0; i < 24; ++i) EXPECT_NEAR(qo->at("out")[i], fo->at("out")[i], 1e-4) << i;

}

TEST_F(Runtime, RewriteErrorsAreWrappedByLoad) {
  auto folder = aiModelsFolder();
  ASSERT_TRUE(folder);
  // The last byte has the high bit that announces another varint byte, but the file ends there.
  // The expected message has no "onnx runtime: " part: the rewrite refuses the file before the
  // runtime reports anything.
  writeFile(*folder + "/" + pictureModel.file, std::string("\x08\x80", 2));
  auto s = loadSized(*rt_, aiModel{pictureModel.file, 2, ""}, {"out"});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message(), "loading siglip2-b32-256-w8.onnx: the model file is damaged");
}

TEST_F(Runtime, ReleasedRuntimeComesBackWithANewEnvironment) {
  EXPECT_TRUE(onnxRuntimeLoaded());
  // The test's own reference has to go before the release, as in TearDown.
  rt_.reset();
  letONNXRuntimeGo();
  EXPECT_FALSE(onnxRuntimeLoaded());
  letONNXRuntimeGo();  // nothing to release
  auto again = runtimeForAI();
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_NE((*again)->env, 0u);
  rt_ = *again;
  auto s = open(write("doubler.onnx", doublerModel()));
  EXPECT_TRUE(s) << s.error().message();
}

TEST(RuntimeFiles, MissingFaceFinderLoadsNothing) {
  tempHome home;
  std::string bundle = home.dir + "/bundle";
  std::filesystem::create_directories(bundle);
  // The bundle gets the library and not the face finder, so the runtime is refused although it
  // could be loaded.
  std::filesystem::create_symlink(sourceShare() + "/" + ortLibraryModel.file, bundle + "/" + ortLibraryModel.file);
  setBundleFolder(bundle);
  // Drops a runtime that an earlier test may have left loaded, since the check below expects none.
  letONNXRuntimeGo();
  auto rt = runtimeForAI();
  ASSERT_FALSE(rt);
  EXPECT_EQ(rt.error().message(), "the photo AI's ONNX Runtime isn't here yet");
  EXPECT_FALSE(onnxRuntimeLoaded());
  setBundleFolder(std::nullopt);
}

}  // namespace
}  // namespace photo
