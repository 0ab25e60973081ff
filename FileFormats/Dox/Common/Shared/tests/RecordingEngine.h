// A drawing engine for the tests that forwards every call to a real engine
// and writes down the calls the table and text code make: fonts, formats,
// pens, lines, text and images with their arguments. It can also refuse to
// measure, to show the estimates.
#ifndef VK_DOX_SHARED_TESTS_RECORDING_ENGINE_H
#define VK_DOX_SHARED_TESTS_RECORDING_ENGINE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vkdrw.h"
#include "vkstatus.h"

// A font that reports another face name than the one it was made from; all
// else is the wrapped font's.
class RenamedFont : public vkdrw::Font {
 public:
  // The wrapped font is only borrowed: no destructor here releases it.
  // RecordingEngine::DisposeObject gets it back through inner() and hands it to the engine that
  // made it. The face name is the wrapper's own copy.
  RenamedFont(vkdrw::Font* font, std::string face) : f_(font), face_(std::move(face)) {}
  vkdrw::Font* inner() const { return f_; }
  void* GetUserData() override { return f_->GetUserData(); }
  void SetUserData(void* d) override { f_->SetUserData(d); }
  uint32_t Slot4() override { return f_->Slot4(); }
  // Both family name getters still answer with the wrapped font's names. Only Slot7 reports the
  // replacement, so face and family can differ on purpose.
  int32_t GetFamilyNameW(wchar_t* b, int32_t c) override { return f_->GetFamilyNameW(b, c); }
  int32_t GetFamilyName(char* b, int32_t c) override { return f_->GetFamilyName(b, c); }
  int32_t Slot7(char* b, int32_t c) override {
    // The buffer must hold the name and its terminator. For a five-letter name, c = 5 is refused
    // and c = 6 is enough. A negative c is refused too, since the size is cast to a signed type
    // before comparing. On refusal the buffer is left untouched.
    if (b == nullptr || c <= int32_t(face_.size())) return VK_ERR_BUFFER_TOO_SMALL;
    std::memcpy(b, face_.c_str(), face_.size() + 1);
    return 1;
  }
  uint32_t Slot8(void* b, uint32_t n) override { return f_->Slot8(b, n); }
  double Slot9() override { return f_->Slot9(); }
  // The engine argument is passed on unchanged here and in the slots below, so the wrapped font
  // sees the engine its caller used, which may be the recorder itself.
  vkdrw::FontMetrics Slot10(vkdrw::Engine* e, double d) override { return f_->Slot10(e, d); }
  int32_t Slot11(vkdrw::Engine* e) override { return f_->Slot11(e); }
  int32_t Slot12(vkdrw::Engine* e, const wchar_t* t, int32_t n, uint16_t* g) override {
    return f_->Slot12(e, t, n, g);
  }
  int32_t Slot13(vkdrw::Engine* e, uint16_t* w) override { return f_->Slot13(e, w); }
  int32_t Slot14(vkdrw::Engine* e, uint32_t a, uint32_t b, vkdrw::AbcWidth* o) override {
    return f_->Slot14(e, a, b, o);
  }
  int32_t Slot15(vkdrw::Engine* e, uint32_t t, uint32_t p, void* b, uint32_t* l) override {
    return f_->Slot15(e, t, p, b, l);
  }
  int32_t Slot16(vkdrw::Engine* e, uint32_t a, uint32_t b, double* o, int32_t op) override {
    return f_->Slot16(e, a, b, o, op);
  }
  int32_t Slot17(vkdrw::Engine* e, const wchar_t* t, int32_t n) override { return f_->Slot17(e, t, n); }
  int32_t HasFamilyNameW(const wchar_t* f) override { return f_->HasFamilyNameW(f); }
  int32_t HasFamilyName(const char* f) override { return f_->HasFamilyName(f); }
  double Slot20(vkdrw::Engine* e) override { return f_->Slot20(e); }

 private:
  // Not owned. It must stay alive as long as the wrapper is used.
  vkdrw::Font* f_;
  std::string face_;
};

// Most overrides only forward to the wrapped engine. Those that record call Note first and forward
// afterwards, so an entry shows that a call was asked for, not that it succeeded. The public
// fields are switches and counters that a test sets or reads between calls. A status of 1 is taken
// as success throughout.
class RecordingEngine : public vkdrw::Engine {
 public:
  // The wrapped engine is borrowed and is not destroyed here. It must not be null, because the
  // forwarding calls use it unchecked, and it has to outlive this object.
  explicit RecordingEngine(vkdrw::Engine* wrapped) : w_(wrapped) {}

