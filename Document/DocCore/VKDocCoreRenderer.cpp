// Playback of recorded drawing elements onto a target engine.
#include "VKDocCoreRenderer.h"

#include <cstring>

#include "VKDocCoreDrawObjects.h"
#include "vkmatrix.h"

namespace {

// Objects made on the target for one element, released in this order on every exit.
struct ReplayObjects {
  explicit ReplayObjects(vkdrw::Engine* target) : target(target) {}
  // Goes by the list below, not by the order of the fields. Null entries are skipped, so an
  // element without a pen, or a maker that failed halfway through the set, needs no cleanup of its
  // own.
  ~ReplayObjects() {
    for (vkdrw::Disposable* object : {static_cast<vkdrw::Disposable*>(pen), static_cast<vkdrw::Disposable*>(font),
                                      static_cast<vkdrw::Disposable*>(brush), static_cast<vkdrw::Disposable*>(format)}) {
      if (object) target->DisposeObject(object);
    }
  }
  vkdrw::Engine* target;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  vkdrw::Font* font = nullptr;
  vkdrw::StringFormat* format = nullptr;
};

// An attribute that is missing or can't be read as this type counts as 0. The makers below rely on
// it: 0 in their flag or kind means that the element has no such object.
uint32_t OptionalUINT32(const CVKDocCoreElement& e, int key) {
  uint32_t v = 0;
  return e.GetUINT32(DrawKey(key), &v) == VK_SUCCESS ? v : 0;
}

vkdrw::Color ToColor(DocCoreColor c) {
  vkdrw::Color out;
  // A plain byte copy, so both colour types must have the same size and the same order of
  // channels.
  std::memcpy(&out, &c, sizeof out);
  return out;
}

int ReadColor(const CVKDocCoreElement& e, int key, vkdrw::Color* out) {
  DocCoreColor c{};
  // On failure the colour is left as it was; callers return at once and don't use it.
  VK_TRY(e.GetCOLOR(DrawKey(key), &c));
  *out = ToColor(c);
  return VK_SUCCESS;
}

// Points blob: 16 bytes a point; count written.
const vkdrw::PointD* PointsOf(const std::vector<uint8_t>* blob, int32_t* count) {
  *count = blob ? static_cast<int32_t>(blob->size() / 16) : 0;
  // Whole points only: 40 bytes give 2 points and the last 8 bytes are ignored. The result points
  // into the blob, so the element must keep it alive while the points are in use.
  return *count ? reinterpret_cast<const vkdrw::PointD*>(blob->data()) : nullptr;
}

// A blob that is present but null comes back as a shared empty vector, so callers may ask for its
// size and data without a null check. A failed read is still an error.
int ReadBlob(const CVKDocCoreElement& e, int key, const std::vector<uint8_t>** out) {
  static const std::vector<uint8_t> empty;
  const std::vector<uint8_t>* blob = nullptr;
  VK_TRY(e.GetBLOB(DrawKey(key), &blob));
  *out = blob ? blob : &empty;
  return VK_SUCCESS;
}

}  // namespace

V_SHARED_PTR<CVKDocCoreRenderer> CVKDocCoreRenderer::New(vkdrw::Engine* target, const ElementPtr& source) {
  // A missing target or source, like a failed allocation, gives an empty pointer, so callers have
  // one thing to test.
  if (!target || !source) return {};
  V_SHARED_PTR<CVKDocCoreRenderer> renderer = VkNewElementOf<CVKDocCoreRenderer>(source->Context());
  if (!renderer) return {};
  renderer->target_ = target;
  renderer->source_ = source;
  return renderer;
}

V_SHARED_PTR<CVKDocCoreRenderer> DocCoreHandle_GetRenderer(DocCoreHandle handle) {
  V_SHARED_PTR<CVKDocCoreObject> object = DocCoreHandle_Get(handle);
  // The cast yields null for a handle that belongs to another kind of object.
  return object ? std::dynamic_pointer_cast<CVKDocCoreRenderer>(object) : nullptr;
}

