// Graphics paths and path data of the recording engine, and the clip path
// that the engine keeps for its callers' clip.
#ifndef VKDOCCORE_DRAWPATH_H
#define VKDOCCORE_DRAWPATH_H

#include "VKDocCoreDrawObjects.h"

// Wraps the paths and path data of an inner drawing engine, and holds a clip region as a bare
// inner path. Drawing calls on a path wrapper go to its inner path, with engine, font, format, pen
// and path arguments unwrapped on the way. Path data comes back from GetPathData in a wrapper of
// its own, which then owns the inner data. The clip path stands outside the wrapper classes: it
// owns its path directly and unwraps just the paths that callers combine into it.
class CVKDocCoreGraphicsPath : public vkdrw::GraphicsPath, public CVKDocCoreDisposable {
 public:
  CVKDocCoreGraphicsPath(vkdrw::GraphicsPath* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  int32_t GetFillMode() override { return G()->GetFillMode(); }
  int32_t Slot5() override { return G()->Slot5(); }
  int32_t Slot6() override { return G()->Slot6(); }
  int32_t Slot7(int32_t mode) override { return G()->Slot7(mode); }
  int32_t AddLine(double x1, double y1, double x2, double y2) override { return G()->AddLine(x1, y1, x2, y2); }
  // The point and rectangle forms check for null and then call the coordinate forms of this class,
  // not their counterparts on the inner path.
  int32_t AddLinePoints(const vkdrw::PointD* p1, const vkdrw::PointD* p2) override;
  int32_t AddArc(double x, double y, double w, double h, double s, double sw) override {
    return G()->AddArc(x, y, w, h, s, sw);
  }
  int32_t AddArcRect(const vkdrw::RectD* r, double s, double sw) override;
  int32_t Slot12(double a, double b, double c, double d, double e, double f, double g, double h) override {
    return G()->Slot12(a, b, c, d, e, f, g, h);
  }
  int32_t Slot13(const vkdrw::PointD* p, int32_t n) override { return G()->Slot13(p, n); }
  int32_t Slot14(const vkdrw::PointD* p, int32_t n) override { return G()->Slot14(p, n); }
  int32_t Slot15(const vkdrw::PointD* p, int32_t n) override { return G()->Slot15(p, n); }
  int32_t Slot16(double x, double y, double w, double h) override { return G()->Slot16(x, y, w, h); }
  int32_t Slot17(const vkdrw::RectD* r) override;
  int32_t AddRectangle(double x, double y, double w, double h) override { return G()->AddRectangle(x, y, w, h); }
  int32_t AddRectangleRect(const vkdrw::RectD* r) override;
  // Engine, font and format are unwrapped, while text, length and origin go through unchanged. The
  // three text calls after this one follow the same pattern.
  int32_t Slot20(vkdrw::Engine* e, const wchar_t* t, int32_t n, vkdrw::Font* f, const vkdrw::PointD* o,
                 vkdrw::StringFormat* s) override {
    return G()->Slot20(DrawInnerEngine(e), t, n, DrawInnerFont(f), o, DrawInnerFormat(s));
  }
  int32_t Slot21(vkdrw::Engine* e, const char* t, int32_t n, vkdrw::Font* f, const vkdrw::PointD* o,
                 vkdrw::StringFormat* s) override {
    return G()->Slot21(DrawInnerEngine(e), t, n, DrawInnerFont(f), o, DrawInnerFormat(s));
  }
  int32_t Slot22(vkdrw::Engine* e, const wchar_t* t, int32_t n, vkdrw::Font* f, const vkdrw::RectD* r,
                 vkdrw::StringFormat* s) override {
    return G()->Slot22(DrawInnerEngine(e), t, n, DrawInnerFont(f), r, DrawInnerFormat(s));
  }
  int32_t Slot23(vkdrw::Engine* e, const char* t, int32_t n, vkdrw::Font* f, const vkdrw::RectD* r,
                 vkdrw::StringFormat* s) override {
    return G()->Slot23(DrawInnerEngine(e), t, n, DrawInnerFont(f), r, DrawInnerFormat(s));
  }
  int32_t AddPoints(const vkdrw::PointD* p, const int32_t* t, int32_t n) override { return G()->AddPoints(p, t, n); }
  // Takes the data apart and adds it through AddPoints, so the argument needs no unwrapping.
  int32_t AddPathData(vkdrw::PathData* data) override;
  // The result is a new wrapper that disposes the inner data when it is destroyed.
  int32_t GetPathData(vkdrw::PathData** out) override;
  // The pen may be null, and a pen of other origin is passed on as null as well.
  int32_t Slot27(vkdrw::RectD* b, const vkdrw::Matrix* m, vkdrw::Pen* pen) override {
    return G()->Slot27(b, m, DrawInnerPen(pen));
  }
  int32_t Slot28(double x, double y) override { return G()->Slot28(x, y); }
  int32_t Slot29(vkdrw::Pen* pen, double x, double y) override { return G()->Slot29(DrawInnerPen(pen), x, y); }
  // Both the engine and the other path are unwrapped. A path that is not a document-core wrapper
  // arrives as null.
  int32_t CombinePath(vkdrw::Engine* e, vkdrw::GraphicsPath* other, int32_t mode) override {
    return G()->CombinePath(DrawInnerEngine(e), DrawInnerPath(other), mode);
  }

  // Keys 22 (points), 23 (types), 21 (fill mode).
  int WriteToElement(const ElementPtr& element);

 private:
  vkdrw::GraphicsPath* G() const { return InnerAs<vkdrw::GraphicsPath>(); }
};

// Read access to the inner path data. Points and types are parallel arrays of GetCount entries.
class CVKDocCorePathData : public vkdrw::PathData, public CVKDocCoreDisposable {
 public:
  CVKDocCorePathData(vkdrw::PathData* inner, vkdrw::Engine* engine) : CVKDocCoreDisposable(inner, engine) {}
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }
  int32_t GetCount() override { return InnerAs<vkdrw::PathData>()->GetCount(); }
  // Hands on the inner object's pointer without copying, so it should be read while this wrapper
  // lives, because the destructor disposes the data behind it.
  const vkdrw::PointD* GetPoints() override { return InnerAs<vkdrw::PathData>()->GetPoints(); }
  const int32_t* GetTypes() override { return InnerAs<vkdrw::PathData>()->GetTypes(); }
};

