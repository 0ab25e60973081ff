// Inline SVG markup for one drawn shape at a time: each shape sits in an
// absolutely positioned div. Derived classes decide where the markup goes.
#ifndef VK_DOCWRTHTM_VECTORMARKUP_H
#define VK_DOCWRTHTM_VECTORMARKUP_H

#include <cstdint>

struct VmlPoint {
  float x, y;
};

struct VmlPen {
  int32_t visible;
  float width;  // points
  uint32_t color;  // 0x00BBGGRR
  float opacity;  // percent
  int32_t lineCap;  // 0 none, 1 butt, 2 square
  int32_t dashStyle;  // 0 solid, 1..6 dash arrays
};

struct VmlBrush {
  int32_t visible;
  uint32_t color;
  float opacity;
};

class VML {
 public:
  VML();
  virtual ~VML() = default;
  VML(const VML&) = delete;
  VML& operator=(const VML&) = delete;

  void SetPen(const VmlPen& pen) { pen_ = pen; }
  void SetBrush(const VmlBrush& brush) { brush_ = brush; }
  void WriteProlog();
  void WriteLine(VmlPoint a, VmlPoint b);
  void WritePolyline(const VmlPoint* points, int count);
  void WriteRect(VmlPoint a, VmlPoint b);
  void WriteCircle(VmlPoint topLeft, VmlPoint bottomRight);
  void WriteArcPath(VmlPoint topLeft, VmlPoint bottomRight, float radius, double fromAngle, double toAngle);
  void EndLine() { End("</line>\r\n"); }
  void EndPolyline() { End("</polyline>\r\n"); }
  void EndRect() { End("</rect>\r\n"); }
  void EndCircle() { End("</ellipse>\r\n"); }
  void EndArcPath() { End("</path>\r\n"); }
  void WriteStroke();
  void WriteFill();

 protected:
  // Hands the buffered markup (UTF-8, zero-terminated) to the output.
  virtual void FlushMarkup(const char* markup) = 0;
  void Append(const char* text);
  void AppendF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Flush();

 private:
  void Wrapper(double left, double top, double width, double height, double svgWidth, double svgHeight);
  void End(const char* endTag);

  VmlPen pen_{};
  VmlBrush brush_{};
  int32_t free_ = 512;
  char buffer_[512];
};

#endif
