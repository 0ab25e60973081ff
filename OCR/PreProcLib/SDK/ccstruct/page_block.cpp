/*
 * Computes where a page region lies, for closed polygons and for regions bounded by stepped left
 * and right sides. Polygon queries walk a circular vertex list edge by edge; the bounding box kept
 * beside it is rebuilt after a rotation or move and lets the polygon-to-polygon tests return
 * early. Side-bounded regions are read as horizontal strips: a strip walker steps along both point
 * lists together, and the point test and the line query run on it. Functions with a status return
 * 1 for success and pass other values up to the caller.
 */
#include "ccstruct/page_block.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "ccstruct/list_elements.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {
const ICOORDELT* point_of(const SLINK* p) { return static_cast<const ICOORDELT*>(p); }

// The list is const, but the callback gets writable points, which is how rotate and move edit
// vertices in place.
template <typename F>
void for_each_point(const ICOORDELT_LIST& list, F f) {
  for_each_element<ICOORDELT>(list, f);
}

// Rounds halves upward rather than away from zero: 2.5 gives 3 and -2.5 gives -2.
int16_t round_to16(double v) { return static_cast<int16_t>(floor(v + 0.5)); }
}  // namespace

POLYGON_BLOCK::POLYGON_BLOCK(ICOORDELT_LIST* points, int32_t polygon_type) : type(polygon_type) {
  if (points) {
    // The list is circular and held by its last link, so handing over that one pointer moves all
    // the points. Clearing the source's pointer keeps two lists from owning the same points.
    vertices.last = points->last;
    points->last = nullptr;
  }
  compute_bb();
}

void POLYGON_BLOCK::compute_bb() {
  BOX16 b;
  for_each_point(vertices, [&](ICOORDELT* v) { b += BOX16(v->pos.x, v->pos.y, v->pos.x, v->pos.y); });
  box = b;
}

// Samples the polygon at the middle of the line, y + 0.5, collects the x of each edge crossing,
// sorts them and turns neighbours into intervals. Vertices have whole coordinates, so the sampling
// height never meets one.
int POLYGON_BLOCK::line_segments(int16_t y, ICOORDELT_LIST** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  ICOORDELT_LIST* result = new (std::nothrow) ICOORDELT_LIST;
  if (!result) return 2;
  SLINK* first = vertices.first();
  if (first) {
    // Starting with the last vertex as the previous point makes the closing edge, last to first,
    // the first one examined.
    const ICOORDELT* u = point_of(vertices.last);
    SLINK* p = first;
    do {
      const ICOORDELT* v = point_of(p);
      // The half-open test counts an edge for y from its lower end up to but not including its
      // upper end. Horizontal edges fail both halves, so the division below never has a zero
      // divisor.
      if ((y < u->pos.y && y >= v->pos.y) || (y >= u->pos.y && y < v->pos.y)) {
        // For the edge (0,0) to (10,10) and y = 3 this gives 10 * 3.5 / 10 + 0 + 0.5 = 4, stored
        // as x 4.
        double x = static_cast<double>(v->pos.x - u->pos.x) * (y + 0.5 - u->pos.y) / (v->pos.y - u->pos.y) +
                   u->pos.x + 0.5;
        if (result->append_point(ICOORD(static_cast<int16_t>(static_cast<int32_t>(x)), 0)) != 1) {
          delete result;
          return 2;
        }
      }
      u = v;
      p = p->next;
    } while (p != first);
  }
  if (result->sort(&ICOORDELT::compare_x) != 1) {
    delete result;
    return 2;
  }
  // Pair the crossings: the first of a pair keeps its x and takes the length.
  SLINK_ITERATOR it(result);
  int32_t count = result->length();
  // Sorted crossings at 2, 7, 10 and 15 become (2, 5) and (10, 5); the second link of each pair is
  // removed once its x has been used.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    ICOORDELT* start = static_cast<ICOORDELT*>(it.data());
    it.forward();
    ICOORDELT* end = static_cast<ICOORDELT*>(it.data());
    start->pos.y = static_cast<int16_t>(end->pos.x - start->pos.x);
    delete_record24(it.extract());
    it.forward();
  }
  if (count % 2) delete_record24(it.extract());  // a closed polygon crosses evenly; never keep a half interval
  *out = result;
  return 1;
}

