// Positions, flags and rectangles of shapes from their OfficeArt properties
// and anchors, and the set-up of picture shapes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocShapes.h"

namespace {

// Turns OfficeArt properties and anchors into position codes, flags and rectangles.
// ODrawRec_ComputeAnchorRect works in doubles, and DocShapes_PlaceShape and DocShapes_SetupPicture
// take the width and height from its result for a whole-number output rectangle. Both stages map a
// group child alike: subtract the group's origin, divide by its scale, add its offset. A change to
// that mapping therefore has to be made in both.
constexpr int32_t kPosH = 911, kPosRelH = 912, kPosV = 913, kPosRelV = 914, kGroupShapeBools = 959;

bool Bit(uint32_t v, int bit) { return (v >> bit) & 1; }

// A group of zero extent has no scale; 1 keeps its children finite.
double Scale(float s) { return std::isfinite(s) && s != 0 ? s : 1.0; }

const DocGroupTransform& Group(const DocGroupTransform* group) {
  static const DocGroupTransform kOneToOne{0, 0, 1.0f, 1.0f, 0, 0};
  return group ? *group : kOneToOne;
}

}  // namespace

void ODrawRec_ApplyPositionProps(DocShapeRecord* shape, const ODrawRecord* fopt) {
  if (!shape || !fopt || (fopt->recType != kODrawFopt && fopt->recType != kODrawTertiaryFopt) || !fopt->fopt.entries)
    return;
  for (int32_t i = 0; i < fopt->fopt.entryCount; ++i) {
    const ODrawPropEntry& e = fopt->fopt.entries[i];
    // An op of 2 is kept as 3. The cast to 8 bits turns 0xFF into 0, which reads as not given.
    const uint8_t value = static_cast<uint8_t>(e.op + 1);
    switch (e.pid) {
      case kPosH: shape->horizontalPosition = value; break;
      case kPosRelH:
        shape->horizontalRelation = value;
        // A relation given alone implies position code 1. A position already read is kept and a
        // later one overwrites the 1, so the order of the entries does not matter.
        if (!shape->horizontalPosition) shape->horizontalPosition = 1;
        break;
      case kPosV: shape->verticalPosition = value; break;
      case kPosRelV:
        shape->verticalRelation = value;
        if (!shape->verticalPosition) shape->verticalPosition = 1;
        break;
      case kGroupShapeBools:
        // Overlap is refused only when bit 25 is set and bits 3 and 9 are clear: 0x02000000 gives
        // 0, 0x02000200 gives 1.
        shape->allowOverlap = !Bit(e.op, 25) || Bit(e.op, 3) ? 1 : Bit(e.op, 9);
        if (Bit(e.op, 31)) shape->layoutInCell = Bit(e.op, 15);
        break;
      default: break;
    }
  }
}

// Flags are only ever set here, so the caller's starting values survive where a bit pair is
// incomplete: 0x04000400 sets flags[0], 0x00000400 changes nothing.
void ODrawRec_DecodeBoolProps(uint32_t value, DocShapeBoolFlags* out) {
  if (!out) return;
  static const int kBits[5] = {10, 14, 5, 4, 3};
  for (int i = 0; i < 5; ++i)
    if (Bit(value, kBits[i]) && Bit(value, kBits[i] + 16)) out->flags[i] = 1;
}

// ownAnchor is only tested for null; the rectangle itself comes from the shape, and it takes
// precedence over child. With neither, x, y, width and height keep what out already held.
void ODrawRec_ComputeAnchorRect(const DocShapeRecord* shape, const DocGroupTransform* transform, const void* ownAnchor,
                                const ODrawRect* child, const int64_t* third, DocAnchorRect* out) {
  if (!shape || !out) return;
  out->geoLeft = 0;
  out->geoRight = 21600;
  out->geoTop = 0;
  out->geoBottom = 21600;
  for (int64_t& v : out->unset) v = -1;
  if (third) {
    out->third[0] = third[0];
    out->third[1] = third[1];
  }
  if (ownAnchor) {
    out->x = shape->ownRect[0];
    out->y = shape->ownRect[1];
    // Widening before the subtraction keeps coordinates far apart from overflowing 32 bits.
    out->width = static_cast<double>(shape->ownRect[2]) - shape->ownRect[0];
    out->height = static_cast<double>(shape->ownRect[3]) - shape->ownRect[1];
  } else if (child) {
    // Signed: a child left of or above the group origin stays on its side.
    const DocGroupTransform& g = Group(transform);
    // With origin 1000, left 400, scale 2 and offset 50 this gives -300 + 50 = -250.
    out->x = static_cast<double>(static_cast<int64_t>(child->left) - g.originX) / Scale(g.scaleX) + g.offsetX;
    out->y = static_cast<double>(static_cast<int64_t>(child->top) - g.originY) / Scale(g.scaleY) + g.offsetY;
    // The absolute difference gives a child with swapped edges a normal size: left 400, right 100
    // and scale 2 make 150.
    out->width = std::llabs(static_cast<int64_t>(child->right) - child->left) / Scale(g.scaleX);
    out->height = std::llabs(static_cast<int64_t>(child->bottom) - child->top) / Scale(g.scaleY);
  }
}

