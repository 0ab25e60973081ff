// The vector shapes of Text annotation icons, in icon units with y up,
// appended through a path walker. Curves are quarter arcs whose control
// points stay inside the arc's own box, so the path bounds are the ink's.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>

#include "PdfWidgetAppearance.h"

namespace note_icon_shapes_detail {

constexpr float kArc = 0.551915f;

void NisMove(fz_context* ctx, fz_path* p, float x, float y) { fz_moveto(ctx, p, x, y); }
void NisLine(fz_context* ctx, fz_path* p, float x, float y) { fz_lineto(ctx, p, x, y); }
void NisCurve(fz_context* ctx, fz_path* p, float x1, float y1, float x2, float y2, float x3, float y3) {
  fz_curveto(ctx, p, x1, y1, x2, y2, x3, y3);
}
void NisClose(fz_context* ctx, fz_path* p) { fz_closepath(ctx, p); }

const VPathWalker kDefaultWalker = {NisMove, NisLine, NisCurve, path_rect_callback, NisClose};

// Draws onto one path through the walker, remembering the current point.
struct NisPen {
  fz_context* ctx;
  const VPathWalker* w;
  fz_path* path;
  float x = 0, y = 0;
  void M(float px, float py) {
    w->move_to(ctx, path, px, py);
    x = px;
    y = py;
  }
  void L(float px, float py) {
    w->line_to(ctx, path, px, py);
    x = px;
    y = py;
  }
  // Quarter arc to (px, py) leaving horizontally.
  void H(float px, float py) {
    w->curve_to(ctx, path, x + kArc * (px - x), y, px, py - kArc * (py - y), px, py);
    x = px;
    y = py;
  }
  // Quarter arc to (px, py) leaving vertically.
  void V(float px, float py) {
    w->curve_to(ctx, path, x, y + kArc * (py - y), px - kArc * (px - x), py, px, py);
    x = px;
    y = py;
  }
  void Z() { w->close(ctx, path); }
  void Poly(const float* pts, int n) {
    M(pts[0], pts[1]);
    for (int i = 1; i < n; ++i) L(pts[2 * i], pts[2 * i + 1]);
    Z();
  }
};

void NoteSheet(NisPen& p) {
  const float sheet[] = {1, 20, 17, 20, 17, 6, 12, 1, 1, 1, 1, 20};
  p.Poly(sheet, 6);
}

void NoteOverlay(NisPen& o) {
  const float outline[] = {1, 20, 17, 20, 17, 6, 12, 1, 1, 1, 1, 20, 2, 20};
  o.M(outline[0], outline[1]);
  for (int i = 1; i < 7; ++i) o.L(outline[2 * i], outline[2 * i + 1]);
  const float lines[][4] = {{4, 16, 13, 16}, {4, 12, 13, 12}, {4, 8, 10, 8}};
  for (const auto& l : lines) {
    o.M(l[0], l[1]);
    o.L(l[2], l[3]);
  }
  o.M(17, 6);
  o.L(12, 6);
  o.L(12, 1);
}

void CommentBubble(NisPen& p) {
  p.M(16.583f, 26.3f);
  p.H(0.5f, 18.64f);
  p.V(10.85f, 10.981f);
  p.L(9.417f, 6.95f);
  p.L(15.867f, 10.175f);
  p.H(32.667f, 18.64f);
  p.V(16.583f, 26.3f);
  p.Z();
}

void Checkmark(NisPen& p) {
  const float pts[] = {9, 10.5f, 18.22f, 19.72f, 21.97f, 17.03f, 9.53f, 3.53f, 2.03f, 9.97f, 4.72f, 13.72f};
  p.Poly(pts, 6);
}

// A circle around the box of what the path holds so far.
void Surround(NisPen& p, float grow, float dx, float dy) {
  const fz_rect b = fz_bound_path(p.ctx, p.path, nullptr, fz_identity);
  const float cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
  const float half = 0.5f * sqrtf((b.x1 - b.x0) * (b.x1 - b.x0) + (b.y1 - b.y0) * (b.y1 - b.y0));
  const float r = grow * half;
  path_append_ellipse(p.ctx, p.w, p.path, r, r, cx + dx * r, cy + dy * r);
  p.Z();
}

void Circle(NisPen& p, float r, float cx, float cy) {
  path_append_ellipse(p.ctx, p.w, p.path, r, r, cx, cy);
  p.Z();
}

void Key(NisPen& p) {
  p.M(10.55f, 18);
  p.L(2.5f, 18);
  p.H(1.5f, 17);
  p.L(1.5f, 12.5f);
  p.V(2.5f, 11.5f);
  p.L(4, 11.5f);
  p.L(4, 15);
  p.L(5.5f, 15);
  p.L(5.5f, 12.5f);
  p.L(7, 12.5f);
  p.L(7, 15);
  p.L(10.55f, 15);
  p.Z();
  Circle(p, 6, 16.5f, 16.5f);
  Circle(p, 1.5f, 18, 18);
}

void Help(NisPen& p) {
  p.M(7, 15.5f);
  p.V(12, 20.5f);
  p.H(17, 15.5f);
  p.V(13.5f, 11.2f);
  p.L(13.5f, 8.5f);
  p.L(10.5f, 8.5f);
  p.L(10.5f, 11.5f);
  p.H(14, 15.5f);
  p.V(12, 17.5f);
  p.H(10, 15.5f);
  p.L(7, 15.5f);
  p.Z();
  Circle(p, 1.5f, 12, 5.05f);
  Surround(p, 1.1f, 0, 0.01f);
}

void Insert(NisPen& p) {
  p.M(2, 3);
  p.L(22, 3);
  p.L(12, 20.26f);
  p.Z();
}

void Paragraph(NisPen& p) {
  p.M(8.25f, 21);
  p.L(19.5f, 21);
  p.H(21, 19.5f);
  p.V(19.5f, 18);
  p.L(18, 18);
  p.L(18, 4.5f);
  p.V(16.5f, 3);
  p.H(15, 4.5f);
  p.L(15, 18);
  p.L(12, 18);
  p.L(12, 4.5f);
  p.V(10.5f, 3);
  p.H(9, 4.5f);
  p.L(9, 10.5f);
  p.L(8.25f, 10.5f);
  p.H(3, 15.75f);
  p.V(8.25f, 21);
  p.Z();
}

void NewParagraph(NisPen& p) {
  p.M(18.328f, 12.485f);
  p.L(21.328f, 12.485f);
  p.L(21.328f, 5.83f);
  p.V(19.828f, 4.33f);
  p.L(7, 4.33f);
  p.L(7, 2.3f);
  p.L(2, 5.8f);
  p.L(7, 9.3f);
  p.L(7, 7.33f);
  p.L(18.328f, 7.33f);
  p.Z();
  const float bars[][4] = {{1.638f, 19.744f, 22.155f, 21.548f},
                           {1.638f, 16.132f, 22.155f, 17.937f},
                           {1.638f, 12.867f, 10.758f, 14.625f}};
  for (const auto& b : bars) {
    const float pts[] = {b[0], b[1], b[2], b[1], b[2], b[3], b[0], b[3]};
    p.Poly(pts, 4);
  }
}

void Cross(NisPen& p) {
  const float pts[] = {12, 14.5f, 18.3f, 20.8f, 20.8f, 18.3f, 14.5f, 12, 20.8f, 5.7f, 18.3f, 3.2f,
                       12, 9.5f, 5.7f, 3.2f, 3.2f, 5.7f, 9.5f, 12, 3.2f, 18.3f, 5.7f, 20.8f};
  p.Poly(pts, 12);
}

void Star(NisPen& p) {
  float pts[20];
  for (int i = 0; i < 10; ++i) {
    const float r = (i & 1) ? 4.0f : 10.0f;
    const float a = float(FZ_PI / 2 + i * FZ_PI / 5);
    pts[2 * i] = 12 + r * cosf(a);
    pts[2 * i + 1] = 12.5f + r * sinf(a);
  }
  pts[0] = 12;  // the top point exactly
  pts[1] = 22.5f;
  p.Poly(pts, 10);
}

void RightArrow(NisPen& p) {
  const float arrow[] = {5.25f, 13.5f, 13.5f, 13.5f, 13.5f, 16.5f, 19.13f, 12, 13.5f, 7.5f, 13.5f, 10.5f, 5.25f, 10.5f};
  p.Poly(arrow, 7);
  Circle(p, 10.5f, 12, 12);  // through (19.425, 19.425)
  Circle(p, 9.0f, 12, 12);   // through (18.363, 18.363)
}

void RightPointer(NisPen& p) {
  p.M(3.75f, 17.25f);
  p.L(0.75f, 17.25f);
  p.L(0.75f, 6.75f);
  p.L(3.75f, 6.75f);
  p.H(5.25f, 8.25f);
  p.L(5.25f, 15.75f);
  p.V(3.75f, 17.25f);
  p.Z();
  p.M(17.468f, 12.75f);
  p.L(21.75f, 12.75f);
  p.H(23.25f, 11.25f);
  p.V(21.75f, 9.75f);
  p.L(14.25f, 9.75f);
  p.V(12.75f, 6.75f);
  p.L(7.5f, 6.75f);
  p.H(6, 8.25f);
  p.L(6, 12.75f);
  p.Z();
  p.M(6, 15);
  p.L(6, 16.5f);
  p.L(11.25f, 16.5f);
  p.H(12.75f, 15);
  p.V(11.25f, 13.5f);
  p.L(6, 13.5f);
  p.Z();
}

void CrossHairs(NisPen& p) {
  Circle(p, 15, 15, 15);
  Circle(p, 12, 15, 15);
  const float plus[] = {14.1f, 15.9f, 14.1f, 22, 15.9f, 22, 15.9f, 15.9f, 22, 15.9f, 22, 14.1f, 15.9f, 14.1f,
                        15.9f, 8, 14.1f, 8, 14.1f, 14.1f, 8, 14.1f, 8, 15.9f, 14.1f, 15.9f};
  p.Poly(plus, 13);
}

}  // namespace note_icon_shapes_detail