// Counts signed crossings of the polygon with the ray running from the point towards larger x. For
// the square (0,0), (10,0), (10,10), (0,10) and the point (5,5), only the right-hand edge counts,
// giving 1; the same square listed in the opposite order gives -1.
int16_t POLYGON_BLOCK::winding_number(ICOORD point) const {
  SLINK* first = vertices.first();
  if (!first) return 0;
  int32_t count = 0;
  SLINK* p = first;
  do {
    const ICOORDELT* v = point_of(p);
    const ICOORDELT* w = point_of(p->next);
    int64_t dy = w->pos.y - v->pos.y, dx = w->pos.x - v->pos.x;
    int64_t ey = v->pos.y - point.y, ex = v->pos.x - point.x;
    // Differences of 16-bit coordinates reach 65535, so a product of two needs more than 32 bits.
    // The sign tells on which side of the edge the point lies.
    int64_t cross = dy * ex - ey * dx;
    // One end is included and the other excluded, so a vertex shared by two rising edges is not
    // counted twice.
    if (ey <= 0 && ey + dy > 0) {
      if (cross > 0) ++count;
      else if (cross == 0) return kWindingOnEdge;
    } else if (ey <= 0 && ey + dy <= 0 && ex == 0 && ey == 0) {
      return kWindingOnEdge;
    } else if (ey > 0 && ey + dy <= 0) {
      if (cross < 0) --count;
      else if (cross == 0) return kWindingOnEdge;
    }
    p = p->next;
  } while (p != first);
  return static_cast<int16_t>(count);
}

namespace {
// Boxes that merely touch count as overlapping, so the callers go on to the vertex tests for them.
bool boxes_overlap(const BOX16& a, const BOX16& b) {
  return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}
}  // namespace

// True when no vertex of this polygon is strictly inside the other and no vertex of the other is
// outside this one. Vertices of the other reported as on the edge are accepted.
bool POLYGON_BLOCK::contains(const POLYGON_BLOCK& other) const {
  if (!boxes_overlap(box, other.box)) return false;
  bool result = true;
  for_each_point(vertices, [&](ICOORDELT* v) {
    int16_t w = other.winding_number(v->pos);
    if (w != 0 && w != kWindingOnEdge) result = false;
  });
  if (!result) return false;
  for_each_point(other.vertices, [&](ICOORDELT* v) {
    if (winding_number(v->pos) == 0) result = false;
  });
  return result;
}

// Looks for a vertex of either polygon strictly inside the other; on-edge results do not count.
bool POLYGON_BLOCK::overlap(const POLYGON_BLOCK& other) const {
  if (!boxes_overlap(box, other.box)) return false;
  bool result = false;
  for_each_point(vertices, [&](ICOORDELT* v) {
    int16_t w = other.winding_number(v->pos);
    if (w != 0 && w != kWindingOnEdge) result = true;
  });
  for_each_point(other.vertices, [&](ICOORDELT* v) {
    int16_t w = winding_number(v->pos);
    if (w != 0 && w != kWindingOnEdge) result = true;
  });
  return result;
}

// Treats r as (cosine, sine): with r = (0, 1) the point (10, 0) goes to (0, 10). The box is
// recomputed from the rounded vertices, because turning the old box would not give an upright one.
void POLYGON_BLOCK::rotate(FLOAT_POINT r) {
  for_each_point(vertices, [&](ICOORDELT* v) {
    double x = v->pos.x, y = v->pos.y;
    v->pos = ICOORD(round_to16(x * r.x - y * r.y), round_to16(y * r.x + x * r.y));
  });
  compute_bb();
}

