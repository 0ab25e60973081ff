// The recording engine: creation, object creation and disposal, shape
// recording and the graphics state (transform read back, clip, saved states).
#include "VKDocCoreDrawEngine.h"

#include <cstring>

#include "WideUTF8.h"
#include "vkmatrix.h"

namespace {

// Copies the bytes as they lie, so both colour types must keep the same size and byte order. A
// null colour becomes four zeros.
DocCoreColor ToDocColor(const vkdrw::Color* c) {
  DocCoreColor d{};
  if (c) std::memcpy(&d, c, sizeof d);
  return d;
}

// The cast doubles as the check: null, or a pen that is not this engine's own wrapper, comes out
// as null. The shape calls then treat it as no pen, and UsableBrush does the same for brushes.
CVKDocCorePen* UsablePen(vkdrw::Pen* pen) { return dynamic_cast<CVKDocCorePen*>(pen); }
CVKDocCoreBrush* UsableBrush(vkdrw::Brush* brush) { return dynamic_cast<CVKDocCoreBrush*>(brush); }

// Pen and brush keys of the shapes that take either.
int WritePenBrush(CVKDocCorePen* pen, CVKDocCoreBrush* brush, const ElementPtr& e) {
  // Either pointer may be null and is then skipped; the shape calls make sure beforehand that at
  // least one is there.
  if (pen) VK_TRY(pen->WriteToElement(e));
  if (brush) VK_TRY(brush->WriteToElement(e));
  return VK_SUCCESS;
}

// Stores an array as one block of bytes, where size is the bytes per item: three points of 16
// bytes make a block of 48. A negative count is refused before it can become a negative length.
int SetPoints(CVKDocCoreElement& e, int key, const void* points, int32_t count, int32_t size) {
  if (count < 0) return VK_ERR_INVALID_PARAMETER;
  return e.SetBLOB(DrawKey(key), points, count * size);
}

}  // namespace

// The base starts without an inner object or engine. Create fills in inner_ once the wrapped
// engine exists, so a fresh instance is not yet usable for drawing.
CVKDocCoreDrawEngine::CVKDocCoreDrawEngine(const V_SHARED_PTR<CVKDocCoreDocument>& document, int32_t kind)
    : CVKDocCoreDisposable(nullptr, nullptr), document_(document), kind_(kind) {}

CVKDocCoreDrawEngine::~CVKDocCoreDrawEngine() {
  // Clip paths were made by the wrapped engine: release them before it goes.
  savedStates_.clear();
  // The current clip needs the same care as the saved ones: it goes while the wrapped engine still
  // exists.
  CVKDocCoreClipPath::Free(clip_);
  clip_ = nullptr;
  // inner_ is still null when Create gave up before it had a wrapped engine.
  if (inner_) V_Drw_Destroy(W());
  // The base destructor runs after this one and must not find the engine just destroyed.
  inner_ = nullptr;
  document_.reset();
}

// Makes the recording engine first and the wrapped one second, then joins them. The caller's
// pointer is written only at the very end, so a failed call leaves it as it was.
int CVKDocCoreDrawEngine::Create(const V_SHARED_PTR<CVKDocCoreDocument>& document, int32_t kind,
                                 vkdrw::Engine** out) {
  if (!out || !document) return VK_ERR_INVALID_PARAMETER;
  auto* engine = NewDrawObject<CVKDocCoreDrawEngine>(document, kind);
  if (!engine) return VK_ERR_NO_MEMORY;
  vkdrw::Engine* wrapped = nullptr;
  int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &wrapped);
  if (status <= 0 || !wrapped) {
    // Marked as released before the delete, as DisposeObject does for the objects it takes back.
    engine->released = true;
    delete engine;
    // A positive status without an engine is turned into an error, so success always comes with an
    // engine.
    return status <= 0 ? status : VK_ERR_NOT_AVAILABLE;
  }
  engine->inner_ = wrapped;
  // These starting modes are set through the engine's own methods after inner_ is in place and
  // before the caller sees the engine.
  engine->SetPageMode(vkdrw::PageWorld);
  engine->SetSmoothingMode(vkdrw::SmoothingOff);
  engine->SetRenderingHint(vkdrw::TextHintPlain);
  *out = engine;
  return VK_SUCCESS;
}

