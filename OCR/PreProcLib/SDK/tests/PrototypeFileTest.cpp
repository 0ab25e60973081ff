// Prototypes and dimension descriptions in text and binary form, their
// copies, and the "normproto" component read into per-class lists.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "classify/normmatch.h"
#include "classify/prototype_file.h"

namespace {

// An engine data file over the given bytes, removed when done.
struct BytesFile {
  // Writes the bytes to a temporary file and opens that by path through the SDK, so the readers
  // get a real SDK_FILE just as they would for a data file. The object owns both the handle and
  // the file on disk.
  explicit BytesFile(const std::string& bytes) {
    char name[] = "/tmp/protofile_XXXXXX";
    // mkstemp rewrites the X's in place, so the name has to be a writable array and is copied to
    // path only after this call.
    int fd = mkstemp(name);
    path = name;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) path.clear();
    close(fd);
    file = sdk_file_open_stdio(path.c_str(), "rb");
  }
  ~BytesFile() {
    // Each COMPONENT_READER is declared after its BytesFile, so it is destroyed before the handle
    // closes here. Keep that order in new tests.
    sdk_file_close(nullptr, file);
    unlink(path.c_str());
  }
  std::string path;
  SDK_FILE* file = nullptr;
};

// Pads a word with NUL bytes to a fixed-width field, as the binary form stores its words: 80 bytes
// by default, 24 for the character names. A word longer than the size would be cut.
std::string Field(const char* word, size_t size = 80) {
  std::string f(word);
  f.resize(size, '\0');
  return f;
}
// Copies the value's bytes in host order. The type sets the field width, so integer calls name it:
// Raw<uint16_t>(4) gives two bytes, Raw<int32_t>(4) four.
template <typename T>
std::string Raw(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}
std::string Vector(std::initializer_list<float> values) {
  // The element count goes first as 32 bits, then the floats: two values make 4 + 8 = 12 bytes.
  std::string out = Raw<int32_t>(static_cast<int32_t>(values.size()));
  for (float v : values) out += Raw(v);
  return out;
}

class PrototypeFileTest : public ::testing::Test {
 protected:
  // The error code stays set from one read to the next, so the tests put it back to 0 before a
  // read whose code must be its own.
  sdk_instance instance_;
};

TEST_F(PrototypeFileTest, ParameterDescriptions) {
  // The limits -0.5 and 0.5 give a range of 1, half of it 0.5, and a middle of 0.
  BytesFile f("linear essential -0.5 0.5\ncircular non-essential 0 1\n");
  COMPONENT_READER in(f.file, -1, false);
  PARAM_DESC* descs = nullptr;
  ASSERT_EQ(read_param_descs(&instance_, &in, 2, &descs), 1);
  ASSERT_NE(descs, nullptr);
  EXPECT_EQ(descs[0].circular, 0);
  EXPECT_EQ(descs[0].non_essential, 0);
  EXPECT_FLOAT_EQ(descs[0].range, 1.0f);
  EXPECT_FLOAT_EQ(descs[0].half_range, 0.5f);
  EXPECT_FLOAT_EQ(descs[0].mid_range, 0.0f);
  EXPECT_EQ(descs[1].circular, 1);
  EXPECT_EQ(descs[1].non_essential, 1);
  free(descs);

  struct {
    const char* text;
    // Each text breaks off one step later: no first word, no second word, then a limit that is not
    // a number.
    int code;
  } bad[] = {{"", kProtoErrorFirstWord}, {"linear", kProtoErrorSecondWord}, {"linear essential x", kProtoErrorRange}};
  for (const auto& c : bad) {
    BytesFile g(c.text);
    COMPONENT_READER r(g.file, -1, false);
    instance_.error.code = 0;
    // Bad text still returns 1. The failure shows only in the null array and the instance's error
    // code, so a caller that checks the status alone would miss it.
    EXPECT_EQ(read_param_descs(&instance_, &r, 1, &descs), 1);
    EXPECT_EQ(descs, nullptr);
    EXPECT_EQ(instance_.error.code, c.code) << c.text;
  }
}