void POLYGON_BLOCK::move(ICOORD d) {
  for_each_point(vertices, [&](ICOORDELT* v) {
    v->pos = ICOORD(static_cast<int16_t>(v->pos.x + d.x), static_cast<int16_t>(v->pos.y + d.y));
  });
  compute_bb();
}

// The order vertices, box, type is the format that de_serialise_text reads back, so the two must
// change together.
int POLYGON_BLOCK::serialise_text(FILE* stream) const {
  int status = vertices.serialise_text(stream);
  if (status == 1) status = box.serialise_text(stream);
  if (status == 1) status = write_int_line(stream, type);
  return status;
}

int POLYGON_BLOCK::de_serialise_text(FILE* stream) {
  int status = vertices.de_serialise_text(stream);
  if (status == 1) status = box.de_serialise_text(stream);
  if (status != 1) return status;
  // Reading into a local leaves type unchanged when the read fails, though vertices and box have
  // been read by then.
  int32_t t = 0;
  if (read_int_text(stream, &t) != 1) return VK_ERR_FILE_READ;
  type = t;
  return 1;
}

PAGE_BLOCK::~PAGE_BLOCK() { delete_polygon(); }

// Empties both sides as well as deleting the polygon, which lets the destructor rely on it alone;
// box stays as it was.
void PAGE_BLOCK::delete_polygon() {
  delete polygon;
  polygon = nullptr;
  left_side.clear();
  right_side.clear();
}

// Two points a side describe a single strip from ymin to ymax. Points are appended without
// clearing, so the sides must be empty beforehand.
int PAGE_BLOCK::init(int16_t xmin, int16_t ymin, int16_t xmax, int16_t ymax) {
  box = BOX16::from_corners(ICOORD(xmin, ymin), ICOORD(xmax, ymax));
  index = 0;
  int status = left_side.append_point(ICOORD(xmin, ymin));
  if (status == 1) status = left_side.append_point(ICOORD(xmin, ymax));
  if (status == 1) status = right_side.append_point(ICOORD(xmax, ymin));
  if (status == 1) status = right_side.append_point(ICOORD(xmax, ymax));
  return status;
}

// Moves the points out of both lists, which must not be null and end up empty. The box is not
// recomputed here.
void PAGE_BLOCK::set_sides(ICOORDELT_LIST* left, ICOORDELT_LIST* right) {
  left_side.clear();
  right_side.clear();
  left_side.last = left->last;
  left->last = nullptr;
  right_side.last = right->last;
  right->last = nullptr;
}

void PAGE_BLOCK::move(ICOORD d) {
  auto shift = [&](ICOORDELT* v) {
    v->pos = ICOORD(static_cast<int16_t>(v->pos.x + d.x), static_cast<int16_t>(v->pos.y + d.y));
  };
  for_each_point(left_side, shift);
  for_each_point(right_side, shift);
  if (!box.null_box())
    box = BOX16(static_cast<int16_t>(box.left + d.x), static_cast<int16_t>(box.bottom + d.y),
                static_cast<int16_t>(box.right + d.x), static_cast<int16_t>(box.top + d.y));
}

int PAGE_BLOCK::assign(const PAGE_BLOCK& other) {
  // Without this test, assigning a block to itself would clear the sides before they were copied.
  if (&other == this) return 1;
  left_side.clear();
  right_side.clear();
  int status = left_side.deep_copy(other.left_side);
  if (status == 1) status = right_side.deep_copy(other.right_side);
  box = other.box;
  return status;
}

// Goes through assign, so the copy has no polygon and its index is 0. A copy that fails halfway is
// destroyed and the caller sees null.
int PAGE_BLOCK::deep_copy(PAGE_BLOCK** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  PAGE_BLOCK* copy = new (std::nothrow) PAGE_BLOCK;
  if (!copy) return 2;
  int status = copy->assign(*this);
  if (status != 1) {
    destroy(copy);
    return status;
  }
  *out = copy;
  return 1;
}

void PAGE_BLOCK::destroy(PAGE_BLOCK* block) { delete block; }

