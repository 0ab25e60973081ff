// DRWRender: every Render primitive carried out on a vkdrw::Engine.
#include "DRWRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cmath>
#include <new>

#include "vkkrn_memory.h"

namespace {

// Takes a colour with red in the low byte, then green, then blue, and drops the top byte:
// 0x00332211 gives red 0x11, green 0x22 and blue 0x33. Alpha comes from the caller and is opaque
// by default.
vkdrw::Color ToColor(uint32_t c, uint8_t alpha = 255) {
  return vkdrw::Color{alpha, static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
                      static_cast<uint8_t>((c >> 16) & 0xFF)};
}

// The way back for colour words read from the engine, where alpha is the lowest byte and red,
// green and blue follow: 0x332211FF gives 0x332211. Alpha is lost, so GetLogPen tests it
// separately.
uint32_t FromColorWord(uint32_t w) { return ((w >> 8) & 0xFF) | (((w >> 16) & 0xFF) << 8) | ((w >> 24) << 16); }

// A null pen (style 5) outlines nothing: the engine gets a transparent one.
uint8_t PenAlpha(unsigned style) { return (style & 0xF) == 5 ? 0 : 255; }

int32_t EngineDash(unsigned style) {
  // Bit 0x10000 is stripped so that a style such as 0x10002 still yields dash 2. Whatever is not
  // between 1 and 4 then becomes 0, including the null pen's 5, which PenAlpha hides instead.
  unsigned s = style & ~0x10000u;
  return (s >= 1 && s <= 4) ? static_cast<int32_t>(s) : 0;
}

// The engine takes origin and size, not two corners: (10, 20, 110, 70) becomes 10, 20 with width
// 100 and height 50. Subtracting in double keeps corners that are far apart from overflowing int.
vkdrw::RectD ToRectD(int l, int t, int r, int b) {
  return vkdrw::RectD{static_cast<double>(l), static_cast<double>(t), static_cast<double>(r) - l,
                      static_cast<double>(b) - t};
}

template <typename T>
void Dispose(vkdrw::Engine* e, T*& object) {
  if (object && e) e->DisposeObject(object);
  object = nullptr;
}

}  // namespace

DRWRender::DRWRender() = default;

DRWRender::~DRWRender() {
  // The objects are disposed through the engine, so Release has to run before the engine is
  // destroyed. An engine borrowed through Begin is left alone.
  Release();
  if (ownsEngine_ && engine_) V_Drw_Destroy(engine_);
  engine_ = nullptr;
}

void DRWRender::Release() {
  Render::End();
  if (engine_) {
    // The selected pen, brush or font may be the default one, and disposing it under both names
    // would free it twice, so the alias is nulled first. Another object still selected is disposed
    // here too, so its creator must not delete it afterwards.
    if (pen_ == defaultPen_) pen_ = nullptr;
    Dispose(engine_, pen_);
    Dispose(engine_, defaultPen_);
    if (brush_ == defaultBrush_) brush_ = nullptr;
    Dispose(engine_, brush_);
    Dispose(engine_, defaultBrush_);
    if (font_ == defaultFont_) font_ = nullptr;
    Dispose(engine_, font_);
    Dispose(engine_, defaultFont_);
    Dispose(engine_, textBrush_);
    Dispose(engine_, format_);
    Dispose(engine_, path_);
  }
  std::free(heap_);
  heap_ = nullptr;
}

void DRWRender::End() { Release(); }