TEST_F(PrototypeFileTest, TextPrototypes) {
  // With a spherical variance of 0.5 the magnitude is 1 / sqrt(2 * pi * 0.5) = 1 / sqrt(pi), the
  // total over two dimensions is its square, 1 / pi, and the weight is 1 / 0.5 = 2.
  BytesFile f("significant spherical 10 0.1 0.2 0.5\ninsignificant x 3 0.1 0.2 0.5 0.25\n");
  COMPONENT_READER in(f.file, -1, false);
  PROTOTYPE* p = nullptr;
  ASSERT_EQ(read_prototype(&instance_, &in, 2, &p), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->significant());
  EXPECT_EQ(p->samples(), 10u);
  EXPECT_EQ(p->style(), spherical);
  EXPECT_NEAR(p->spherical_magnitude, 1.0 / sqrt(M_PI), 1e-6);
  EXPECT_NEAR(p->total_magnitude, 1.0 / M_PI, 1e-6);
  EXPECT_FLOAT_EQ(p->spherical_weight, 2.0f);
  PROTOTYPE* copy = nullptr;
  // The copy is released by its own free_prototype call, separately from the source.
  ASSERT_EQ(copy_prototype(&instance_, p, 2, &copy), 1);
  EXPECT_FLOAT_EQ(copy->mean[1], 0.2f);
  EXPECT_FLOAT_EQ(copy->spherical_weight, 2.0f);
  free_prototype(copy);
  free_prototype(p);

  instance_.error.code = 0;
  // The same reader carries on at the second line. Its style word "x" is unknown, which sets an
  // error but still yields an elliptical prototype: two variances are read, and weight[1] is 1 /
  // 0.25 = 4.
  ASSERT_EQ(read_prototype(&instance_, &in, 2, &p), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(instance_.error.code, kProtoErrorStyle);
  EXPECT_EQ(p->style(), elliptical);
  EXPECT_FALSE(p->significant());
  EXPECT_FLOAT_EQ(p->weight[1], 4.0f);
  free_prototype(p);

  // At the very end: no prototype and no error.
  instance_.error.code = 0;
  EXPECT_EQ(read_prototype(&instance_, &in, 2, &p), 1);
  EXPECT_EQ(p, nullptr);

  BytesFile g("significant elliptical 3 0.1 oops\nsignificant mixed 1 0 0 normal wobbly 1 1\n");
  COMPONENT_READER bad(g.file, -1, false);
  EXPECT_EQ(read_prototype(&instance_, &bad, 2, &p), 1);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(instance_.error.code, kProtoErrorMean);
}

TEST_F(PrototypeFileTest, BinaryPrototypes) {
  // Order of a mixed record: two words, sample count, mean vector, one distribution word per
  // dimension, then the variance vector.
  std::string good = Field("significant") + Field("mixed") + Raw<int32_t>(4) + Vector({0.1f, 0.2f}) + Field("normal") +
                     Field("uniform") + Vector({0.5f, 2.0f});
  BytesFile f(good);
  COMPONENT_READER in(f.file, -1, true);
  PROTOTYPE* p = nullptr;
  ASSERT_EQ(read_prototype(&instance_, &in, 2, &p), 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->style(), mixed);
  EXPECT_EQ(p->distributions[1], uniform);
  EXPECT_FLOAT_EQ(p->magnitude[1], 0.25f);  // 1 / (2 * variance)
  EXPECT_FLOAT_EQ(p->weight[0], 2.0f);
  free_prototype(p);

  struct {
    const char* what;
    std::string bytes;
    // Unlike the text form, damaged binary input changes the status: 0 for a vector of no
    // elements, -7 for three elements where two dimensions were asked for or for a last float cut
    // by 3 bytes. The prototype is null in each case.
    int status;
  } cases[] = {
      {"empty vector", Field("s") + Field("e") + Raw<int32_t>(1) + Vector({}), 0},
      {"vector too long", Field("s") + Field("e") + Raw<int32_t>(1) + Vector({1, 2, 3}), -7},
      {"cut short", good.substr(0, good.size() - 3), -7},
  };
  for (const auto& c : cases) {
    BytesFile b(c.bytes);
    COMPONENT_READER r(b.file, -1, true);
    EXPECT_EQ(read_prototype(&instance_, &r, 2, &p), c.status) << c.what;
    EXPECT_EQ(p, nullptr) << c.what;
  }
}

class NormProtoFileTest : public PrototypeFileTest {
 protected:
  // Insertion order fixes the ids the tests index by: space 0, "a" 1, "b" 2.
  void SetUp() override {
    set_.unichar_insert(" ");
    set_.unichar_insert("a");
    set_.unichar_insert("b");
  }
  CHAR_CODE_SET set_;
};

// The leading 4 is the number of dimension lines that follow; each prototype line then needs four
// means and four variances.
const char kDescs[] = "4\nlinear essential -0.25 0.75\nlinear non-essential 0 1\nlinear non-essential 0 1\n"
                      "linear non-essential 0 1\n";
const char kProto[] = "significant elliptical 5 0.2 0.1 0.1 0.3 0.01 0.01 0.01 0.01\n";

TEST_F(NormProtoFileTest, TextComponent) {
  // "z" is not in the character set. The text reader stops there, so the valid "b" entry behind it
  // is never reached, yet the call succeeds and keeps what "a" gave.
  std::string text = std::string(kDescs) + "a 2\n" + kProto + kProto + "z 1\n" + kProto + "b 1\n" + kProto;
  BytesFile f(text);
  NORM_PROTO_SET* set = nullptr;
  ASSERT_EQ(read_norm_protos(&instance_, &set_, f.file, -1, false, &set), 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->param_count, 4);
  EXPECT_EQ(set->class_count, 3);
  EXPECT_EQ(count_list_cells(set->protos[1]), 2);
  EXPECT_EQ(count_list_cells(set->protos[2]), 0);  // reading ended at "z"
  EXPECT_EQ(set->params[1].non_essential, 1);

  NORM_PROTO_SET* copy = nullptr;
  ASSERT_EQ(copy_norm_protos(&instance_, &set_, set, &copy), 1);
  EXPECT_EQ(count_list_cells(copy->protos[1]), 2);
  // Distinct data pointers show a deep copy, which is what lets both sets be freed below.
  EXPECT_NE(copy->protos[1]->data, set->protos[1]->data);
  CHAR_CODE_SET other;
  other.unichar_insert(" ");
  NORM_PROTO_SET* refused = nullptr;
  // This set knows one character while the prototypes cover three classes, and the copy is refused
  // with status 2.
  EXPECT_EQ(copy_norm_protos(&instance_, &other, set, &refused), 2);
  free_norm_protos(copy);
  free_norm_protos(set);
}

// Matching reads the y and first-moment dimensions: prototypes of a file
// with two dimensions are not taken (they were read past their vectors).
TEST_F(NormProtoFileTest, TooFewDimensionsGiveNoPrototypes) {
  const std::string text = "2\nlinear essential 0 1\nlinear essential 0 1\n"
                           "a 1\nsignificant elliptical 5 0.2 0.1 0.01 0.01\n";
  BytesFile f(text);
  NORM_PROTO_SET* set = nullptr;
  ASSERT_EQ(read_norm_protos(&instance_, &set_, f.file, -1, false, &set), 1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->param_count, 2);
  EXPECT_EQ(count_list_cells(set->protos[1]), 0);
  free_norm_protos(set);
}

TEST_F(NormProtoFileTest, BinaryComponent) {
  // The dimension count is 16 bits wide here, while the class and prototype counts below take 32.
  std::string bytes = Raw<uint16_t>(4);
  for (int i = 0; i < 4; ++i) bytes += Field("linear") + Field("essential") + Raw(0.0f) + Raw(1.0f);
  std::string proto = Field("significant") + Field("elliptical") + Raw<int32_t>(3) + Vector({0.2f, 0.1f, 0.1f, 0.3f}) +
                      Vector({0.01f, 0.01f, 0.01f, 0.01f});
  // The unknown "z" comes first and "b" before "a", so the test shows both that the binary reader
  // goes on past an unknown name and that lists are filed by character id, not by file order.
  bytes += Raw<int32_t>(3) + Field("z", 24) + Raw<int32_t>(1) + proto + Field("b", 24) + Raw<int32_t>(1) + proto +
           Field("a", 24) + Raw<int32_t>(1) + proto;
  BytesFile f(bytes);
  NORM_PROTO_SET* set = nullptr;
  ASSERT_EQ(read_norm_protos(&instance_, &set_, f.file, -1, true, &set), 1);
  EXPECT_EQ(count_list_cells(set->protos[1]), 1);
  EXPECT_EQ(count_list_cells(set->protos[2]), 1);  // past an unknown character
  free_norm_protos(set);

  // Dropping 5 bytes damages only the variances of the last prototype, yet the whole set is given
  // up. The pointer still holds the freed set's address, so the null check proves that the call
  // resets it.
  BytesFile cut(bytes.substr(0, bytes.size() - 5));
  EXPECT_EQ(read_norm_protos(&instance_, &set_, cut.file, -1, true, &set), -7);
  EXPECT_EQ(set, nullptr);
}

}  // namespace
