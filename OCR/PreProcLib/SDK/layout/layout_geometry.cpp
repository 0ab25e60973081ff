/*
 * Draws blob outlines as points into a float raster and answers geometric questions about point
 * lists, polygons, layout nodes and node groups. For drawing, render_blob_outlines picks a scale
 * and render_outline_points walks each outline and its children, while the caller's column offset
 * carries the position from one blob to the next. For grouping, average_node_groups turns each
 * chain of nodes into the mean stroke and side that node_groups_compatible compares. No state is
 * kept between calls.
 */
#include "layout/layout_geometry.h"

#include <math.h>

#include "ccstruct/blob_box.h"

namespace {

int32_t box_width(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }
int32_t box_height(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }

FLOAT_POINT unit(const LAYOUT_POINT& a, const LAYOUT_POINT& b) {
  float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
  float len = sqrtf(dx * dx + dy * dy);
  FLOAT_POINT u;
  // Coincident points skip the division and leave u as FLOAT_POINT constructs it.
  if (len > 0) {
    u.x = dx / len;
    u.y = dy / len;
  }
  return u;
}

}  // namespace

int render_outline_points(const CHAIN_OUTLINE* outline, float* raster, int32_t width, int32_t height,
                          int32_t column_offset, int32_t origin_x, double scale_x, double scale_y, int32_t origin_y) {
  if (!outline || !raster || height <= 0) return 1;
  int32_t x = outline->start.x, y = outline->start.y;
  for (int32_t i = 0; i < outline->stepcount; ++i) {
    int32_t column = column_offset + static_cast<int32_t>((x - origin_x) * scale_x);
    int32_t row = static_cast<int32_t>((y - origin_y) * scale_y);
    // Points outside the raster are dropped, not clamped to its edge, so a blob may run past the
    // last column.
    if (column >= 0 && column < width && row >= 0 && row < height)
      raster[static_cast<int64_t>(column) * height + row] = 1.0f;
    ICOORD v = CHAIN_OUTLINE::step_vector(outline->step_code(i));
    x += v.x;
    y += v.y;
  }
  // Children share the parent's origin, scale and offset, so inner outlines stay in place within
  // the outer one.
  for_each_element<CHAIN_OUTLINE>(outline->children, [&](CHAIN_OUTLINE* child) {
    render_outline_points(child, raster, width, height, column_offset, origin_x, scale_x, scale_y, origin_y);
  });
  return 1;
}

int render_blob_outlines(const BLOBNBOX* blob, float* raster, int32_t width, int32_t height, int32_t* column_offset) {
  if (!blob || !raster || !column_offset || height <= 0) return 1;
  const BOX16& b = blob->box;
  double scale = 1.0;
  // Scaling only ever shrinks: a box 80 high in a raster of height 40 gets 0.5, a lower box keeps
  // 1.0.
  if (!b.null_box() && b.top - b.bottom > height) scale = static_cast<double>(height) / (b.top - b.bottom);
  if (blob->outline_blob)
    for_each_element<CHAIN_OUTLINE>(blob->outline_blob->outlines, [&](CHAIN_OUTLINE* o) {
      render_outline_points(o, raster, width, height, *column_offset, b.left, scale, scale, b.bottom);
    });
  *column_offset = static_cast<int32_t>(box_width(b) * scale + *column_offset + 2);
  return 1;
}

int compare_points_by_x(const void* a, const void* b) {
  return static_cast<const LAYOUT_POINT*>(a)->x - static_cast<const LAYOUT_POINT*>(b)->x;
}

int compare_points_by_y(const void* a, const void* b) {
  return static_cast<const LAYOUT_POINT*>(a)->y - static_cast<const LAYOUT_POINT*>(b)->y;
}

int point_list_direction(const LAYOUT_POINT* p, int32_t n, LAYOUT_POINT* first_out, float* direction_out) {
  if (!p || n < 2) return -1;
  FLOAT_POINT sum;
  int k = 0;
  auto add = [&](int i, int j) {
    FLOAT_POINT u = unit(p[i], p[j]);
    sum.x += u.x;
    sum.y += u.y;
    ++k;
  };
  if (n == 2) {
    add(0, 1);
  } else if (n == 3) {
    add(0, 1);
    add(0, 2);
    add(1, 2);
  } else {
    // Chords span different parts of the list, so its order matters. For n = 8 they are 0-7, 0-6,
    // 1-4, 2-6, 2-7 and 4-7.
    int32_t a = n / 4, b = (3 * n) >> 2, h = n / 2, l = n - 1;
    add(0, l);
    add(0, b);
    add(1, h);
    add(a, b);
    add(a, l);
    add(h, l);
  }
  if (first_out) *first_out = p[0];
  if (direction_out) {
    // Each chord counts equally whatever its length. The mean is not normalised again, so it gets
    // shorter as the chords disagree.
    direction_out[0] = sum.x / k;
    direction_out[1] = sum.y / k;
  }
  return 1;
}