const VPathWalker* default_path_walker() { return &note_icon_shapes_detail::kDefaultWalker; }

void path_append_ellipse(fz_context* ctx, const VPathWalker* walker, fz_path* path, float rx, float ry, float cx,
                         float cy) {
  const float k = note_icon_shapes_detail::kArc;
  walker->move_to(ctx, path, cx, cy + ry);
  walker->curve_to(ctx, path, cx + k * rx, cy + ry, cx + rx, cy + k * ry, cx + rx, cy);
  walker->curve_to(ctx, path, cx + rx, cy - k * ry, cx + k * rx, cy - ry, cx, cy - ry);
  walker->curve_to(ctx, path, cx - k * rx, cy - ry, cx - rx, cy - k * ry, cx - rx, cy);
  walker->curve_to(ctx, path, cx - rx, cy + k * ry, cx - k * rx, cy + ry, cx, cy + ry);
}

void build_text_icon_path(fz_context* ctx, const VPathWalker* walker, fz_path* path, fz_path** overlay, int icon) {
  namespace nis = note_icon_shapes_detail;
  if (overlay) *overlay = nullptr;
  const VPathWalker* const use = walker ? walker : default_path_walker();
  nis::NisPen p{ctx, use, path};
  switch (icon) {
    case 1: {
      nis::CommentBubble(p);
      if (!overlay) break;
      fz_path* copy = fz_clone_path(ctx, path);
      fz_try(ctx) {
        nis::NisPen o{ctx, use, copy};
        const float lines[][4] = {{10, 21.667f, 23.333f, 21.667f}, {10, 18.333f, 23.333f, 18.333f}, {10, 15, 19.333f, 15}};
        for (const auto& l : lines) {
          o.M(l[0], l[1]);
          o.L(l[2], l[3]);
        }
      }
      fz_catch(ctx) {
        fz_drop_path(ctx, copy);
        fz_rethrow(ctx);
      }
      *overlay = copy;
      break;
    }
    case 2: nis::Key(p); break;
    case 3: nis::Help(p); break;
    case 4: nis::Insert(p); break;
    case 5: nis::Paragraph(p); break;
    case 6: nis::NewParagraph(p); break;
    case 8: nis::Checkmark(p); break;
    case 9:
      nis::Circle(p, 9, 9, 9);
      nis::Circle(p, 6, 9, 9);
      break;
    case 10: nis::Cross(p); break;
    case 11:
      nis::Checkmark(p);
      nis::Surround(p, 1.2f, 0.01f, 0.05f);
      break;
    case 12: nis::Star(p); break;
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: nis::RightArrow(p); break;
    case 21: case 22: case 23: case 24: nis::RightPointer(p); break;
    case 25: nis::CrossHairs(p); break;
    default: {  // Note, icon 7 and unknown numbers
      nis::NoteSheet(p);
      if (!overlay) break;
      fz_path* lines = fz_new_path(ctx);
      fz_try(ctx) {
        nis::NisPen o{ctx, use, lines};
        nis::NoteOverlay(o);
      }
      fz_catch(ctx) {
        fz_drop_path(ctx, lines);
        fz_rethrow(ctx);
      }
      *overlay = lines;
      break;
    }
  }
}
