// Group children of a floating shape, drawn in slot order with each linked
// text-box chain drawn once from its first box, and the text-box stories
// laid into their boxes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DocPageContext.h"
#include "DocPictures.h"
#include "DocShapeDrawInternal.h"
#include "DocShapeDrawing.h"
#include "PendingDocParagraphs.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"

namespace {

// Draws each child record in stages: its rectangle is converted from twips to pixels, the engine
// is turned by its rotation, the figure is drawn by shape type, and then its text or picture goes
// on top. The page context carries state between these calls: textBoxChain marks a linked chain in
// progress, and the continuation range serves boxes that have no text of their own. Child records
// are only read here, so derived values live in local copies or on the page. Status codes pass
// upwards, and the first failure ends the loop over the children.
constexpr int32_t kShapeRect = 1, kShapeRoundRect = 2, kShapeEllipse = 3, kShapeLine = 20, kShapeTextBox = 202;

struct Bitmap {
  BITMAPHANDLE b{};
  ~Bitmap() {
    if (b.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&b);
  }
};

// Owns one V_Local allocation. Keep it in place, because a copy would free the same memory twice.
struct Block {
  void* p = nullptr;
  ~Block() {
    if (p) V_LocalFree(p, __LINE__, __FILE__);
  }
};

struct IdSlot {
  int32_t id, index;
};

// Children found by shape id through a sorted index: long chains stay linear.
class ChildIndex {
 public:
  // One block holds the id slots followed by one drawn flag per child, so 10 children take 80
  // bytes of slots and 10 of flags. The slots come first because they need the stricter alignment.
  // Nothing here clears the flags, so they depend on the allocation starting zeroed. Call it once
  // per object.
  int32_t Build(const DocShapeOutput* children, int32_t count) {
    count_ = 0;
    if (count <= 0) return VK_SUCCESS;
    const size_t bytes = static_cast<size_t>(count) * (sizeof(IdSlot) + 1);
    block_.p = V_LocalAllocInit(1, bytes, __LINE__, __FILE__);
    if (!block_.p) return Doc_ReportAllocationFailure(bytes);
    slots_ = static_cast<IdSlot*>(block_.p);
    drawn_ = reinterpret_cast<uint8_t*>(slots_ + count);
    for (int32_t i = 0; i < count; ++i)
      if (children[i].shapeId != 0) slots_[count_++] = IdSlot{children[i].shapeId, i};
    // Stability keeps duplicate ids in child order: if slots 2 and 4 both carry id 7, Find(7)
    // gives 2.
    std::stable_sort(slots_, slots_ + count_, [](const IdSlot& a, const IdSlot& b) { return a.id < b.id; });
    return VK_SUCCESS;
  }
  // Binary search that returns the child's slot, or -1 for an unknown id. Id 0 means no link and
  // is never in the index.
  int32_t Find(int32_t id) const {
    if (id == 0) return -1;
    const IdSlot* begin = slots_;
    const IdSlot* end = slots_ + count_;
    const IdSlot* it = std::lower_bound(begin, end, id, [](const IdSlot& s, int32_t v) { return s.id < v; });
    return it != end && it->id == id ? it->index : -1;
  }
  // Indexed by the child's own slot, not by its position in the sorted ids, so children without an
  // id have a flag too.
  uint8_t* drawn_ = nullptr;

