/*
 * Splits the text into pages and draws the one asked for. TxtPage_Layout reads line by line,
 * measures each piece against the room left on the page, and records in the page table where every
 * new page starts in the data, so later calls can begin near their target. In document mode each
 * line also goes to the builder as it is read, and nothing is drawn. Automatic page sizes are
 * settled after the last line and may force a second pass with a smaller fixed size.
 * TxtPage_DeliverRows then passes the finished bitmap to the host row by row.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "TxtPage.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxCharsAutoWidth = 20000;
constexpr int32_t kMaxChars = 32000;
constexpr double kBitmapLimit = 2147483648.0;  // 0x80000000 bytes

// The line being placed. One object serves a whole pass, so the NUL position buffer grows once and
// is reused; the text pointer is not freed here, only that buffer is.
struct LineState {
  TextLine raw = {};
  wchar_t* text = nullptr;
  int32_t count = 0;
  int32_t pos = 0;
  int32_t isLast = 0;
  bool addFailed = false;  // the document refused the line
  // Where NUL characters were taken out of the text (positions in it).
  int32_t* nuls = nullptr;
  int32_t nulCount = 0;
  int32_t nulCapacity = 0;
  ~LineState() { V_LocalFree(nuls, VK_SRC); }
};

// NUL characters take no room and are not drawn: they leave the text, and
// their positions are kept so that page starts still count their bytes.
int DropNuls(LineState& s) {
  s.nulCount = 0;
  const wchar_t* first = std::wmemchr(s.text, L'\0', (size_t)s.count);
  if (!first) return VK_SUCCESS;
  // Everything before the first NUL stays in place, and the rest is moved down over the gaps. For
  // a, NUL, b, NUL the text becomes "ab" and the positions 1 and 2: each is the index the next
  // kept character gets.
  int32_t kept = (int32_t)(first - s.text);
  for (int32_t i = kept; i < s.count; ++i) {
    if (s.text[i] != 0) {
      s.text[kept++] = s.text[i];
      continue;
    }
    if (s.nulCount == s.nulCapacity) {
      const int32_t capacity = s.nulCapacity ? s.nulCapacity * 2 : 64;
      void* grown = V_LocalRealloc(s.nuls, (size_t)capacity * sizeof(int32_t), VK_SRC);
      if (!grown) return VK_ERR_NO_MEMORY;
      s.nuls = static_cast<int32_t*>(grown);
      s.nulCapacity = capacity;
    }
    s.nuls[s.nulCount++] = kept;
  }
  if (kept < s.count) s.text[kept] = 0;
  s.count = kept;
  return VK_SUCCESS;
}

vkdrw::RectD LayoutRect(const TxtPage* p) {
  return vkdrw::RectD{(double)p->left, (double)p->top, (double)p->layoutWidth, (double)p->layoutHeight};
}

int OpenPage(TxtPage* p) {
  p->pageOpen = 1;
  // The background is painted only into a bitmap the page made itself; otherwise opening a page
  // draws nothing.
  return p->bitmapCreated ? TxtPage_FillBackground(p) : VK_SUCCESS;
}

void ClosePage(TxtPage* p) {
  // Closing twice counts once, so the exits of the layout can call this without knowing whether
  // the page is still open.
  if (!p->pageOpen) return;
  p->pageOpen = 0;
  p->pagesFinished += 1;
}

int ReadNextLine(TxtPage* p, LineState& s) {
  int st = TextLineReader_ReadLine(p->reader, &s.raw);
  if (st != VK_SUCCESS) return st;
  const int64_t rawLength = s.raw.length;
  st = TextLineReader_TrimLineEnd(p->reader, &s.raw);
  if (st != VK_SUCCESS) return st;
  // The trim shortens the line exactly when it ended in a break, so comparing lengths tells
  // whether the document needs a new paragraph. A last line without a break gives 0.
  const int32_t lineBreak = s.raw.length < rawLength;
  st = TextLineReader_LineToWide(p->reader, &s.raw, &s.text, &s.count);
  if (st != VK_SUCCESS) return st;
  // The builder gets the line with its tabs; they are expanded to spaces only outside document
  // mode.
  if (p->docCoreMode) {
    st = TxtPage_AddDocCoreLine(p, lineBreak, s.text, s.count);
    if (st != VK_SUCCESS) {
      // Tells the layout that the builder failed and not the reader; the two are handled
      // differently in document mode.
      s.addFailed = true;
      return st;
    }
  } else if (p->tabSize > 0) {
    st = TextLineReader_ExpandTabs(p->reader, p->tabSize, &s.text, &s.count);
    if (st != VK_SUCCESS) return st;
  }
  s.pos = 0;
  s.isLast = s.raw.isLast;
  return s.text ? DropNuls(s) : VK_SUCCESS;
}

// Where the rest of the line starts in the data.
int RestOffset(TxtPage* p, const LineState& s, int64_t* offset) {
  const int32_t rest = s.count - s.pos;
  // The text no longer matches the data one to one: expanded tabs make it longer and dropped NULs
  // make it shorter. The correction counts the first up and the NULs from the current position
  // onward down.
  int32_t extra = TextLineReader_TabExtra(p->reader, 0, s.pos, rest, p->tabSize);
  for (int32_t i = 0; i < s.nulCount; ++i)
    if (s.nuls[i] >= s.pos) --extra;
  return TextLineReader_GetCharOffset(p->reader, &s.raw, s.text + s.pos, rest, extra, offset);
}

bool OnlyNulsLeft(const LineState& s) {
  for (int32_t i = s.pos; i < s.count; ++i)
    if (s.text[i] != 0) return false;
  return true;
}

// Shrinks automatic sizes whose bitmap would pass 2 GiB. True when a size changed.
bool ShrinkToLimit(TxtPage* p) {
  const double bytes = (double)p->pageHeight * p->pageWidth * 3;
  if (bytes < kBitmapLimit) return false;
  const bool autoW = p->layoutFlags & kTxtLayoutAutoWidth, autoH = p->layoutFlags & kTxtLayoutAutoHeight;
  // The factor is the next whole number above the overshoot: 3 GiB gives floor(1.5) + 1 = 2.
  const double scale = std::floor(bytes / 2147483647.0) + 1;
  bool divW = false, divH = false, root = false;
  if (autoW && autoH) {
    const double rows = p->bottom + p->lineHeight + p->top + 1;
    if (p->pageHeight <= std::min(scale, 2.0) * p->pageWidth || rows * p->pageWidth * 3 > 2147483646.0) {
      if (2.0 * p->pageHeight < p->pageWidth) {
        divW = true;
      } else {
        // Both sides share the reduction, so each is divided by the root. A page of 40000 x 60000
        // needs 7.2 billion bytes, the factor is 4, and halving each side gives 20000 x 30000 with
        // 1.8 billion.
        divW = divH = true;
        root = true;
      }
    } else {
      divH = true;
    }
  } else if (autoW) {
    divW = true;
  } else if (autoH) {
    divH = true;
  }
  const double by = root ? std::sqrt(scale) : scale;
  if (divW) {
    const int32_t w = std::max(1, (int32_t)(p->pageWidth / by));
    p->table.contentWidth = std::max(1, p->table.contentWidth - (p->pageWidth - w));
    p->pageWidth = w;
    p->layoutWidth = std::max(1, w - p->left - p->right);
    // Clearing the flag makes the reduced size a fixed one, so the next pass does not grow it
    // again.
    p->layoutFlags &= ~(uint32_t)kTxtLayoutAutoWidth;
  }
  if (divH) {
    const int32_t h = std::max(1, (int32_t)(p->pageHeight / by));
    p->table.contentHeight = std::max(1, p->table.contentHeight - (p->pageHeight - h));
    p->pageHeight = h;
    p->layoutHeight = std::max(1, h - p->top - p->bottom);
    p->layoutFlags &= ~(uint32_t)kTxtLayoutAutoHeight;
  }
  return divW || divH;
}

}  // namespace

int32_t TxtPage_EstimateMaxChars(TxtPage* p, const vkdrw::RectD* rect, int32_t limit) {
  if (!p || !rect || !p->engine) return limit;
  vkdrw::RectD out = {};
  int32_t chars = 0, lines = 0;
  if (p->engine->MeasureStringLayoutW(L"i", 1, p->font, rect, p->format, &out, &chars, &lines) != VK_SUCCESS)
    return limit;
  if (!(out.width > 0) || !(out.height > 0)) return limit;
  // Whole columns times whole rows of a narrow letter: 800 x 1000 with a letter of 8 x 16 gives
  // 100 * 62 = 6200.
  const double n = std::floor(rect->width / out.width) * std::floor(rect->height / out.height);
  // Written as a negation so that a result that is not a number also yields the limit, before the
  // cast to an integer.
  if (!(n < (double)limit)) return limit;
  return n < 0 ? 0 : (int32_t)n;
}

int TxtPage_FillBackground(TxtPage* p) {
  if (!p || !p->engine) return VK_ERR_INVALID_PARAMETER;
  const vkdrw::RectD all = {0, 0, (double)p->pageWidth, (double)p->pageHeight};
  return p->engine->DrawRectangleRect(nullptr, p->pageBrush, &all);
}

int TxtPage_Layout(TxtPage* p) {
  if (!p || !p->engine || !p->reader || p->pageOpen) return VK_ERR_INVALID_PARAMETER;
  p->measureCalls = 0;
  bool fresh = true;
  int st;
  for (;;) {  // once more after an automatic size shrank
    p->currentPage = 1;
    p->pagesFinished = 0;
    st = OpenPage(p);
    // The flag is cleared directly, because ClosePage would count a page that never opened
    // properly.
    if (st != VK_SUCCESS) {
      p->pageOpen = 0;
      return st;
    }
    if (p->layoutWidth <= 0 || p->layoutHeight <= 0) {
      ClosePage(p);
      return VK_SUCCESS;
    }
    const bool autoWidth = p->layoutFlags & kTxtLayoutAutoWidth;
    vkdrw::RectD rect = LayoutRect(p);
    int32_t maxChars = kMaxCharsAutoWidth;
    if (!autoWidth) {
      // Long lines are measured in pieces no larger than about a page of text. An estimate of 0
      // would place nothing and is replaced by the fixed limit.
      maxChars = TxtPage_EstimateMaxChars(p, &rect, kMaxChars);
      if (maxChars <= 0) maxChars = kMaxChars;
    }

    bool finished = false;  // nothing to read: the known pages stand
    bool reachedEnd = false;
    if (p->table.offsetCount == 0) {
      st = TxtPageTable_SetOffset(&p->table, 0, 0);
    } else if (p->docCoreMode) {
      // The document needs every line, whatever a cached table knows.
    } else if (p->targetPage == 0) {
      // One less than the known count, because the page opened above is counted when it closes at
      // the end.
      p->pagesFinished = std::max(1, p->table.pageCount) - 1;
      p->currentPage = p->pagesFinished + 1;
      finished = true;
    } else {
      // Starts at the nearest known page start. With target 5 and three known starts, reading
      // begins at page 3; pages 3 and 4 are only measured and page 5 is drawn.
      const int32_t start = std::max(1, std::min(p->targetPage, p->table.offsetCount));
      st = TextLineReader_SetStart(p->reader, p->table.offsets ? p->table.offsets[start - 1] : 0);
      p->pagesFinished = start - 1;
      p->currentPage = start;
      // A pass that began later in the text has not seen all of it, so it may not settle the
      // automatic height or shrink the page.
      if (start > 1) fresh = false;
    }
    if (st == VK_SUCCESS && !finished && p->docCoreMode) st = TxtPage_BeginDocCore(p);

    LineState s;
    bool needLine = true, stop = finished, docFailure = false, firstLine = true;
    while (st == VK_SUCCESS && !stop) {
      if (needLine) {
        st = ReadNextLine(p, s);
        if (st != VK_SUCCESS) {
          docFailure = !s.addFailed;
          break;
        }
        // The empty rest after a final line break is no line of its own.
        if (s.isLast && s.raw.length == 0 && !firstLine) {
          reachedEnd = true;
          break;
        }
        firstLine = false;
        needLine = false;
        if (p->status && p->status->Callback) {
          // Asked once for each line read. Any answer but 1 stops the layout and becomes its
          // status.
          const int r = p->status->Callback(0, p->status->UserData);
          if (r != 1) {
            st = r;
            docFailure = true;
            break;
          }
        }
      }
      while (s.pos < s.count && s.text[s.pos] == 0) ++s.pos;
      const int32_t n = s.count - s.pos;
      // An empty line skips the measuring below and takes the page's normal line height.
      double height = p->lineHeight;
      int32_t count = 0, fitted = 0;
      if (n > 0) {
        count = std::min(n, maxChars);
        if (!autoWidth) {
          vkdrw::RectD out = {};
          int32_t lines = 0;
          ++p->measureCalls;
          st = p->engine->MeasureStringLayoutW(s.text + s.pos, count, p->font, &rect, p->format, &out, &fitted,
                                               &lines);
          // The retry with a smaller piece is made only if the whole rest of the line was refused.
          if (st != VK_SUCCESS && count == n) {
            const int32_t estimate = TxtPage_EstimateMaxChars(p, &rect, n);
            if (estimate > 0 && estimate < n) {
              count = estimate;
              ++p->measureCalls;
              st = p->engine->MeasureStringLayoutW(s.text + s.pos, count, p->font, &rect, p->format, &out,
                                                   &fitted, &lines);
            }
          }
          if (st != VK_SUCCESS) break;
          if (out.height >= 1) {
            // A piece with no height and no fitted characters is skipped with its line. If
            // characters fit but the height is below 1, the -1 below sends the piece to the
            // page-full branch.
            height = out.height;
          } else if (fitted <= 0) {
            if (s.isLast) {
              reachedEnd = true;
              break;
            }
            needLine = true;
            continue;
          } else {
            height = -1;
          }
        } else {
          double size[2] = {0, 0};
          ++p->measureCalls;
          st = p->engine->MeasureStringW(s.text + s.pos, count, p->font, size);
          if (st != VK_SUCCESS) break;
          if (size[0] > rect.width) rect.width = size[0];
          height = size[1];
          fitted = count;
        }
      }

      if (height >= 0 && rect.height - height >= 0) {
        // The target is drawn just before the rectangle moves on, so drawing uses the same
        // rectangle the piece was measured in.
        if (count > 0 && p->currentPage == p->targetPage && !p->docCoreMode) {
          st = p->engine->DrawStringInRectW(s.text + s.pos, count, p->font, p->textBrush, &rect, p->format);
          if (st != VK_SUCCESS) break;
        }
        rect.y += height;
        rect.height -= height;
        if (fitted < n) {
          // Engines count a surrogate pair once (the drawing interface's
          // rule, whatever their kind); the text holds two units.
          int32_t units = 0;
          for (int32_t chars = 0; chars < fitted && units < n; ++chars)
            units += (s.text[s.pos + units] >= 0xD800 && s.text[s.pos + units] <= 0xDBFF && units + 1 < n) ? 2 : 1;
          fitted = units;
        }
        // With wrapping, the rest of the line is placed next, at least one unit further on so that
        // the loop cannot stand still. Without wrapping, the rest is dropped and the next line is
        // read.
        if (fitted < n && (p->layoutFlags & kTxtLayoutWrap)) {
          s.pos += std::max(fitted, 1);
        } else if (s.isLast) {
          reachedEnd = true;
          break;
        } else {
          needLine = true;
        }
        continue;
      }

      // The page is full.
      ClosePage(p);
      if (s.isLast && OnlyNulsLeft(s) && n == 0) {
        reachedEnd = true;
        break;
      }
      int64_t offset = 0;
      st = RestOffset(p, s, &offset);
      // The table counts from 0 and pages from 1, so the current page number is the index of the
      // following page's start: when page 1 is full, entry 1 receives the start of page 2.
      if (st == VK_SUCCESS) st = TxtPageTable_SetOffset(&p->table, p->currentPage, offset);
      if (st != VK_SUCCESS) break;
      p->currentPage += 1;
      // The start of the next page is already recorded here, so a later request for it can begin
      // there directly.
      if (p->targetPage > 0 && p->currentPage > p->targetPage) break;
      st = OpenPage(p);
      if (st != VK_SUCCESS) break;
      rect = LayoutRect(p);
      if (autoWidth) rect.width = std::max(rect.width, (double)p->layoutWidth);
    }

    if (st != VK_SUCCESS) {
      // In document mode a read error or a stop by the callback still ends the document with the
      // lines added so far and reports success. A builder failure, and any error outside document
      // mode, is returned.
      if (!p->docCoreMode || !docFailure) {
        ClosePage(p);
        return st;
      }
      TxtPage_EndDocCore(p);
      ClosePage(p);
      return VK_SUCCESS;
    }
    // The total is known only if the text was read to its end; stopping after the target leaves it
    // as it was. The page still open adds one: two finished and one open make 3.
    if (reachedEnd) p->table.pageCount = std::max(1, p->pagesFinished + (p->pageOpen ? 1 : 0));

    if (p->layoutFlags & kTxtLayoutAutoWidth) {
      p->table.contentWidth = (int32_t)std::min(2147483647.0, std::ceil(rect.width));
      p->pageWidth = (int32_t)std::min(2147483647.0, (double)p->left + p->right + p->table.contentWidth);
      p->layoutWidth = p->table.contentWidth;
    }
    if (p->layoutFlags & kTxtLayoutAutoHeight) {
      if (fresh) {
        p->table.contentHeight = (int32_t)std::min(2147483647.0, std::ceil(rect.y - p->top));
        p->pageHeight = (int32_t)std::min(2147483647.0, (double)p->top + p->bottom + p->table.contentHeight);
        if (p->pageHeight < p->minAutoHeight) {
          p->pageHeight = p->minAutoHeight;
          p->table.contentHeight = std::max(0, p->minAutoHeight - p->top - p->bottom);
        }
      } else {
        p->pageHeight = (int32_t)std::min(2147483647.0, (double)p->top + p->layoutHeight + p->bottom);
      }
    }
    // Shrinking restarts from the first line, since another size breaks lines and pages elsewhere.
    // The table is emptied because its page starts belong to the old size, and the reader goes
    // back to the beginning.
    if (fresh && (p->layoutFlags & (kTxtLayoutAutoWidth | kTxtLayoutAutoHeight)) && ShrinkToLimit(p)) {
      if (p->docCoreMode) {
        // The document is complete; only the page size changes.
        TxtPage_EndDocCore(p);
        ClosePage(p);
        return VK_SUCCESS;
      }
      ClosePage(p);
      TxtPageTable_Free(&p->table);
      p->table.pageCount = 0;
      st = TextLineReader_Reset(p->reader, 0);
      if (st != VK_SUCCESS) return st;
      continue;
    }
    // Skipped when the known pages were taken from the table, because no document was begun then.
    if (p->docCoreMode && !finished) {
      st = TxtPage_EndDocCore(p);
      if (st != VK_SUCCESS) {
        ClosePage(p);
        return st;
      }
    }
    ClosePage(p);
    return VK_SUCCESS;
  }
}

int TxtPage_DeliverRows(TxtPage* p, FilterFileInfo* info, RowCallback callback, void* user) {
  if (!p || !p->bitmapCreated) return VK_ERR_NO_BITMAP_DATA;
  if (!callback) return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE* bitmap = &p->bitmap;
  const int32_t rowBytes = bitmap->BytesPerLine;
  if (rowBytes <= 0) return VK_ERR_NO_MEMORY;
  auto* row = static_cast<uint8_t*>(V_LocalAlloc((size_t)rowBytes, 1, VK_SRC));
  if (!row) return VK_ERR_NO_MEMORY;
  int st = V_IntAccessBitmap(bitmap, 0);
  if (st == VK_SUCCESS) {
    const int32_t height = bitmap->Height;
    for (int32_t y = 0; y < height && st == VK_SUCCESS; ++y) {
      const int got = V_GetBitmapRow(bitmap, row, y, (uint32_t)rowBytes);
      if (got <= 0) {
        st = got;
        break;
      }
      // Bits 1 and 2 are set for every row, 4 marks the first and 8 the last. A bitmap of one row
      // is both, hence 15.
      uint32_t flags = height == 1 ? 15 : y == 0 ? 7 : y == height - 1 ? 11 : 3;
      st = callback(info, bitmap, row, flags, y, 1, user);
    }
    // Released after a failed row or a refusing callback too, and told the final status.
    V_IntReleaseBitmap(bitmap, 1, st);
  }
  V_LocalFree(row, VK_SRC);
  return st;
}
