// Text lines of a laid-out body: their tops by the anchor, their origins by
// the alignment, text turned with its shape, plain and outlined drawing, and
// the release of the lines.
#include <cmath>
#include <cstring>

#include "DrawObjects.h"
#include "Pptx.h"
#include "PptxText.h"
#include "PptxView.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

TextLine* LayoutLines(TextBodyLayout* layout) { return static_cast<TextLine*>(layout->lines); }

double Height(const TextLine& line) { return line.height * line.spacingFactor; }
double After(const TextLine& line) { return line.paragraphEnd == 1 ? line.spaceAfter : 0; }
double Before(const TextLine& line) { return line.continuation == 0 ? line.spaceBefore : 0; }

// Running sums over the lines: sums[i] of height and space after of the
// lines above i, sums[count + 1 + i] of the space before of lines 1 .. i-1.
// Built once per layout, so drawing every line costs linear time.
const double* LineSums(TextBodyLayout* layout) {
  const int32_t count = layout->lineCount;
  if (layout->lineSums && layout->lineSumCount == count) return layout->lineSums;
  PptxText_DropLineSums(layout);
  // In the run store when there is one: no block of its own to map and fault
  // in for a long body.
  const size_t bytes = 2 * (static_cast<size_t>(count) + 1) * sizeof(double);
  double* sums = nullptr;
  if (layout->runStore) {
    sums = static_cast<double*>(PptxText_StoreGrow(layout, nullptr, 0, bytes));
    layout->lineSumsInStore = sums != nullptr;
  } else {
    sums = static_cast<double*>(V_LocalAlloc(1, bytes, VK_SRC));
  }
  if (!sums) return nullptr;
  const TextLine* lines = LayoutLines(layout);
  double* heights = sums;
  double* befores = sums + count + 1;
  heights[0] = befores[0] = 0;
  for (int32_t i = 0; i < count; ++i) {
    double height, before;
    PptxText_LineSumTerms(&lines[i], i, &height, &before);
    heights[i + 1] = heights[i] + height;
    befores[i + 1] = befores[i] + before;
  }
  layout->lineSums = sums;
  layout->lineSumCount = count;
  return sums;
}

// The same sums for one line without the table (out of memory).
void DirectSums(const TextBodyLayout* layout, int32_t upTo, double* heights, double* befores) {
  const TextLine* lines = static_cast<const TextLine*>(layout->lines);
  *heights = *befores = 0;
  for (int32_t i = 0; i < upTo; ++i) {
    *heights += Height(lines[i]) + After(lines[i]);
    if (i >= 1) *befores += Before(lines[i]);
  }
}

struct TextRect {
  double left, top, right, bottom;
};

// Lines of vertical text are drawn unturned in the shape's box turned about
// its centre: the rectangle is transposed there.
TextRect TurnedRect(const PptxShape* shape, const TextBodyLayout* layout, TextRect r) {
  const int32_t code = layout->vertCode;
  if (!shape || (code != 1 && code != 2 && code != 4)) return r;
  const double cx = shape->x + shape->width * 0.5, cy = shape->y + shape->height * 0.5;
  // Distances of the text rectangle from the box edges, turned with the box.
  const double inLeft = r.left - shape->x, inTop = r.top - shape->y;
  const double inRight = shape->x + shape->width - r.right, inBottom = shape->y + shape->height - r.bottom;
  const double left = cx - shape->height * 0.5, top = cy - shape->width * 0.5;
  if (code == 2)  // turned by 270: the box's bottom edge becomes the left
    return {left + inBottom, top + inLeft, left + shape->height - inTop, top + shape->width - inRight};
  return {left + inTop, top + inRight, left + shape->height - inBottom, top + shape->width - inLeft};
}

int DrawRunText(PptxView* view, vkdrw::Engine* engine, TextBodyLayout* layout, const TextRun& run,
                const DrawFontDesc* font, double x, double y, int32_t length) {
  const uint32_t colour = run.colour | 0xFF000000u;
  if (layout->drawThroughTarget && layout->textTarget)
    return DrawObjs_DrawTextViaTarget(engine, layout->textTarget, run.text, length, font, colour, x, y, 0, 0, 0, 4,
                                      0);
  (void)view;
  return DrawObjs_DrawTextBox(engine, run.text, length, font, colour, 0, x, y, 0, 0, 4, 0);
}

}  // namespace

