// Tables over a story of character records with known heights: paragraphs
// of lines (each a few characters whose last one ends the line), cells
// closed by their mark, rows whose records hang at their first character,
// and a page context over a recording engine.
#ifndef VK_DOC_TABLE_TESTS_HARNESS_H
#define VK_DOC_TABLE_TESTS_HARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocTable.h"
#include "TableCalls.h"
#include "DrawingCanvas.h"
#include "LineRecordingEngine.h"
#include "vkfil.h"
#include "vkkrn_memory.h"

// A recording engine that also keeps clips and transforms.
class TableEngine : public LineRecordingEngine {
 public:
  using LineRecordingEngine::LineRecordingEngine;
  std::vector<vkdrw::RectD> clips;
  int resets = 0;
  std::vector<vkdrw::Matrix> transforms;
  int32_t SetClipRect(const vkdrw::RectD* r, int32_t m) override {
    clips.push_back(*r);
    return RecordingEngine::SetClipRect(r, m);
  }
  // Cell borders are drawn point to point.
  int32_t DrawLinePoints(vkdrw::Pen* p, const vkdrw::PointD* a, const vkdrw::PointD* b) override {
    lines.push_back(Line{a->x, a->y, b->x, b->y, 0, 0});
    return RecordingEngine::DrawLinePoints(p, a, b);
  }
  int32_t ResetClip() override {
    ++resets;
    return RecordingEngine::ResetClip();
  }
  int32_t SetTransform(const vkdrw::Matrix* m) override {
    transforms.push_back(*m);
    return RecordingEngine::SetTransform(m);
  }
};

class TableStory {
 public:
  // Opens a paragraph for the characters that follow.
  int32_t Para(int16_t before = 0, int16_t after = 0, int32_t style = 0, uint8_t justification = 0) {
    DocParaRecord p{};
    p.style = style;
    p.spaceBefore = before;
    p.spaceAfter = after;
    p.justification = justification;
    paras_.push_back(p);
    startPara_ = true;
    return int32_t(paras_.size()) - 1;
  }
  // A line of n characters of height h; the last one ends it and, with
  // end != 0, is that paragraph or cell mark. The index of its first.
  int32_t Line(double h, int32_t n = 3, uint8_t depth = 1, uint16_t end = 0, double width = 10) {
    const int32_t first = int32_t(chars_.size());
    for (int32_t i = 0; i < n; ++i) {
      DocCharRecord c{};
      c.ch = 'a';
      c.height = c.lineHeight = c.baseHeight = c.baseLineHeight = h;
      c.ascentPart = h * 0.8;
      c.descentPart = h * 0.2;
      c.width = width;
      c.tableDepth = depth;
      c.paragraph = int32_t(paras_.size()) - 1;
      if (i == 0 && startPara_) {
        c.paragraphStart = 1;
        startPara_ = false;
      }
      if (i == n - 1) {
        c.lineEnd = 1;
        if (end == 0x0D) {
          c.ch = 0x0D;
          c.kind = kDocCharCellParaMark;
          c.width = 0;
        } else if (end == 0x07) {
          c.ch = 0x07;
          c.kind = kDocCharCellMark;
          c.width = 0;
        }
      }
      chars_.push_back(c);
    }
    return first;
  }
  DocCharRecord& Last() { return chars_.back(); }
  DocCharRecord& At(int32_t i) { return chars_[size_t(i)]; }
  int32_t Size() const { return int32_t(chars_.size()); }
  // A lone character (row end marks, text after the table).
  int32_t Char(uint16_t ch, uint8_t depth, int32_t kind = 0) {
    DocCharRecord c{};
    c.ch = ch;
    c.kind = kind;
    c.tableDepth = depth;
    c.paragraph = int32_t(paras_.size()) - 1;
    c.lineEnd = 1;
    chars_.push_back(c);
    return int32_t(chars_.size()) - 1;
  }

  // Moves the records into a story of the layout's own arrays.
  void Build() {
    ASSERT_EQ(DocStory_Allocate(&story, int32_t(chars_.size()) + 4, kDocStoryMain, 0), 1);
    std::memcpy(story.chars, chars_.data(), chars_.size() * sizeof(DocCharRecord));
    for (const DocParaRecord& p : paras_) {
      int32_t status = 1;
      DocParaRecord* to = DocStory_AppendParagraph(&story, &status);
      ASSERT_NE(to, nullptr);
      *to = p;
    }
  }
  // The record of the level at the character (grown as needed).
  DocTableRow* Row(int32_t at, int32_t level) {
    DocCharRecord& c = story.chars[at];
    if (c.rowLayoutCount < level) {
      void* grown = V_LocalReallocInit(c.rowLayouts, size_t(c.rowLayoutCount) * sizeof(DocTableRow),
                                       size_t(level) * sizeof(DocTableRow), VK_SRC);
      c.rowLayouts = static_cast<DocTableRow*>(grown);
      c.rowLayoutCount = level;
    }
    if (level == 1)
      c.rowStart = 1;
    else
      c.nestedRowStart = 1;
    return &c.rowLayouts[level - 1];
  }
  ~TableStory() {
    if (story.chars)
      for (int32_t i = 0; i < story.charCount + 2; ++i)
        DocTableRow_FreeRecords(story.chars[i].rowLayouts, story.chars[i].rowLayoutCount);
    DocStory_Free(&story);
  }

  DocStory story{};

 private:
  std::vector<DocCharRecord> chars_;
  std::vector<DocParaRecord> paras_;
  bool startPara_ = false;
};

// A cell from its characters, width and content height (both resolutions alike).
inline void SetCell(DocTableCell* cell, int32_t first, int32_t end, double height, double width = 1440) {
  cell->firstChar = first;
  cell->endChar = end;
  cell->contentHeight = cell->contentHeightFine = height;
  cell->width = width;
  cell->textWidth = width - 216;
}

// A page context at 150 dpi over a recording engine.
struct TablePage {
  DrawingCanvas canvas{400, 400, false};
  TableEngine engine{canvas.engine};
  DocSection section{};
  DocLayout document{};
  DocPageContext ctx{};
  StatusCallbackRecord status{};
  TablePage() {
    section.pageWidth = 12240;
    section.leftMargin = section.rightMargin = 1440;
    section.currentColumn = 1;
    section.columnWidths[0] = 9360;
    section.horizontalScale = 1;
    ctx.layout = &document;
    ctx.unitMode = 0;
    ctx.fineDivisor = 3.75;
    ctx.twipsPerPixel = 9.6;
    ctx.dpi = 150;
    ctx.outputResolution = 150;
    ctx.layoutResolution = 150;
    ctx.engine = &engine;
    ctx.section = &section;
    ctx.status = &status;
    TableCalls::Get().Clear();
  }
};

#endif
