// Hand-built pages for the box-training tests: blocks with rows of words
// whose blobs are rectangles of the crack lattice (one outline each unless
// asked), and box files written into a temporary folder.
#ifndef ENGINE_TEST_BOX_PAGE_BUILDERS_H
#define ENGINE_TEST_BOX_PAGE_BUILDERS_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "outline_builders.h"

namespace box_test {

// One blob: its outlines as rectangles (l, b, r, t).
typedef std::vector<BOX16> BlobRects;

inline WERD* MakeWord(const std::vector<BlobRects>& blobs, const char* text = "") {
  auto* word = new WERD;
  for (const BlobRects& rects : blobs) {
    auto* blob = new C_BLOB;
    for (const BOX16& r : rects) blob->outlines.append_element(MakeRect(r.left, r.bottom, r.right, r.top));
    word->blobs.append_element(blob);
  }
  EXPECT_EQ(1, word->text.assign_text(text));
  return word;
}

inline TEXT_BLOCK* AddBlock(TEXT_BLOCK_LIST* blocks, BOX16 box) {
  auto* block = new TEXT_BLOCK;
  EXPECT_EQ(1, block->init("", 1, 0, 0, box.left, box.bottom, box.right, box.top));
  blocks->append_element(block);
  return block;
}

inline TEXT_ROW* AddRow(TEXT_BLOCK* block, const std::vector<WERD*>& words) {
  auto* row = new TEXT_ROW;
  for (WERD* w : words) {
    row->words.append_element(w);
    row->box += w->bounding_box();
  }
  block->rows.append_element(row);
  return row;
}

// One row on the baseline y = 10 with x-height 20: one-blob words labelled
// as given, then a two-blob word labelled "b".
inline void AddLabelledRow(TEXT_BLOCK_LIST* blocks, const std::vector<std::string>& labels) {
  auto box = [](int l, int b, int r, int t) {
    return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
  };
  std::vector<WERD*> words;
  int x = 0;
  for (const std::string& label : labels) {
    words.push_back(MakeWord({{box(x, 10, x + 12, 30)}}, label.c_str()));
    x += 30;
  }
  words.push_back(MakeWord({{box(x, 10, x + 12, 30)}, {box(x + 16, 10, x + 28, 30)}}, "b"));
  TEXT_ROW* row = AddRow(AddBlock(blocks, box(0, 0, 1000, 40)), words);
  QUAD_SPLINE line;
  int32_t starts[2] = {-32768, 32767};
  double coeffs[3] = {0, 0, 10};
  EXPECT_EQ(1, line.build(1, starts, coeffs));
  EXPECT_EQ(1, row->init_from_baseline(line, 0, 0, 20, 8, -6));
  row->box = box(0, 4, x + 28, 38);
}

inline std::vector<std::string> Labels(const TEXT_ROW* row) {
  std::vector<std::string> out;
  for_each_element<WERD>(row->words, [&](WERD* w) { out.push_back(w->text.string()); });
  return out;
}

inline std::vector<std::string> PageLabels(const TEXT_BLOCK_LIST& blocks) {
  std::vector<std::string> out;
  for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) {
    for_each_element<TEXT_ROW>(b->rows, [&](TEXT_ROW* r) {
      for (const std::string& s : Labels(r)) out.push_back(s);
    });
  });
  return out;
}

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { EXPECT_EQ(1, instance.init(&engine)); }
};

// A temporary folder removed with its files.
class TempDir {
 public:
  TempDir() {
    char templ[] = "/tmp/boxes-XXXXXX";
    if (mkdtemp(templ)) dir_ = templ;
  }
  ~TempDir() {
    if (!dir_.empty()) (void)system(("rm -rf " + dir_).c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Write(const std::string& name, const std::string& content) const {
    std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
      fwrite(content.data(), 1, content.size(), f);
      fclose(f);
    }
    return path;
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

}  // namespace box_test

#endif