// Gives the wrapped engine behind a recording one. For null or another kind of engine the answer
// is null, not the engine passed in.
vkdrw::Engine* CVKDocCoreDrawEngine::UnwrapEngine(vkdrw::Engine* engine) {
  auto* recording = dynamic_cast<CVKDocCoreDrawEngine*>(engine);
  return recording ? recording->W() : nullptr;
}

int32_t CVKDocCoreDrawEngine::DisposeObject(vkdrw::Disposable* object) {
  if (!object) return VK_ERR_INVALID_PARAMETER;
  auto* own = dynamic_cast<CVKDocCoreDisposable*>(object);
  // Objects that are not wrappers of this module are left alone and still reported as success. The
  // engine itself is skipped too, since deleting it here would destroy the object whose method is
  // running.
  if (!own || own == static_cast<CVKDocCoreDisposable*>(this)) return VK_SUCCESS;
  // The flag has to be set before the delete, because the destructor is the last code that can
  // read it.
  own->released = true;
  delete own;
  return VK_SUCCESS;
}

// ---- object creation ----

namespace {

// Wraps a new inner object; the inner object goes back to the engine when
// the wrapper cannot be made.
template <class Wrapper, class Inner>
Wrapper* WrapNew(Inner* inner, vkdrw::Engine* engine) {
  auto* wrapper = NewDrawObject<Wrapper>(inner, engine);
  // The callers pass W() as engine: the wrapped engine made the inner object, so it is the one to
  // take it back.
  if (!wrapper) engine->DisposeObject(inner);
  return wrapper;
}

}  // namespace

// Shows the pattern of the Create calls: the wrapped engine makes the real object, WrapNew puts a
// recording wrapper around it, and the caller gets the wrapper. The wrapped engine's status is
// passed on as it came, both on failure and on success.
int32_t CVKDocCoreDrawEngine::CreatePen(vkdrw::Pen** out, const vkdrw::Color* color, int32_t dash, double width) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Pen* inner = nullptr;
  int32_t status = W()->CreatePen(&inner, color, dash, width);
  if (status <= 0) return status;
  auto* pen = WrapNew<CVKDocCorePen>(inner, W());
  // The comma expression clears the caller's pointer and then returns the error. When the wrapped
  // engine fails above, the pointer is not touched.
  if (!pen) return *out = nullptr, VK_ERR_NO_MEMORY;
  *out = pen;
  return status;
}

int32_t CVKDocCoreDrawEngine::CreateSolidBrush(vkdrw::SolidBrush** out, const vkdrw::Color* color) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::SolidBrush* inner = nullptr;
  int32_t status = W()->CreateSolidBrush(&inner, color);
  if (status <= 0) return status;
  auto* brush = WrapNew<CVKDocCoreSolidBrush>(inner, W());
  if (!brush) return *out = nullptr, VK_ERR_NO_MEMORY;
  *out = brush;
  return status;
}

int32_t CVKDocCoreDrawEngine::CreateHatchBrush(vkdrw::HatchBrush** out, int32_t style, const vkdrw::Color* fore,
                                               const vkdrw::Color* back) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::HatchBrush* inner = nullptr;
  int32_t status = W()->CreateHatchBrush(&inner, style, fore, back);
  if (status <= 0) return status;
  auto* brush = WrapNew<CVKDocCoreHatchBrush>(inner, W());
  if (!brush) return *out = nullptr, VK_ERR_NO_MEMORY;
  // The wrapper keeps its own copy of the style and both colours beside the inner brush. A null
  // colour is kept as four zeros.
  brush->hatchStyle = style;
  brush->foreColor = ToDocColor(fore);
  brush->backColor = ToDocColor(back);
  *out = brush;
  return status;
}