bool PAGE_BLOCK::contains(ICOORD point) const {
  if (left_side.is_empty() || right_side.is_empty()) return false;
  PAGE_BLOCK_RECT_ITER it;
  it.set_to_block(const_cast<PAGE_BLOCK*>(this));
  // On level sides a step uses up at least one point, so this bound is never reached there: two
  // points a side allow 6 rounds.
  int32_t guard = left_side.length() + right_side.length() + 2;
  do {
    // Both ends are included here, unlike in get_line, so a point on the top line or on the right
    // side counts as inside.
    if (it.ymin <= point.y && point.y <= it.ymax && it.left_x() <= point.x && point.x <= it.right_x())
      return true;
    it.forward();
  } while (!it.left_it.pass_done() && --guard > 0);
  return false;
}

void PAGE_BLOCK_RECT_ITER::set_to_block(PAGE_BLOCK* outline) {
  block = outline;
  left_it.attach(&outline->left_side);
  right_it.attach(&outline->right_side);
  if (!outline->left_side.is_empty()) start_block();
}

// Sets the first strip: it starts at the first left point and ends at the nearer of the two next
// points. Both sides are expected to begin at the same y, since only the left one is read for
// ymin.
void PAGE_BLOCK_RECT_ITER::start_block() {
  left_it.attach(&block->left_side);
  right_it.attach(&block->right_side);
  left_it.mark_pass_start();
  right_it.mark_pass_start();
  if (left_it.empty() || right_it.empty()) return;
  ymin = point_of(left_it.data())->pos.y;
  int16_t l = point_of(left_it.data_relative(1))->pos.y, r = point_of(right_it.data_relative(1))->pos.y;
  ymax = l < r ? l : r;
}

// Advances whichever side has its next point at ymax, or both. Left points at y 0, 10 and right
// points at 0, 4, 10 give the strips [0, 4) and [4, 10).
void PAGE_BLOCK_RECT_ITER::forward() {
  if (left_it.empty() || right_it.empty()) return;
  if (point_of(left_it.data_relative(1))->pos.y == ymax) left_it.forward();
  if (point_of(right_it.data_relative(1))->pos.y == ymax) right_it.forward();
  // A side's last point only closes the final strip and opens none, so reaching it sends both
  // sides back to their first points. This wrap is what lets callers detect a finished pass.
  if (left_it.at_last() || right_it.at_last()) {
    while (left_it.data() != block->left_side.first()) left_it.forward();
    while (right_it.data() != block->right_side.first()) right_it.forward();
    ymin = point_of(left_it.data())->pos.y;
  } else {
    ymin = ymax;
  }
  int16_t l = point_of(left_it.data_relative(1))->pos.y, r = point_of(right_it.data_relative(1))->pos.y;
  ymax = l < r ? l : r;
}

void PAGE_BLOCK_RECT_ITER::forward_if_any() {
  if (!block->left_side.is_empty()) forward();
}

int16_t PAGE_BLOCK_LINE_ITER::get_line(int16_t y, int16_t* width) {
  const BOX16& q = block->quick_rect;
  // The top line is excluded, as it is for the strips; y equal to q.top falls through to the
  // sides.
  if (!q.null_box() && q.bottom <= y && y < q.top) {
    if (width) *width = static_cast<int16_t>(q.right - q.left);
    return q.left;
  }
  if (block->left_side.is_empty() || block->right_side.is_empty()) return 0;
  // Restarting for each query lets lines be asked for in any order.
  rect_it.start_block();
  // Sides that do not end level would never bring the left side back to its
  // start; a block read from a file must not hang the walk.
  int32_t guard = block->left_side.length() + block->right_side.length() + 2;
  do {
    if (rect_it.ymin <= y && y < rect_it.ymax) {
      if (width) *width = static_cast<int16_t>(rect_it.right_x() - rect_it.left_x());
      return rect_it.left_x();
    }
    rect_it.forward();
  } while (!rect_it.left_it.pass_done() && --guard > 0);
  return 0;
}
