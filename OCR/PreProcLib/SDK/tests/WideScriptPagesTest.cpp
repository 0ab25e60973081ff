// Wide-script word making on OCR test pages: lines of Han ideographs and of
// Hangul syllables in Noto CJK and WenQuanYi, through the whole text ordering
// of an engine set up for Chinese and Japanese or for Korean. Each character
// should come out as one blob.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "drawn_page.h"
#include "ocr_test_pages.h"
#include "page_rows_support.h"
#include "ccstruct/c_blob.h"
#include "textord/component_finding.h"
#include "textord/page_text_order.h"
#include "textord/row_lists.h"

namespace unit_WideScriptPagesTest {

namespace {

struct Rect {
  int x0, y0, x1, y1;
  int join = 0;  // blobs: how many of the following blobs share its character cell
  double Area() const { return double(x1 - x0) * (y1 - y0); }
};

double Overlap(const Rect& a, const Rect& b) {
  int x0 = std::max(a.x0, b.x0), y0 = std::max(a.y0, b.y0), x1 = std::min(a.x1, b.x1), y1 = std::min(a.y1, b.y1);
  return x1 <= x0 || y1 <= y0 ? 0.0 : double(x1 - x0) * (y1 - y0);
}

double IoU(const Rect& a, const Rect& b) {
  double i = Overlap(a, b);
  return i == 0 ? 0.0 : i / (a.Area() + b.Area() - i);
}

struct PageTruth {
  std::string script;
  std::vector<Rect> glyphs;
};

PageTruth ReadPage(const std::string& path) {
  PageTruth t;
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    if (kind == "size") {
      int w, h;
      in >> w >> h;
    } else if (kind == "script") {
      in >> t.script;
    } else {
      int line;
      Rect r;
      in >> line >> r.x0 >> r.y0 >> r.x1 >> r.y1;
      t.glyphs.push_back(r);
    }
  }
  return t;
}

OcrTestPages& Pages() {
  static OcrTestPages pages("wide_script_pages.py", "wide-script-pages");
  return pages;
}

// The blobs of every word the text ordering makes, top-down pixels.
int OurBlobs(const std::string& png, int32_t script_class, std::vector<Rect>* blobs, int* words) {
  cv::Mat ink = LoadInk(png);
  if (ink.empty()) return -1;
  // As the engine sets up for Japanese (1) or Korean (3) language data.
  PageComponents page(ink, [script_class](sdk_instance* instance) {
    instance->wide_script = true;
    instance->script_class = script_class;
    instance->language_code = script_class;
    instance->cjk_mode = 1;
  });
  int status = page.Order();
  if (status != 1) return status;
  TEXT_BLOCK_LIST& blocks = page.text_blocks;
  const int H = ink.rows;
  *words = 0;
  for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* block) {
    for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      for_each_element<WERD>(row->words, [&](WERD* w) {
        ++*words;
        EXPECT_FALSE(w->polygonal());
        for_each_element<C_BLOB>(w->blobs, [&](C_BLOB* b) {
          BOX16 x = b->bounding_box();
          blobs->push_back(Rect{x.left, H - x.top, x.right, H - x.bottom, b->cell_join_count});
        });
      });
    });
  });
  return 1;
}

struct Tally {
  int characters = 0;
  int whole = 0;    // one blob covering the character
  int tied = 0;     // several blobs, tied into one cell by the first one's join count
  int split = 0;    // several blobs, not tied
  int partial = 0;  // one blob on it, but it misses or overreaches the character
  int none = 0;     // no blob lies mostly on it
  void Add(const Tally& t) {
    characters += t.characters;
    whole += t.whole;
    tied += t.tied;
    split += t.split;
    partial += t.partial;
    none += t.none;
  }
};