double PptxView_TextLineTop(TextBodyLayout* layout, int32_t line, double top, double bottom) {
  if (!layout || line < 1 || line > layout->lineCount || !layout->lines) return top;
  const int32_t count = layout->lineCount;
  const int32_t i = line - 1;
  double heightsAbove, beforesThrough, heightsAll, beforesAll;
  const double* sums = LineSums(layout);
  if (sums) {
    heightsAbove = sums[i];
    beforesThrough = sums[count + 1 + i + 1];
    heightsAll = sums[count];
    beforesAll = sums[count + 1 + count];
  } else {
    double unused;
    DirectSums(layout, i, &heightsAbove, &unused);
    DirectSums(layout, i + 1, &unused, &beforesThrough);
    DirectSums(layout, count, &heightsAll, &beforesAll);
  }
  switch (layout->anchor) {
    case 1:
      return top + layout->topOffset + (bottom - top) / 2 - (heightsAll + beforesAll) / 2 + heightsAbove +
             beforesThrough;
    case 2: return bottom - (heightsAll - heightsAbove) - (beforesAll - beforesThrough);
    default: return top + layout->topOffset + heightsAbove + beforesThrough;
  }
}

void PptxView_TextLineOrigin(PptxView* view, TextBodyLayout* layout, int32_t line, vkdrw::PointD* origin,
                             double left, double top, double right, double bottom) {
  (void)view;
  if (!origin) return;
  origin->x = left;
  origin->y = top;
  if (!layout || line < 1 || line > layout->lineCount || !layout->lines) return;
  TextLine* lines = LayoutLines(layout);
  const TextLine& l = lines[line - 1];
  double start = left;
  bool right_aligned = false;
  if (l.alignment == 1) {
    start = left + (right - l.width - left) / 2;
  } else if (l.alignment == 2) {
    start = right - l.width - layout->rightOffset;
    right_aligned = true;
  }
  const int32_t bulletIndex = l.bulletLine;
  const TextLine* bulletLine =
      bulletIndex >= 0 && bulletIndex < layout->lineCount ? &lines[bulletIndex] : nullptr;
  if (l.hangsOnBullet && line > 1 && bulletLine && bulletLine->runCount > 1 && bulletLine->runs[0].isBullet)
    origin->x = start + bulletLine->xOffset + bulletLine->runs[0].width;
  else
    origin->x = right_aligned ? start - l.xOffset : start + l.xOffset;
  origin->y = PptxView_TextLineTop(layout, line, top, bottom);
}

int PptxView_RotateTextForShape(vkdrw::Engine* engine, const PptxShape* shape, vkdrw::Matrix* saved,
                                const TextBodyLayout* layout) {
  if (!engine || !shape || !saved) return 0;
  double angle = shape->rotation;
  const int32_t code = layout ? layout->vertCode : 0;
  if (code == 1 || code == 4) angle += 90;
  else if (code == 2) angle += 270;
  if (angle == 0 || !std::isfinite(angle)) return 0;
  if (shape->flipV == 1) angle += 180;
  if (engine->GetTransform(saved) != VK_SUCCESS) return 0;
  VK_MATRIX turned = *saved;
  V_Matrix_RotateAt(&turned, angle, shape->x + shape->width * 0.5, shape->y + shape->height * 0.5);
  engine->SetTransform(&turned);
  return 1;
}

int PptxView_DrawTextLine(PptxView* view, vkdrw::Engine* engine, TextBodyLayout* layout, int32_t line,
                          PptxShape* shape, double left, double top, double right, double bottom) {
  if (!engine || !layout || line < 1 || line > layout->lineCount || !layout->lines) return VK_SUCCESS;
  vkdrw::Matrix saved{};
  const int turned = PptxView_RotateTextForShape(engine, shape, &saved, layout);
  const TextRect r = turned ? TurnedRect(shape, layout, {left, top, right, bottom}) : TextRect{left, top, right, bottom};
  vkdrw::PointD origin{};
  PptxView_TextLineOrigin(view, layout, line, &origin, r.left, r.top, r.right, r.bottom);
  TextLine* l = &LayoutLines(layout)[line - 1];
  const double dpiX = view && view->xResolution > 0 ? view->xResolution : 96;
  double x = origin.x;
  const double y = origin.y;
  int result = VK_SUCCESS;
  for (int32_t i = 0; i < l->runCount; ++i) {
    const TextRun& run = l->runs[i];
    DrawFontDesc font = run.font;
    const int32_t state = DrawObjs_SaveTextState(engine, &font);
    if (!run.isTabGap && run.text && run.text[0]) {
      if (font.height == 0) {
        if (font.logHeight != 0) {
          font.height = -font.logHeight;
        } else {
          font.logHeight = -24;
          font.height = 24;
        }
      }
      if (l->ascent == 0) l->ascent = font.height / 2;
      const int32_t length = static_cast<int32_t>(std::strlen(run.text));
      const int32_t spacing = run.props.spacing;
      if (spacing == 0) {
        if (run.props.hasHighlight == 1) {
          DrawTextSize size{};
          DrawObjs_MeasureText(engine, run.text, length, &font, &size);
          vkdrw::Brush* brush = DrawObjs_CreateBrush(engine, run.props.highlightColour | 0xFF000000u, 0, 0);
          if (brush) {
            DrawObjs_Rectangle(engine, nullptr, brush, x, y, size.width, size.height);
            DrawObjs_DisposeObject(engine, brush);
          }
        }
        result = DrawRunText(view, engine, layout, run, &font, x, y + l->ascent, length);
      } else {
        const double extra = std::trunc(static_cast<double>(spacing / 100) * dpiX / 72.0);
        double at = x;
        for (int32_t c = 0; c < length;) {
          const int32_t step = Pptx_Utf8CharLength(run.text + c, length - c);
          TextRun one = run;
          one.text = run.text + c;
          result = DrawRunText(view, engine, layout, one, &font, at, y + l->ascent, step);
          DrawTextSize size{};
          DrawObjs_MeasureText(engine, run.text + c, step, &font, &size);
          at += extra + size.width;
          c += step;
        }
      }
    }
    DrawObjs_RestoreTextState(engine, state, &font);
    x += run.width;
  }
  if (turned) {
    engine->ResetTransform();
    engine->SetTransform(&saved);
  }
  return result;
}

