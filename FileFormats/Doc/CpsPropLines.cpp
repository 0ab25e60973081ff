// Line building: characters are added until the line is full; tabs reach
// their stops, a tiny overflow is tolerated, and the line ends at the last
// break opportunity, or inside a word too long for the line.
#include <atomic>
#include <cmath>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFloatingObject.h"
#include "DocTextTypes.h"
#include "Read.h"

namespace {

std::atomic<int64_t> noteLayoutChars{0};

constexpr int32_t kDocFieldShapeCode = 95;  // SHAPE
// Sides of a frame this close (fine units) count as alike.
constexpr double kFrameSideTie = 2;

// No room after an area a line meets at x: past the line's end, or for a
// frame no more room after it than before it.
bool NoRoomAfter(const DocExclusion& a, bool frame, double available, double x) {
  const double resume = a.left + a.width;
  return resume >= available || (frame && available - resume < a.left - x + kFrameSideTie);
}

bool EndsLine(const DocCharRecord& c) { return c.ch == 0x0B || c.ch == 0x0A || c.kind == kDocCharLineEnd; }

bool RaisesHeight(const DocStory* s, int32_t k, int32_t end, int32_t cellMode) {
  const DocCharRecord& c = s->chars[k];
  if (cellMode && (c.kind == kDocCharCellMark || c.kind == kDocCharCellParaMark)) return false;
  if (c.ch == 0x20 && k + 1 <= end && EndsLine(s->chars[k + 1])) return false;
  return true;
}

bool FloatingWrapped(const DocCharRecord& c) {
  return c.kind == kDocCharObject && CpsProp_ShapeWraps(static_cast<const DocFloatingObject*>(DocChar_Extra(c).object));
}

// A shape placed from its character (pixels from the margin), unless its
// area stands already: a wrapped shape keeps the x it was placed from.
void MoveCharPlacedShape(const DocReader* reader, DocStory* story, int32_t k, double x) {
  const DocCharRecord& c = story->chars[k];
  if (c.kind != kDocCharObject || !DocChar_Extra(c).object || !std::isfinite(x)) return;
  auto* f = static_cast<DocFloatingObject*>(DocChar_Extra(c).object);
  if (f->posRelH != 4 || (reader && FloatingWrapped(c) && CpsProp_AreaListed(reader, k))) return;
  f->posX = x;
}

// Lays a note's text out at the notes' text width, line after line,
// marking each line's end; its height (and the page's total) grows by the
// lines and by the space after each paragraph.
int32_t LayOutNote(DocReader* reader, DocNoteRecord* note, DocLineNotes* notes, const DocSection* section) {
  if (!reader || !reader->layout) return VK_SUCCESS;
  // Measured once, as the pagination's note height is.
  note->measured = 1;
  int32_t first = 0, limit = 0;
  DocStory* text = DocNote_Text(reader->layout, note, &first, &limit);
  if (!text || !text->paras || text->paraCount <= 0) return VK_SUCCESS;
  CpsProp_CountNoteLayout(limit - first);
  const int32_t last = limit - 1;
  double height = 0;
  bool firstLine = true;
  while (first <= last) {
    const int32_t p = text->chars[first].paragraph >= 0 && text->chars[first].paragraph < text->paraCount
                          ? text->chars[first].paragraph
                          : 0;
    const DocParaRecord& para = text->paras[p];
    DocLineRequest q;
    q.start = first;
    q.paragraphLimit = last + 1;
    q.paragraph = p;
    q.available = notes->textWidth - (para.leftIndent + para.rightIndent) / kDocTwipsPerFineUnit;
    q.firstLine = firstLine ? 1 : 0;
    q.section = section;
    double pair[2] = {0, 0};
    const int32_t end = CpsProp_BuildLine(reader, text, &q, pair);
    if (end < 0) return end;
    text->chars[end].lineEnd = 1;
    height += pair[0];
    firstLine = text->chars[end].kind == kDocCharLineEnd;
    if (firstLine) height += para.spaceAfter / kDocTwipsPerPixel;
    first = end + 1;
  }
  note->height = height;
  notes->totalHeight += height;
  notes->indexes[notes->count++] = note->index;
  return VK_SUCCESS;
}

}  // namespace