// Each blob goes to the character it overlaps most. A character came out
// as one blob when exactly one blob went to it and covers it (box IoU at
// least 0.8). Blobs of one character that follow each other, whose union
// covers it and which the first one's join count ties together (no more,
// no fewer) count as tied.
Tally CountCharacters(const std::vector<Rect>& glyphs, const std::vector<Rect>& blobs) {
  std::vector<int> owner(blobs.size(), -1);
  for (size_t j = 0; j < blobs.size(); ++j) {
    double best = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      double o = Overlap(glyphs[i], blobs[j]);
      if (o > best) {
        best = o;
        owner[j] = int(i);
      }
    }
  }
  Tally t;
  t.characters = int(glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    std::vector<int> mine;
    for (size_t j = 0; j < blobs.size(); ++j)
      if (owner[j] == int(i)) mine.push_back(int(j));
    const char* verdict = "whole";
    if (mine.empty()) {
      ++t.none;
      verdict = "no blob";
    } else {
      Rect u = blobs[size_t(mine[0])];
      for (int j : mine) {
        const Rect& b = blobs[size_t(j)];
        u = Rect{std::min(u.x0, b.x0), std::min(u.y0, b.y0), std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
      }
      const bool covers = IoU(glyphs[i], u) >= 0.8;
      const bool consecutive = mine.back() - mine.front() + 1 == int(mine.size());
      if (mine.size() == 1 && covers) {
        ++t.whole;
      } else if (mine.size() == 1) {
        ++t.partial;
        verdict = "partial";
      } else if (covers && consecutive && blobs[size_t(mine[0])].join == int(mine.size()) - 1) {
        ++t.tied;
        verdict = "tied";
      } else {
        ++t.split;
        verdict = "split";
      }
    }
    if (getenv("WIDE_SCRIPT_PAGES_DEBUG") && strcmp(verdict, "whole") != 0) {
      printf("  %-7s %d,%d..%d,%d:", verdict, glyphs[i].x0, glyphs[i].y0, glyphs[i].x1, glyphs[i].y1);
      for (int j : mine) {
        const Rect& b = blobs[size_t(j)];
        printf(" [%d,%d..%d,%d j%d]", b.x0, b.y0, b.x1, b.y1, b.join);
      }
      printf("\n");
    }
  }
  return t;
}

TEST(WideScriptPages, OneBlobPerIdeographAndPerHangulSyllable) {
  ASSERT_TRUE(Pages().ok());
  std::ifstream list(Pages().path("pages.txt"));
  std::string name;
  Tally all[2];  // Han, Hangul
  while (list >> name) {
    PageTruth t = ReadPage(Pages().path(name + ".txt"));
    const bool hangul = t.script == "hangul";
    std::vector<Rect> blobs;
    int words = 0;
    ASSERT_EQ(OurBlobs(Pages().path(name + ".png"), hangul ? 3 : 1, &blobs, &words), 1) << name;
    Tally p = CountCharacters(t.glyphs, blobs);
    all[hangul].Add(p);
    printf("%-18s characters %3d blobs %3zu words %3d: one blob %3d, tied %3d, split %3d, partial %3d, none %3d\n",
           name.c_str(), p.characters, blobs.size(), words, p.whole, p.tied, p.split, p.partial, p.none);
  }
  const char* kinds[2] = {"ideograph", "Hangul syllable"};
  double one[2], cells[2];
  for (int k = 0; k < 2; ++k) {
    ASSERT_GT(all[k].characters, 0) << kinds[k];
    one[k] = double(all[k].whole) / all[k].characters;
    cells[k] = double(all[k].whole + all[k].tied) / all[k].characters;
    printf("one blob per %s %d/%d = %.4f; with the blobs its join count ties %.4f\n", kinds[k], all[k].whole,
           all[k].characters, one[k], cells[k]);
  }
  // An ideograph of strokes that do not touch stays several blobs, tied by
  // the first one's join count for recognition to merge: that group is the
  // ideograph's blob here. The Korean maker merges a syllable's parts itself.
  EXPECT_GE(cells[0], 0.95);
  EXPECT_GE(one[1], 0.93);
  EXPECT_EQ(all[1].tied, 0);
}

}  // namespace

}  // namespace unit_WideScriptPagesTest
