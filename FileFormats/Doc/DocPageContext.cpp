// Line starts, the running x, colour indexes and tab-stop merging.
#include "DocPageContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Finds where a text line begins, keeps the running x, turns colour indexes into colours and
// merges tab changes. DocPage_LineStartX stores the paragraph's indent and the justification
// figures in the shared context, then branches by line type. CellStart and PageStart read the
// indent it has just stored, so they depend on that order. Twip margins and indents are divided by
// the divisor chosen here, while lineWidth and the cell widths are used as layout units. The tab
// merge uses no context: it reduces two change lists to one new block that replaces the caller's.
double Divisor(const DocPageContext* c) { return c->unitMode == kDocFineUnitMode ? c->fineDivisor : c->twipsPerPixel; }

// A right-to-left table measures leftward from cellBaseX minus cellOffset, other tables rightward
// from their sum. The paragraph's own direction then decides whether c is subtracted or added.
// Without apply, margins, indent and justification play no part.
double CellStart(const DocPageContext* ctx, const DocParaRecord* p, bool apply, double b, double c, double g) {
  // Slack left by b inside the content width, never negative: content 200 and b 150 give 50, b 250
  // gives 0.
  const double e = b < ctx->cellContentWidth ? ctx->cellContentWidth - b : 0;
  const double left = ctx->cellLeftMargin / g, right = ctx->cellRightMargin / g;
  const double indent = ctx->lineIndent / g;
  const uint8_t just = p->justification;
  if (ctx->rightToLeftTable) {
    const double base = ctx->cellBaseX - ctx->cellOffset;
    double v = base;
    if (p->rightToLeft) {
      if (apply) {
        if (just == 0)
          v = base - ctx->cellWidth + left + e;
        else if (just == 1)
          v = base - ctx->cellWidth + left + e + (ctx->cellWidth - ctx->cellContentWidth) / 2;
        else
          v = base - (b + (ctx->lineIndent + ctx->cellRightMargin) / g);
      }
      return v - c;
    }
    if (apply) {
      if (just == 0)
        v = base - (ctx->cellWidth - left);
      else if (just == 1)
        v = base - (ctx->cellWidth - (ctx->cellWidth - ctx->cellContentWidth) / 2 - left);
      else
        v = base - ((ctx->cellLeftMargin + ctx->lineIndent) / g + ctx->cellContentWidth);
    }
    return v + c;
  }
  const double base = ctx->cellBaseX + ctx->cellOffset;
  double v = base;
  if (p->rightToLeft) {
    if (apply) {
      if (just == 1)
        v = base + ctx->cellWidth - right - (ctx->cellWidth - ctx->cellContentWidth) / 2 - b;
      else if (just == 2)
        v = base + ctx->cellWidth - right - b;
      else
        v = base + indent + left + e;
    }
    return v - c;
  }
  if (apply) {
    if (just == 1) {
      // The room excludes both cell margins and both paragraph indents. Taking the smaller of room
      // and content keeps the shift from going negative: room 300 with content 200 shifts by 50,
      // content 400 by 0, so wide content starts at the left indent.
      const double room = ctx->cellWidth - (right + left + (p->rightIndent + ctx->lineIndent) / g);
      v = base + indent + left + (room - std::min(room, ctx->cellContentWidth)) / 2;
    } else if (just == 2) {
      v = base + ctx->cellWidth - right - ctx->cellContentWidth;
    } else {
      v = base + indent + left;
    }
  }
  return v + c;
}

// Left-to-right lines are measured from the left margin, right-to-left ones back from the page's
// right edge. With no section, margins, page width and column offset count as 0.
double PageStart(const DocPageContext* ctx, const DocParaRecord* p, int32_t type, bool apply, double w, double a,
                 double b, double c, double g) {
  const DocSection* s = ctx->section;
  const double leftMargin = s ? s->leftMargin : 0, rightMargin = s ? s->rightMargin : 0;
  const double pageWidth = s ? s->pageWidth : 0, columnOffset = s ? s->columnOffset : 0;
  if (!p->rightToLeft) {
    double x = (leftMargin + columnOffset + ctx->lineIndent) / g;
    if (apply) {
      // Truncation keeps the centring shift whole: w 501 and a 200 give 150.5, used as 150.
      if (p->justification == 1) x += std::trunc(w / 2 - a / 2);
      if (p->justification == 2) x += w - a;
    }
    return x + c;
  }
  double x = (pageWidth - rightMargin - columnOffset - ctx->lineIndent) / g;
  if (apply) {
    // Here x is the line's right end, so justification 0 is the one that needs the full shift: w
    // 500 and a 200 move it left by 300. Justification 2 stays where it is.
    if (p->justification == 0) x = x - w + a;
    if (p->justification == 1) x -= std::trunc(w / 2 - a / 2);
  }
  if (type == kDocLinePage) x -= b;
  if (ctx->rightCut > 0) x -= ctx->rightCut;
  return x - c;
}

}  // namespace