int DRWRender::SetUp(int erase) {
  if (!drawing && erase) return VK_SUCCESS;
  pen_ = defaultPen_ = nullptr;
  vkdrw::Color white{255, 255, 255, 255};
  vkdrw::Pen* dp = nullptr;
  int r = engine_->CreatePen(&dp, &white, 0, 1.0);
  if (r != VK_SUCCESS) {
    Release();
    return r;
  }
  defaultPen_ = dp;
  std::memset(&logPen, 0, sizeof(logPen));
  int32_t dash = dp->GetDashStyle();
  logPen.style = (dash >= 1 && dash <= 4) ? dash : 0;
  logPen.width = static_cast<uint32_t>(VecClampRound(dp->GetWidth()));
  logPen.colour = FromColorWord(dp->GetColor());
  brush_ = defaultBrush_ = nullptr;
  if (erase) {
    vkdrw::Color bg = ToColor(drawing->backgroundColour);
    vkdrw::SolidBrush* b = nullptr;
    r = engine_->CreateSolidBrush(&b, &bg);
    if (r != VK_SUCCESS) {
      Release();
      return r;
    }
    const VecRect& v = drawing->viewport;
    vkdrw::RectD rect = ToRectD(v.left, v.top, v.right, v.bottom);
    r = engine_->DrawRectangleRect(nullptr, b, &rect);
    engine_->DisposeObject(b);
    if (r != VK_SUCCESS) {
      Release();
      return r;
    }
  }
  // font_ must be null before CreateFontIndirect runs, because that reads the selected font when
  // there is one.
  font_ = defaultFont_ = nullptr;
  VecLogFont lf;
  std::memset(&lf, 0, sizeof(lf));
  // Twelve points in device pixels, negative because log fonts mark a character height that way:
  // at 96 dpi, 12 * 96 / 72 is 16, so the height is -16.
  lf.height = -VecClampRound(12 * engine_->GetDpi() / 72);
  std::strcpy(lf.faceName, "Arial");
  defaultFont_ = CreateFontIndirect(&lf);
  if (!defaultFont_) {
    Release();
    return VK_ERR_NO_MEMORY;
  }
  vkdrw::Color black{255, 0, 0, 0};
  r = engine_->CreateSolidBrush(&textBrush_, &black);
  if (r == VK_SUCCESS) r = engine_->CreateStringFormat(&format_, 0, 0, 0);
  if (r != VK_SUCCESS) {
    Release();
    return r;
  }
  std::memset(&logFont, 0, sizeof(logFont));
  fillMode_ = 1;
  curX_ = curY_ = 0;
  return VK_SUCCESS;
}

int DRWRender::Attach(vkdrw::Engine* engine) {
  Render::Attach(engine);
  engine_ = engine;
  // The renderer keeps the engine only if SetUp succeeds. On failure engine_ is nulled, so the
  // destructor does not destroy it and the caller still has to, as CreateRendererOnEngine does.
  ownsEngine_ = 1;
  int r = SetUp(0);
  if (r != VK_SUCCESS) engine_ = nullptr;
  return r;
}

int DRWRender::Begin(vkdrw::Engine* engine, VecDrawing* d, int erase) {
  int r = Render::Begin(engine, d, erase);
  if (r != VK_SUCCESS) return r;
  engine_ = engine;
  ownsEngine_ = 0;
  r = SetUp(erase);
  if (r != VK_SUCCESS) engine_ = nullptr;
  return r;
}

int DRWRender::SelectClipPath(int) {
  if (path_) return engine_->SetClipPath(path_, vkdrw::CombineReplace) == VK_SUCCESS ? 1 : 0;
  engine_->ResetClip();
  return 1;
}

int DRWRender::ResetClip() { return engine_->ResetClip(); }