 private:
  Block block_;
  IdSlot* slots_ = nullptr;
  int32_t count_ = 0;
};

// The -1 range fails the first >= 0 test in DocShapes_DrawTextBoxStory, so a box without text
// cannot pick up characters from an earlier chain.
void ClearChain(DocPageContext* page) {
  page->textBoxChain = 0;
  page->continuationFirst = page->continuationLast = -1;
}

// The flag is lowered before the status is returned, so a failed draw does not leave it raised.
int32_t DrawOne(DocPageContext* page, DocShapeOutput* child, const DocDrawTarget* target, double x, double y) {
  page->groupChild = 1;
  const int32_t status = DocShapes_DrawGroupChild(page, child, target, x, y);
  page->groupChild = 0;
  return status;
}

DocShapeBox Normalised(double x0, double y0, double x1, double y1) {
  return DocShapeBox{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace

// A story set on the page takes precedence over the layout's. Null means there is no text to lay,
// which callers must accept.
DocStory* DocShapes_TextBoxStory(const DocPageContext* page) {
  if (page->textBoxStory) return page->textBoxStory;
  if (!page->layout) return nullptr;
  DocStory* story = &page->layout->stories[page->inMarginal ? kDocStoryHeaderTextBoxes : kDocStoryTextBoxes];
  return story->chars ? story : nullptr;
}

// A margin of -1 means unset. The defaults are a tenth of the dpi at the sides and a twentieth at
// top and bottom: at 150 dpi, 15 and 7.5 pixels. A second call leaves filled margins alone.
void DocShapes_DefaultMargins(const DocPageContext* page, DocShapeStyle* style) {
  const double unit = static_cast<int32_t>(page->dpi) / 914400.0;
  if (style->textLeft == -1) style->textLeft = unit * 91440;
  if (style->textRight == -1) style->textRight = unit * 91440;
  if (style->textTop == -1) style->textTop = unit * 45720;
  if (style->textBottom == -1) style->textBottom = unit * 45720;
}

// The result borrows the points, segments and dashes, so they must outlive it. A null segment
// table yields a count of 0, which sends the caller to the polygon routine.
DocFreeform DocShapes_FreeformOf(const DocShapeGeometry& g, const DocVertex* points, int32_t count) {
  DocFreeform f{};
  f.kind = g.shapePath;
  f.vertices = points;
  f.vertexCount = count;
  f.segments = g.segments;
  f.segmentCount = g.segments ? std::min<int32_t>(g.segmentCount, g.segmentCapacity) : 0;
  f.line = DocShapeLine{g.lineOn, g.lineWidth, g.lineDashing, g.lineColor, g.dashCount, g.dashes};
  f.fillOn = g.fillKind != 0;
  f.fillColor = g.fillColor;
  return f;
}

int32_t DocShapes_DrawTextBoxStory(DocPageContext* page, DocShapeStyle* style, double left, double top, double right,
                                   double bottom) {
  if (!page || !style) return VK_ERR_NULL_POINTER;
  int32_t first = style->textFirst, last = style->textLast;
  // A linked box without text of its own continues the previous box.
  if (first >= last && page->textBoxChain) {
    first = page->continuationFirst;
    last = page->continuationLast;
  }
  DocShapes_DefaultMargins(page, style);
  DocStory* story = DocShapes_TextBoxStory(page);
  // Here last is inclusive, so first equal to last still draws one character outside a chain.
  // Within a chain the test above has already treated such a range as empty and replaced it.
  if (story && first >= 0 && first <= last && first < story->charCount) {
    // The text-box story is the document's, shared by pages drawn at once:
    // the box's rectangle goes to the page's drawing, kept round a box
    // drawn inside this one's text.
    const double l = left + style->textLeft, t = top + style->textTop;
    const double r = right - style->textRight, b = bottom - style->textBottom;
    if (r - l > 0 && b - t > 0 && page->engine) {
      const vkdrw::RectD clip{l, t, r - l, b - t};
      int32_t status = page->engine->SetClipRect(&clip, 0);
      if (status != VK_SUCCESS) {
        page->engine->ResetClip();
        return status;
      }
      double outer[4];
      std::memcpy(outer, page->textBox, sizeof outer);
      const int32_t outerAnchor = page->textBoxAnchor, outerOn = page->textBoxOn;
      page->textBox[0] = l;
      page->textBox[1] = t;
      page->textBox[2] = r;
      page->textBox[3] = b;
      page->textBoxAnchor = style->textAnchor;
      page->textBoxOn = 1;
      // The end is held to the last character: with 100 characters and last at 120, drawing stops
      // at 99. The page's saved box is put back before the status is looked at, so a failure
      // restores it as well.
      status = CpsProp_DrawParagraphs(page, story, first, std::min(last, story->charCount - 1), 0);
      std::memcpy(page->textBox, outer, sizeof outer);
      page->textBoxAnchor = outerAnchor;
      page->textBoxOn = outerOn;
      page->engine->ResetClip();
      if (status != VK_SUCCESS) return status;
    }
  }
  // Kept even when the margins left no room for text, so a following box without text still finds
  // the range's end.
  page->continuationLast = last;
  return Doc_CallStatusCallback(page->status);
}

int32_t DocShapes_DrawPictureFile(DocPageContext* page, const DocDrawTarget* target, const char* path,
                                  int32_t format, const float crop[4], double x0, double y0, double x1, double y1) {
  if (!page || !path) return VK_ERR_NULL_POINTER;
  Bitmap bitmap;
  int32_t status =
      DocShapes_LoadPictureFile(DocPage_PictureLoader(page), &bitmap.b, format, path);
  // A load status of 2 counts as nothing to draw, so such a picture does not stop the rest of the
  // group.
  if (status == 2) return VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  if (!(bitmap.b.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  if (crop && (status = DocShapes_CropBitmap(&bitmap.b, crop[0], crop[1], crop[2], crop[3])) != VK_SUCCESS)
    return status;
  return DocPictures_DrawBitmap(page, target, x0, y0, &bitmap.b, format, x1 - x0, y1 - y0);
}

int32_t DocShapes_DrawGroupChild(DocPageContext* page, DocShapeOutput* child, const DocDrawTarget* target, double x,
                                 double y) {
  if (!page || !child) return VK_ERR_NULL_POINTER;
  // Margins are filled in on a copy: the record is shared by pages drawn at once.
  DocShapeStyle style = child->style;
  // Raised by a box that links onward and lowered after the box that does not, so the last box is
  // still drawn as part of the chain. A link to itself counts as no link.
  if (style.nextTextBox != 0 && style.nextTextBox != child->shapeId) page->textBoxChain = 1;
  const double tpp = DocShapes_TwipsPerPixel(page), k = DocShapes_DeviceScale(page);
  double left = child->rect[0] / tpp + x, top = child->rect[1] / tpp + y;
  double w = (double(child->rect[2]) - child->rect[0]) / tpp, h = (double(child->rect[3]) - child->rect[1]) / tpp;
  DocShapes_TurnBox(style.rotation, &left, &top, &w, &h);
  // A flip swaps the ends instead of moving the box: left 100 and width 200 give x0 = 300 and x1 =
  // 100. Lines, presets and freeforms use these directed ends, while rectangles and ellipses use
  // the ordered box.
  const double x0 = style.flipH == 1 ? left + w : left, x1 = style.flipH == 1 ? left : left + w;
  const double y0 = style.flipV == 1 ? top + h : top, y1 = style.flipV == 1 ? top : top + h;
  const DocShapeBox ends{x0, y0, x1, y1};
  const DocShapeBox box = Normalised(x0, y0, x1, y1);
  const DocShapeFill fill = DocShapes_FillOf(style);
  const DocShapeLine line = DocShapes_LineOf(style);
  int32_t status = VK_SUCCESS;
  {
    const double degrees = style.flipH == 1 && style.rotation != 0 ? style.rotation - 180 : style.rotation;
    // The hold lives until the block closes, so the figure and its text turn together about the
    // box's centre, given in device units.
    DocTransformHold turn(page->engine, degrees, (left + w / 2) * k, (top + h / 2) * k);
    switch (child->shapeType) {
      case kShapeEllipse: {
        DocShapeStyle grown = style;
        // Defaults must be filled before the inset is added; otherwise the -1 marker would be
        // added to and no longer be recognised.
        DocShapes_DefaultMargins(page, &grown);
        const float fw = static_cast<float>(box.right - box.left), fh = static_cast<float>(box.bottom - box.top);
        const float fl = static_cast<float>(box.left), ft = static_cast<float>(box.top);
        // Moves the text in to where the ellipse passes 45 degrees: a width of 200 adds 100 -
        // 70.71, about 29.29.
        grown.textLeft += (fw / 2 + fl + fw / 2 * -0.7071036061339632f) - fl;
        grown.textTop += (fh / 2 + ft - fh / 2 * 0.7071099562248753f) - ft;
        status = DocShapes_DrawEllipse(page, &fill, &box, &line);
        if (status == VK_SUCCESS)
          status = DocShapes_DrawTextBoxStory(page, &grown, box.left, box.top, box.right, box.bottom);
        break;
      }
      case kShapeRect:
      case kShapeTextBox:
        status = DocShapes_DrawRect(page, &fill, &box, &line);
        if (status == VK_SUCCESS)
          status = DocShapes_DrawTextBoxStory(page, &style, box.left, box.top, box.right, box.bottom);
        break;
      case kShapeRoundRect: {
        if (box.right == box.left || box.bottom == box.top) break;
        // Filled by the draw call with the text area, inset by a quarter of the corner size. For a
        // 200 by 100 box with adjust 0, the corner is 25 and the inset 6.25.
        DocShapeBox inner{};
        status = DocShapes_DrawRoundRect(page, &fill, style.adjust[0], &inner, &box, &line);
        if (status == VK_SUCCESS)
          status = DocShapes_DrawTextBoxStory(page, &style, inner.left, inner.top, inner.right, inner.bottom);
        break;
      }
      case kDocPictureFrame:
        status = DocShapes_DrawRect(page, &fill, &box, &line);
        if (status == VK_SUCCESS && child->pictureId && child->pictureId[0])
          status = DocShapes_DrawPictureFile(page, target, child->pictureId, child->imageFormat,
                                             child->cropped ? child->crop : nullptr, box.left, box.top, box.right,
                                             box.bottom);
        break;
      case kShapeLine: {
        if (w == 0 && h == 0) break;
        status = DocShapes_DrawArrowLine(page, style, x0, y0, x1, y1);
        break;
      }
      case 0: {
        if (!child->geometry) break;
        const DocShapeGeometry& g = *child->geometry;
        const int32_t count = g.vertices ? std::min<int32_t>(g.vertexCount, g.vertexCapacity) : 0;
        const double gw = double(g.geoRight) - g.geoLeft, gh = double(g.geoBottom) - g.geoTop;
        // A zero extent would be divided by below.
        if (count <= 0 || gw == 0 || gh == 0) break;
        const size_t bytes = static_cast<size_t>(count) * sizeof(DocVertex);
        Block points;
        points.p = V_LocalAlloc(bytes, 1, __LINE__, __FILE__);
        if (!points.p) {
          status = Doc_ReportAllocationFailure(bytes);
          break;
        }
        auto* v = static_cast<DocVertex*>(points.p);
        for (int32_t i = 0; i < count; ++i) {
          // The signed span mirrors flipped shapes: a vertex a quarter of the way along gw lands
          // at 150 for ends 100 to 300, and at 250 for ends 300 to 100.
          v[i].x = DocShapes_ClampToInt(g.vertices[i].x / gw * (x1 - x0) + x0);
          v[i].y = DocShapes_ClampToInt(g.vertices[i].y / gh * (y1 - y0) + y0);
        }
        const DocFreeform f = DocShapes_FreeformOf(g, v, count);
        status = f.segmentCount > 0 ? DocShapes_DrawPath(page, &f) : DocShapes_DrawPolygon(page, &f);
        break;
      }
      default: {
        DocShapeBox text{};
        // Receives the directed ends, so the returned text area may be reversed too and is put in
        // order before use.
        status = DocShapes_DrawPreset(page, &fill, style.adjust, child->shapeType, &text, &ends, &line);
        if (status == VK_SUCCESS)
          status = DocShapes_DrawTextBoxStory(page, &style, std::min(text.left, text.right),
                                              std::min(text.top, text.bottom), std::max(text.left, text.right),
                                              std::max(text.top, text.bottom));
        break;
      }
    }
  }
  if (style.nextTextBox == 0 || style.nextTextBox == child->shapeId) page->textBoxChain = 0;
  return status;
}

int32_t DocShapes_DrawGroupChildren(DocPageContext* page, const DocShapeRecord* anchor, const DocDrawTarget* target,
                                    double x, double y) {
  if (!page || !anchor) return VK_ERR_NULL_POINTER;
  DocShapeOutput* children = anchor->children;
  const int32_t count = children ? anchor->childCapacity : 0;
  ClearChain(page);
  if (count <= 0) return VK_SUCCESS;
  ChildIndex index;
  int32_t status = index.Build(children, count);
  if (status != VK_SUCCESS) return status;
  uint8_t* drawn = index.drawn_;
  for (int32_t i = 0; i < count && status == VK_SUCCESS; ++i) {
    if (drawn[i] || !children[i].present) continue;
    // The chain's first box not drawn yet: its text starts the chain.
    int32_t head = i;
    // Follows previous links back to the head, bounded by count so that circular links end. If
    // slots 0, 1 and 2 hold the second, third and first boxes, the walk from 0 reaches 2, and
    // drawing then runs 2, 0, 1.
    for (int32_t steps = 0; steps < count; ++steps) {
      const DocShapeOutput& c = children[head];
      if (c.prevTextBox == 0 || c.prevTextBox == c.shapeId) break;
      const int32_t before = index.Find(c.prevTextBox);
      if (before < 0 || before == i || drawn[before]) break;
      head = before;
    }
    // Each box once, in chain order.
    for (int32_t at = head; at >= 0 && !drawn[at] && status == VK_SUCCESS;) {
      // Marked before drawing, so a chain that links back to an earlier box ends there.
      drawn[at] = 1;
      DocShapeOutput& c = children[at];
      status = DrawOne(page, &c, target, x, y);
      const int32_t next = c.style.nextTextBox;
      at = next == 0 || next == c.shapeId ? -1 : index.Find(next);
    }
    // A chain whose last link names an absent child leaves textBoxChain raised, so it is cleared
    // before the next shape.
    ClearChain(page);
  }
  ClearChain(page);
  return status;
}
