// Document-core wrappers of the drawing library's objects: each holds the
// real object its inner engine made, forwards to it, and keeps what the
// drawing interface cannot give back later so it can write itself into a
// recorded element.
#ifndef VKDOCCORE_DRAWOBJECTS_H
#define VKDOCCORE_DRAWOBJECTS_H

#include <cstdint>
#include <vector>

#include "VKDocCoreElement.h"
#include "vkdrw.h"

// Recorded-element keys are small integers passed as the key pointer.
inline const char* DrawKey(int key) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(key)); }

// Leaves the enclosing function with the result of expr when that is zero or negative, so zero
// counts as failure too. The expression is evaluated once, and the do-while form lets the macro
// stand as one statement under an if without braces.
#define VK_TRY(expr)                     \
  do {                                   \
    int vkTry_ = (expr);                 \
    if (vkTry_ <= 0) return vkTry_;      \
  } while (0)

// Common base that ties an inner object to the engine that made it and disposes it on destruction.
// One wrapper owns one inner object; a copy would dispose it a second time.
class CVKDocCoreDisposable {
 public:
  CVKDocCoreDisposable(vkdrw::Disposable* inner, vkdrw::Engine* innerEngine);
  // Releases the inner object through the engine that made it.
  virtual ~CVKDocCoreDisposable();
  // User data stays on the wrapper and is not passed to the inner object.
  virtual void* GetUserData() { return userData_; }
  virtual void SetUserData(void* data) { userData_ = data; }

  bool released = false;

 protected:
  void* userData_ = nullptr;
  // Owned. Held as the base type, so typed access goes through InnerAs.
  vkdrw::Disposable* inner_ = nullptr;
  // Borrowed, and needed until the destructor has run.
  vkdrw::Engine* innerEngine_ = nullptr;

 public:
  vkdrw::Disposable* Inner() const { return inner_; }
  vkdrw::Engine* InnerEngine() const { return innerEngine_; }
  // The cast is unchecked: T must be the type given to the constructor or one of its bases, as
  // when the hatch brush asks for vkdrw::Brush.
  template <class T>
  T* InnerAs() const { return static_cast<T*>(inner_); }
};

// Argument substitution: the inner object of a document-core wrapper of the
// matching kind, or null for null and for objects of any other origin.
vkdrw::Engine* DrawInnerEngine(vkdrw::Engine* engine);
// This and the next three functions test the concrete wrapper class, so a pen wrapper passed as
// some other kind is not accepted.
vkdrw::Pen* DrawInnerPen(vkdrw::Pen* pen);
vkdrw::Font* DrawInnerFont(vkdrw::Font* font);
vkdrw::StringFormat* DrawInnerFormat(vkdrw::StringFormat* format);
vkdrw::GraphicsPath* DrawInnerPath(vkdrw::GraphicsPath* path);