namespace {

// Converting an out-of-range or non-finite double to int32_t is undefined, so such values are
// clamped or become 0 first. Fractions are cut toward zero.
int32_t Whole(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::fmax(std::fmin(v, 2147483647.0), -2147483648.0));
}

// The anchor supplies only the size. Position comes from the child, which should be the one the
// anchor was computed from; without a child the rectangle starts at 0, 0.
void PlaceRect(const ODrawRect* child, const DocGroupTransform* transform, DocShapeOutput* out,
               const DocAnchorRect* anchor) {
  if (child) {
    const DocGroupTransform& g = Group(transform);
    const double left = static_cast<double>(static_cast<int64_t>(child->left) - g.originX) / Scale(g.scaleX) + g.offsetX;
    const double top = static_cast<double>(static_cast<int64_t>(child->top) - g.originY) / Scale(g.scaleY) + g.offsetY;
    out->rect[0] = Whole(left);
    out->rect[1] = Whole(top);
    // Measured from the already whole left edge: left 10.7 becomes 10, and width 20.5 then ends at
    // 30, not 31.
    out->rect[2] = Whole(out->rect[0] + anchor->width);
    out->rect[3] = Whole(out->rect[1] + anchor->height);
  } else {
    out->rect[0] = out->rect[1] = 0;
    out->rect[2] = Whole(anchor->width);
    out->rect[3] = Whole(anchor->height);
  }
}

}  // namespace

void DocShapes_PlaceShape(const ODrawRect* child, const DocGroupTransform* group, DocShapeOutput* out,
                          DocShapeRecord* shape, const DocAnchorRect* anchor, const int64_t* other, int32_t shapeType) {
  if (!out || !shape || !anchor) return;
  out->shapeType = shapeType;
  if (other) out->other = *other;
  shape->rotation = 0;
  PlaceRect(child, group, out, anchor);
  out->present = 1;
}

int32_t DocShapes_SetupPicture(const ODrawRect* child, const DocGroupTransform* group, DocShapeOutput* out,
                               DocShapeRecord* shape, const DocShapePicture* picture, const DocAnchorRect* anchor) {
  if (!out || !shape || !anchor) return VK_ERR_INVALID_PARAMETER;
  out->shapeType = kDocPictureFrame;
  shape->rotation = 0;
  // One positive side is enough to copy all four values; otherwise crop and cropped stay as they
  // were.
  if (picture && (picture->crop[0] > 0 || picture->crop[1] > 0 || picture->crop[2] > 0 || picture->crop[3] > 0)) {
    std::memcpy(out->crop, picture->crop, sizeof out->crop);
    out->cropped = 1;
  }
  if (const ODrawRecord* blip = picture ? picture->blip : nullptr; blip && blip->blip) {
    // Only pointers are taken, so the BLIP record must outlive the output.
    out->pictureData = blip->blip->data;
    out->pictureSize = blip->blip->size;
    out->pictureId = blip->blip->file;
    static const int32_t kFormats[] = {116, 15, 56, 10, 75, 6, 3};  // EMF, WMF, PICT, JPEG, PNG, DIB, TIFF
    // The table follows the record types in order from kODrawBlipEmf. A type outside the range
    // leaves imageFormat unchanged.
    if (blip->recType >= kODrawBlipEmf && blip->recType <= kODrawBlipLast)
      out->imageFormat = kFormats[blip->recType - kODrawBlipEmf];
  }
  PlaceRect(child, group, out, anchor);
  out->present = 1;
  return VK_SUCCESS;
}
