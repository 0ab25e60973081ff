// Shapes of annotation borders: cloud bumps along a polygon and the line
// endings of lines, polylines and callouts.
#ifndef VK_PDF_ANNOT_SHAPES_H
#define VK_PDF_ANNOT_SHAPES_H

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_path fz_path;
}

namespace pdfannot {

// Appends the cloud of a clockwise polygon (count float x, y pairs) to path,
// not closed: 1 when bumps were made, else 0 with nothing appended.
int add_cloudy_border_path(fz_context* ctx, fz_path* path, const float* points, int count, float radius);

struct LinePoint {
  double x, y;
};

// The caller's drawing operations; every entry may be null.
struct LineDrawOps {
  void (*moveTo)(void* data, double x, double y);
  void (*lineTo)(void* data, double x, double y);
  void (*curveTo)(void* data, double x1, double y1, double x2, double y2, double x3, double y3);
  void (*paint)(void* data, int closed, int fill, int noStroke);
  void (*polygon)(void* data, const LinePoint* points, int count, int closed, int fill, int noStroke);
  void (*rectangle)(void* data, LinePoint lowerLeft, int fill, double width, double height);
  void (*circle)(void* data, LinePoint centre, int fill, double radiusX, double radiusY);
};

// Draws the polyline and its endings ("None" or null: none), growing bbox.
void draw_line_with_endings(const LineDrawOps* ops, void* data, const LinePoint* points, int count, int closed,
                            int fill, double width, int noStroke, const char* startEnding, const char* endEnding,
                            double* bbox);
void emit_polyline(const LineDrawOps* ops, void* data, const LinePoint* points, int count, int closed, int fill,
                   double width, int noStroke, double* bbox);
void include_points_in_box(double* bbox, const LinePoint* points, int count, double width);
void draw_line_ending(const LineDrawOps* ops, void* data, const char* name, LinePoint endPoint, LinePoint neighbour,
                      double* bbox, double width, int fill);

}  // namespace pdfannot

#endif
