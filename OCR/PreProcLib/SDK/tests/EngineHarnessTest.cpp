// vkocrharness over a drawn page: it writes the page's text (the clean lines
// read as drawn); a failing step is named with its answer, and bad calls are
// refused.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

namespace {

struct HarnessRun {
  int code = -1;
  std::string output;
};

HarnessRun run(const std::string& arguments) {
  const char* bin = getenv("VK_BIN_DIR");
  std::string command = std::string(bin ? bin : ".") + "/vkocrharness " + arguments + " 2>&1";
  HarnessRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/harness-XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EngineHarness, RecognisesTheDrawnLines) {
  TempDir dir;
  cv::Mat page(1200, 1600, CV_8UC1, cv::Scalar(255));
  const char* lines[] = {"The quick brown fox jumps", "over the lazy dog 12345", "Pack my box with five"};
  for (int i = 0; i < 3; ++i)
    cv::putText(page, lines[i], cv::Point(100, 200 + 150 * i), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0), 4);
  ASSERT_TRUE(cv::imwrite(dir.path + "/page.png", page));
  const char* data = getenv("LANGDATA_DIR");
  ASSERT_NE(data, nullptr);
  HarnessRun r = run(std::string("--data ") + data + " " + dir.path + "/page.png " + dir.path + "/out.txt");
  // The recognition is connected: a "not available" answer is a fault now.
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream in(dir.path + "/out.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty());
  EXPECT_NE(text.str().find("The quick brown fox jumps"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("over the lazy dog 12345"), std::string::npos) << text.str();

  // The same page as a bilevel PNG (also one whose rows end inside a byte:
  // the blank margin cut by three columns), a colour PNG and a TIFF reads
  // the same.
  cv::Mat colour, narrow = page.colRange(0, page.cols - 3).clone();
  cv::cvtColor(page, colour, cv::COLOR_GRAY2BGR);
  struct Form {
    const char* name;
    const cv::Mat* image;
    std::vector<int> flags;
  } forms[] = {{"bilevel.png", &page, {cv::IMWRITE_PNG_BILEVEL, 1}},
               {"narrow.png", &narrow, {cv::IMWRITE_PNG_BILEVEL, 1}},
               {"colour.png", &colour, {}},
               {"page.tif", &page, {}}};
  for (const Form& f : forms) {
    ASSERT_TRUE(cv::imwrite(dir.path + "/" + f.name, *f.image, f.flags)) << f.name;
    HarnessRun again =
        run(std::string("--data ") + data + " " + dir.path + "/" + f.name + " " + dir.path + "/again.txt");
    ASSERT_EQ(again.code, 0) << f.name << ": " << again.output;
    EXPECT_EQ(Contents(dir.path + "/again.txt"), text.str()) << f.name;
  }
  // The classifier's learning can be switched off, for a serial and a threaded run; these lines read the same.
  for (const char* threaded : {"", "--threaded "}) {
    HarnessRun unlearnt = run(std::string("--data ") + data + " " + threaded + "--set classifier_learning=0 " +
                              dir.path + "/page.png " + dir.path + "/out.txt");
    ASSERT_EQ(unlearnt.code, 0) << threaded << unlearnt.output;
    EXPECT_EQ(Contents(dir.path + "/out.txt"), text.str()) << threaded;
  }
  // So can the fuzzy-space fixing be switched on; these lines have no doubtful spaces.
  HarnessRun fixed = run(std::string("--data ") + data + " --set keep_word_spacing=0 " + dir.path + "/page.png " +
                         dir.path + "/out.txt");
  ASSERT_EQ(fixed.code, 0) << fixed.output;
  std::ifstream third(dir.path + "/out.txt");
  std::stringstream fixed_text;
  fixed_text << third.rdbuf();
  EXPECT_EQ(fixed_text.str(), text.str());
}

// A heading as wide as the page over two columns whose lines, and the gap
// between their two paragraphs, stand level across a narrow gutter. Laid out
// in blocks (layout mode 0) no line of the text mixes the columns, and the
// text reads in order: the heading, the left column, then the right one.
// Read as one block (the default, layout mode 2) the rows run across the
// gutter.
TEST(EngineHarness, ColumnsStayApartAndReadInOrderWithTheLayout) {
  TempDir dir;
  cv::Mat page(1300, 2000, CV_8UC1, cv::Scalar(255));
  const char* left[] = {"north river stone", "black forest road", "quiet green field", "small paper house",
                        "seven bright lamps", "under the old tree", "round yellow moon", "sharp iron blade"};
  const char* right[] = {"west harbour boat", "ninety silver coins", "a long winter night", "five tall towers",
                         "warm summer rain", "over the high wall", "deep blue water", "clear morning sky"};
  // One word of each line that these line fonts' letters read right.
  const char* left_words[] = {"river", "forest", "green", "house", "bright", "tree", "yellow", "iron"};
  const char* right_words[] = {"west", "silver", "winter", "towers", "summer", "high", "deep", "morning"};
  int left_width = 0;
  for (const char* l : left)
    left_width = std::max(left_width, cv::getTextSize(l, cv::FONT_HERSHEY_SIMPLEX, 1.5, 3, nullptr).width);
  cv::putText(page, "Title over both the columns of this page", cv::Point(100, 150), cv::FONT_HERSHEY_SIMPLEX,
              1.9, cv::Scalar(0), 4);
  for (int i = 0; i < 8; ++i) {
    int y = 350 + 100 * i + (i >= 4 ? 100 : 0);  // a paragraph gap after the fourth line
    cv::putText(page, left[i], cv::Point(100, y), cv::FONT_HERSHEY_SIMPLEX, 1.5, cv::Scalar(0), 3);
    cv::putText(page, right[i], cv::Point(100 + left_width + 90, y), cv::FONT_HERSHEY_SIMPLEX, 1.5, cv::Scalar(0),
                3);
  }
  ASSERT_TRUE(cv::imwrite(dir.path + "/page.png", page));
  const char* data = getenv("LANGDATA_DIR");
  ASSERT_NE(data, nullptr);
  // Lines of the text holding a word of each column.
  auto mixed_lines = [&](const char* layout, int* lines, std::string* text) {
    HarnessRun r = run(std::string("--data ") + data + " " + layout + dir.path + "/page.png " + dir.path +
                       "/out.txt");
    EXPECT_EQ(r.code, 0) << r.output;
    *text = Contents(dir.path + "/out.txt");
    std::istringstream in(*text);
    std::string line;
    int mixed = 0;
    *lines = 0;
    while (std::getline(in, line)) {
      ++*lines;
      bool l = false, rt = false;
      for (const char* w : left_words) l = l || line.find(w) != std::string::npos;
      for (const char* w : right_words) rt = rt || line.find(w) != std::string::npos;
      if (l && rt) ++mixed;
    }
    return mixed;
  };
  int lines = 0;
  std::string text;
  EXPECT_EQ(mixed_lines("--layout 0 ", &lines, &text), 0) << text;
  EXPECT_GE(lines, 17);
  // The heading first, then every column word found in reading order.
  EXPECT_EQ(text.find("Title"), 0u) << text;
  size_t at = 0;
  int found = 0;
  for (const char* const* words : {left_words, right_words})
    for (int i = 0; i < 8; ++i) {
      size_t p = text.find(words[i]);
      if (p == std::string::npos) continue;
      ++found;
      EXPECT_GT(p, at) << words[i] << " out of order in\n" << text;
      at = p;
    }
  EXPECT_GE(found, 14) << text;
  EXPECT_GE(mixed_lines("", &lines, &text), 4);
  EXPECT_GE(mixed_lines("--layout 2 ", &lines, &text), 4);
}

TEST(EngineHarness, BadCalls) {
  TempDir dir;
  EXPECT_EQ(run("").code, 2);
  EXPECT_EQ(run("--dpi 10 a b").code, 2);
  for (const char* layout : {"--layout 3 a b", "--layout x a b", "--layout"})
    EXPECT_EQ(run(layout).code, 2) << layout;
  // Only the page adaption's switches and the classifier's learning, with a whole number in range.
  for (const char* setting : {"--set nonsense=1", "--set char_adaption_mode", "--set char_adaption_mode=",
                              "--set char_adaption_mode=x", "--set em_adaption_mode=-1",
                              "--set char_adaption_mode=70000", "--set classifier_learning=x"})
    EXPECT_EQ(run(std::string(setting) + " a b").code, 2) << setting;
  HarnessRun missing = run(dir.path + "/none.png " + dir.path + "/out.txt");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.output.find("cannot read"), std::string::npos);
  // Neither PNG nor TIFF, and a PNG cut short: refused, no output left.
  cv::Mat small(100, 100, CV_8UC1, cv::Scalar(255));
  std::vector<uchar> png;
  ASSERT_TRUE(cv::imencode(".png", small, png));
  const std::string bad[] = {"not an image at all", std::string(png.begin(), png.begin() + png.size() / 2),
                             std::string("II*\0", 4) + "short"};
  for (const std::string& bytes : bad) {
    std::ofstream(dir.path + "/bad.img", std::ios::binary) << bytes;
    HarnessRun refused = run(dir.path + "/bad.img " + dir.path + "/out.txt");
    EXPECT_EQ(refused.code, 1) << refused.output;
    EXPECT_NE(refused.output.find("cannot read"), std::string::npos) << refused.output;
    EXPECT_NE(access((dir.path + "/out.txt").c_str(), F_OK), 0);
  }
  cv::Mat page(100, 100, CV_8UC1, cv::Scalar(255));
  ASSERT_TRUE(cv::imwrite(dir.path + "/page.png", page));
  HarnessRun no_data = run("--data " + dir.path + " " + dir.path + "/page.png " + dir.path + "/out.txt");
  EXPECT_EQ(no_data.code, 1);
  EXPECT_NE(no_data.output.find("InitShared answered"), std::string::npos) << no_data.output;
}

}  // namespace
