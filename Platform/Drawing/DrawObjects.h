// The library's own pens, brushes, string formats and path data.
#ifndef VKDRW_DRAWOBJECTS_H
#define VKDRW_DRAWOBJECTS_H

#include <vector>

#include "Affine.h"
#include "vkdrw.h"

namespace vkdrw {

// Every object of this library keeps the caller's user data the same way.
template <class Interface>
class Object : public Interface {
 public:
  void* GetUserData() override { return userData_; }
  void SetUserData(void* data) override { userData_ = data; }

 private:
  // Kept and handed back as it is; the object never frees what it points to.
  void* userData_ = nullptr;
};

class PenImpl final : public Object<Pen> {
 public:
  PenImpl(const Color& c, int32_t dash, double width) : color(c), dashStyle(dash), width(width) {}
  uint32_t GetColor() override { return ColorWord(color); }
  int32_t Slot5(const Color* c) override;
  double GetWidth() override { return width; }
  int32_t Slot7(double w) override;
  int32_t GetDashStyle() override { return dashStyle; }
  int32_t Slot9(int32_t style) override;
  int32_t SetDashPattern(const double* pattern, int32_t count) override;
  int32_t Slot11() override { return lineJoin; }
  int32_t Slot12(int32_t join) override;
  int32_t Slot13() override { return lineCap; }
  int32_t Slot14(int32_t cap) override;

  // Dash lengths in pen widths for the current style (empty = solid).
  const std::vector<double>& Dashes() const;

  Color color;
  int32_t dashStyle;
  double width;
  int32_t lineJoin = JoinMiter;
  int32_t lineCap = CapFlat;
  int32_t alignment = PenAlignCenter;
  // Read only while dashStyle is DashCustom. Choosing another style through Slot9 keeps the
  // pattern, so going back to DashCustom draws it again.
  std::vector<double> customDashes;
};

class SolidBrushImpl final : public Object<SolidBrush> {
 public:
  explicit SolidBrushImpl(const Color& c) : color(c) {}
  uint32_t GetColor() override { return ColorWord(color); }
  int32_t Slot5(const Color* c) override;
  Color color;
};

class HatchBrushImpl final : public Object<HatchBrush> {
 public:
  HatchBrushImpl(int32_t s, const Color& f, const Color& b) : style(s), fore(f), back(b) {}
  // A hatch has two colours; a caller asking for one gets the foreground.
  uint32_t GetColor() override { return ColorWord(fore); }
  int32_t style;
  Color fore, back;
};

class GradientBrushImpl final : public Object<LinearGradientBrush> {
 public:
  // stops starts out empty, and front() on an empty vector is undefined, so a brush not yet filled
  // reports 0. Otherwise the stop with the lowest position gives the colour.
  uint32_t GetColor() override { return stops.empty() ? 0 : stops.front().color; }
  PointD start{}, end{};
  struct Stop { double position; uint32_t color; };
  std::vector<Stop> stops;  // sorted by position, at least two
};

class StringFormatImpl final : public Object<StringFormat> {
 public:
  StringFormatImpl(int32_t a, int32_t l, int32_t f) : alignment(a), lineAlignment(l), flags(f) {}
  // The setters here store any value and report success, so code reading these fields must cope
  // with values it does not know.
  int32_t Slot4(int32_t v) override { alignment = v; return 1; }
  int32_t Slot5() override { return alignment; }
  int32_t Slot6(int32_t v) override { lineAlignment = v; return 1; }
  int32_t Slot7() override { return lineAlignment; }
  int32_t Slot8(int32_t v) override { flags = v; return 1; }
  int32_t Slot9() override { return flags; }
  int32_t alignment, lineAlignment, flags;
};

class PathDataImpl final : public Object<PathData> {
 public:
  // The count comes from points alone, so types must be kept at the same length: a caller has only
  // this number for both arrays.
  int32_t GetCount() override { return int32_t(points.size()); }
  // Points into the vector itself: adding points later may move the storage and leave the caller's
  // pointer dangling.
  const PointD* GetPoints() override { return points.data(); }
  const int32_t* GetTypes() override { return types.data(); }
  std::vector<PointD> points;
  std::vector<int32_t> types;
};

}  // namespace vkdrw

#endif