// Unlike CreatePen, the gradient calls clear the caller's pointer at the start, so each later
// failure leaves it null.
int32_t CVKDocCoreDrawEngine::CreateLinearGradientBrush(vkdrw::LinearGradientBrush** out, const vkdrw::PointD* start,
                                                        const vkdrw::PointD* end, const vkdrw::Color* c1,
                                                        const vkdrw::Color* c2) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  vkdrw::LinearGradientBrush* inner = nullptr;
  int32_t status = W()->CreateLinearGradientBrush(&inner, start, end, c1, c2);
  if (status <= 0) return status;
  auto* brush = WrapNew<CVKDocCoreLinearGradientBrush>(inner, W());
  if (!brush) return VK_ERR_NO_MEMORY;
  // kind tells how the gradient was defined, and with it which fields were filled: 3 for two
  // points, 4 for a rectangle with an angle, 5 for a list of stops.
  brush->kind = 3;
  if (start) brush->start = *start;
  if (end) brush->end = *end;
  brush->startColor = ToDocColor(c1);
  brush->endColor = ToDocColor(c2);
  *out = brush;
  return status;
}

int32_t CVKDocCoreDrawEngine::CreateLinearGradientBrushFromRect(vkdrw::LinearGradientBrush** out,
                                                                const vkdrw::RectD* rect, const vkdrw::Color* c1,
                                                                const vkdrw::Color* c2, double angle,
                                                                int32_t option) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  vkdrw::LinearGradientBrush* inner = nullptr;
  int32_t status = W()->CreateLinearGradientBrushFromRect(&inner, rect, c1, c2, angle, option);
  if (status <= 0) return status;
  auto* brush = WrapNew<CVKDocCoreLinearGradientBrush>(inner, W());
  if (!brush) return VK_ERR_NO_MEMORY;
  brush->kind = 4;
  // The rectangle and angle are kept as given; start and end are not worked out from them here.
  if (rect) brush->rect = *rect;
  brush->startColor = ToDocColor(c1);
  brush->endColor = ToDocColor(c2);
  brush->angle = angle;
  *out = brush;
  return status;
}

int32_t CVKDocCoreDrawEngine::CreateLinearGradientBrushBlend(vkdrw::LinearGradientBrush** out,
                                                             const vkdrw::PointD* points, const uint32_t* colors,
                                                             const double* positions, int32_t count) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  vkdrw::LinearGradientBrush* inner = nullptr;
  int32_t status = W()->CreateLinearGradientBrushBlend(&inner, points, colors, positions, count);
  if (status <= 0) return status;
  auto* brush = WrapNew<CVKDocCoreLinearGradientBrush>(inner, W());
  if (!brush) return VK_ERR_NO_MEMORY;
  brush->kind = 5;
  // points must hold at least two entries when it is not null: the first is the start and the
  // second the end of the gradient.
  if (points) {
    brush->start = points[0];
    brush->end = points[1];
  }
  // Both lists are made even when there are no stops to copy, so a brush returned from here has
  // two lists, possibly empty.
  brush->stopColors = VkNewShared<std::vector<uint32_t>>(VK_SRC);
  brush->stopPositions = VkNewShared<std::vector<double>>(VK_SRC);
  bool copied = brush->stopColors && brush->stopPositions;
  if (copied && count > 0 && colors && positions) {
    // The two lists are filled side by side, so three stops give three colours and three
    // positions. assign may throw when memory is short, and the catch turns that into a status
    // instead of letting it leave the engine.
    try {
      brush->stopColors->assign(colors, colors + count);
      brush->stopPositions->assign(positions, positions + count);
    } catch (...) {
      copied = false;
    }
  }
  if (!copied) {
    delete brush;
    return VK_ERR_NO_MEMORY;
  }
  *out = brush;
  return status;
}

int32_t CVKDocCoreDrawEngine::CreatePath(vkdrw::GraphicsPath** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::GraphicsPath* inner = nullptr;
  int32_t status = W()->CreatePath(&inner);
  if (status <= 0) return status;
  auto* path = WrapNew<CVKDocCoreGraphicsPath>(inner, W());
  // The wrapper starts around an empty inner path; DrawPath later asks it to write itself into the
  // element.
  if (!path) return *out = nullptr, VK_ERR_NO_MEMORY;
  *out = path;
  return status;
}

