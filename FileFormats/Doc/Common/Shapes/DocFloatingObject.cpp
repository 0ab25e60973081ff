// Placement records of floating shapes and pictures hung on their anchor
// characters, and their page positions.
#include "DocFloatingObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DocShapes.h"
#include "Read.h"
#include "vkkrn_memory.h"

namespace {

// Finds the shape anchored at a character position, or null. Story kinds 1 and 3 search the main
// anchors, 2 and 4 the header anchors, and other kinds find nothing. With duplicate positions the
// first wins, and index is written only on a hit.
const DocShapeRecord* FindAnchor(const DocLayout* layout, int32_t cp, int32_t storyKind, int32_t storyFirstCp,
                                 int32_t* index) {
  const DocShapeRecord* anchors = nullptr;
  int32_t count = 0;
  // Kept in 64 bits so that adding the story's start below cannot overflow.
  int64_t wanted = cp;
  if (storyKind == 1 || storyKind == 3) {
    anchors = layout->mainAnchors;
    count = layout->mainAnchorCount;
  } else if (storyKind == 2 || storyKind == 4) {
    anchors = layout->headerAnchors;
    count = layout->headerAnchorCount;
    // Header anchors count from the start of all header text, while cp counts from the start of
    // its own story: cp 5 in a story that begins at 120 looks for 125.
    wanted += storyFirstCp;
  }
  for (int32_t i = 0; anchors && i < count; ++i)
    if (anchors[i].cp == wanted) {
      *index = i;
      return &anchors[i];
    }
  return nullptr;
}

int32_t FormatOf(uint16_t recType) {
  // Indexed by distance from kODrawBlipEmf, so the order must follow the record types and the
  // accepted range must not grow beyond these seven entries. Types outside the range give 0.
  static const int32_t kFormats[] = {116, 15, 56, 10, 75, 6, 3};  // EMF, WMF, PICT, JPEG, PNG, DIB, TIFF
  return recType >= kODrawBlipEmf && recType <= kODrawBlipLast ? kFormats[recType - kODrawBlipEmf] : 0;
}

// The vertical position counts from the page's top: its own page relation,
// or an absolute one whose anchor says page.
bool RelativeToPage(const DocFloatingObject* f) { return f->posRelV == 2 || (f->posV == 0 && f->by == 1); }

}  // namespace

// Does nothing when there is no record, and clears the pointer after freeing, so calling it twice
// is harmless.
void DocShapes_FreeFloatingObject(DocCharRecord* character) {
  if (!character || !character->extra || !character->extra->object) return;
  V_LocalFree(character->extra->object, __LINE__, __FILE__);
  character->extra->object = nullptr;
}

