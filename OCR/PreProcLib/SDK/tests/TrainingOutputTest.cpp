// Training sample output: records appended to "<base name>.tr".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Engine/sdk_instance.h"
#include "classify/classify_context.h"
#include "classify/training_output.h"
#include "classify_test_support.h"

using namespace classify_test;

namespace {

// Gives each test its own temporary folder, an initialised instance and one rectangular blob, 100
// wide and 128 high. Tests choose the output path themselves through the instance's base name.
class TrainingOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_classify_context(&context_, &settings_, &random_);
    char pattern[] = "/tmp/training_outputXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(instance_.init(&engine_), 1);
    blob_ = MakeBlob({{{{0, 64}, {100, 64}, {100, 192}, {0, 192}}}});
  }
  void TearDown() override {
    FreeBlob(blob_);
    // Also runs after tests that closed the file themselves or never opened one, so closing has to
    // accept a null file. It comes before the folder is deleted.
    close_training_file(&instance_);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // A file that can't be opened gives an empty string, so the header searches in the tests then
  // return npos and fail.
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  CLASSIFY_SETTINGS settings_;
  ENGINE_RANDOM random_;
  CLASSIFY_CONTEXT context_;
  sdk_engine engine_;
  sdk_instance instance_;
  std::string dir_;
  CHOP_BLOB* blob_ = nullptr;
};

TEST_F(TrainingOutputTest, TwoSamplesMakeTwoRecordsInPageTr) {
  std::string base = dir_ + "/page";
  ASSERT_EQ(instance_.training.base_name.assign_text(base.c_str()), 1);
  ASSERT_EQ(LearnBlob(&instance_, &context_, blob_, nullptr, "a"), 1);
  ASSERT_EQ(LearnBlob(&instance_, &context_, blob_, nullptr, "b"), 1);
  // Closed before reading back, so that both records are completely written.
  close_training_file(&instance_);
  std::string text = Read(base + ".tr");
  size_t first = text.find("\nUnknownFont a ");
  size_t second = text.find("\nUnknownFont b ");
  // A record begins with its own newline, hence position 0. The header searched for is 15
  // characters long, so offset 15 below is the first character after it.
  ASSERT_EQ(first, 0u);
  ASSERT_NE(second, std::string::npos);
  EXPECT_GT(second, first);
  // Each record carries the character description (its set count first).
  EXPECT_EQ(text.substr(15, 3), " 2\n");
  // Starting one past the second header's newline finds only a third record, which would mean a
  // sample was written twice.
  EXPECT_EQ(text.find("\nUnknownFont", second + 1), std::string::npos);
}

TEST_F(TrainingOutputTest, LongBaseNameIsNotCut) {
  std::string deep = dir_;
  // Each level adds 41 characters, 164 in all; with the 26 of the temporary folder and 24 of the
  // file part the base name reaches 214.
  for (int i = 0; i < 4; ++i) {
    deep += "/" + std::string(40, static_cast<char>('p' + i));
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  std::string base = deep + "/a_page_with_a_long_name";
  ASSERT_GT(base.size(), 80u);
  ASSERT_EQ(instance_.training.base_name.assign_text(base.c_str()), 1);
  ASSERT_EQ(LearnBlob(&instance_, &context_, blob_, nullptr, "x"), 1);
  close_training_file(&instance_);
  EXPECT_EQ(Read(base + ".tr").find("\nUnknownFont x "), 0u);
}

TEST_F(TrainingOutputTest, UnopenableFileRecordsMinus5AndRetriesLater) {
  std::string base = dir_ + "/later/page";
  ASSERT_EQ(instance_.training.base_name.assign_text(base.c_str()), 1);
  // The parent folder doesn't exist yet. The call still returns 1: the failure shows only in the
  // error code, and the file pointer stays null so that the next call can try to open it again.
  EXPECT_EQ(LearnBlob(&instance_, &context_, blob_, nullptr, "a"), 1);
  EXPECT_EQ(instance_.error.code, -5);
  EXPECT_EQ(instance_.training.file, nullptr);
  ASSERT_EQ(mkdir((dir_ + "/later").c_str(), 0700), 0);
  EXPECT_EQ(LearnBlob(&instance_, &context_, blob_, nullptr, "b"), 1);
  close_training_file(&instance_);
  // Position 0 shows that sample "a" was dropped, not kept for the later file.
  EXPECT_EQ(Read(base + ".tr").find("\nUnknownFont b "), 0u);
}

// The fourth argument is null in the successful calls too; each of the other four is nulled here
// in turn, and no refused call may leave a file open.
TEST_F(TrainingOutputTest, NullArgumentsAreRefused) {
  EXPECT_LT(LearnBlob(nullptr, &context_, blob_, nullptr, "a"), 0);
  EXPECT_LT(LearnBlob(&instance_, nullptr, blob_, nullptr, "a"), 0);
  EXPECT_LT(LearnBlob(&instance_, &context_, nullptr, nullptr, "a"), 0);
  EXPECT_LT(LearnBlob(&instance_, &context_, blob_, nullptr, nullptr), 0);
  EXPECT_EQ(instance_.training.file, nullptr);
}

}  // namespace