  // Entries stand in the order of the calls. Nothing in this class empties the list, so a test
  // that wants only the calls of one step has to clear it first.
  std::vector<std::string> calls;
  // Affects MeasureString and MeasureStringW only. The two layout measuring calls keep forwarding.
  bool measureFails = false;
  // Reported by GetEngineKind in place of the wrapped engine's own kind. Changing it can steer
  // callers that ask for the kind, while the drawing still goes to the same wrapped engine.
  int32_t kind = vkdrw::EngineKindRaster;
  int32_t lineStatus = 1;  // what DrawLinePoints answers (after drawing)

  // Calls whose text starts with `prefix`.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    // An entry shorter than the prefix simply does not match, and an empty prefix matches every
    // entry. Prefixes can overlap: "text" also finds "textW" and "textEx" entries, while "text '"
    // finds only the narrow plain ones.
    for (const std::string& c : calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }

  void* GetUserData() override { return w_->GetUserData(); }
  void SetUserData(void* d) override { w_->SetUserData(d); }
  int32_t GetEngineKind() override { return kind; }
  int32_t Slot5() override { return w_->Slot5(); }
  int32_t Slot6(vkdrw::RectD* b) override { return w_->Slot6(b); }
  int32_t Slot7(const vkdrw::Color* c) override { return w_->Slot7(c); }
  int32_t Slot8(double x, double y) override { return w_->Slot8(x, y); }
  int32_t Slot9(double dx, double dy) override { return w_->Slot9(dx, dy); }
  int32_t Slot10(double sx, double sy) override { return w_->Slot10(sx, sy); }
  int32_t Slot11(double d) override { return w_->Slot11(d); }
  // Fonts made while this is set report it as their face name.
  std::string reportFace;