// Copies the anchor's placement into a new record owned by the character. If no anchor matches or
// the allocation fails, the character is left as it was. Otherwise the result is whatever the
// status callback returns.
int32_t DocShapes_AttachFloatingObject(DocReader* reader, DocCharRecord* character, int32_t cp, int32_t storyKind,
                                       const int32_t range[2]) {
  const int32_t storyFirstCp = range ? range[0] : 0;
  if (!reader || !character || !character->extra) return VK_ERR_NULL_POINTER;
  int32_t index = 0;
  const DocShapeRecord* a =
      reader->layout ? FindAnchor(reader->layout, cp, storyKind, storyFirstCp, &index) : nullptr;
  if (!a) return Doc_CallStatusCallback(reader->status);
  // Allocated before the old record is released, so a failure here does not cost the character the
  // record it has.
  auto* f = static_cast<DocFloatingObject*>(V_LocalAllocInit(1, sizeof(DocFloatingObject), __LINE__, __FILE__));
  if (!f) return Doc_ReportAllocationFailure(sizeof(DocFloatingObject));
  // A relayout attaches again: the record of the last layout goes first.
  DocShapes_FreeFloatingObject(character);
  character->extra->object = f;
  f->shapeId = a->spid;
  f->anchorIndex = index;
  // Picture file, rotation, fill, overlap and colour modes are taken over only for picture frames.
  // Position, wrapping and crop further down apply to every shape.
  const bool picture = a->shapeType == kDocPictureFrame;
  const DocShapePicture* p = a->picture;
  if (picture) {
    if (p && p->blips.count > 0 && p->blips.records) {
      const ODrawRecord& blip = p->blips.records[0];
      // Copies at most one byte less than the field holds, so a long name is cut and the last byte
      // is left as it came with the new record.
      if (blip.blip) std::strncpy(f->pictureFile, blip.blip->file, sizeof f->pictureFile - 1);
      f->pictureFormat = FormatOf(blip.recType);
    }
    f->rotation = a->style.rotation;
    f->flipH = a->style.flipH;
    f->flipV = a->style.flipV;
    if (a->style.fillKind) {
      f->fillBehind = 1;
      // Sets the top byte to full: 0x00112233 becomes 0xFF112233.
      f->fillColor = static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(a->style.fillColor));
    }
    f->allowOverlap = f->allowOverlapAgain = a->allowOverlap;
    f->grayscale = p ? p->grayscale : 0;
    f->bilevel = p ? p->bilevel : 0;
  }
  if (character->kind == kDocCharObject || picture) {
    // The anchor character takes no room in its line.
    character->baseHeight = character->height = 0;
    character->fineWidth = character->width = 0;
  }
  f->xaLeft = a->ownRect[0];
  f->yaTop = a->ownRect[1];
  f->xaRight = a->ownRect[2];
  f->yaBottom = a->ownRect[3];
  // A damaged anchor may span more than 32 bits of twips.
  const auto extent = [](int32_t from, int32_t to) {
    // From -2,000,000,000 to 2,000,000,000 the difference is 4,000,000,000, which is clamped to
    // 2,147,483,647. A reversed rectangle keeps its negative extent.
    const int64_t v = static_cast<int64_t>(to) - from;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  f->width = extent(f->xaLeft, f->xaRight);
  f->height = extent(f->yaTop, f->yaBottom);
  const uint16_t flags = a->fspaFlags;
  // Unpacks the flag word from bit 1 upwards: two bits each for bx and by, four each for wr and
  // wrk. For 0x4072 this gives bx 1, by 2, wr 3, wrk 0, and behindText 1 from bit 14, which counts
  // only when wr is 3.
  f->bx = (flags >> 1) & 3;
  f->by = (flags >> 3) & 3;
  f->wr = (flags >> 5) & 15;
  f->wrk = (flags >> 9) & 15;
  f->behindText = f->wr == 3 ? (flags >> 14) & 1 : 0;
  f->anchorLock = (flags >> 15) & 1;
  f->layoutInCell = a->layoutInCell;
  f->posH = a->horizontalPosition;
  f->posRelH = a->horizontalRelation;
  f->posV = a->verticalPosition;
  f->posRelV = a->verticalRelation;
  f->wrapTop = a->wrapTop;
  f->wrapLeft = a->wrapLeft;
  f->wrapRight = a->wrapRight;
  f->wrapBottom = a->wrapBottom;
  // Crop values are copied when at least one edge is positive. Their order is top, left, right,
  // bottom, unlike ownRect, which starts with the left.
  if (p && (p->crop[0] > 0 || p->crop[1] > 0 || p->crop[2] > 0 || p->crop[3] > 0)) {
    f->hasCrop = 1;
    f->cropTop = p->crop[0];
    f->cropLeft = p->crop[1];
    f->cropRight = p->crop[2];
    f->cropBottom = p->crop[3];
  }
  return Doc_CallStatusCallback(reader->status);
}

// Tells whether the vertical position counts from the current line. The page test comes before the
// relation test, so posV 0 with by 1 counts as page even when posRelV is 3, unless the object is
// in a cell and laid out with it. Aligned positions, 2 to 4, look at posRelV alone.
bool DocShapes_PlacedFromBody(const DocFloatingObject* f) {
  if (!f) return false;
  const int pv = f->posV, rv = f->posRelV;
  if (pv > 4) return false;
  if (pv >= 2) return rv == 3 || rv == 4;
  if (RelativeToPage(f)) return f->inCell && f->layoutInCell == 1;
  return rv == 3 || rv == 4 || (pv == 0 && (f->by == 2 || f->by == 3));
}