// The clip region as a real path of the wrapped engine; not handed out.
class CVKDocCoreClipPath {
 public:
  // Takes ownership of path. Both arguments are inner objects, not wrappers, because they are used
  // without unwrapping.
  CVKDocCoreClipPath(vkdrw::GraphicsPath* path, vkdrw::Engine* engine);
  virtual ~CVKDocCoreClipPath();
  // Combines through a temporary path that is gone when the call returns; mode is handed to the
  // inner CombinePath as given.
  virtual int CombineRect(const vkdrw::RectD* rect, int32_t mode);
  // Expects a document-core path wrapper, and leaves that path with the caller.
  virtual int CombinePath(vkdrw::GraphicsPath* path, int32_t mode);
  // Keys 55 = 1, 56 points, 57 types; nothing while the region has no points.
  int WriteToElement(const ElementPtr& element);

  // The caller owns the result of Make and Clone and gives it back through Free.
  static int Make(vkdrw::Engine* engine, CVKDocCoreClipPath** out);
  // The copy has its own path but shares the engine pointer, so that engine must outlive both.
  static int Clone(const CVKDocCoreClipPath* source, CVKDocCoreClipPath** out);
  // Null is allowed, as it is for delete.
  static void Free(CVKDocCoreClipPath* clip);

 private:
  // Owned, and disposed through engine_ in the destructor.
  vkdrw::GraphicsPath* path_;
  vkdrw::Engine* engine_;
};

#endif