// Makes the font through the wrapped engine and notes the family name as UTF-8, the size and the
// style in the wrapper.
int32_t CVKDocCoreDrawEngine::CreateFontW(vkdrw::Font** out, vkdrw::FontCollection* collection,
                                          const wchar_t* family, uint32_t style, double emSize) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Font* inner = nullptr;
  int32_t status = W()->CreateFontW(&inner, collection, family, style, emSize);
  if (status <= 0) return status;
  auto* font = WrapNew<CVKDocCoreFont>(inner, W());
  if (!font) return *out = nullptr, VK_ERR_NO_MEMORY;
  // Longer names are cut at a character boundary so the copy stays UTF-8.
  WIDE_2_UTF8 utf8(family, -1);
  // When the conversion gives no text, familyName stays as the constructor left it and the font is
  // still returned.
  if (utf8.text) {
    size_t n = static_cast<size_t>(utf8.length);
    if (n > sizeof font->familyName - 1) {
      // text[n] is the first byte left out. If it has the form 10xxxxxx, the cut falls inside a
      // character, so n moves back to that character's first byte. With "é" (C3 A9) split by the
      // limit, text[n] is A9, n steps back to C3, and the whole letter is dropped.
      n = sizeof font->familyName - 1;
      while (n > 0 && (static_cast<unsigned char>(utf8.text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(font->familyName, utf8.text, n);
    // n is at most one less than the array size, so the terminating zero fits.
    font->familyName[n] = '\0';
  }
  font->emSize = emSize;
  font->style = style;
  *out = font;
  return status;
}

int32_t CVKDocCoreDrawEngine::CreateFont(vkdrw::Font** out, vkdrw::FontCollection* collection, const char* family,
                                         uint32_t style, double emSize) {
  // The wide copy lives until this method returns, which covers the call. CreateFontW turns the
  // name back into UTF-8, so both entry points record it in the same form.
  UTF8_2_WIDE wide(family, -1);
  return CreateFontW(out, collection, wide.text, style, emSize);
}

int32_t CVKDocCoreDrawEngine::CreateStringFormat(vkdrw::StringFormat** out, int32_t a, int32_t b, int32_t c) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::StringFormat* inner = nullptr;
  int32_t status = W()->CreateStringFormat(&inner, a, b, c);
  if (status <= 0) return status;
  // The three settings go to the wrapped engine only; no copy is put into the wrapper here.
  auto* format = WrapNew<CVKDocCoreStringFormat>(inner, W());
  if (!format) return *out = nullptr, VK_ERR_NO_MEMORY;
  *out = format;
  return status;
}

// ---- shapes ----

int32_t CVKDocCoreDrawEngine::DrawLine(vkdrw::Pen* pen, double x1, double y1, double x2, double y2) {
  CVKDocCorePen* p = UsablePen(pen);
  // A missing or foreign pen is an error here, while DrawArc, DrawLines and the Bezier calls
  // record nothing and report success.
  if (!p) return VK_ERR_INVALID_PARAMETER;
  // The first argument is the shape's number and the lambda fills its element. The lambda captures
  // locals by reference, so it may only run during this call.
  return Record(1, [&](const ElementPtr& e) {
    VK_TRY(p->WriteToElement(e));
    double a[2] = {x1, y1}, b[2] = {x2, y2};
    VK_TRY(e->SetPOINTD(DrawKey(9), a));
    return e->SetPOINTD(DrawKey(10), b);
  });
}

int32_t CVKDocCoreDrawEngine::DrawLinePoints(vkdrw::Pen* pen, const vkdrw::PointD* p1, const vkdrw::PointD* p2) {
  // The points are read right here, so null has to be refused first. The other calls that take a
  // rectangle by pointer do the same.
  if (!p1 || !p2) return VK_ERR_INVALID_PARAMETER;
  return DrawLine(pen, p1->x, p1->y, p2->x, p2->y);
}

int32_t CVKDocCoreDrawEngine::DrawPath(vkdrw::Pen* pen, vkdrw::Brush* brush, vkdrw::GraphicsPath* path) {
  auto* g = dynamic_cast<CVKDocCoreGraphicsPath*>(path);
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  // Nothing would be visible without a path, or without a pen or brush, so no element is recorded
  // and the call still succeeds.
  if (!g || (!p && !b)) return VK_SUCCESS;
  // DrawPointsWithTypes records under the same shape number, 10. Here the path wrapper writes its
  // own data instead of arrays from the caller.
  return Record(10, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    return g->WriteToElement(e);
  });
}

int32_t CVKDocCoreDrawEngine::DrawRectangle(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w,
                                            double h) {
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  if (!p && !b) return VK_SUCCESS;
  return Record(2, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    // Stored as position and size, not as two corners: a rectangle at 10, 20 that is 30 wide and
    // 40 high becomes 10, 20, 30, 40. Key 13 has this form for each shape given by a rectangle.
    double r[4] = {x, y, w, h};
    return e->SetRECTD(DrawKey(13), r);
  });
}