// Pen wrapper whose getters and setters go straight to the inner pen, so colour, width and dash
// style are read fresh when the pen is recorded. The dash pattern is the one drawing value it
// keeps itself.
class CVKDocCorePen : public vkdrw::Pen, public CVKDocCoreDisposable {
 public:
  CVKDocCorePen(vkdrw::Pen* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  ~CVKDocCorePen() override = default;
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  uint32_t GetColor() override { return P()->GetColor(); }
  int32_t Slot5(const vkdrw::Color* color) override { return P()->Slot5(color); }
  double GetWidth() override { return P()->GetWidth(); }
  int32_t Slot7(double width) override { return P()->Slot7(width); }
  int32_t GetDashStyle() override { return P()->GetDashStyle(); }
  int32_t Slot9(int32_t style) override { return P()->Slot9(style); }
  int32_t SetDashPattern(const double* pattern, int32_t count) override;
  int32_t Slot11() override { return P()->Slot11(); }
  int32_t Slot12(int32_t join) override { return P()->Slot12(join); }
  int32_t Slot13() override { return P()->Slot13(); }
  int32_t Slot14(int32_t cap) override { return P()->Slot14(cap); }

  // Not virtual and not part of vkdrw::Pen, so the caller needs the concrete wrapper type.
  int WriteToElement(const ElementPtr& element);

 private:
  vkdrw::Pen* P() const { return InnerAs<vkdrw::Pen>(); }
  // Null until a pattern is first set, and recorded only while the dash style is custom.
  V_SHARED_PTR<std::vector<double>> dashPattern_;
};

// Lets a brush be recorded without knowing its kind. It is unrelated to the vkdrw brush types, so
// reaching it from a vkdrw pointer takes a dynamic_cast.
class CVKDocCoreBrush {
 public:
  virtual int WriteToElement(const ElementPtr& element) = 0;
  virtual void* GetUserData() = 0;
  virtual void SetUserData(void* data) = 0;
  // Deleting through this base also runs the CVKDocCoreDisposable destructor, which disposes the
  // inner brush.
  virtual ~CVKDocCoreBrush() = default;
};

// Keeps no drawing state: the colour is asked from the inner brush when the element is written.
class CVKDocCoreSolidBrush : public CVKDocCoreBrush, public vkdrw::SolidBrush, public CVKDocCoreDisposable {
 public:
  CVKDocCoreSolidBrush(vkdrw::SolidBrush* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  int WriteToElement(const ElementPtr& element) override;
  // One override serves the declarations in CVKDocCoreBrush and in CVKDocCoreDisposable, which
  // would otherwise make the call ambiguous.
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  uint32_t GetColor() override { return InnerAs<vkdrw::SolidBrush>()->GetColor(); }
  int32_t Slot5(const vkdrw::Color* color) override { return InnerAs<vkdrw::SolidBrush>()->Slot5(color); }
};

// Hatch brush that records from its own fields, not from the inner brush, whose GetColor yields a
// single colour.
class CVKDocCoreHatchBrush : public CVKDocCoreBrush, public vkdrw::HatchBrush, public CVKDocCoreDisposable {
 public:
  CVKDocCoreHatchBrush(vkdrw::HatchBrush* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  int WriteToElement(const ElementPtr& element) override;
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  uint32_t GetColor() override { return InnerAs<vkdrw::Brush>()->GetColor(); }

  // The constructor does not take the style or the two colours, so whoever creates the brush has
  // to fill these fields before it is recorded.
  int32_t hatchStyle = 0;
  DocCoreColor foreColor{};
  DocCoreColor backColor{};
};

// One class for three gradient forms. The kind field decides which of the other fields are
// written; the rest are ignored.
class CVKDocCoreLinearGradientBrush : public CVKDocCoreBrush,
                                      public vkdrw::LinearGradientBrush,
                                      public CVKDocCoreDisposable {
 public:
  CVKDocCoreLinearGradientBrush(vkdrw::LinearGradientBrush* inner, vkdrw::Engine* engine)
      : CVKDocCoreDisposable(inner, engine) {}
  int WriteToElement(const ElementPtr& element) override;
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  uint32_t GetColor() override { return InnerAs<vkdrw::Brush>()->GetColor(); }

  // 3 is two points with two colours, 4 a rectangle with two colours and an angle, 5 two points
  // with a list of stops. The value is also what key 34 records.
  int32_t kind = 0;
  // Start and end are used by kinds 3 and 5.
  vkdrw::PointD start{};
  vkdrw::PointD end{};
  // The two end colours are used by kinds 3 and 4; kind 5 takes its colours from the stops.
  DocCoreColor startColor{};
  DocCoreColor endColor{};
  // Parallel to stopPositions: entry i of one belongs to entry i of the other. Null is written as
  // an empty list.
  V_SHARED_PTR<std::vector<uint32_t>> stopColors;
  V_SHARED_PTR<std::vector<double>> stopPositions;
  // Rectangle and angle are used by kind 4 alone.
  vkdrw::RectD rect{};
  double angle = 0;
};

// Font wrapper that unwraps the engine argument of each forwarded call that has one. Name, size
// and style are held a second time as fields, and those are what gets recorded.
class CVKDocCoreFont : public vkdrw::Font, public CVKDocCoreDisposable {
 public:
  CVKDocCoreFont(vkdrw::Font* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  uint32_t Slot4() override { return F()->Slot4(); }
  int32_t GetFamilyNameW(wchar_t* b, int32_t n) override { return F()->GetFamilyNameW(b, n); }
  int32_t GetFamilyName(char* b, int32_t n) override { return F()->GetFamilyName(b, n); }
  int32_t Slot7(char* b, int32_t n) override { return F()->Slot7(b, n); }
  uint32_t Slot8(void* b, uint32_t n) override { return F()->Slot8(b, n); }
  double Slot9() override { return F()->Slot9(); }
  // An engine that is not a document-core wrapper reaches the inner font as null.
  vkdrw::FontMetrics Slot10(vkdrw::Engine* e, double dpi) override { return F()->Slot10(DrawInnerEngine(e), dpi); }
  int32_t Slot11(vkdrw::Engine* e) override { return F()->Slot11(DrawInnerEngine(e)); }
  int32_t Slot12(vkdrw::Engine* e, const wchar_t* t, int32_t n, uint16_t* g) override {
    return F()->Slot12(DrawInnerEngine(e), t, n, g);
  }
  int32_t Slot13(vkdrw::Engine* e, uint16_t* w) override { return F()->Slot13(DrawInnerEngine(e), w); }
  int32_t Slot14(vkdrw::Engine* e, uint32_t a, uint32_t b, vkdrw::AbcWidth* o) override {
    return F()->Slot14(DrawInnerEngine(e), a, b, o);
  }
  int32_t Slot15(vkdrw::Engine* e, uint32_t t, uint32_t p, void* b, uint32_t* l) override {
    return F()->Slot15(DrawInnerEngine(e), t, p, b, l);
  }
  int32_t Slot16(vkdrw::Engine* e, uint32_t a, uint32_t b, double* adv, int32_t o) override {
    return F()->Slot16(DrawInnerEngine(e), a, b, adv, o);
  }
  int32_t Slot17(vkdrw::Engine* e, const wchar_t* t, int32_t n) override { return F()->Slot17(DrawInnerEngine(e), t, n); }
  int32_t HasFamilyNameW(const wchar_t* family) override;
  int32_t HasFamilyName(const char* family) override;
  double Slot20(vkdrw::Engine* e) override { return F()->Slot20(DrawInnerEngine(e)); }
  virtual int WriteToElement(const ElementPtr& element);

  // Must stay zero-terminated, which leaves room for 259 characters. It is separate from the name
  // that HasFamilyName asks of the inner font.
  char familyName[260] = {};
  double emSize = 0;
  uint32_t style = 0;

 private:
  vkdrw::Font* F() const { return InnerAs<vkdrw::Font>(); }
};

// Has no fields of its own for drawing values; recording reads Slot5, Slot7 and Slot9 from the
// inner format.
class CVKDocCoreStringFormat : public vkdrw::StringFormat, public CVKDocCoreDisposable {
 public:
  CVKDocCoreStringFormat(vkdrw::StringFormat* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  int32_t Slot4(int32_t v) override { return S()->Slot4(v); }
  int32_t Slot5() override { return S()->Slot5(); }
  int32_t Slot6(int32_t v) override { return S()->Slot6(v); }
  int32_t Slot7() override { return S()->Slot7(); }
  int32_t Slot8(int32_t v) override { return S()->Slot8(v); }
  int32_t Slot9() override { return S()->Slot9(); }
  virtual int WriteToElement(const ElementPtr& element);

 private:
  vkdrw::StringFormat* S() const { return InnerAs<vkdrw::StringFormat>(); }
};

// Allocates a wrapper without throwing; null when memory is short.
template <class T, class... Args>
T* NewDrawObject(Args&&... args) {
  try {
    // The nothrow form covers the allocation, and the catch covers a constructor that throws. On
    // null no wrapper has taken the inner object, so the caller still has to dispose it.
    return new (std::nothrow) T(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
}

#endif
