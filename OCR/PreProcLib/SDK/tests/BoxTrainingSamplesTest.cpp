// Training samples from labelled words: one sample per labelled one-blob
// word, in page order, with its label cut to 24 bytes; nothing for a page
// without labelled words.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "box_page_builders.h"
#include "ccmain/box_training_samples.h"
#include "classify/training_output.h"
#include "word_recogniser_rig.h"

namespace {

// The labels of the samples in a training file, in order.
std::vector<std::string> SampleLabels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  std::vector<std::string> out;
  const std::string mark = "\nUnknownFont ";
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    size_t start = at + mark.size();
    out.push_back(text.substr(start, text.find(' ', start) - start));
  }
  return out;
}

}  // namespace

TEST(BoxTrainingSamples, EachLabelledBlobGivesOneSample) {
  recogniser_rig::English& e = recogniser_rig::Data();
  ASSERT_TRUE(e.ok) << "English language data did not load";
  box_test::TempDir dir;
  std::string base = dir.path("samples");
  ASSERT_EQ(1, e.instance.training.base_name.assign_text(base.c_str()));
  std::string long_label = std::string(23, 'q') + "\xC3\xA9";  // 25 bytes: cut inside the last character
  TEXT_BLOCK_LIST blocks;
  box_test::AddLabelledRow(&blocks, {"a", "", "|x|0|2", long_label});
  box_test::AddLabelledRow(&blocks, {"Z"});
  STRING output;
  write_box_training_samples(&e.recogniser, &e.instance, &output, &blocks);
  close_training_file(&e.instance);
  EXPECT_EQ((std::vector<std::string>{"a", "|x|0|2", long_label.substr(0, 24), "Z"}), SampleLabels(base + ".tr"));

  // No labelled word: no sample and no file.
  std::string empty_base = dir.path("none");
  ASSERT_EQ(1, e.instance.training.base_name.assign_text(empty_base.c_str()));
  TEXT_BLOCK_LIST unlabelled, no_blocks;
  box_test::AddLabelledRow(&unlabelled, {"", ""});
  write_box_training_samples(&e.recogniser, &e.instance, &output, &unlabelled);
  write_box_training_samples(&e.recogniser, &e.instance, &output, &no_blocks);
  close_training_file(&e.instance);
  EXPECT_NE(0, access((empty_base + ".tr").c_str(), F_OK));
  ASSERT_EQ(1, e.instance.training.base_name.assign_text(""));
}