// This is more than a query. It rewrites lineIndent for all but frame lines, and fills
// justificationBase, and possibly spaceExtra, while the base is still 0.
double DocPage_LineStartX(DocPageContext* ctx, const DocParaRecord* p, int32_t type, int32_t apply, double a,
                          double b, double c) {
  if (!ctx || !p) return 0;
  const double g = Divisor(ctx);
  // The indent state is this paragraph's before the width is taken from it:
  // a first piece would otherwise align within the previous paragraph's
  // indents (a list item's before a right-aligned paragraph).
  const bool indentsFirst = p->firstLineKind == 1 && ctx->firstLine;
  // Kind 1 indents the first line, kind 2 the lines after it. With leftIndent 720 and
  // firstLineIndent 360, kind 1 gives 1080 and then 720, kind 2 gives 720 and then 1080.
  const bool hangsLater = p->firstLineKind == 2 && !ctx->firstLine;
  if (type != kDocLineFrame) ctx->lineIndent = p->leftIndent + (indentsFirst || hangsLater ? p->firstLineIndent : 0);
  const double w = ctx->lineWidth - (p->rightIndent + ctx->lineIndent) / g;
  const auto aligned = [&](double offset) {
    if (apply) {
      if (p->justification == 1) offset += (w - a) / 2;
      if (p->justification == 2) offset += w - a;
    }
    return offset;
  };
  if (type == kDocLineFrame) {
    const double shifted = aligned(c);
    // Alignment of content wider than the line can make the offset negative; the line then starts
    // at frameBase, not left of it.
    return shifted > 0 ? ctx->frameBase + shifted : ctx->frameBase;
  }
  if (ctx->justificationBase == 0) {
    ctx->justificationBase = w;
    // Shares the unused width among the spaces: w 500, natural width 470 and 6 spaces give 5 each.
    // A line without spaces, or one already full, leaves spaceExtra unchanged.
    if (ctx->lineNaturalWidth < w && ctx->spaceCount != 0) ctx->spaceExtra = (w - ctx->lineNaturalWidth) / ctx->spaceCount;
  }
  if (type == kDocLineIndent) return ctx->lineIndent / g + aligned(c);
  if (type == kDocLineCell) return CellStart(ctx, p, apply != 0, b, c, g);
  return PageStart(ctx, p, type, apply != 0, w, a, b, c, g);
}

void DocPage_SetX(DocPageContext* ctx, double value) {
  if (ctx) ctx->currentX = value;
}

double DocPage_AdvanceX(DocPageContext* ctx, double d) {
  if (!ctx) return 0;
  // The distance counts by size alone, so a negative d also moves x to the right; going back takes
  // DocPage_SetX.
  ctx->currentX += std::fabs(d);
  return ctx->currentX;
}

namespace {

// Entry 0 belongs to index 1. Red is the low byte, so 0xFFFF0000 in the second place is blue.
const uint32_t kIcoColours[16] = {
    0xFF000000, 0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFFFF00FF, 0xFF0000FF, 0xFF00FFFF, 0xFFFFFFFF,
    0xFF800000, 0xFF808000, 0xFF008000, 0xFF800080, 0xFF000080, 0xFF008080, 0xFF808080, 0xFFC0C0C0,
};

}  // namespace

int32_t Doc_IcoToColor(int32_t ico, uint32_t* colour, uint32_t defaultColour) {
  if (colour) *colour = ico >= 1 && ico <= 16 ? kIcoColours[ico - 1] : defaultColour;
  return VK_SUCCESS;
}

