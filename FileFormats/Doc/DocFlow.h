// The vertical rules that pagination and drawing share, so that a page is
// drawn with exactly the spacing it was laid out with.
#ifndef VK_DOC_DOCFLOW_H
#define VK_DOC_DOCFLOW_H

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "CpsProp.h"

// Room above a page's footnotes for their separator line (pixels): a
// tenth of an inch, the line standing nearer the notes, as in LibreOffice's
// pages of these files.
constexpr double kDocNoteSeparatorSpace = 0.1 * kDocLayoutDpi;
constexpr double kDocNoteSeparatorAbove = 0.045 * kDocLayoutDpi;

// Paragraph index of a character, held inside the story's paragraphs.
int32_t DocFlow_Paragraph(const DocStory* story, int32_t index);
// Whether the character at k (a break) is its paragraph's last: the
// story ends after it or the next character lies in another paragraph (a
// section mark standing for the paragraph mark).
bool DocFlow_BreakEndsParagraph(const DocStory* story, int32_t k);
// Whether the line ending at j is its paragraph's last (drawn unstretched
// when justified): it ends on the paragraph mark or the story's end, or a
// section mark that stands for the paragraph mark follows it (drawn apart,
// as a break). A page or column break inside a paragraph does not end it.
bool DocFlow_LineEndsParagraph(const DocStory* story, int32_t j);
// First character of paragraph p.
int32_t DocFlow_ParagraphFirst(const DocStory* story, int32_t p);
// Space before paragraph p in pixels (previous -1 for the story's first
// paragraph); none for the first paragraph of a column unless it breaks the page.
double DocFlow_SpaceBefore(const DocLayout* layout, const DocStory* story, int32_t p, int32_t previous,
                           int32_t firstInColumn);
// Space after paragraph p in pixels (next -1 at the story's end).
double DocFlow_SpaceAfter(const DocStory* story, int32_t p, int32_t next);
// Height of the line first..last (pixels) and its tallest ascent and descent;
// tallest (may be null) gets the character giving the height, -1 when none
// does, for the next line's CpsProp_LineLead.
double DocFlow_LineHeight(const DocStory* story, int32_t first, int32_t last, const DocSection* section,
                          double* ascent, double* descent, int32_t* tallest = nullptr);
// A line kept by the pagination: its end, its measures and the grid they
// depend on (a page's copy of a section keeps the same values).
struct DocKeptLine {
  int32_t last;
  int32_t tallest;
  double height, ascent, descent;
  int32_t linePitch, gridSnapping;
  uint16_t gridType;
  uint8_t hasSection;
};

struct DocKeptLines {
  std::unordered_map<int32_t, DocKeptLine> byFirst;
};

// The pagination keeps the line height of the main story's line
// first..last (with its ascent, descent and tallest character) so that its
// drawing takes it again rather than walk the line's records a second time,
// by then out of the caches: DocFlow_LineHeight of it, or the kept one where
// the same line was kept under the same grid.
void DocFlow_KeepLineHeight(DocLayout* layout, const DocStory* story, int32_t first, int32_t last,
                            const DocSection* section, double height, double ascent, double descent, int32_t tallest);
double DocFlow_KeptLineHeight(const DocLayout* layout, const DocStory* story, int32_t first, int32_t last,
                              const DocSection* section, double* ascent, double* descent, int32_t* tallest);
// Fetches ahead the records of the line after the one ending at last, as
// many as that line (first..last) held, within the story's limit: the next
// line's walk then finds them in the caches.
inline void DocFlow_PrefetchNextLine(const DocStory* story, int32_t first, int32_t last, int32_t limit) {
  const int32_t ahead = std::min<int32_t>(last - first + 1, limit - last - 1);
  if (ahead <= 0) return;
  const char* from = reinterpret_cast<const char*>(story->chars + last + 1);
  const char* to = reinterpret_cast<const char*>(story->chars + last + 1 + ahead);
  for (const char* p = from; p < to; p += 64) __builtin_prefetch(p);
}
// Height a table row takes (pixels), 0 for a row to skip.
double DocFlow_RowHeight(const DocTableRowLayout* row);
// The allowance a row keeps for its top and bottom borders (pixels): whole
// at the table's edges, half between rows.
inline double DocFlow_RowTopBorder(const DocTableRowLayout& row) {
  return row.firstRow ? row.topBorderWidth : row.topBorderWidth / 2;
}
inline double DocFlow_RowBottomBorder(const DocTableRowLayout& row) {
  return row.lastRow ? row.bottomBorderWidth : row.bottomBorderWidth / 2;
}
// Last character of the row starting at first that its page holds: the
// character before the row's continuation on the next page when pagination
// split it, else the row's last character.
int32_t DocFlow_RowLastOnPage(const DocStory* story, int32_t first);

#endif