// Draws the background, then the children in list order, so later ones land on top. The first
// status that signals failure ends the playback, and what was drawn before it stays on the target.
int CVKDocCoreRenderer::Render() {
  if (!target_ || !source_) return VK_ERR_INVALID_PARAMETER;
  ChildListPtr children = source_->Children();  // kept alive through the playback
  VK_TRY(DrawBackground());
  if (!children) return VK_SUCCESS;
  for (const ElementPtr& child : children->items) {
    if (!child) continue;
    uint32_t kind = OptionalUINT32(*child, 4);
    // Children without a kind read as 0 and are passed over like unknown kinds, without ending the
    // playback. Replay counts on this range for its default cases.
    if (kind < 1 || kind > 14) continue;
    VK_TRY(Replay(kind, *child));
  }
  return VK_SUCCESS;
}

// Works on the renderer's own attributes, not on those of the source. Unless both the rectangle
// (58) and the colour (61) can be read there is no background, which counts as success.
int CVKDocCoreRenderer::DrawBackground() {
  double rect[4];
  DocCoreColor colour{};
  if (GetRECTD(DrawKey(58), rect) != VK_SUCCESS || GetCOLOR(DrawKey(61), &colour) != VK_SUCCESS) return VK_SUCCESS;
  ReplayObjects objects(target_);
  vkdrw::Color c = ToColor(colour);
  vkdrw::SolidBrush* brush = nullptr;
  VK_TRY(target_->CreateSolidBrush(&brush, &c));
  // From here on the brush is disposed on every return.
  objects.brush = brush;
  VK_MATRIX base;
  // The identity is the starting value for a renderer that has no base matrix; the result of the
  // read is not looked at.
  V_Matrix_Identity(&base);
  GetMATRIX(DrawKey(60), &base);
  if (V_Matrix_IsIdentity(&base)) {
    target_->ResetTransform();
  } else {
    target_->SetTransform(&base);
  }
  int status = target_->DrawRectangle(nullptr, brush, rect[0], rect[1], rect[2], rect[3]);
  // The engine may report success with any positive number; callers get plain VK_SUCCESS.
  return status > 0 ? VK_SUCCESS : status;
}

// Puts the clip and transform of one element on the target. Both are set or reset each time, so
// nothing carries over from the element drawn before.
int CVKDocCoreRenderer::ApplyElementState(const CVKDocCoreElement* element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  uint32_t clipFlag = OptionalUINT32(*element, 55);
  bool clipped = false;
  if (clipFlag > 1) return VK_ERR_INVALID_PARAMETER;
  if (clipFlag == 1) {
    const std::vector<uint8_t>* points = nullptr;
    const std::vector<uint8_t>* types = nullptr;
    VK_TRY(ReadBlob(*element, 56, &points));
    VK_TRY(ReadBlob(*element, 57, &types));
    int32_t count = 0;
    const vkdrw::PointD* p = PointsOf(points, &count);
    // Each point of 16 bytes needs one type of 4 bytes: 3 points go with 48 bytes of points and 12
    // bytes of types. A mismatch is refused before the engine would read past the shorter blob.
    if (static_cast<size_t>(count) != types->size() / 4) return VK_ERR_INVALID_PARAMETER;
    if (count > 0) {
      vkdrw::GraphicsPath* path = nullptr;
      VK_TRY(target_->CreatePath(&path));
      int status = path->AddPoints(p, reinterpret_cast<const int32_t*>(types->data()), count);
      if (status > 0) status = target_->SetClipPath(path, vkdrw::CombineReplace);
      // Disposed before the status is checked, so the path is released on failure too.
      target_->DisposeObject(path);
      VK_TRY(status);
      clipped = true;
    }
  }
  // Also reached when the clip flag is set but the path has no points: such an element is drawn
  // unclipped.
  if (!clipped) VK_TRY(target_->ResetClip());
  VK_MATRIX base, own;
  V_Matrix_Identity(&base);
  V_Matrix_Identity(&own);
  GetMATRIX(DrawKey(60), &base);
  element->GetMATRIX(DrawKey(5), &own);
  // The element's matrix is combined with the renderer's base matrix, and the result lands in own.
  // An identity base would change nothing and is left out.
  if (!V_Matrix_IsIdentity(&base)) V_Matrix_Append(&own, &base);
  int status = V_Matrix_IsIdentity(&own) ? target_->ResetTransform() : target_->SetTransform(&own);
  return status > 0 ? VK_SUCCESS : status;
}