  int32_t DisposeObject(vkdrw::Disposable* o) override {
    // Counted before forwarding, so a disposal that the wrapped engine refuses counts as well.
    // Made(), in contrast, counts successes only.
    ++disposed;
    // The wrapped engine never made the RenamedFont, so it must be given the inner font instead.
    // Any other object, and a null pointer, fails the cast and is forwarded as it is.
    if (auto* renamed = dynamic_cast<RenamedFont*>(o)) {
      const int32_t s = w_->DisposeObject(renamed->inner());
      // The wrapper goes even if disposing of the inner font failed, so the caller must not use
      // the pointer again whatever the status says. The status was stored first because inner()
      // can't be read after this.
      delete renamed;
      return s;
    }
    return w_->DisposeObject(o);
  }
  int32_t CreatePen(vkdrw::Pen** out, const vkdrw::Color* c, int32_t dash, double width) override {
    // The colour is written as alpha, red, green, blue in hex. Opaque red with dash 0 and width
    // 1.5 gives "pen ffff0000 dash 0 width 1.5". A null colour is written as 00000000, which looks
    // the same as fully transparent black.
    Note("pen %02x%02x%02x%02x dash %d width %g", c ? c->a : 0, c ? c->r : 0, c ? c->g : 0,
         c ? c->b : 0, dash, width);
    return Made(w_->CreatePen(out, c, dash, width));
  }
  int32_t CreateSolidBrush(vkdrw::SolidBrush** out, const vkdrw::Color* c) override {
    Note("brush %02x%02x%02x%02x", c ? c->a : 0, c ? c->r : 0, c ? c->g : 0, c ? c->b : 0);
    return Made(w_->CreateSolidBrush(out, c));
  }
  // Gradient brushes, hatch brushes and paths are counted in made but leave no entry in calls.
  int32_t CreateLinearGradientBrush(vkdrw::LinearGradientBrush** out, const vkdrw::PointD* s,
                                    const vkdrw::PointD* e, const vkdrw::Color* c1,
                                    const vkdrw::Color* c2) override {
    return Made(w_->CreateLinearGradientBrush(out, s, e, c1, c2));
  }
  int32_t CreateLinearGradientBrushFromRect(vkdrw::LinearGradientBrush** out, const vkdrw::RectD* r,
                                            const vkdrw::Color* c1, const vkdrw::Color* c2,
                                            double a, int32_t o) override {
    return Made(w_->CreateLinearGradientBrushFromRect(out, r, c1, c2, a, o));
  }
  int32_t CreateLinearGradientBrushBlend(vkdrw::LinearGradientBrush** out, const vkdrw::PointD* p,
                                         const uint32_t* c, const double* pos, int32_t n) override {
    return Made(w_->CreateLinearGradientBrushBlend(out, p, c, pos, n));
  }
  int32_t CreateHatchBrush(vkdrw::HatchBrush** out, int32_t s, const vkdrw::Color* f,
                           const vkdrw::Color* b) override {
    return Made(w_->CreateHatchBrush(out, s, f, b));
  }
  int32_t CreatePath(vkdrw::GraphicsPath** out) override { return Made(w_->CreatePath(out)); }
  double Slot20(double s) override { return w_->Slot20(s); }
  // The wide variant is counted only: it writes no entry and ignores reportFace.
  int32_t CreateFontW(vkdrw::Font** out, vkdrw::FontCollection* c, const wchar_t* f, uint32_t s,
                      double em) override {
    return Made(w_->CreateFontW(out, c, f, s, em));
  }
  int32_t CreateFont(vkdrw::Font** out, vkdrw::FontCollection* c, const char* f, uint32_t s,
                     double em) override {
    // Notes the face that was asked for, not the one in reportFace. A null name is replaced
    // because %s must not be given a null pointer.
    Note("font '%s' style %u em %g", f ? f : "(null)", s, em);
    const int32_t status = Made(w_->CreateFont(out, c, f, s, em));
    // Wraps only after success, when *out holds a font. The wrapper still counts as one made
    // object, matching its single disposal. It copies reportFace, so changing the field later
    // leaves existing fonts as they are.
    if (status == 1 && !reportFace.empty()) *out = new RenamedFont(*out, reportFace);
    return status;
  }
  int32_t CreateStringFormat(vkdrw::StringFormat** out, int32_t a, int32_t b, int32_t c) override {
    Note("format %d %d %d", a, b, c);
    return Made(w_->CreateStringFormat(out, a, b, c));
  }
  // Not noted: only lines drawn through DrawLinePoints show up in calls.
  int32_t DrawLine(vkdrw::Pen* p, double x1, double y1, double x2, double y2) override {
    return w_->DrawLine(p, x1, y1, x2, y2);
  }
  int32_t DrawLinePoints(vkdrw::Pen* p, const vkdrw::PointD* a, const vkdrw::PointD* b) override {
    // Both points are read here, before forwarding, so neither may be null. The pen is not part of
    // the entry; its colour and width stand in the "pen" entry written when it was created.
    Note("line %g,%g %g,%g", a->x, a->y, b->x, b->y);
    const int32_t s = w_->DrawLinePoints(p, a, b);
    // lineStatus replaces a success only; a real failure keeps its own code. With lineStatus 0, a
    // line that was drawn answers 0, so a test can see how the caller reacts to a failed line.
    return s == 1 ? lineStatus : s;
  }
  int32_t DrawPath(vkdrw::Pen* p, vkdrw::Brush* b, vkdrw::GraphicsPath* path) override {
    return w_->DrawPath(p, b, path);
  }
  int32_t DrawRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    return w_->DrawRectangle(p, b, x, y, w, h);
  }
  int32_t DrawRectangleRect(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::RectD* r) override {
    return w_->DrawRectangleRect(p, b, r);
  }
  int32_t DrawRoundedRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h,
                               double cw, double ch) override {
    return w_->DrawRoundedRectangle(p, b, x, y, w, h, cw, ch);
  }
  int32_t DrawRoundedRectangleRect(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::RectD* r, double cw,
                                   double ch) override {
    return w_->DrawRoundedRectangleRect(p, b, r, cw, ch);
  }
  int32_t DrawEllipse(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    return w_->DrawEllipse(p, b, x, y, w, h);
  }
  int32_t DrawEllipseRect(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::RectD* r) override {
    return w_->DrawEllipseRect(p, b, r);
  }
  int32_t DrawArc(vkdrw::Pen* p, double x, double y, double w, double h, double s, double sw) override {
    return w_->DrawArc(p, x, y, w, h, s, sw);
  }
  int32_t DrawArcRect(vkdrw::Pen* p, const vkdrw::RectD* r, double s, double sw) override {
    return w_->DrawArcRect(p, r, s, sw);
  }
  int32_t DrawPie(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h, double s,
                  double sw) override {
    return w_->DrawPie(p, b, x, y, w, h, s, sw);
  }
  int32_t DrawPieRect(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::RectD* r, double s, double sw) override {
    return w_->DrawPieRect(p, b, r, s, sw);
  }
  int32_t DrawPolygon(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, int32_t n, int32_t m) override {
    return w_->DrawPolygon(p, b, pts, n, m);
  }
  int32_t DrawLines(vkdrw::Pen* p, const vkdrw::PointD* pts, int32_t n) override {
    return w_->DrawLines(p, pts, n);
  }
  int32_t DrawPointsWithTypes(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts,
                              const int32_t* t, int32_t n, int32_t m) override {
    return w_->DrawPointsWithTypes(p, b, pts, t, n, m);
  }
  int32_t DrawPathData(vkdrw::Pen* p, vkdrw::Brush* b, vkdrw::PathData* d, int32_t m) override {
    return w_->DrawPathData(p, b, d, m);
  }
  int32_t DrawBezier(vkdrw::Pen* p, const vkdrw::PointD* a, const vkdrw::PointD* b,
                     const vkdrw::PointD* c, const vkdrw::PointD* d) override {
    return w_->DrawBezier(p, a, b, c, d);
  }
  int32_t DrawBeziers(vkdrw::Pen* p, const vkdrw::PointD* pts, int32_t n) override {
    return w_->DrawBeziers(p, pts, n);
  }
  // Transforms, clips and saved states leave no entry. The coordinates in calls are therefore the
  // caller's arguments, before any transform set here is applied.
  int32_t SetTransform(const vkdrw::Matrix* m) override { return w_->SetTransform(m); }
  int32_t ApplyTransform(const vkdrw::Matrix* m) override { return w_->ApplyTransform(m); }
  int32_t Slot45(const vkdrw::Matrix* m) override { return w_->Slot45(m); }
  int32_t GetTransform(vkdrw::Matrix* m) override { return w_->GetTransform(m); }
  int32_t ResetTransform() override { return w_->ResetTransform(); }
  int32_t SetClipRect(const vkdrw::RectD* r, int32_t m) override { return w_->SetClipRect(r, m); }
  int32_t SetClipPath(vkdrw::GraphicsPath* p, int32_t m) override { return w_->SetClipPath(p, m); }
  int32_t ResetClip() override { return w_->ResetClip(); }
  // The value belongs to the wrapped engine and is passed through unchanged, so RestoreState can
  // hand it straight back.
  uint64_t SaveState() override { return w_->SaveState(); }
  int32_t RestoreState(uint64_t s) override { return w_->RestoreState(s); }
  int32_t DrawImage(BITMAPHANDLE* bm, const vkdrw::RectD* d, const vkdrw::RectD* s, double o) override {
    // A missing source rectangle is written as "from -1,-1 -1x-1". The destination is read
    // unchecked and must not be null.
    Note("image %g,%g %gx%g from %g,%g %gx%g opacity %g", d->x, d->y, d->width, d->height,
         s ? s->x : -1, s ? s->y : -1, s ? s->width : -1, s ? s->height : -1, o);
    return w_->DrawImage(bm, d, s, o);
  }
  int32_t DrawStringInRectW(const wchar_t* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b,
                            const vkdrw::RectD* r, vkdrw::StringFormat* fm) override {
    // Wide text is noted by its length argument alone; the characters are not in the entry.
    Note("textW %d in %g,%g %gx%g", n, r->x, r->y, r->width, r->height);
    return w_->DrawStringInRectW(t, n, f, b, r, fm);
  }
  int32_t DrawStringInRect(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b,
                           const vkdrw::RectD* r, vkdrw::StringFormat* fm) override {
    // The precision n limits how much is read, so the text needs no terminator when n is zero or
    // more: "Hello" with n = 3 is noted as 'Hel'. A negative n counts as no precision, and the
    // text is then read up to its terminator.
    Note("text '%.*s' in %g,%g %gx%g", n, t, r->x, r->y, r->width, r->height);
    return w_->DrawStringInRect(t, n, f, b, r, fm);
  }
  int32_t DrawStringAtW(const wchar_t* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b,
                        const vkdrw::PointD* p, vkdrw::StringFormat* fm) override {
    Note("textW %d at %g,%g", n, p->x, p->y);
    return w_->DrawStringAtW(t, n, f, b, p, fm);
  }
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b,
                       const vkdrw::PointD* p, vkdrw::StringFormat* fm) override {
    // "at" marks text placed at a point and "in" marks text placed in a rectangle, which lets a
    // test tell the two calls apart.
    Note("text '%.*s' at %g,%g", n, t, p->x, p->y);
    return w_->DrawStringAt(t, n, f, b, p, fm);
  }
  int32_t DrawStringExW(const wchar_t* t, int32_t n, const wchar_t* e, vkdrw::Font* f,
                        vkdrw::Brush* b, const vkdrw::RectD* r, vkdrw::StringFormat* fm) override {
    Note("textExW %d in %g,%g %gx%g", n, r->x, r->y, r->width, r->height);
    return w_->DrawStringExW(t, n, e, f, b, r, fm);
  }
  int32_t DrawStringEx(const char* t, int32_t n, const char* e, vkdrw::Font* f, vkdrw::Brush* b,
                       const vkdrw::RectD* r, vkdrw::StringFormat* fm) override {
    // A null e is written as an empty string, so the entry does not tell null from empty.
    Note("textEx '%.*s' '%s' in %g,%g %gx%g", n, t, e ? e : "", r->x, r->y, r->width, r->height);
    return w_->DrawStringEx(t, n, e, f, b, r, fm);
  }
  double GetDpi() override { return w_->GetDpi(); }
  int32_t Slot61(double d) override { return w_->Slot61(d); }
  int32_t SetRenderingHint(int32_t m) override { return w_->SetRenderingHint(m); }
  int32_t Slot63() override { return w_->Slot63(); }
  int32_t SetSmoothingMode(int32_t m) override { return w_->SetSmoothingMode(m); }
  int32_t Slot65() override { return w_->Slot65(); }
  int32_t SetPageMode(int32_t m) override { return w_->SetPageMode(m); }
  int32_t Slot67(double s) override { return w_->Slot67(s); }
  double Slot68() override { return w_->Slot68(); }
  int32_t MeasureStringLayoutW(const wchar_t* t, int32_t n, vkdrw::Font* f, const vkdrw::RectD* l,
                               vkdrw::StringFormat* fm, vkdrw::RectD* o, int32_t* c, int32_t* li) override {
    return w_->MeasureStringLayoutW(t, n, f, l, fm, o, c, li);
  }
  // Neither noted nor refused, even while measureFails is set.
  int32_t MeasureStringLayout(const char* t, int32_t n, vkdrw::Font* f, const vkdrw::RectD* l,
                              vkdrw::StringFormat* fm, vkdrw::RectD* o, int32_t* c, int32_t* li) override {
    return w_->MeasureStringLayout(t, n, f, l, fm, o, c, li);
  }
  int32_t MeasureStringW(const wchar_t* t, int32_t n, vkdrw::Font* f, double* s) override {
    Note("measureW %d", n);
    // The attempt is noted even when it is refused. On refusal the wrapped engine is not asked and
    // s is left as the caller had it.
    return measureFails ? VK_ERR_NOT_AVAILABLE : w_->MeasureStringW(t, n, f, s);
  }
  int32_t MeasureString(const char* t, int32_t n, vkdrw::Font* f, double* s) override {
    Note("measure '%.*s'", n, t);
    return measureFails ? VK_ERR_NOT_AVAILABLE : w_->MeasureString(t, n, f, s);
  }
  int32_t Slot73(void* m, uint32_t c, int32_t b, int32_t i, uint32_t* s) override {
    return w_->Slot73(m, c, b, i, s);
  }
  int32_t Slot74(vkdrw::Font* f, const uint16_t* u, int32_t n) override { return w_->Slot74(f, u, n); }
  int32_t Slot75(const uint16_t* u, int32_t n, char* f, int32_t c) override {
    return w_->Slot75(u, n, f, c);
  }
  int32_t Slot76() override { return w_->Slot76(); }
  int32_t Slot77() override { return w_->Slot77(); }
  int32_t Slot78() override { return w_->Slot78(); }

  // The two numbers can only match if objects are both created and disposed of through this
  // engine. One made directly on the wrapped engine but disposed of here raises disposed alone.
  int made = 0, disposed = 0;  // objects made through this engine and disposed

 private:
  // The arguments go on to a C variadic function, so each must fit its format specifier: a double
  // for %g, an int for the precision in %.*s, and a char pointer rather than a std::string for %s.
  template <class... A>
  void Note(const char* format, A... args) {
    char line[512];
    // Longer entries are cut to 511 characters plus the terminator, so a long text can lose its
    // closing quote and coordinates while its prefix still matches. %g keeps six significant
    // digits: 1234.5678 is noted as 1234.57, which expected strings have to follow.
    std::snprintf(line, sizeof line, format, args...);
    calls.emplace_back(line);
  }
  // The create call has already run when its status arrives here. The status is returned
  // unchanged, so a caller can wrap the forwarding call directly in its return statement.
  int32_t Made(int32_t status) {
    if (status == 1) ++made;
    return status;
  }
  vkdrw::Engine* w_;
};

#endif