// Section and shape measures are divided by tx or ty to reach output units, while lineY arrives in
// those units already and is added as it is. Missing input, a zero divisor or a character without
// a record gives the point 0, 0.
DocPointD DocShapes_ComputeFloatingPosition(const DocSection* section, int32_t column, const DocStory* story,
                                            int32_t charIndex, double lineY, double lineX, int32_t unitMode,
                                            double d1, double d2) {
  DocPointD p{0, 0};
  if (!section || !story || !story->chars || charIndex < 0 || charIndex >= story->charCount) return p;
  const DocCharRecord& c = story->chars[charIndex];
  const auto* f = static_cast<const DocFloatingObject*>(DocChar_Extra(c).object);
  if (!f) return p;
  // Only mode 1 uses d1, and only for x. Mode 0 divides both axes by d2, and the other modes use
  // 9.6 for y.
  const double tx = unitMode == 1 ? d1 : d2;
  const double ty = unitMode != 0 ? 9.6 : d2;
  if (tx == 0 || ty == 0) return p;
  const double ml = section->leftMargin, mr = section->rightMargin, mt = section->topMargin,
               mb = section->bottomMargin;
  // Reads the page size as unsigned 16 bits, so a stored -25536 counts as 40000.
  const double pw = static_cast<uint16_t>(section->pageWidth), ph = static_cast<uint16_t>(section->pageHeight);
  const double co = section->columnOffset;
  const double cw = column >= 0 && column < kDocMaxSectionColumns ? section->columnWidths[column] : 0;
  double ind = 0;
  if (story->paras && c.paragraph >= 0 && c.paragraph < story->paraCount) ind = story->paras[c.paragraph].leftIndent;
  const double W = f->width, H = f->height, xa = f->xaLeft, ya = f->yaTop;
  const int ph_ = f->posH, rh = f->posRelH;
  if (ph_ <= 1) {
    // An absolute position follows posRelH, and with posH 0 also bx. This test runs first, so bx 1
    // chooses the page even if posRelH names the column.
    if ((ph_ <= 1 && rh == 2) || (ph_ == 0 && f->bx == 1)) {
      p.x = xa / tx;
    } else if (rh == 3 || (ph_ == 0 && f->bx == 2)) {
      // With wr 3 the paragraph indent cancels out. For a margin of 1440, xa 720, indent 300, no
      // column offset and tx 15, x is 164 - 20 = 144; other wrap kinds get 164.
      const double sum = (ml + xa + co + ind) / tx - (f->wr == 3 ? ind / tx : 0);
      p.x = sum;
      if (f->inCell) {
        p.x += lineX / tx;
        if (lineX / tx > sum) p.x = (ml + co) / tx + lineX;
      }
    } else if (rh == 4 || (ph_ == 0 && f->bx == 3)) {
      p.x = (ml + xa + ind) / tx + lineX;
    } else {
      p.x = (ml + xa) / tx;
    }
  } else if (ph_ == 2) {
    // Left of the page means inside the left margin, touching the text, if the shape fits there:
    // margin 1440, width 1000 and tx 20 give 22. A wider shape starts at the page edge.
    if (rh == 2) p.x = W < ml ? (ml - W) / tx : 0;
    else if (rh == 3) p.x = (ml + co) / tx;
    else if (rh == 4) p.x = ml / tx + lineX;
    else p.x = ml / tx;
  } else if (ph_ == 3) {
    if (rh == 2) p.x = (pw / 2 - W / 2) / tx;
    else if (rh == 3) p.x = (cw / 2 - W / 2 + ml + co) / tx;
    else if (rh == 4) p.x = (ml - W / 2) / tx + lineX;
    else p.x = ((pw - ml - mr) / 2 - W / 2 + ml) / tx;
  } else if (ph_ == 4) {
    // The mirror case: a shape narrower than the right margin starts where that margin begins, and
    // a wider one ends at the page edge.
    if (rh == 2) p.x = W < mr ? (pw - mr) / tx : (pw - W) / tx;
    else if (rh == 3) p.x = (cw + ml + co - W) / tx;
    else if (rh == 4) p.x = (ml - W) / tx + lineX;
    else p.x = (pw - mr - W) / tx;
  }
  const int pv = f->posV;
  // From the body, else from the page, else from the margin (a page
  // relation in a cell laid out with it counts from the body).
  const bool body = DocShapes_PlacedFromBody(f), page = !body && RelativeToPage(f);
  // With posV 5 or more no branch applies and y stays 0.
  if (pv <= 1) {
    if (body) p.y = ya / ty + lineY;
    else if (page) p.y = ya / ty;
    else p.y = (mt + ya) / ty;
  } else if (pv == 2) {
    if (page) p.y = 0;
    else if (body) p.y = lineY;
    else p.y = mt / ty;
  } else if (pv == 3) {
    // Centring from the body puts the middle of the shape on the line, not its top.
    if (page) p.y = (ph / 2 - H / 2) / ty;
    else if (body) p.y = lineY - (H / 2) / ty;
    else p.y = ((ph - mb - mt) / 2 - H / 2 + mt) / ty;
  } else if (pv == 4) {
    // For a page height of 15840, shape height 1440, bottom margin 1440 and ty 9.6, the page gives
    // 1500 and the margin 1350. From the body, the shape's bottom edge sits at lineY.
    if (page) p.y = (ph - H) / ty;
    else if (body) p.y = lineY - H / ty;
    else p.y = (ph - mb - H) / ty;
  }
  return p;
}