int32_t CVKDocCoreDrawEngine::DrawRectangleRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawRectangle(pen, brush, r->x, r->y, r->width, r->height);
}

int32_t CVKDocCoreDrawEngine::DrawRoundedRectangle(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y,
                                                   double w, double h, double cw, double ch) {
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  if (!p && !b) return VK_SUCCESS;
  return Record(3, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    double r[4] = {x, y, w, h};
    VK_TRY(e->SetRECTD(DrawKey(13), r));
    // The corner width and height have keys of their own beside the rectangle, and are stored
    // without being limited to its size.
    VK_TRY(e->SetDOUBLE(DrawKey(16), cw));
    return e->SetDOUBLE(DrawKey(17), ch);
  });
}

int32_t CVKDocCoreDrawEngine::DrawRoundedRectangleRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r,
                                                       double cw, double ch) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawRoundedRectangle(pen, brush, r->x, r->y, r->width, r->height, cw, ch);
}

int32_t CVKDocCoreDrawEngine::DrawEllipse(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w,
                                          double h) {
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  if (!p && !b) return VK_SUCCESS;
  // The element has the same keys as a rectangle's; the shape number 4 alone tells the two apart.
  return Record(4, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    double r[4] = {x, y, w, h};
    return e->SetRECTD(DrawKey(13), r);
  });
}

int32_t CVKDocCoreDrawEngine::DrawEllipseRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawEllipse(pen, brush, r->x, r->y, r->width, r->height);
}

int32_t CVKDocCoreDrawEngine::DrawArc(vkdrw::Pen* pen, double x, double y, double w, double h, double start,
                                      double sweep) {
  CVKDocCorePen* p = UsablePen(pen);
  if (!p) return VK_SUCCESS;
  return Record(5, [&](const ElementPtr& e) {
    VK_TRY(p->WriteToElement(e));
    double r[4] = {x, y, w, h};
    VK_TRY(e->SetRECTD(DrawKey(13), r));
    // Start and sweep are stored as given, without bringing them into one turn. DrawPie uses the
    // same two keys.
    VK_TRY(e->SetDOUBLE(DrawKey(19), start));
    return e->SetDOUBLE(DrawKey(20), sweep);
  });
}

int32_t CVKDocCoreDrawEngine::DrawArcRect(vkdrw::Pen* pen, const vkdrw::RectD* r, double start, double sweep) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawArc(pen, r->x, r->y, r->width, r->height, start, sweep);
}

int32_t CVKDocCoreDrawEngine::DrawPie(vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y, double w, double h,
                                      double start, double sweep) {
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  // A pie can be filled, so a brush alone is enough, unlike the arc, which needs a pen.
  if (!p && !b) return VK_SUCCESS;
  return Record(6, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    double r[4] = {x, y, w, h};
    VK_TRY(e->SetRECTD(DrawKey(13), r));
    VK_TRY(e->SetDOUBLE(DrawKey(19), start));
    return e->SetDOUBLE(DrawKey(20), sweep);
  });
}

int32_t CVKDocCoreDrawEngine::DrawPieRect(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::RectD* r, double start,
                                          double sweep) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawPie(pen, brush, r->x, r->y, r->width, r->height, start, sweep);
}