// Success with a null pen means that the element has none. A pen handed out belongs to the caller,
// who disposes it on the same target; Replay does so through ReplayObjects.
int CVKDocCoreRenderer::MakePen(const CVKDocCoreElement* element, vkdrw::Pen** out) {
  if (!element || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  uint32_t flag = OptionalUINT32(*element, 27);
  if (flag == 0) return VK_SUCCESS;
  if (flag != 1) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Color colour;
  double width = 0;
  VK_TRY(ReadColor(*element, 28, &colour));
  VK_TRY(element->GetDOUBLE(DrawKey(29), &width));
  int32_t dash = static_cast<int32_t>(OptionalUINT32(*element, 30));
  int32_t cap = static_cast<int32_t>(OptionalUINT32(*element, 31));
  int32_t join = static_cast<int32_t>(OptionalUINT32(*element, 32));
  const std::vector<uint8_t>* pattern = nullptr;
  // A custom dash whose pattern can't be read is drawn as a solid line instead of failing the
  // element.
  if (dash == vkdrw::DashCustom && element->GetBLOB(DrawKey(33), &pattern) != VK_SUCCESS) {
    dash = vkdrw::DashSolid;
    pattern = nullptr;
  }
  vkdrw::Pen* pen = nullptr;
  int status = target_->CreatePen(&pen, &colour, dash, width);
  if (status <= 0) return status;
  pen->Slot14(cap);
  pen->Slot12(join);
  if (dash == vkdrw::DashCustom && pattern) {
    static const double none = 0;
    // An empty vector may have a null data pointer, so the engine gets the address of a dummy
    // value with a count of 0. Otherwise each dash length is a double: 24 bytes make 3 entries.
    const double* p = pattern->empty() ? &none : reinterpret_cast<const double*>(pattern->data());
    status = pen->SetDashPattern(p, static_cast<int32_t>(pattern->size() / 8));
    if (status <= 0) {
      // The pen has not been handed out yet, so no caller could dispose it.
      target_->DisposeObject(pen);
      return status;
    }
  }
  *out = pen;
  return VK_SUCCESS;
}

// The kind picks the attributes that must be present: 1 solid, 2 hatch, 3 gradient between two
// points, 4 gradient over a rectangle at an angle, 5 gradient with a list of colours and
// positions. Success with a null brush means that the element has none.
int CVKDocCoreRenderer::MakeBrush(const CVKDocCoreElement* element, vkdrw::Brush** out) {
  if (!element || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  uint32_t kind = OptionalUINT32(*element, 34);
  // With larger kinds refused here, the default case below stands for 5 alone.
  if (kind > 5) return VK_ERR_INVALID_PARAMETER;
  if (kind == 0) return VK_SUCCESS;
  const CVKDocCoreElement& e = *element;
  vkdrw::Color c1, c2;
  int status = 0;
  switch (kind) {
    case 1: {
      VK_TRY(ReadColor(e, 35, &c1));
      vkdrw::SolidBrush* b = nullptr;
      status = target_->CreateSolidBrush(&b, &c1);
      *out = b;
      break;
    }
    case 2: {
      VK_TRY(ReadColor(e, 37, &c1));
      VK_TRY(ReadColor(e, 38, &c2));
      uint32_t style = 0;
      VK_TRY(e.GetUINT32(DrawKey(36), &style));
      vkdrw::HatchBrush* b = nullptr;
      status = target_->CreateHatchBrush(&b, static_cast<int32_t>(style), &c1, &c2);
      *out = b;
      break;
    }
    case 3: {
      vkdrw::PointD p[2];
      // The getter fills both coordinates through a pointer to the first, so PointD must hold x
      // and y as adjacent doubles. RectD is filled in the same way with four.
      VK_TRY(e.GetPOINTD(DrawKey(40), &p[0].x));
      VK_TRY(e.GetPOINTD(DrawKey(41), &p[1].x));
      VK_TRY(ReadColor(e, 42, &c1));
      VK_TRY(ReadColor(e, 43, &c2));
      vkdrw::LinearGradientBrush* b = nullptr;
      status = target_->CreateLinearGradientBrush(&b, &p[0], &p[1], &c1, &c2);
      *out = b;
      break;
    }
    case 4: {
      vkdrw::RectD r;
      double angle = 0;
      VK_TRY(e.GetRECTD(DrawKey(39), &r.x));
      VK_TRY(ReadColor(e, 42, &c1));
      VK_TRY(ReadColor(e, 43, &c2));
      VK_TRY(e.GetDOUBLE(DrawKey(44), &angle));
      vkdrw::LinearGradientBrush* b = nullptr;
      status = target_->CreateLinearGradientBrushFromRect(&b, &r, &c1, &c2, angle);
      *out = b;
      break;
    }
    default: {
      const std::vector<uint8_t>* colours = nullptr;
      const std::vector<uint8_t>* positions = nullptr;
      vkdrw::PointD p[2];
      VK_TRY(ReadBlob(e, 46, &colours));
      VK_TRY(ReadBlob(e, 45, &positions));
      VK_TRY(e.GetPOINTD(DrawKey(40), &p[0].x));
      VK_TRY(e.GetPOINTD(DrawKey(41), &p[1].x));
      size_t count = colours->size() / 4;
      // Colours take 4 bytes and positions 8, so 3 stops need 12 and 24 bytes. The engine gets a
      // single count for both arrays, which therefore must agree.
      if (count != positions->size() / 8) return VK_ERR_INVALID_PARAMETER;
      vkdrw::LinearGradientBrush* b = nullptr;
      status = target_->CreateLinearGradientBrushBlend(&b, p, reinterpret_cast<const uint32_t*>(colours->data()),
                                                       reinterpret_cast<const double*>(positions->data()),
                                                       static_cast<int32_t>(count));
      *out = b;
      break;
    }
  }
  // Whatever the engine left there on failure is dropped, so that ReplayObjects doesn't try to
  // dispose it.
  if (status <= 0) *out = nullptr;
  return status > 0 ? VK_SUCCESS : status;
}

// Once the flag is 1, the family name and the size are required, while a missing style reads as 0.
// A null font with success means that the element has none.
int CVKDocCoreRenderer::MakeFont(const CVKDocCoreElement* element, vkdrw::Font** out) {
  if (!element || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  uint32_t flag = OptionalUINT32(*element, 47);
  if (flag == 0) return VK_SUCCESS;
  if (flag != 1) return VK_ERR_INVALID_PARAMETER;
  std::string family;
  double em = 0;
  VK_TRY(element->GetSTRING(DrawKey(48), &family));
  VK_TRY(element->GetDOUBLE(DrawKey(49), &em));
  int status = target_->CreateFont(out, nullptr, family.c_str(), OptionalUINT32(*element, 50), em);
  if (status <= 0) *out = nullptr;
  return status > 0 ? VK_SUCCESS : status;
}

// The three settings are optional and default to 0, so after a valid flag only the engine can make
// this fail.
int CVKDocCoreRenderer::MakeStringFormat(const CVKDocCoreElement* element, vkdrw::StringFormat** out) {
  if (!element || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  uint32_t flag = OptionalUINT32(*element, 51);
  if (flag == 0) return VK_SUCCESS;
  if (flag != 1) return VK_ERR_INVALID_PARAMETER;
  int status = target_->CreateStringFormat(out, static_cast<int32_t>(OptionalUINT32(*element, 52)),
                                           static_cast<int32_t>(OptionalUINT32(*element, 53)),
                                           static_cast<int32_t>(OptionalUINT32(*element, 54)));
  if (status <= 0) *out = nullptr;
  return status > 0 ? VK_SUCCESS : status;
}

// Kinds with rules of their own go to their methods, each of which applies the element state
// itself. The others are handled here: state, geometry, pen and brush, then one draw call whose
// raw status is returned.
int CVKDocCoreRenderer::Replay(uint32_t kind, const CVKDocCoreElement& e) {
  if (kind == 10) return ReplayPath(e);
  if (kind == 12 || kind == 13) return ReplayText(kind, e);
  if (kind == 14) return ReplayImage(e);
  VK_TRY(ApplyElementState(&e));
  // Geometry first, then the objects, as the element lists them.
  vkdrw::PointD p[4];
  vkdrw::RectD r;
  double a = 0, b = 0;
  const std::vector<uint8_t>* blob = nullptr;
  uint32_t fill = 0;
  switch (kind) {
    case 1: case 9:
      // A line reads keys 9 and 10, a Bezier curve keys 9 to 12.
      for (int i = 0; i < (kind == 1 ? 2 : 4); ++i) VK_TRY(e.GetPOINTD(DrawKey(9 + i), &p[i].x));
      break;
    case 2: case 4:
      VK_TRY(e.GetRECTD(DrawKey(13), &r.x));
      break;
    case 3:
      VK_TRY(e.GetRECTD(DrawKey(13), &r.x));
      VK_TRY(e.GetDOUBLE(DrawKey(16), &a));
      VK_TRY(e.GetDOUBLE(DrawKey(17), &b));
      break;
    case 5: case 6:
      VK_TRY(e.GetRECTD(DrawKey(13), &r.x));
      VK_TRY(e.GetDOUBLE(DrawKey(19), &a));
      VK_TRY(e.GetDOUBLE(DrawKey(20), &b));
      break;
    case 7:
      VK_TRY(ReadBlob(e, 22, &blob));
      VK_TRY(e.GetUINT32(DrawKey(21), &fill));
      break;
    default:  // 8, 11
      VK_TRY(ReadBlob(e, 22, &blob));
      break;
  }
  // Created after the geometry has been read, so an element with bad geometry makes no objects on
  // the target.
  ReplayObjects o(target_);
  VK_TRY(MakePen(&e, &o.pen));
  // The remaining kinds (1, 5, 8, 9 and 11) are open strokes, so a brush recorded on them is never
  // looked at.
  bool withBrush = kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 7;
  if (withBrush) VK_TRY(MakeBrush(&e, &o.brush));
  int32_t count = 0;
  const vkdrw::PointD* points = PointsOf(blob, &count);
  // The draw call of each return runs before o is destroyed, so pen and brush are still alive
  // while the engine uses them.
  switch (kind) {
    case 1: return target_->DrawLinePoints(o.pen, &p[0], &p[1]);
    case 2: return target_->DrawRectangle(o.pen, o.brush, r.x, r.y, r.width, r.height);
    case 3: return target_->DrawRoundedRectangleRect(o.pen, o.brush, &r, a, b);
    case 4: return target_->DrawEllipse(o.pen, o.brush, r.x, r.y, r.width, r.height);
    case 5: return target_->DrawArcRect(o.pen, &r, a, b);
    case 6: return target_->DrawPieRect(o.pen, o.brush, &r, a, b);
    case 7: return target_->DrawPolygon(o.pen, o.brush, points, count, static_cast<int32_t>(fill));
    case 8: return target_->DrawLines(o.pen, points, count);
    case 9: return target_->DrawBezier(o.pen, &p[0], &p[1], &p[2], &p[3]);
    default: return target_->DrawBeziers(o.pen, points, count);
  }
}

// A path element never ends the playback: every failure draws nothing.
int CVKDocCoreRenderer::ReplayPath(const CVKDocCoreElement& e) {
  if (ApplyElementState(&e) <= 0) return VK_SUCCESS;
  const std::vector<uint8_t>* points = nullptr;
  const std::vector<uint8_t>* types = nullptr;
  if (ReadBlob(e, 22, &points) <= 0 || ReadBlob(e, 23, &types) <= 0) return VK_SUCCESS;
  // Optional here, with 0 as the default, whereas a polygon without this key fails.
  uint32_t fill = OptionalUINT32(e, 21);
  int32_t count = 0;
  const vkdrw::PointD* p = PointsOf(points, &count);
  if (static_cast<size_t>(count) != types->size() / 4) return VK_SUCCESS;
  ReplayObjects o(target_);
  if (MakePen(&e, &o.pen) <= 0 || MakeBrush(&e, &o.brush) <= 0) return VK_SUCCESS;
  // The engine's status is dropped on purpose of the rule above: a failed draw must not stop
  // Render.
  target_->DrawPointsWithTypes(o.pen, o.brush, p, reinterpret_cast<const int32_t*>(types->data()), count,
                               static_cast<int32_t>(fill));
  return VK_SUCCESS;
}

// Kind 13 needs a second string and a rectangle. Kind 12 takes the rectangle if it has one and
// otherwise must have a point.
int CVKDocCoreRenderer::ReplayText(uint32_t kind, const CVKDocCoreElement& e) {
  VK_TRY(ApplyElementState(&e));
  std::string text, extra;
  vkdrw::RectD r;
  vkdrw::PointD at;
  bool inRect = true;
  if (kind == 13) {
    VK_TRY(e.GetSTRING(DrawKey(25), &extra));
    VK_TRY(e.GetSTRING(DrawKey(24), &text));
    VK_TRY(e.GetRECTD(DrawKey(13), &r.x));
  } else {
    VK_TRY(e.GetSTRING(DrawKey(24), &text));
    if (e.GetRECTD(DrawKey(13), &r.x) != VK_SUCCESS) {
      inRect = false;
      VK_TRY(e.GetPOINTD(DrawKey(9), &at.x));
    }
  }
  ReplayObjects o(target_);
  VK_TRY(MakeFont(&e, &o.font));
  VK_TRY(MakeBrush(&e, &o.brush));
  VK_TRY(MakeStringFormat(&e, &o.format));
  // The length counts bytes, not characters, and lets the text hold zero bytes; the extra string
  // of kind 13 ends at its first one.
  int32_t length = static_cast<int32_t>(text.size());
  if (kind == 13) return target_->DrawStringEx(text.data(), length, extra.c_str(), o.font, o.brush, &r, o.format);
  if (inRect) return target_->DrawStringInRect(text.data(), length, o.font, o.brush, &r, o.format);
  return target_->DrawStringAt(text.data(), length, o.font, o.brush, &at, o.format);
}

int CVKDocCoreRenderer::ReplayImage(const CVKDocCoreElement& e) {
  VK_TRY(ApplyElementState(&e));
  AttributePtr image;
  VK_TRY(e.GetAttribute(DrawKey(26), image));
  // image stays in scope until the draw call returns, which keeps the attribute holding the bitmap
  // alive.
  if (image->type != DOCCORE_ATTR_BITMAP || !image->value.bitmap) return VK_ERR_INVALID_PARAMETER;
  vkdrw::RectD dest, source;
  double opacity = 1.0;
  VK_TRY(e.GetRECTD(DrawKey(15), &dest.x));
  VK_TRY(e.GetRECTD(DrawKey(14), &source.x));
  // Set again after a failed read, so that an image without an opacity is drawn at 1.0 whatever
  // the read left behind.
  if (e.GetDOUBLE(DrawKey(18), &opacity) != VK_SUCCESS) opacity = 1.0;
  return target_->DrawImage(image->value.bitmap, &dest, &source, opacity);
}