void CpsProp_CountNoteLayout(int64_t chars) { noteLayoutChars.fetch_add(chars, std::memory_order_relaxed); }
int64_t CpsProp_NoteLayoutChars() { return noteLayoutChars.load(std::memory_order_relaxed); }

DocStory* DocNote_Text(DocLayout* layout, const DocNoteRecord* note, int32_t* first, int32_t* limit) {
  *first = *limit = 0;
  if (!layout || !note) return nullptr;
  DocStory* text = &layout->stories[note->story == kDocStoryEndnotes ? kDocStoryEndnotes : kDocStoryFootnotes];
  if (!text->chars || text->charCount <= 0) return nullptr;
  // A hostile table's range is cut to the story.
  const int32_t a = note->first < 0 ? 0 : note->first;
  const int32_t b = note->last < text->charCount ? note->last + 1 : text->charCount;
  if (a >= b) return nullptr;
  *first = a;
  *limit = b;
  return text;
}

int32_t CpsProp_BuildLine(DocReader* reader, DocStory* story, const DocLineRequest* q, double heights[2]) {
  if (!story || !story->chars || !q || !heights || !story->paras || story->paraCount <= 0)
    return VK_ERR_INVALID_PARAMETER;
  const int32_t start = q->start;
  int32_t limit = story->charCount;
  if (q->chunkLimit >= 0 && q->chunkLimit < limit) limit = q->chunkLimit;
  if (q->paragraphLimit >= 0 && q->paragraphLimit < limit) limit = q->paragraphLimit;
  if (start < 0 || start >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  heights[0] = heights[1] = 0;
  if (start >= limit) return start;
  const int32_t p = q->paragraph >= 0 && q->paragraph < story->paraCount ? q->paragraph : 0;
  const DocParaRecord& para = story->paras[p];
  double available = q->available;
  const double indent = para.leftIndent / kDocTwipsPerFineUnit;
  double x = q->leftOffset;
  if ((para.firstLineKind == 1 && q->firstLine) || (para.firstLineKind == 2 && !q->firstLine))
    x += para.firstLineIndent / kDocTwipsPerFineUnit;
  // A list paragraph's first line starts after its label.
  const DocCharRecord& head = story->chars[start];
  if (q->firstLine && head.listParagraph && DocChar_Extra(head).listLabel) {
    const double advance = CpsProp_LabelRecord(DocChar_Extra(head).listLabel)->advanceFine;
    if (advance > 0 && std::isfinite(advance)) x += advance;
  }
  double line = x;
  bool noBreak = false;
  double shift = 0;
  int32_t lastBreak = -1, overflowAt = -1, hardEnd = -1;
  double word = 0;
  int32_t shapeField = -1, shapeFieldEnd = -1, shapesListedTo = -1, charXTo = -1;
  int32_t i = start;
  for (; i < limit; ++i) {
    DocCharRecord& c = story->chars[i];
    if (c.ch == 0x13 && DocChar_Extra(c).fieldType == kDocFieldShapeCode && shapeField < 0) {
      shapeField = i;
      shapeFieldEnd = c.extra->fieldEnd > i ? c.extra->fieldEnd : -1;
    } else if (shapeField >= 0 && c.ch == 0x15 && (shapeFieldEnd < 0 || i >= shapeFieldEnd)) {
      shapeField = -1;
    }
    if (c.kind == kDocCharNoteReference && DocChar_Extra(c).note && q->notes && !DocChar_Extra(c).note->measured && q->notes->count <= 98) {
      const int32_t status = LayOutNote(reader, DocChar_Extra(c).note, q->notes, q->section);
      if (status != VK_SUCCESS) return status;
    }
    if (q->pendingObject && *q->pendingObject == i) *q->pendingObject = -1;
    if (q->paginating && reader && q->section && i > shapesListedTo && c.kind == kDocCharObject && DocChar_Extra(c).object &&
        !FloatingWrapped(c)) {
      // A shape the text does not wrap around stands at its anchor line,
      // and one placed from its character at that character's x.
      auto* f = static_cast<DocFloatingObject*>(DocChar_Extra(c).object);
      f->posY = q->top + q->pageTop;
      f->column = CpsProp_ShapeColumn(q->section);
      f->section = CpsProp_SectionNumber(reader, q->section);
    }
    if (q->paginating && q->section && i > shapesListedTo && i > charXTo && c.kind == kDocCharObject && DocChar_Extra(c).object) {
      // Shapes placed from their character stand at its x, counted from the
      // margin so that a later column's offset is kept; the run of anchors
      // after it takes no room and shares that x. A wrapped shape keeps the
      // x its area was placed from: the lines laid out again beside it move
      // its character, as LibreOffice's do not move the shape.
      const double at = line * kDocTwipsPerFineUnit / kDocTwipsPerPixel + q->section->columnOffset / kDocTwipsPerPixel;
      // Once at the head of the run: each anchor of it again would be quadratic.
      int32_t k = i;
      for (; k < limit && story->chars[k].kind == kDocCharObject; ++k)
        MoveCharPlacedShape(reader, story, k, std::isfinite(at) ? at : 0);
      charXTo = k - 1;
    }
    if (q->paginating && reader && q->section && i > shapesListedTo && FloatingWrapped(c)) {
      int32_t next = i, listed = 0, relayout = 0;
      const double bottom = q->top + (heights[0] > c.height ? heights[0] : c.height);
      const int32_t status = CpsProp_AddShapeExclusions(reader, q->section, story, &next, q->line, &listed, available,
                                                        q->top, bottom, q->top, heights[0], &relayout);
      if (status != VK_SUCCESS) return status;
      // The areas are body heights; the page drawing places shapes on the page.
      for (int32_t k = i; !listed && k < next && k < story->charCount; ++k) {
        DocCharRecord& o = story->chars[k];
        if (o.kind == kDocCharObject && DocChar_Extra(o).object) {
          auto* f = static_cast<DocFloatingObject*>(DocChar_Extra(o).object);
          f->posY = FloatingWrapped(o) ? f->posY + q->pageTop : q->top + q->pageTop;
        }
      }
      shapesListedTo = next - 1;
      if (relayout && q->restart) {
        *q->restart = 1;
        if (q->pendingObject) *q->pendingObject = i;
        return i;
      }
    }
    if (c.kind == kDocCharTab && reader) {
      // Stops stand from the margin, as the drawing places them, not from the
      // paragraph's left indent (a right-to-left one counts its right indent).
      const double lead = para.rightToLeft ? para.rightIndent / kDocTwipsPerFineUnit : indent;
      const double origin = q->tabOrigin + (q->frameLine ? 0 : lead);
      const double fine = CpsProp_TabAdvance(reader, story, i, 1, 0, line, origin);
      c.fineWidth = fine < 0 ? 0 : fine;
      c.width = c.fineWidth * kDocTwipsPerFineUnit / kDocTwipsPerPixel;
      if (c.tabStop >= 0 && para.tabs && c.tabStop < para.tabCount) {
        const DocTabStop& stop = para.tabs[c.tabStop];
        // Stops count from the tabs' origin, the line's end from its own.
        double at = stop.position / kDocTwipsPerFineUnit - origin;
        // In a section of columns LibreOffice holds a right stop past the
        // column to the column's edge; the text it ends moves back with it.
        const double edge = available + para.rightIndent / kDocTwipsPerFineUnit;
        if (stop.alignment == 2 && at > edge && q->section && q->section->columnCount > 1 && !q->cellMode &&
            !q->frameLine) {
          const double cut = std::fmin(at - edge, c.fineWidth);
          c.fineWidth -= cut;
          c.width = c.fineWidth * kDocTwipsPerFineUnit / kDocTwipsPerPixel;
          at -= cut;
        }
        if (stop.alignment == 2 && at > available) {
          available = at + 0.5;
          if (q->cellMode) noBreak = true;
        }
      }
    }
    // Text resumes after an exclusion area the line's band crosses; a line
    // with no room beside it moves below it.
    // Written only when set: a long story's records stay clean in the cache.
    if (c.wrapFlags[0]) c.wrapFlags[0] = 0;
    if (i == start && c.extra && c.extra->wrapLimit != 0) c.extra->wrapLimit = 0;
    bool blocked = false;
    if (reader && reader->exclusions) {
      const double bandTop = q->top, bandBottom = q->top + (heights[0] > c.height ? heights[0] : c.height);
      for (int32_t e = 0; e < reader->exclusionCount; ++e) {
        // The band first: the line's copy of the area (same top and height)
        // only for one it meets, each character testing every area.
        const DocExclusion& stored = reader->exclusions[e];
        if (!(stored.top < bandBottom && stored.top + stored.height > bandTop)) continue;
        DocExclusion a = CpsProp_ExclusionForLine(stored, indent, available);
        // A floating shape's, a Word frame's or a positioned table's area
        // keeps whole words out of it; another area moves the text at the
        // character that reaches it.
        const bool anchored = a.anchor >= 0 && a.anchor < story->charCount;
        // A header object's area has no body anchor and is a shape's.
        const bool shape = (anchored && story->chars[a.anchor].kind == kDocCharObject) || (a.fromShape && a.anchor < 0);
        const bool frame = anchored && !shape && DocChar_Extra(story->chars[a.anchor]).frame.positioned;
        const bool table = anchored && !shape && !frame && story->chars[a.anchor].rowStart && story->chars[a.anchor].rowLayouts;
        const bool whole = shape || frame || table;
        // A frame's text flows on its wider side only, as LibreOffice sets
        // it: with more room after the frame, the room before it stays empty.
        if (frame && a.left > x && !NoRoomAfter(a, frame, available, x)) {
          const double gap = a.left - x, ratio = kDocTwipsPerFineUnit / kDocTwipsPerPixel;
          a.left = x;
          a.width += gap;
          a.leftPixels -= gap * ratio;
          a.widthPixels += gap * ratio;
        }
        // A space may end the line in the area's gap, as LibreOffice lets it hang.
        const bool reaches = whole && c.ch != 0x20 ? line + c.fineWidth > a.left : line >= a.left;
        if (!reaches || line >= a.left + a.width) continue;
        const double resume = a.left + a.width;
        // No room after a shape, or (a frame's text flows on its wider side
        // only, the left one where both are alike to within two units, as
        // LibreOffice does; a centred frame in an odd or fractional width
        // leaves the sides a unit or so apart) no more room after a frame
        // than before it: text already on the line ends before it.
        const bool noRoomAfter = NoRoomAfter(a, frame, available, x);
        if (whole && noRoomAfter && i > start && line > x && shift <= 0) {
          blocked = true;
          DocCharExtra* limited = DocStory_CharExtra(story, start);
          if (!limited) return VK_ERR_NO_MEMORY;
          limited->wrapLimit = a.leftPixels > 0 ? a.leftPixels : 0;
          break;
        }
        if (resume >= available) {
          const double below = a.top + a.height - bandTop;
          if (below > shift) shift = below;
          continue;
        }
        const int32_t from = whole && word > 0 ? (lastBreak + 1 > start ? lastBreak + 1 : start) : i;
        DocCharExtra* moved = DocStory_CharExtra(story, from);
        if (!moved) return VK_ERR_NO_MEMORY;
        // 2: a shape's or a frame's area, which the page drawing keeps the text out of.
        story->chars[from].wrapFlags[0] = whole ? 2 : 1;
        moved->resume[0] = resume;
        moved->resume[1] = a.leftPixels + a.widthPixels;
        // Shapes placed from their character move with the text: those in
        // the moved word, and those just before it that take no room (a
        // picture field's shape, drawn at its character's x). The walk is
        // bounded: a hostile line of many areas stays linear.
        if (q->paginating && q->section) {
          constexpr int32_t kWalk = 256;
          const double toPixels = kDocTwipsPerFineUnit / kDocTwipsPerPixel, offset = q->section->columnOffset / kDocTwipsPerPixel;
          double at = resume;
          for (int32_t k = from; k < i && k < from + kWalk; at += story->chars[k].fineWidth, ++k)
            MoveCharPlacedShape(reader, story, k, at * toPixels + offset);
          for (int32_t k = from - 1; k >= start && k >= from - kWalk && story->chars[k].fineWidth == 0; --k)
            MoveCharPlacedShape(reader, story, k, resume * toPixels + offset);
        }
        line = resume + (from < i ? word : 0);
        e = -1;  // the areas are tried again from the first
      }
    }
    if (blocked) {
      overflowAt = i;
      break;
    }
    if (EndsLine(c) && !noBreak) {
      hardEnd = i;
      break;
    }
    if (c.kind == kDocCharText && Doc_IsEastAsian(c.ch) && i > start) lastBreak = i - 1;
    // Text a right tab ends at the stop fills the line exactly; the sum's
    // rounding must not push its last character over.
    if (line + c.fineWidth > available + 1e-6 && c.ch != 0x20 && !noBreak) {
      const double overflow = line + c.fineWidth - available, w = word + c.fineWidth;
      const bool tolerated = w > 0 && available > 0 && overflow / w > 0.0075 && overflow / w < 0.0085 &&
                             overflow / available > 0.0005 && overflow / available < 0.0006;
      if (!tolerated) {
        overflowAt = i;
        break;
      }
    }
    // East Asian text breaks between any two of its characters, so that it
    // also fills the line after Latin text.
    const bool eastAsian = c.kind == kDocCharText && Doc_IsEastAsian(c.ch);
    if ((c.kind != kDocCharText && c.kind != kDocCharOpenParen) || eastAsian) {
      lastBreak = i;
      word = 0;
    } else {
      word += c.fineWidth;
    }
    line += c.fineWidth;
  }
  int32_t end;
  if (hardEnd >= 0) {
    end = hardEnd;
  } else if (overflowAt >= 0) {
    const DocCharRecord& c = story->chars[overflowAt];
    if (shapeField > start && (c.kind == kDocCharObject || c.kind == kDocCharPicture)) {
      end = shapeField - 1;  // the shape field moves whole to the next line
    } else if (c.kind == kDocCharPicture) {
      end = overflowAt == start ? start : lastBreak >= start ? lastBreak : overflowAt - 1;
    } else if (lastBreak >= start) {
      end = lastBreak;
    } else if (overflowAt == start || c.fineWidth >= available) {
      end = start;
    } else {
      // The overflowing character starts the next line, as LibreOffice cuts
      // a word longer than the line: kept, it would run past the margin or
      // the cell's border.
      end = overflowAt - 1;
    }
  } else {
    end = limit - 1;
  }
  // A picture takes the line end (or field end and line end) after it.
  if (story->chars[end].kind == kDocCharPicture && end + 1 < limit) {
    const DocCharRecord& next = story->chars[end + 1];
    if (EndsLine(next) || (q->cellMode && next.kind == kDocCharCellParaMark)) {
      ++end;
    } else if (next.ch == 0x15 && end + 2 < limit && EndsLine(story->chars[end + 2])) {
      end += 2;
    }
  }
  // The character that gave the heights last: one measured alike (the same
  // heights and paragraph, neither a picture) gives them again unchanged.
  const DocCharRecord* basis = nullptr;
  for (int32_t k = start; k <= end; ++k) {
    const DocCharRecord& c = story->chars[k];
    if (k > start && !RaisesHeight(story, k, end, q->cellMode)) continue;
    if (k == start && c.kind == kDocCharTab) continue;
    if (c.height < heights[0]) continue;
    if (basis && c.height == basis->height && c.lineHeight == basis->lineHeight &&
        c.baseHeight == basis->baseHeight && c.baseLineHeight == basis->baseLineHeight &&
        c.paragraph == basis->paragraph && c.kind != kDocCharPicture && basis->kind != kDocCharPicture)
      continue;
    basis = &c;
    heights[0] = CpsProp_LineHeight(story, k, 1, nullptr, kDocLayoutDpi, q->section, CpsProp_StoryLineMode(story));
    heights[1] = CpsProp_LineHeight(story, k, 0, nullptr, kDocLayoutDpi, q->section, CpsProp_StoryLineMode(story));
    const DocRunRecord* run = story->runs && c.run >= 0 && c.run < story->runCount ? &story->runs[c.run] : nullptr;
    if (c.kind == kDocCharPicture && run && run->underline) {
      heights[0] += c.descentPart;
      heights[1] += c.descentPart;
    }
  }
  // The picture that gives the line its height stands on the baseline.
  double below = 0;
  if (basis && CpsProp_PictureLineDescent(story, static_cast<int32_t>(basis - story->chars), start, end, &below)) {
    heights[0] += below;
    heights[1] += below;
  }
  const double formula = CpsProp_FormulaLineExtra(story, start, end);
  heights[0] += formula;
  heights[1] += formula;
  // A list paragraph's first line is as tall as its label.
  if (q->firstLine && reader && reader->layout && DocChar_Extra(story->chars[start]).listLabel) {
    double label[2] = {0, 0};
    if (CpsProp_MeasureListLabelHeight(reader->layout, story, start, label) == VK_SUCCESS) {
      if (label[0] > heights[0]) heights[0] = label[0];
      if (label[1] > heights[1]) heights[1] = label[1];
    }
  }
  // A line that ends before a shape's or a frame's area with no room after
  // it ends at the area: right-aligned and centred text aligns there.
  if (reader && reader->exclusions && shift <= 0 && DocChar_Extra(story->chars[start]).wrapLimit == 0) {
    const double bandTop = q->top, bandBottom = q->top + heights[0];
    for (int32_t e = 0; e < reader->exclusionCount; ++e) {
      const DocExclusion a = CpsProp_ExclusionForLine(reader->exclusions[e], indent, available);
      if (!(a.top < bandBottom && a.top + a.height > bandTop) || a.left < line || a.left <= x) continue;
      const bool anchored = a.anchor >= 0 && a.anchor < story->charCount;
      const bool shape = (anchored && story->chars[a.anchor].kind == kDocCharObject) || (a.fromShape && a.anchor < 0);
      const bool frame = anchored && !shape && DocChar_Extra(story->chars[a.anchor]).frame.positioned;
      if (!shape && !frame) continue;
      if (!NoRoomAfter(a, frame, available, x)) continue;
      DocCharExtra* limited = DocStory_CharExtra(story, start);
      if (!limited) return VK_ERR_NO_MEMORY;
      limited->wrapLimit = a.leftPixels > 0 ? a.leftPixels : 0;
      break;
    }
  }
  // Kept apart only where a line moves down (or moved before a relayout).
  if (shift > 0 || story->chars[start].extra) {
    DocCharExtra* dropped = DocStory_CharExtra(story, start);
    if (!dropped) return VK_ERR_NO_MEMORY;
    dropped->wrapDrop = shift > 0 ? shift : 0;
  }
  if (shift > 0) {
    heights[0] += shift;
    heights[1] += shift;
    if (reader) reader->wrapShift += shift;
  }
  // The line's lead over the line before, as its story draws it (the body's
  // pagination takes it with the line's own height).
  if (!q->paginating) {
    const double lead = CpsProp_LineLead(story, start, end, q->section, -1, -1);
    heights[0] += lead;
    heights[1] += lead;
  }
  return end;
}