int32_t CVKDocCoreDrawEngine::DrawPolygon(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::PointD* points,
                                          int32_t count, int32_t fillMode) {
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  if (!p && !b) return VK_SUCCESS;
  return Record(7, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    // A PointD is two doubles, hence 16 bytes each. The number of points is not stored separately;
    // it follows from the length of the block.
    VK_TRY(SetPoints(*e, 22, points, count, 16));
    return e->SetUINT32(DrawKey(21), static_cast<uint32_t>(fillMode));
  });
}

int32_t CVKDocCoreDrawEngine::DrawLines(vkdrw::Pen* pen, const vkdrw::PointD* points, int32_t count) {
  CVKDocCorePen* p = UsablePen(pen);
  if (!p) return VK_SUCCESS;
  // Has the same point block as the polygon, but no brush and no fill mode, as the line stays
  // open.
  return Record(8, [&](const ElementPtr& e) {
    VK_TRY(p->WriteToElement(e));
    return SetPoints(*e, 22, points, count, 16);
  });
}

int32_t CVKDocCoreDrawEngine::DrawPointsWithTypes(vkdrw::Pen* pen, vkdrw::Brush* brush, const vkdrw::PointD* points,
                                                  const int32_t* types, int32_t count, int32_t fillMode) {
  CVKDocCorePen* p = UsablePen(pen);
  CVKDocCoreBrush* b = UsableBrush(brush);
  if (!p && !b) return VK_SUCCESS;
  return Record(10, [&](const ElementPtr& e) {
    VK_TRY(WritePenBrush(p, b, e));
    VK_TRY(SetPoints(*e, 22, points, count, 16));
    // types runs parallel to points and needs count entries of four bytes each: four points give
    // blocks of 64 and 16 bytes.
    VK_TRY(SetPoints(*e, 23, types, count, 4));
    return e->SetUINT32(DrawKey(21), static_cast<uint32_t>(fillMode));
  });
}

int32_t CVKDocCoreDrawEngine::DrawPathData(vkdrw::Pen* pen, vkdrw::Brush* brush, vkdrw::PathData* data,
                                           int32_t fillMode) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  // The arrays stay with data and are only borrowed for the call below, so data must live until it
  // returns.
  int32_t count = data->GetCount();
  const int32_t* types = data->GetTypes();
  const vkdrw::PointD* points = data->GetPoints();
  return DrawPointsWithTypes(pen, brush, points, types, count, fillMode);
}

int32_t CVKDocCoreDrawEngine::DrawBezier(vkdrw::Pen* pen, const vkdrw::PointD* p1, const vkdrw::PointD* p2,
                                         const vkdrw::PointD* p3, const vkdrw::PointD* p4) {
  CVKDocCorePen* p = UsablePen(pen);
  // The pen is checked before the points, so a call without a usable pen succeeds even when points
  // are null.
  if (!p) return VK_SUCCESS;
  if (!p1 || !p2 || !p3 || !p4) return VK_ERR_INVALID_PARAMETER;
  return Record(9, [&](const ElementPtr& e) {
    VK_TRY(p->WriteToElement(e));
    // SetPOINTD reads two doubles from this address, which relies on y following x directly in
    // PointD.
    VK_TRY(e->SetPOINTD(DrawKey(9), &p1->x));
    VK_TRY(e->SetPOINTD(DrawKey(10), &p2->x));
    VK_TRY(e->SetPOINTD(DrawKey(11), &p3->x));
    return e->SetPOINTD(DrawKey(12), &p4->x);
  });
}

int32_t CVKDocCoreDrawEngine::DrawBeziers(vkdrw::Pen* pen, const vkdrw::PointD* points, int32_t count) {
  CVKDocCorePen* p = UsablePen(pen);
  if (!p) return VK_SUCCESS;
  // Takes the points as one block under key 22, where DrawBezier puts its four points under
  // separate keys.
  return Record(11, [&](const ElementPtr& e) {
    VK_TRY(p->WriteToElement(e));
    return SetPoints(*e, 22, points, count, 16);
  });
}