// The clip's bounds need not lie inside the target, so both are asked for:
// the target's own bounds show once the clip is set aside for a moment.
int DRWRender::VisibleBounds(double min[2], double max[2]) {
  if (!engine_) return VK_ERR_INVALID_PARAMETER;
  vkdrw::RectD clip{}, whole{};
  if (engine_->GetClipBounds(&clip) != VK_SUCCESS) return VK_ERR_INVALID_PARAMETER;
  const uint64_t saved = engine_->SaveState();
  if (!saved) return VK_ERR_NO_MEMORY;
  engine_->ResetClip();
  const int32_t got = engine_->GetClipBounds(&whole);
  engine_->RestoreState(saved);
  if (got != VK_SUCCESS) return VK_ERR_INVALID_PARAMETER;
  // The two rectangles are intersected edge by edge: a clip from 0 to 500 on a target from 0 to
  // 200 gives 0 to 200. Rectangles that do not meet leave min above max with a success status,
  // which callers have to expect.
  min[0] = std::max(clip.x, whole.x);
  min[1] = std::max(clip.y, whole.y);
  max[0] = std::min(clip.x + clip.width, whole.x + whole.width);
  max[1] = std::min(clip.y + clip.height, whole.y + whole.height);
  for (int i = 0; i < 2; i++)
    if (!std::isfinite(min[i]) || !std::isfinite(max[i])) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

int DRWRender::GradientFill(const VecRect* rect, int, uint32_t from, uint32_t to, unsigned steps) {
  if (!rect || steps < 2 || steps > 256) return VK_ERR_INVALID_PARAMETER;
  if (rect->right - rect->left <= 0 || rect->bottom == rect->top) return VK_SUCCESS;
  vkdrw::RectD r = ToRectD(rect->left, rect->top, rect->right, rect->bottom);
  // While a path is being collected, colours have no meaning, so just the rectangle joins the
  // path. DrawBitmap does the same.
  if (path_) {
    path_->AddRectangleRect(&r);
    return VK_SUCCESS;
  }
  vkdrw::Color a = ToColor(from), b = ToColor(to);
  vkdrw::LinearGradientBrush* g = nullptr;
  int s = engine_->CreateLinearGradientBrushFromRect(&g, &r, &a, &b, 0.0);
  if (s != VK_SUCCESS) return s;
  engine_->DrawRectangleRect(nullptr, g, &r);
  engine_->DisposeObject(g);
  return VK_SUCCESS;
}

int DRWRender::DrawBitmap(BITMAPHANDLE* bitmap, const VecRect* source, const VecRect* dst) {
  vkdrw::RectD d = ToRectD(dst->left, dst->top, dst->right, dst->bottom);
  if (path_) return path_->AddRectangleRect(&d);
  vkdrw::RectD s{0, 0, 0, 0};
  if (source) s = ToRectD(source->left, source->top, source->right, source->bottom);
  return engine_->DrawImage(bitmap, &d, &s, 1.0);
}

RenderPen* DRWRender::SetPen(RenderPen* pen) {
  RenderPen* old = pen_;
  pen_ = pen;
  return old;
}

int DRWRender::DeletePen(RenderPen* pen) { return engine_->DisposeObject(pen) == VK_SUCCESS ? 1 : 0; }

RenderPen* DRWRender::CreatePenIndirect(unsigned style, unsigned width, const VecLogBrush* brush, unsigned,
                                        const unsigned*) {
  vkdrw::Color c = ToColor(brush ? brush->colour : 0, PenAlpha(style));
  vkdrw::Pen* p = nullptr;
  return engine_->CreatePen(&p, &c, EngineDash(style), static_cast<double>(width)) == VK_SUCCESS ? p : nullptr;
}

RenderPen* DRWRender::CreatePen(unsigned style, unsigned width, uint32_t colour) {
  vkdrw::Color c = ToColor(colour, PenAlpha(style));
  vkdrw::Pen* p = nullptr;
  return engine_->CreatePen(&p, &c, EngineDash(style), static_cast<double>(width)) == VK_SUCCESS ? p : nullptr;
}

void DRWRender::GetLogPen(RenderLogPen* out) {
  std::memset(out, 0, sizeof(*out));
  if (!pen_) return;
  int32_t dash = pen_->GetDashStyle();
  out->style = (dash >= 1 && dash <= 4) ? dash : 0;
  out->width = static_cast<uint32_t>(VecClampRound(pen_->GetWidth()));
  out->colour = FromColorWord(pen_->GetColor());
  // Alpha 0 is how a null pen was created, so it is reported as style 5 again, whatever dash the
  // engine holds.
  if ((pen_->GetColor() & 0xFF) == 0) out->style = 5;
}

RenderBrush* DRWRender::SetBrush(RenderBrush* brush) {
  RenderBrush* old = brush_;
  brush_ = brush;
  return old;
}

int DRWRender::DeleteBrush(RenderBrush* brush) { return engine_->DisposeObject(brush) == VK_SUCCESS ? 1 : 0; }

void DRWRender::RestoreBrush(RenderBrush* brush, int created) {
  brush_ = brush;
  brushCreated_ = created;
}

RenderBrush* DRWRender::CreateBrushIndirect(const VecLogBrush* b) {
  // Style 1 is the hollow brush. It becomes a fully transparent solid brush and not a null
  // pointer, so null keeps meaning that creation failed.
  if (b->style == 1) {
    vkdrw::Color clear{0, 255, 255, 255};
    vkdrw::SolidBrush* s = nullptr;
    return engine_->CreateSolidBrush(&s, &clear) == VK_SUCCESS ? s : nullptr;
  }
  vkdrw::Color c = ToColor(b->colour);
  if (b->style == 2) {
    static const int32_t kHatch[6] = {vkdrw::HatchHorizontal, vkdrw::HatchVertical, vkdrw::HatchBackwardDiagonal,
                                      vkdrw::HatchForwardDiagonal, vkdrw::HatchCross, vkdrw::HatchDiagonalCross};
    int32_t h = b->hatch < 6 ? kHatch[b->hatch] : vkdrw::HatchHorizontal;
    vkdrw::Color back{0, 255, 255, 255};
    vkdrw::HatchBrush* hb = nullptr;
    return engine_->CreateHatchBrush(&hb, h, &c, &back) == VK_SUCCESS ? hb : nullptr;
  }
  vkdrw::SolidBrush* s = nullptr;
  return engine_->CreateSolidBrush(&s, &c) == VK_SUCCESS ? s : nullptr;
}

RenderFont* DRWRender::SetFont(RenderFont* font) {
  RenderFont* old = font_;
  font_ = font;
  if (font) GetLogFont(&logFont);
  return old;
}

int DRWRender::DeleteFont(RenderFont* font) { return engine_->DisposeObject(font) == VK_SUCCESS ? 1 : 0; }

int DRWRender::GetLogFont(VecLogFont* out) {
  if (!font_) return 0;
  std::memset(out, 0, sizeof(*out));
  out->height = -VecClampRound(font_->GetEmSize() * 96 / 72);
  uint32_t style = font_->GetStyle();
  if (style & vkdrw::FontStyleBold) out->weight = 700;
  out->italic = (style & vkdrw::FontStyleItalic) ? 1 : 0;
  out->underline = (style & vkdrw::FontStyleUnderline) ? 1 : 0;
  out->strikeOut = (style & vkdrw::FontStyleStrikeout) ? 1 : 0;
  return font_->GetFamilyName(out->faceName, sizeof(out->faceName)) == VK_SUCCESS ? 1 : 0;
}

RenderFont* DRWRender::CreateFontIndirect(const VecLogFont* lf) {
  uint32_t style = (lf->weight > 699 ? 1u : 0u) | (lf->italic ? 2u : 0u) | (lf->underline ? 4u : 0u) |
                   (lf->strikeOut ? 8u : 0u);
  double dpi = engine_->GetDpi();
  if (!(dpi > 0)) dpi = 96;
  // A 32-byte face name may fill its array without a terminator, so it is copied into 33 bytes and
  // ended there.
  char face[33];
  std::memcpy(face, lf->faceName, 32);
  face[32] = 0;
  vkdrw::Font* f = nullptr;
  // The height goes from pixels to points: -16 at 96 dpi gives 16 * 72 / 96 = 12.
  if (engine_->CreateFont(&f, nullptr, face, style, -(lf->height * 72.0) / dpi) != VK_SUCCESS) return nullptr;
  // This reads font_ and not the new font, so the selected font must still be alive whenever a
  // font is created.
  if (font_) GetLogFont(&logFont);
  return f;
}

int DRWRender::GetTextMetrics(int32_t v[8]) {
  if (!font_) return 0;
  vkdrw::FontMetrics m = font_->GetMetrics(engine_, engine_->GetDpi());
  // Just the first eight values are copied. ScaleFontToMetrics relies on v[1] being the ascent and
  // v[7] the average character width, so the order must stay.
  const int32_t all[9] = {m.height, m.ascent, m.descent, m.reserved3, m.reserved4, m.typoAscent,
                          m.typoDescent, m.avgCharWidth, m.maxCharWidth};
  std::memcpy(v, all, 8 * sizeof(int32_t));
  return 1;
}

int DRWRender::MoveTo(int x, int y, VecDevicePoint* previous) {
  if (previous) *previous = {curX_, curY_};
  curX_ = x;
  curY_ = y;
  return 1;
}

int DRWRender::LineTo(int x, int y) {
  int r = path_ ? path_->AddLine(curX_, curY_, x, y) : engine_->DrawLine(pen_, curX_, curY_, x, y);
  if (r != VK_SUCCESS) return 0;
  curX_ = x;
  curY_ = y;
  return 1;
}

int DRWRender::Rectangle(int l, int t, int r, int b) {
  vkdrw::RectD rect = ToRectD(l, t, r, b);
  int s = path_ ? path_->AddRectangleRect(&rect) : engine_->DrawRectangleRect(pen_, brush_, &rect);
  return s == VK_SUCCESS ? 1 : 0;
}

int DRWRender::Ellipse(int l, int t, int r, int b) {
  vkdrw::RectD rect = ToRectD(l, t, r, b);
  int s = path_ ? path_->AddEllipseRect(&rect) : engine_->DrawEllipseRect(pen_, brush_, &rect);
  return s == VK_SUCCESS ? 1 : 0;
}

int DRWRender::PolyBezierTo(const VecDevicePoint* p, int count) {
  if (count == 0) return 1;
  int ok = 0;
  // Each group of three points continues from the current point, which advances curve by curve, so
  // after a failure it stands at the end of the last good one. Seven points make two curves and
  // the seventh is ignored; one or two points draw nothing and return 0.
  for (int i = 0; i + 3 <= count; i += 3) {
    vkdrw::PointD p0{double(curX_), double(curY_)}, p1{double(p[i].x), double(p[i].y)},
        p2{double(p[i + 1].x), double(p[i + 1].y)}, p3{double(p[i + 2].x), double(p[i + 2].y)};
    int r = path_ ? path_->AddBezier(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y)
                  : engine_->DrawBezier(pen_, &p0, &p1, &p2, &p3);
    ok = r == VK_SUCCESS;
    if (!ok) break;
    curX_ = p[i + 2].x;
    curY_ = p[i + 2].y;
  }
  return ok;
}

const vkdrw::PointD* DRWRender::ToDoubles(const VecDevicePoint* p, unsigned count) {
  vkdrw::PointD* out = scratch_;
  // Up to 40 points fit the member array; larger sets take a heap block that replaces the previous
  // one. The renderer keeps ownership and the result holds until the next call, so two converted
  // lists cannot be in use together.
  if (count > 40) {
    std::free(heap_);
    heap_ = static_cast<vkdrw::PointD*>(std::malloc(sizeof(vkdrw::PointD) * count));
    if (!heap_) return nullptr;
    out = heap_;
  }
  for (unsigned i = 0; i < count; i++) out[i] = {static_cast<double>(p[i].x), static_cast<double>(p[i].y)};
  return out;
}

int DRWRender::Polygon(const VecDevicePoint* p, unsigned count) {
  if (count == 0) return 1;
  const vkdrw::PointD* d = ToDoubles(p, count);
  if (!d) return VK_ERR_NO_MEMORY;
  int32_t n = static_cast<int32_t>(count);
  if (path_) return path_->AddPolygon(d, n);
  return engine_->DrawPolygon(pen_, brush_, d, n, fillMode_ == 1 ? vkdrw::FillAlternate : vkdrw::FillWinding);
}

int DRWRender::Polyline(const VecDevicePoint* p, unsigned count) {
  if (count == 0) return 1;
  const vkdrw::PointD* d = ToDoubles(p, count);
  if (!d) return VK_ERR_NO_MEMORY;
  int32_t n = static_cast<int32_t>(count);
  return path_ ? path_->AddLines(d, n) : engine_->DrawLines(pen_, d, n);
}

int DRWRender::PolyBezier(const VecDevicePoint* p, unsigned count) {
  if (count == 0) return 1;
  const vkdrw::PointD* d = ToDoubles(p, count);
  if (!d) return VK_ERR_NO_MEMORY;
  int32_t n = static_cast<int32_t>(count);
  return path_ ? path_->AddBeziers(d, n) : engine_->DrawBeziers(pen_, d, n);
}

int DRWRender::BeginPath() {
  // A path still being collected is discarded first. Once path_ is set, the primitives add to it
  // instead of painting, until AbortPath or Release.
  if (path_) AbortPath();
  return engine_->CreatePath(&path_);
}

// Closes the current figure but keeps path_ set, since filling, stroking, clipping and GetPath
// still need it.
int DRWRender::EndPath() { return path_ ? path_->CloseFigure() : VK_ERR_INVALID_PARAMETER; }

int DRWRender::GetPath(VecDevicePoint* points, uint8_t* types, int count) {
  if (!path_) return VK_ERR_INVALID_PARAMETER;
  vkdrw::PathData* data = nullptr;
  if (path_->GetPathData(&data) != VK_SUCCESS || !data) return 0;
  int n = data->GetCount();
  // A count of 0 asks for the size: the number of points is returned and nothing is written.
  // Otherwise at most count points are copied and the result is 1, so the arrays have to be sized
  // by a first call.
  if (count == 0) {
    engine_->DisposeObject(data);
    return n;
  }
  const vkdrw::PointD* p = data->GetPoints();
  const int32_t* t = data->GetTypes();
  for (int i = 0; i < n && i < count; i++) {
    points[i] = {VecClampRound(p[i].x), VecClampRound(p[i].y)};
    types[i] = static_cast<uint8_t>(t[i] & 7);
  }
  engine_->DisposeObject(data);
  return 1;
}

void DRWRender::StartFigure() {
  if (path_) path_->StartFigure();
}

int DRWRender::AbortPath() {
  if (!path_) return 0;
  engine_->DisposeObject(path_);
  path_ = nullptr;
  return 1;
}

int DRWRender::FillPath() { return path_ && engine_->DrawPath(nullptr, brush_, path_) == VK_SUCCESS ? 1 : 0; }

int DRWRender::StrokeAndFillPath() { return path_ && engine_->DrawPath(pen_, brush_, path_) == VK_SUCCESS ? 1 : 0; }

void DRWRender::SetTextAlign(unsigned flags) {
  textAlign_ = flags;
  if (!format_) return;
  // Value 6 contains the bit of value 2, so the full mask is tested first: 6 gives alignment 1, 2
  // gives 2 and neither gives 0.
  format_->SetAlignment((flags & 6) == 6 ? 1 : ((flags & 2) ? 2 : 0));
  if ((flags & 0x18) == 0x18)
    format_->SetAlignment(4);
  else
    format_->SetLineAlignment((flags & 8) ? 2 : 0);
}

void DRWRender::SetTextColor(uint32_t colour) {
  if (!textBrush_) return;
  // The top byte is masked off because FromColorWord never sets it; a colour with that byte in use
  // would otherwise never compare equal, and the brush would be rewritten on each call.
  if (FromColorWord(textBrush_->GetColor()) != (colour & 0xFFFFFF)) {
    vkdrw::Color c = ToColor(colour);
    textBrush_->SetColor(&c);
  }
}

int DRWRender::TextOut(int x, int y, const char* text, int length) {
  if (!text) return 0;
  if (length == -1) length = static_cast<int>(std::strlen(text));
  vkdrw::PointD p{static_cast<double>(x), static_cast<double>(y)};
  int r = path_ ? path_->AddString(engine_, text, length, font_, &p, format_)
                : engine_->DrawStringAt(text, length, font_, textBrush_, &p, format_);
  return r == VK_SUCCESS ? 1 : 0;
}

int DRWRender::GetTextExtent(const char* text, int length, int32_t size[2]) {
  size[0] = size[1] = 0;
  if (!text) return 0;
  if (length == -1) length = static_cast<int>(std::strlen(text));
  double s[2] = {0, 0};
  if (engine_->MeasureString(text, length, font_, s) != VK_SUCCESS) return 0;
  size[0] = VecClampRound(s[0]);
  size[1] = VecClampRound(s[1]);
  return 1;
}

void DRWRender::GetDefaultFace(char* face, int reserved, int fixedPitch) {
  DefaultFaceForEngine(engine_->GetEngineKind(), face, reserved, fixedPitch);
}

int DRWRender::GetDpi() { return VecClampRound(engine_->GetDpi()); }

vkdrw::Matrix DRWRender::GetTransform(vkdrw::Matrix* out) {
  if (engine_->GetTransform(out) != VK_SUCCESS) *out = vkdrw::Matrix{1, 0, 0, 1, 0, 0, 0, 0};
  return *out;
}

int DRWRender::SetTransform(const vkdrw::Matrix* m) { return engine_->SetTransform(m); }

int DRWRender::SpaceWidth(RenderFont* font) {
  // Measuring works on the selected font, so the previous one is put back afterwards.
  // FitFontToSpaceWidth takes a result of 0 as a reason to stop, since it divides by the width.
  RenderFont* prev = SetFont(font);
  int32_t size[2];
  int ok = GetTextExtent(" ", 1, size);
  SetFont(prev);
  return ok ? size[0] : 0;
}

void DRWRender::ScaleFontToMetrics(RenderFont** font, VecLogFont* lf, double targetWidth, double targetHeight) {
  RenderFont* previous = SetFont(*font);
  int32_t m[8];
  if (GetTextMetrics(m) && m[1] != 0) {
    // The height scales by the ratio of wanted to measured ascent: height -16 with ascent 15 and
    // target 30 becomes -32, sign included.
    lf->height = static_cast<int32_t>(lf->height * targetHeight / m[1]);
    if (targetWidth > 0.001 && m[7] != 0) lf->width = static_cast<int32_t>(lf->width * targetWidth / m[7]);
    // The font being replaced is selected: unselect it before it goes, so
    // making the new one reads no freed font.
    SetFont(previous == *font ? nullptr : previous);
    RenderFont* made = CreateFontIndirect(lf);
    if (*font) DeleteFont(*font);
    // The caller may have had this very font selected; previous then moves on to the replacement,
    // so the last SetFont does not select a deleted font.
    if (previous == *font) previous = made;
    *font = made;
    SetFont(*font);
    GetTextMetrics(m);
  }
  SetFont(previous);
}

int DRWRender::TryFontWidth(int T, RenderFont** font, int* width, VecLogFont* best, const VecLogFont& candidate) {
  // Makes the candidate and keeps it in place of *font only if its space width d suits the target
  // T better than the current width e. Returns 1 while further trials may help, and 0 on an exact
  // hit, a failed creation, or a rejected candidate that overshot or moved away.
  RenderFont* made = CreateFontIndirect(&candidate);
  if (!made) return 0;
  int d = SpaceWidth(made), e = *width;
  auto take = [&] {
    // The font, its width and its description change together, so *font and best keep describing
    // the same font.
    if (*font) DeleteFont(*font);
    *font = made;
    *width = d;
    *best = candidate;
  };
  if (std::abs(d - T) < std::abs(T - e)) {
    take();
    return d != T ? 1 : 0;
  }
  // A space that is too narrow is preferred to one that is too wide, even when it is further off:
  // with T 10 and e 12, a candidate of 7 is taken.
  if (T < e && d < T) {
    take();
    return 1;
  }
  DeleteFont(made);
  if ((d - T < 0 && e - T > 0) || (d - T > 0 && e - T < 0)) return 0;
  return std::abs(d - T) == std::abs(T - e) ? 1 : 0;
}

void DRWRender::FitFontToSpaceWidth(RenderFont** font, VecLogFont* lf, double target) {
  int width = SpaceWidth(*font);
  if (width == 0 || std::fabs(width - target) < 1) return;
  // The small bias keeps a target such as 4.95 from dropping to 4: it gives 5, while 4.5 still
  // gives 4.
  const int T = static_cast<int>(target + 0.1);
  VecLogFont best = *lf;
  for (int tries = 3; tries > 0; tries--) {
    double r = static_cast<double>(T) / width;
    VecLogFont candidate = best;
    // Widths that are far off are first approached by scaling the height: T 10 and width 5 give r
    // 2, and height -16 becomes -31, as -32 + 0.49 is cut toward zero.
    if (r > 1.25 || r < 0.75) {
      candidate.height = static_cast<int32_t>(candidate.height * r + 0.49);
      if (TryFontWidth(T, font, &width, &best, candidate) == 0 && T == width) break;
      if (width == 0) break;
      r = static_cast<double>(T) / width;
    }
    double product = std::fabs(1 - r) * candidate.height;
    // The step grows with the remaining error and is at least 1; the sign changes make the
    // height's magnitude grow for a narrow space and shrink for a wide one. T 10 with width 8
    // gives r 1.25 and, for height -16, a step of 4 turned to -4, so -20 is tried.
    int step = std::fabs(product) >= 2 ? static_cast<int>(std::fabs(product)) : 1;
    if (T < width) step = -step;
    if (candidate.height < 0) step = -step;
    VecLogFont c1 = candidate;
    c1.height += step;
    if (TryFontWidth(T, font, &width, &best, c1) == 0 && T == width) break;
    VecLogFont c2 = candidate;
    c2.width += step;
    if (TryFontWidth(T, font, &width, &best, c2) == 0 && T == width) break;
    VecLogFont c3 = c2;
    c3.height += 2 * step;
    if (TryFontWidth(T, font, &width, &best, c3) == 0) break;
    if (width == 0) break;
  }
  *lf = best;
}

void DefaultFaceForEngine(int kind, char* face, int, int fixedPitch) {
  vkdrw::FontManager* manager = nullptr;
  // The empty face marks that no name has been found yet and leads to the fallback below. The
  // engine's name is cut to 31 characters plus a terminator, so face needs room for 32 bytes.
  face[0] = 0;
  if (V_Drw_GetFontManager(kind, &manager) == VK_SUCCESS && manager) {
    char buf[64] = {0};
    if (manager->GetFaceNameFor(L"SYSTEM", buf, sizeof(buf)) == VK_SUCCESS && buf[0]) {
      std::strncpy(face, buf, 31);
      face[31] = 0;
    }
  }
  if (!face[0]) std::strcpy(face, fixedPitch ? "Courier New" : "Arial");
}

void VecGetDefaultFaceName(char* face, int reserved, int fixedPitch) {
  DefaultFaceForEngine(V_Drw_GetDefaultEngine(), face, reserved, fixedPitch);
}

DRWRender* CreateRendererOnEngine(int kind, int* status) {
  *status = VK_SUCCESS;
  vkdrw::Engine* engine = nullptr;
  int r = V_Drw_Create(kind, &engine);
  if (r != VK_SUCCESS) {
    *status = r;
    return nullptr;
  }
  DRWRender* renderer = new (std::nothrow) DRWRender;
  if (!renderer) {
    V_Drw_Destroy(engine);
    *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  V_ResourceAdd(VK_RESOURCE_OBJECT, renderer, VK_SRC);
  r = renderer->Attach(engine);
  if (r != VK_SUCCESS) {
    // Attach has nulled the renderer's engine pointer on failure, so the engine is destroyed here
    // and the destructor does not do it again. The registration is removed before the renderer
    // goes.
    V_Drw_Destroy(engine);
    V_ResourceRemove(VK_RESOURCE_OBJECT, renderer, VK_SRC);
    delete renderer;
    *status = r;
    return nullptr;
  }
  return renderer;
}

void DestroyRenderer(DRWRender* renderer) {
  if (!renderer) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, renderer, VK_SRC);
  delete renderer;
}

DRWRender* CreateRenderer(int* status) { return CreateRendererOnEngine(V_Drw_GetDefaultEngine(), status); }

int DrawVector(vkdrw::Engine* engine, VecDrawing* d, int erase, const VecRect* clip) {
  if (!engine || !d) return VK_ERR_INVALID_PARAMETER;
  // The clip and the rest of the state belong to the caller: they are saved before the clip is
  // reset and restored at the end, whether drawing succeeded or not.
  uint64_t state = engine->SaveState();
  engine->ResetClip();
  int result;
  {
    DRWRender r;
    result = r.Begin(engine, d, erase);
    if (result == VK_SUCCESS && clip) {
      vkdrw::GraphicsPath* path = nullptr;
      result = engine->CreatePath(&path);
      if (result == VK_SUCCESS) {
        vkdrw::RectD rect = ToRectD(clip->left, clip->top, clip->right, clip->bottom);
        result = path->AddRectangleRect(&rect);
        if (result == VK_SUCCESS) result = engine->SetClipPath(path, vkdrw::CombineReplace);
      }
      if (path) engine->DisposeObject(path);
    }
    if (result == VK_SUCCESS) {
      result = r.DrawLayers(0);
      if (result == VK_SUCCESS) result = r.DrawLayers(1);
    }
    r.Release();
  }
  engine->RestoreState(state);
  return result;
}