// The alpha replaces only a table colour's own: index 6 with alpha 0x80 gives 0x800000FF. An index
// outside the table returns the passed colour with its alpha unchanged.
uint32_t Doc_IcoToRgb(int32_t ico, uint32_t colour, uint8_t alpha) {
  if (ico < 1 || ico > 16) return colour;
  return (kIcoColours[ico - 1] & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
}

uint32_t Doc_ResolveColor(const uint8_t record[4], uint32_t defaultColour) {
  if (!record || record[3] == 0xFF) return defaultColour;
  // Packs red lowest and forces full opacity: {0x12, 0x34, 0x56, 0} becomes 0xFF563412.
  return 0xFF000000u | static_cast<uint32_t>(record[2]) << 16 | static_cast<uint32_t>(record[1]) << 8 | record[0];
}

namespace {

// The position is wider than a DocTabAdd's 16 bits because the hanging stop comes from the upper
// bits of firstLine.
struct CollectedStop {
  int32_t position;
  uint8_t alignment;
  uint8_t leader;
};

// Marks the first unmarked addition at position; true when one was found.
bool MarkFirst(const DocTabAdd* adds, int count, bool* marked, int16_t position) {
  for (int i = 0; i < count; ++i)
    if (!marked[i] && adds[i].position == position) {
      marked[i] = true;
      return true;
    }
  return false;
}

}  // namespace

int32_t DocRead_MergeTabStops(const DocReader* reader, DocTabStop** tabs, int16_t* tabCount, const DocPap* pap,
                              int32_t firstLine) {
  const StatusCallbackRecord* status = reader ? reader->status : nullptr;
  if (!tabs || !tabCount || !pap) return VK_ERR_INVALID_PARAMETER;
  const DocChgTabsPapx& papx = pap->chgTabsPapx;
  const DocChgTabs& direct = pap->chgTabs;
  const int papxAdds = std::min<int>(papx.cAdd, kDocMaxTabChanges);
  const int directAdds = std::min<int>(direct.cAdd, kDocMaxTabChanges);
  bool papxMarked[kDocMaxTabChanges] = {}, directMarked[kDocMaxTabChanges] = {};
  int marks = 0;
  // One deletion cancels at most one addition in each list, so two additions at the same position
  // in one list need two deletions.
  const auto remove = [&](int16_t position) {
    marks += MarkFirst(papx.add, papxAdds, papxMarked, position);
    marks += MarkFirst(direct.add, directAdds, directMarked, position);
  };
  for (int i = 0; i < std::min<int>(papx.cDel, kDocMaxTabChanges); ++i) remove(papx.del[i]);
  for (int i = 0; i < std::min<int>(direct.cDel, kDocMaxTabChanges); ++i) remove(direct.del[i].position);
  // On this path the caller's list and count stay as they were.
  if (std::min(papxAdds + directAdds, kDocMaxTabChanges) - marks < 1) return Doc_CallStatusCallback(status);

  // Up to 64 from each list and the hanging stop: room for all of them,
  // the result cut to 64 after sorting.
  CollectedStop collected[2 * kDocMaxTabChanges + 1];
  int count = 0, rightStops = 0;
  const auto collect = [&](const DocTabAdd* adds, int n, const bool* marked) {
    for (int i = 0; i < n; ++i) {
      if (marked[i]) continue;
      // The low three bits of tbd are the alignment, the next three the leader: 0x0A gives
      // alignment 2 and leader 1.
      const CollectedStop stop{adds[i].position, static_cast<uint8_t>(adds[i].tbd & 7),
                               static_cast<uint8_t>((adds[i].tbd >> 3) & 7)};
      if (stop.alignment == 2) ++rightStops;
      collected[count++] = stop;
    }
  };
  collect(papx.add, papxAdds, papxMarked);
  collect(direct.add, directAdds, directMarked);
  const int32_t kind = firstLine & 0xFF;
  const int32_t hanging = firstLine >> 8;
  // The hanging stop joins only when a stop of alignment 2 survived and none stands there already.
  // A firstLine of 184322 unpacks to kind 2 and position 720.
  if (rightStops > 0 && kind == 2 &&
      std::none_of(collected, collected + count, [&](const CollectedStop& s) { return s.position == hanging; }))
    collected[count++] = CollectedStop{hanging, 0, 0};

  int32_t positions[2 * kDocMaxTabChanges + 1];
  for (int i = 0; i < count; ++i) positions[i] = collected[i].position;
  std::qsort(positions, static_cast<size_t>(count), sizeof positions[0], PropPars_CompareInt32);
  const int kept = std::min(count, kDocMaxTabChanges);
  const size_t bytes = static_cast<size_t>(kept + 1) * sizeof(DocTabStop);
  auto* result = static_cast<DocTabStop*>(V_LocalAllocInit(1, bytes, __LINE__, __FILE__));
  if (!result) return Doc_ReportAllocationFailure(bytes);
  for (int i = 0; i < kept; ++i) {
    // Only positions were sorted, so the other values are looked up again. Among stops at one
    // position the first collected wins, which puts the chgTabsPapx list before chgTabs;
    // duplicates remain as equal entries.
    const CollectedStop* first =
        std::find_if(collected, collected + count, [&](const CollectedStop& s) { return s.position == positions[i]; });
    result[i] = DocTabStop{static_cast<int16_t>(positions[i]), first->alignment, first->leader};
  }
  // The old list is released only once the new one is complete, so a failed allocation leaves the
  // caller's list usable.
  if (*tabs) V_LocalFree(*tabs, __LINE__, __FILE__);
  *tabs = result;
  *tabCount = static_cast<int16_t>(kept);
  return Doc_CallStatusCallback(status);
}