// ---- graphics state ----

int CVKDocCoreDrawEngine::WriteElementState(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  VK_MATRIX m{};
  // The transform is read back from the wrapped engine, so no second copy has to be kept in step
  // with it.
  VK_TRY(W()->GetTransform(&m));
  // An identity transform is not written, so an element without key 5 was drawn untransformed. In
  // the same way, an element gets clip data only while a clip is set.
  if (!V_Matrix_IsIdentity(&m)) VK_TRY(element->SetMATRIX(DrawKey(5), &m));
  if (clip_) VK_TRY(clip_->WriteToElement(element));
  return VK_SUCCESS;
}

// Makes the clip path on first use. mode changes only then: a first call asking to intersect is
// carried out as a replace, while a second call keeps its intersect, since there is now something
// to combine with.
int CVKDocCoreDrawEngine::EnsureClip(int32_t* mode) {
  if (clip_) return VK_SUCCESS;
  VK_TRY(CVKDocCoreClipPath::Make(W(), &clip_));
  *mode = vkdrw::CombineReplace;  // the first combination replaces whatever the caller asked
  return VK_SUCCESS;
}

// Only clip_ changes here; WriteElementState puts it on elements. mode is this method's own copy,
// so EnsureClip may overwrite it without the caller noticing.
int32_t CVKDocCoreDrawEngine::SetClipRect(const vkdrw::RectD* rect, int32_t mode) {
  VK_TRY(EnsureClip(&mode));
  return clip_->CombineRect(rect, mode);
}

int32_t CVKDocCoreDrawEngine::SetClipPath(vkdrw::GraphicsPath* path, int32_t mode) {
  VK_TRY(EnsureClip(&mode));
  return clip_->CombinePath(path, mode);
}

int32_t CVKDocCoreDrawEngine::ResetClip() {
  // Also called when no clip is set, so Free has to accept null.
  CVKDocCoreClipPath::Free(clip_);
  // The null tells EnsureClip to start a new clip path, and WriteElementState to write none.
  clip_ = nullptr;
  return VK_SUCCESS;
}

// Remembers the clip and the wrapped engine's state under a new id. 0 means failure and is never
// given to a saved state.
uint64_t CVKDocCoreDrawEngine::SaveState() {
  auto state = VkNewShared<CVKDocCoreDrawGraphicsState>(VK_SRC);
  if (!state) return 0;
  // The clip is copied before the wrapped engine saves, so a failed copy leaves no save behind
  // there. A copy is needed because later calls go on changing clip_.
  if (clip_ && CVKDocCoreClipPath::Clone(clip_, &state->clip) <= 0) return 0;
  state->token = W()->SaveState();
  // Skips 0 should the counter ever wrap round, since 0 is the failure value.
  uint64_t id = nextStateId_ ? nextStateId_ : 1;
  nextStateId_ = id + 1;
  state->id = id;
  try {
    // The newest state goes to the front, an order RestoreState depends on.
    savedStates_.push_front(state);
  } catch (...) {
    // The wrapped engine saved too; its save is simply never restored.
    return 0;
  }
  return id;
}

int32_t CVKDocCoreDrawEngine::RestoreState(uint64_t id) {
  auto found = savedStates_.begin();
  while (found != savedStates_.end() && (*found)->id != id) ++found;
  // An id of 0, or one already restored or dropped, changes nothing and is not an error.
  if (id == 0 || found == savedStates_.end()) return VK_SUCCESS;
  CVKDocCoreClipPath::Free(clip_);
  // The saved clip is handed over, not copied. Clearing the state's pointer next leaves clip_ as
  // its one owner when the state is erased below.
  clip_ = (*found)->clip;
  (*found)->clip = nullptr;
  // The token has to be used before the erase, which destroys the state it is read from.
  W()->RestoreState((*found)->token);
  // Drops the restored state and those saved after it, which stand before it in the list. With ids
  // 3, 2, 1 in the list, restoring 2 leaves only 1.
  savedStates_.erase(savedStates_.begin(), std::next(found));
  return VK_SUCCESS;
}
