// A page read with Recognize and with RecognizeThreaded gives the same result
// buffer, record for record. The page is drawn by the test-page generator
// with enough words and rows (200+, 30+) that the threaded loop splits it
// into groups rather than handing it to the serial loop. Each group's worker
// has its own recogniser (its adapted classifier and document words learn
// from its rows only), so certainties, alternatives and word origins may
// differ, and a word that reads the same may be cut into its characters
// elsewhere (its characters' style then measured on other pieces); the
// readings and their end flags may not.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tools/engine_page_run.h"

namespace {

struct DrawnPage {
  std::string dir;
  cv::Mat grey;
  DrawnPage() {
    char name[] = "/tmp/threaded-page-XXXXXX";
    if (!mkdtemp(name)) return;
    dir = name;
    const char* python = getenv("ENGINE_PYTHON");
    std::string command = std::string(python ? python : "python3") + " " + ENGINE_OCRTRUTH +
                          " page --seed 7 --out " + dir +
                          "/page --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":9,"
                          "\"dpi\":200,\"page_in\":[5.5,6.6]}' >/dev/null";
    if (system(command.c_str()) == 0) grey = cv::imread(dir + "/page.png", cv::IMREAD_GRAYSCALE);
  }
  ~DrawnPage() {
    if (!dir.empty()) (void)system(("rm -rf " + dir).c_str());
  }
};

size_t words_in(const std::string& text) {
  std::istringstream in(text);
  std::string w;
  size_t n = 0;
  while (in >> w) ++n;
  return n;
}

size_t lines_in(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(ThreadedRecognition, SameResultBufferAsSerial) {
  DrawnPage drawn;
  ASSERT_FALSE(drawn.grey.empty()) << "the test page could not be drawn";
  engine_page_run::PageBits page;
  page.from_grey(drawn.grey.ptr<uint8_t>(0), drawn.grey.cols, drawn.grey.rows, drawn.grey.step[0]);
  const char* data = getenv("LANGDATA_DIR");
  ASSERT_NE(data, nullptr);
  engine_page_run::Options options;
  options.data = data;
  options.dpi = 200;
  engine_page_run::Outcome serial = engine_page_run::recognise(page, options);
  ASSERT_EQ(serial.status, 1) << serial.step;
  // Big enough for the threaded loop's groups.
  EXPECT_GE(words_in(serial.text), 200u);
  EXPECT_GE(lines_in(serial.text), 30u);
  options.threaded = true;
  engine_page_run::Outcome threaded = engine_page_run::recognise(page, options);
  ASSERT_EQ(threaded.status, 1) << threaded.step;
  EXPECT_EQ(threaded.text, serial.text);
  ASSERT_EQ(threaded.records.size(), serial.records.size());
  // Which records differ and how, to tell a field from a whole reading.
  // The block field is the block's address in that run: compared by the
  // order in which blocks first appear.
  std::ostringstream differences;
  size_t count = serial.records.size() / sizeof(OCR_CHAR_RECORD), differing = 0;
  std::map<uint64_t, uint64_t> blocks_a, blocks_b;
  size_t certainty_differs = 0, alternatives_differ = 0, origin_differs = 0, box_differs = 0, style_differs = 0;
  auto record_at = [](const std::vector<uint8_t>& records, size_t i) {
    OCR_CHAR_RECORD r;
    memcpy(&r, &records[i * sizeof r], sizeof r);
    return r;
  };
  // Words in which some character has another box: cut elsewhere, their
  // characters' style is measured on other pieces.
  std::vector<bool> recut(count, false);
  for (size_t first = 0; first < count;) {
    size_t end = first;
    bool differs = false;
    for (; end < count; ++end) {
      OCR_CHAR_RECORD a = record_at(serial.records, end), b = record_at(threaded.records, end);
      differs = differs || a.left != b.left || a.right != b.right || a.top != b.top || a.bottom != b.bottom;
      if (a.word_end) break;
    }
    for (size_t k = first; k <= end && k < count; ++k) recut[k] = differs;
    first = end + 1;
  }
  for (size_t i = 0; i < count; ++i) {
    OCR_CHAR_RECORD a = record_at(serial.records, i), b = record_at(threaded.records, i);
    a.block = blocks_a.emplace(a.block, blocks_a.size()).first->second;
    b.block = blocks_b.emplace(b.block, blocks_b.size()).first->second;
    // Each worker has its own recogniser, whose classifier adapts only to
    // its own rows' words: a certainty, and with it the order of the
    // alternatives, may differ; the reading, its box and its flags may not.
    if (a.certainty != b.certainty) ++certainty_differs;
    if (memcmp(a.alt_text, b.alt_text, sizeof a.alt_text) != 0 || memcmp(a.alt_id, b.alt_id, sizeof a.alt_id) != 0)
      ++alternatives_differ;
    // The same goes for a word's origin: a worker's document words are its own rows'.
    if (a.permuter != b.permuter) ++origin_differs;
    // ... and, through another segmentation of a word that reads the same,
    // a character's box.
    if (a.left != b.left || a.right != b.right || a.top != b.top || a.bottom != b.bottom) ++box_differs;
    for (OCR_CHAR_RECORD* r : {&a, &b}) {
      r->permuter = 0;
      r->left = r->right = r->top = r->bottom = 0;
      memset(r->alt_text, 0, sizeof r->alt_text);
      memset(r->alt_id, 0, sizeof r->alt_id);
      memset(r->variant_alt_id, 0, sizeof r->variant_alt_id);
    }
    // ... and, in such a word, the style measured on its pieces.
    if (recut[i]) {
      if ((a.flags & 0x1F) != (b.flags & 0x1F) || a.bold_score != b.bold_score || a.stroke_width != b.stroke_width)
        ++style_differs;
      for (OCR_CHAR_RECORD* r : {&a, &b}) {
        r->flags &= 0xE0;
        r->serif = r->stroke_exact = r->has_stems = 0;
        r->bold_score = 0;
        r->stroke_width = r->reference_height = 0;
      }
    }
    // A character's blob goes back to the image through its word's
    // normalisation, which a worker's readings may place a fraction of a
    // pixel apart: the stroke width measured on it may differ that little.
    if (fabs(a.stroke_width - b.stroke_width) <= 0.01 * fabs(a.stroke_width)) a.stroke_width = b.stroke_width;
    a.certainty = b.certainty = 0;
    a.confidence = b.confidence = 0;
    a.alt_confidence[0] = b.alt_confidence[0] = a.alt_confidence[1] = b.alt_confidence[1] = 0;
    if (memcmp(&a, &b, sizeof a) == 0) continue;
    for (size_t k = 0; k < sizeof a; ++k)
      if (reinterpret_cast<uint8_t*>(&a)[k] != reinterpret_cast<uint8_t*>(&b)[k]) {
        if (differing < 5) differences << " @" << k;
        break;
      }
    if (++differing <= 5)
      differences << " [" << i << "] code " << a.code << "/" << b.code << " confidence " << int(a.confidence) << "/"
                  << int(b.confidence) << " certainty " << a.certainty << "/" << b.certainty << " flags "
                  << int(a.flags) << "/" << int(b.flags) << " blanks " << int(a.blanks) << "/" << int(b.blanks);
  }
  EXPECT_EQ(differing, 0u) << "of " << count << " records:" << differences.str();
  printf("%zu records, %zu of them with another certainty, %zu with other alternatives, %zu with another origin, %zu with "
         "another box, %zu with another style in a word cut elsewhere\n",
         count, certainty_differs, alternatives_differ, origin_differs, box_differs, style_differs);
}

}  // namespace