int point_in_polygon(const LAYOUT_POINT* poly, int32_t count, const LAYOUT_POINT* point) {
  if (!poly || !point || count < 1) return 0;
  int inside = 0;
  const int32_t px = point->x, py = point->y;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    int32_t xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    // Even-odd rule. An end level with the point counts as not above it, so a shared vertex is not
    // counted twice, and horizontal edges are skipped, which keeps yj - yi nonzero.
    if ((yi > py) != (yj > py)) {
      int32_t cross = xi + ((xj - xi) * (py - yi)) / (yj - yi);
      if (px < cross) inside = !inside;
    }
  }
  return inside;
}

bool nodes_compatible(const LAYOUT_NODE* a, const LAYOUT_NODE* b, int32_t* relation) {
  double s1 = a->stroke_width, s2 = b->stroke_width;
  double lo = s1 < s2 ? s1 : s2, hi = s1 < s2 ? s2 : s1;
  // Both limits must be exceeded: strokes 3 and 10 fail, but 1 and 4 pass because they differ by
  // only 3. A rejection here leaves *relation unwritten.
  if (hi > 0 && static_cast<float>(lo) / static_cast<float>(hi) < 0.4f && hi - lo > 4) return false;
  const BOX16& ba = a->blob->box;
  const BOX16& bb = b->blob->box;
  int32_t ov_y = (ba.top < bb.top ? ba.top : bb.top) - (ba.bottom > bb.bottom ? ba.bottom : bb.bottom);
  int32_t ov_x = (ba.right < bb.right ? ba.right : bb.right) - (ba.left > bb.left ? ba.left : bb.left);
  if (relation) *relation = (ov_y < 0 && ov_x < 0) ? 0 : (ov_y > 0 ? 1 : 2);
  int32_t sa, sb;
  // Boxes overlapping more in y than in x are compared by width, others by height.
  if (ov_y > ov_x) {
    sa = box_width(ba);
    sb = box_width(bb);
  } else {
    sa = box_height(ba);
    sb = box_height(bb);
  }
  int32_t small = sa < sb ? sa : sb, large = sa < sb ? sb : sa;
  // Sides of 10 and 50 pass, 10 and 51 do not.
  return 5 * small >= large;
}

bool node_groups_compatible(const NODE_GROUP* a, const NODE_GROUP* b) {
  float lo = a->group_stroke < b->group_stroke ? a->group_stroke : b->group_stroke;
  float hi = a->group_stroke < b->group_stroke ? b->group_stroke : a->group_stroke;
  if (hi > 0 && lo / hi < 0.35f && hi - lo > 2) return false;
  int32_t small = a->group_side < b->group_side ? a->group_side : b->group_side;
  int32_t large = a->group_side < b->group_side ? b->group_side : a->group_side;
  return 5 * small >= large;
}

void average_node_groups(int32_t count, NODE_GROUP* groups) {
  for (int32_t g = 0; g < count; ++g) {
    NODE_GROUP& group = groups[g];
    // Empty groups keep their old means; past this test n is at least 1.
    if (!group.first) continue;
    float stroke = 0;
    int64_t side = 0;
    int32_t n = 0;
    for (LAYOUT_NODE* node = group.first; node; node = node->group_next) {
      stroke += static_cast<float>(node->stroke_width);
      const BOX16& b = node->blob->box;
      // A null box adds no side but still counts in n: sides 20 and 30 plus a null box average to
      // 16.
      if (!b.null_box()) side += box_width(b) > box_height(b) ? box_width(b) : box_height(b);
      ++n;
    }
    group.group_side = static_cast<int32_t>(side / n);
    group.group_stroke = stroke / n;
  }
}

int layout_status_ok() { return 1; }
int layout_status_none() { return 0; }