int PptxView_DrawTextLineOutlined(PptxView* view, vkdrw::Engine* engine, TextBodyLayout* layout, int32_t line,
                                  double left, double top, double right, double bottom) {
  if (!engine || !layout || line < 1 || line > layout->lineCount || !layout->lines) return VK_SUCCESS;
  vkdrw::PointD origin{};
  PptxView_TextLineOrigin(view, layout, line, &origin, left, top, right, bottom);
  const TextLine& l = LayoutLines(layout)[line - 1];
  double x = origin.x;
  for (int32_t i = 0; i < l.runCount; ++i) {
    const TextRun& run = l.runs[i];
    const int32_t length = run.text ? static_cast<int32_t>(std::strlen(run.text)) : 0;
    const double glyphTop = origin.y + l.height - 1.2 * std::abs(run.font.logHeight);
    if (length > 0 && !run.isTabGap) {
      vkdrw::GraphicsPath* path = nullptr;
      const int32_t made = DrawObjs_AddTextToPath(engine, &run.font, run.text, length, static_cast<int32_t>(x),
                                                  static_cast<int32_t>(glyphTop), 1, 1, 0, &path);
      if (made != VK_SUCCESS) {
        const int32_t drawn = DrawObjs_DrawTextBox(engine, run.text, length, &run.font,
                                                   run.props.fillColour | 0xFF000000u, 0, x, glyphTop, 0, 0, 0, 0);
        if (path) DrawObjs_DisposeObject(engine, path);
        return drawn;
      }
      const int32_t drawn =
          DrawObjs_DrawPathStyled(engine, &path, run.props.outline.dashStyle, run.props.outline.width,
                                  run.props.outline.color, run.props.fillKind, run.props.fillColour,
                                  run.props.fillPattern);
      if (path) DrawObjs_DisposeObject(engine, path);
      if (drawn != VK_SUCCESS) return drawn;
    }
    x += run.width;
  }
  return VK_SUCCESS;
}

void PptxView_FreeTextLines(TextBodyLayout* layout) {
  if (!layout) return;
  TextLine* lines = LayoutLines(layout);
  PptxText_DropLineSums(layout);
  if (layout->runStore) {
    // Runs and texts of a laid-out body are in its store: freed at once,
    // without a walk over every line.
    PptxText_FreeStore(layout);
    V_LocalFree(lines, VK_SRC);
  } else if (lines) {
    for (int32_t i = 0; i < layout->lineCount; ++i) {
      TextLine& line = lines[i];
      if (!line.runs) continue;
      for (int32_t r = 0; r < line.runCount; ++r) V_LocalFree(line.runs[r].text, VK_SRC);
      V_LocalFree(line.runs, VK_SRC);
      line.runs = nullptr;
    }
    V_LocalFree(lines, VK_SRC);
  }
  layout->lines = nullptr;
  layout->lineCapacity = 0;
  PptxText_DropLineSums(layout);
}

void PptxText_LineSumTerms(const TextLine* line, int32_t index, double* height, double* before) {
  *height = Height(*line) + After(*line);
  *before = index >= 1 ? Before(*line) : 0;
}

void PptxText_DropLineSums(TextBodyLayout* layout) {
  if (!layout) return;
  if (!layout->lineSumsInStore) V_LocalFree(layout->lineSums, VK_SRC);
  layout->lineSums = nullptr;
  layout->lineSumCount = 0;
  layout->lineSumsInStore = 0;
}
