/*
 * Builds trees of closed polygons from chain outlines, step bytes or stored records, then
 * measures, transforms, copies and writes them. An outline owns a ring of corners and a list of
 * child outlines; blob methods visit the top-level outlines, and the outline methods for area,
 * perimeter, moves, copies and storage go on into the children. Position, step to the next corner,
 * box and start are kept side by side, so a change of shape has to update them together. Fallible
 * calls return 1 for success, and other values are passed up unchanged. Corner memory comes from a
 * store kept per thread.
 */
#include "ccstruct/poly_blob.h"

#include <math.h>
#include <string.h>

#include <new>
#include <type_traits>

#include "ccstruct/approximation_cache.h"
#include "ccstruct/blob_kind.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/outline_nesting.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/text_block.h"
#include "ccutil/error_code.h"
#include "ccutil/kept_blocks.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {
// Sizes in bytes. A corner record is 16 unused bytes and three fields of 8, together 40. Records
// are zero filled before the fields go in, so the gaps are written as zeros, and reading skips
// them.
constexpr size_t kPointRecordSize = 40;
constexpr size_t kOutlineRecordSize = 48;
constexpr size_t kBlobRecordSize = 48;
// A hostile file must not exhaust the stack with nested outlines.
constexpr int kMaxStoredDepth = 200;
// How many OUTLINE::de_serialise calls on this thread are now reading children. It goes back down
// after each child list, failed or not, so one bad file does not shorten the limit for the next.
thread_local int stored_depth = 0;

// The limits come before the cast because converting an out-of-range double to int16_t is
// undefined. Fractions are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
int16_t clamp16(double v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}
// Halves go up: 2.5 gives 3, -2.5 gives -2.
int16_t round16(double v) { return clamp16(floor(v + 0.5)); }

template <typename F>
void for_each_point(const POLY_POINT_LIST& list, F f) {
  for_each_element<POLY_POINT>(list, f);
}

// r is the cosine and sine of the angle. With r = (0, 1), a quarter turn, (3, 2) becomes (-2, 3).
// An r that is not of unit length scales as well.
FLOAT_POINT rotated(FLOAT_POINT p, FLOAT_POINT r) { return FLOAT_POINT{p.x * r.x - p.y * r.y, p.y * r.x + p.x * r.y}; }

ICOORD rotate_rounded(double x, double y, FLOAT_POINT r) {
  return ICOORD(round16(x * r.x - y * r.y), round16(y * r.x + x * r.y));
}

// Rotated box corners, kept at least one unit wide and high.
BOX16 rotate_box(const BOX16& box, FLOAT_POINT r, ICOORD centre) {
  // Two opposite corners are turned relative to the centre. A turn can exchange their order: with
  // r = (0, 1) about the origin, a box from (0, 0) to (10, 4) gives a = (0, 0) and b = (-4, 10),
  // so the corners cannot be used as left and right directly.
  ICOORD a = rotate_rounded(box.left - centre.x, box.bottom - centre.y, r);
  ICOORD b = rotate_rounded(box.right - centre.x, box.top - centre.y, r);
  if (b.x == a.x) ++b.x;
  if (b.y == a.y) ++b.y;
  BOX16 out = BOX16::from_corners(a, b);
  // Adding the centre back can pass the 16-bit range even when the turned corners were inside it,
  // hence the second clamp.
  return BOX16(clamp16(out.left + centre.x), clamp16(out.bottom + centre.y), clamp16(out.right + centre.x),
               clamp16(out.top + centre.y));
}

BOX16 poly_box(const SLINK* blob) { return static_cast<const POLY_BLOB*>(blob)->bounding_box(); }
// Lets code that handles blobs through SLINK pointers destroy, copy, write, read and box a
// POLY_BLOB. The initialisers are positional and must follow the field order of BLOB_KIND_OPS.
const BLOB_KIND_OPS kPolyOps = {&POLY_BLOB::destroyer, &POLY_BLOB::copier, &POLY_BLOB::serialise,
                                &POLY_BLOB::de_serialise, &poly_box};

// Writes the whole record or fails. The caller tests for 1 before it writes the lists that follow
// the record.
int write_record(FILE* stream, const uint8_t* record, size_t size, const char* caller) {
  if (write_record_bytes(stream, record, size) != size) {
    WRITE_FAILED.error(caller, ERR_ABORT, nullptr);
    return VK_ERR_FILE_WRITE;
  }
  return 1;
}
// A short read, including the end of the file, counts as failure; the callers then leave the
// buffer unused.
int read_record(FILE* stream, uint8_t* record, size_t size, const char* caller) {
  if (read_record_bytes(stream, record, size) != size) {
    READ_FAILED.error(caller, ERR_ABORT, nullptr);
    return VK_ERR_FILE_READ;
  }
  return 1;
}
}  // namespace

const BLOB_KIND_OPS* poly_blob_ops() { return &kPolyOps; }

// Corners.

void* POLY_POINT::operator new(size_t size) {
  // Kept blocks have the size of one corner, so another size needs malloc. The class is final, so
  // an ordinary new expression asks for exactly this size, and delete can hand its block to keep()
  // without knowing a size.
  void* p = size == sizeof(POLY_POINT) ? poly_blob::KeptCorners::take() : malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

// Being noexcept, this form makes the new expression test for null before it constructs, so
// callers get null instead of an exception.
void* POLY_POINT::operator new(size_t size, const std::nothrow_t&) noexcept {
  return size == sizeof(POLY_POINT) ? poly_blob::KeptCorners::take() : malloc(size);
}

void POLY_POINT::operator delete(void* point) noexcept { poly_blob::KeptCorners::keep(point); }

void POLY_POINT::operator delete(void* point, const std::nothrow_t&) noexcept {
  poly_blob::KeptCorners::keep(point);
}

void POLY_POINT::destroyer(DLINK* point) { delete static_cast<POLY_POINT*>(point); }

// POLY_POINT_LIST::clear hands the blocks straight to keep() and runs no destructor. A member that
// owns something would leak there.
static_assert(std::is_trivially_destructible<POLY_POINT>::value, "a dropped corner needs no destructor");

void POLY_POINT_LIST::clear() {
  if (is_empty()) return;
  poly_blob::KeptCorners::List& kept = poly_blob::KeptCorners::mine();
  clear_each([&kept](DLINK* point) { poly_blob::KeptCorners::keep(kept, point); });
}

// The target is not cleared first; OUTLINE::operator= does that itself. After a failure the
// corners made so far stay in this list, which frees them. The reserved word is not copied.
int POLY_POINT_LIST::deep_copy(const POLY_POINT_LIST& source) {
  if (source.is_empty()) return 1;
  POLY_POINT_MAKER maker;
  const DLINK* first = source.first();
  const DLINK* p = first;
  // The corners form a ring, so the test for being back at the first comes after the step. The
  // source must be another list: appending to the ring being walked would keep adding corners
  // ahead of p.
  do {
    POLY_POINT* copy = maker.make();
    if (!copy) return 2;
    copy->pos = static_cast<const POLY_POINT*>(p)->pos;
    copy->vec = static_cast<const POLY_POINT*>(p)->vec;
    append_element(copy);
    p = p->next;
  } while (p != first);
  return 1;
}

int POLY_POINT::serialise(FILE* stream, const DLINK* element) {
  const POLY_POINT* point = static_cast<const POLY_POINT*>(element);
  uint8_t record[kPointRecordSize] = {};
  // Fields are stored as raw memory, so floats and byte order are those of the machine.
  // de_serialise must use the same offsets.
  memcpy(record + 16, &point->reserved, 8);
  memcpy(record + 24, &point->pos, 8);
  memcpy(record + 32, &point->vec, 8);
  return write_record(stream, record, kPointRecordSize, "CLASSNAME::serialise");
}

// *out stays null unless 1 is returned; after that the corner belongs to the caller.
int POLY_POINT::de_serialise(FILE* stream, DLINK** out) {
  *out = nullptr;
  uint8_t record[kPointRecordSize];
  int status = read_record(stream, record, kPointRecordSize, "CLASSNAME::de_serialise");
  if (status != 1) return status;
  POLY_POINT* point = new (std::nothrow) POLY_POINT;
  if (!point) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  memcpy(&point->reserved, record + 16, 8);
  memcpy(&point->pos, record + 24, 8);
  memcpy(&point->vec, record + 32, 8);
  *out = point;
  return 1;
}

// Only the count goes into the text form, no corner data.
int POLY_POINT_LIST::text_dump(FILE* stream) const { return write_int_line(stream, length()); }

int POLY_POINT_LIST::text_de_dump(FILE* stream) {
  return append_counted_elements<POLY_POINT>(stream, this);
}

// Outline lists.

void OUTLINE_LIST::clear() { internal_clear(&OUTLINE::destroyer); }
// OUTLINE::operator= copies its children through this method, so copying a list copies the whole
// tree below it.
int OUTLINE_LIST::deep_copy(const OUTLINE_LIST& source) { return SLINK_LIST::deep_copy(source, &OUTLINE::copier); }
OUTLINE* OUTLINE_LIST::first_outline() const { return static_cast<OUTLINE*>(first()); }
int OUTLINE_LIST::text_dump(FILE* stream) const { return write_int_line(stream, length()); }
int OUTLINE_LIST::text_de_dump(FILE* stream) {
  return append_counted_elements<OUTLINE>(stream, this);
}

void insert_nested(OUTLINE* outline, OUTLINE_LIST* list) { insert_nested_outline(outline, list); }

// Outlines.

void OUTLINE::from_points(DLINK_ITERATOR* it) {
  if (!it || !it->data()) return;
  DLINK_ITERATOR start(it->list());
  // The corners are moved with their steps as they are. The last one taken must already step to
  // the first, or perimeter and winding_number will see an open polygon.
  points.assign_to_sublist(&start, it);
  compute_bb();
}

// No length is passed: coming back to the start ends the walk. From (5, 5), the steps (2, 0), (0,
// 3), (-2, 0), (0, -3) give corners at (5, 5), (7, 5), (7, 8) and (5, 8), then stop. The box is
// taken from the caller and not measured.
int OUTLINE::from_steps(ICOORD start_pos, const int8_t* steps, ICOORD bottom_left, ICOORD top_right,
                        bool reverse_it) {
  if (!steps) return VK_ERR_INVALID_PARAMETER;
  box = BOX16::from_corners(bottom_left, top_right);
  start = start_pos;
  FLOAT_POINT at{static_cast<float>(start_pos.x), static_cast<float>(start_pos.y)};
  const int8_t* step = steps;
  // A walk that never returns would run away: a closed outline inside a
  // 16-bit box has at most this many corners.
  POLY_POINT_MAKER maker;
  for (int32_t guard = 0; guard < 4 * 65536; ++guard) {
    POLY_POINT* point = maker.make();
    if (!point) return 2;
    point->pos = at;
    point->vec = FLOAT_POINT{static_cast<float>(step[0]), static_cast<float>(step[1])};
    points.append_element(point);
    at.x += step[0];
    at.y += step[1];
    step += 2;
    // Tested after the step, since before the first one the position equals the start. Positions
    // are whole numbers, which float holds exactly within a 16-bit box, so == is enough.
    if (at.x == start_pos.x && at.y == start_pos.y) break;
  }
  if (reverse_it) reverse();
  return 1;
}

// Measures this outline's own corners; children keep their boxes. Without corners, box and start
// stay as they were.
void OUTLINE::compute_bb() {
  POLY_POINT* first = points.first_point();
  if (!first) return;
  float min_x = first->pos.x, max_x = first->pos.x, min_y = first->pos.y, max_y = first->pos.y;
  for_each_point(points, [&](POLY_POINT* p) {
    if (p->pos.x < min_x) min_x = p->pos.x;
    if (p->pos.x > max_x) max_x = p->pos.x;
    if (p->pos.y < min_y) min_y = p->pos.y;
    if (p->pos.y > max_y) max_y = p->pos.y;
  });
  start = ICOORD(clamp16(first->pos.x), clamp16(first->pos.y));
  // The upper edges lie one past the truncated maximum: 10.0 and 10.4 both give 11. A single
  // corner at (10, 10) so still gets a box one unit wide and high.
  box = BOX16(clamp16(min_x), clamp16(min_y), clamp16(trunc(max_x) + 1), clamp16(trunc(max_y) + 1));
}

// Half the sum of cross products of neighbouring corners, positive for counterclockwise outlines.
// Measured from the first corner, the edges touching it contribute zero, so the closing edge needs
// no term. A 4 by 4 square gives 0 + 16 + 16, halved to 16.
float OUTLINE::area() const {
  double sum = 0;
  POLY_POINT* first = points.first_point();
  if (first && points.length() >= 3) {
    double px = 0, py = 0;
    bool have_previous = false;
    for_each_point(points, [&](POLY_POINT* p) {
      double x = p->pos.x - first->pos.x, y = p->pos.y - first->pos.y;
      if (have_previous) sum += px * y - py * x;
      px = x;
      py = y;
      have_previous = true;
    });
    sum /= 2;
  }
  // The sum is signed, so a child that runs the opposite way to its parent is subtracted.
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { sum += c->area(); });
  return static_cast<float>(sum);
}

// Adds the lengths of the stored steps and never looks at positions, so vec must be current.
// Children add to the total whichever way they run.
float OUTLINE::perimeter() const {
  double sum = 0;
  for_each_point(points, [&](POLY_POINT* p) { sum += sqrt(double(p->vec.x) * p->vec.x + double(p->vec.y) * p->vec.y); });
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { sum += c->perimeter(); });
  return static_cast<float>(sum);
}

// Counts the edges that cross the horizontal line to the right of the point: upward adds one,
// downward takes one away, and 0 means outside. Children are ignored. For a counterclockwise
// square from (0, 0) to (4, 4) and the point (1, 1), the right edge has dx = 3, dy = -1 and cross
// = 12, which counts; the left edge lies on the other side and does not, so the result is 1.
int16_t OUTLINE::winding_number(FLOAT_POINT point) const {
  int32_t count = 0;
  DLINK* first = points.first();
  if (!first) return 0;
  DLINK* p = first;
  do {
    const POLY_POINT* c = static_cast<const POLY_POINT*>(p);
    float dx = c->pos.x - point.x, dy = c->pos.y - point.y;
    // One end is tested with <= and the other with >, so a corner exactly at the point's height is
    // not counted for both of its edges. Horizontal edges meet neither condition and add nothing.
    if (dy <= 0 && dy + c->vec.y > 0) {
      float cross = dx * c->vec.y - dy * c->vec.x;
      if (cross > 0) ++count;
      else if (cross == 0) return 32767;
    } else if (dy > 0 && dy + c->vec.y <= 0) {
      float cross = dx * c->vec.y - dy * c->vec.x;
      if (cross < 0) --count;
      else if (cross == 0) return 32767;
    }
    p = p->next;
  } while (p != first);
  return static_cast<int16_t>(count);
}

// Outlines whose boxes do not even touch are settled without looking at corners. Otherwise the
// first corner of this outline that is not on an edge of the other decides, which relies on the
// two outlines not crossing.
bool OUTLINE::operator<(const OUTLINE& other) const {
  const BOX16& a = box;
  const BOX16& b = other.box;
  if (!(b.left <= a.right && a.left <= b.right && b.bottom <= a.top && a.bottom <= b.top)) return false;
  // -1 means undecided. for_each_point cannot be left early, so once an answer is found the
  // remaining calls return at once.
  int result = -1;
  for_each_point(points, [&](POLY_POINT* p) {
    if (result >= 0) return;
    int16_t w = other.winding_number(p->pos);
    if (w != 32767) result = w != 0;
  });
  if (result >= 0) return result != 0;
  // All corners of this outline lie on the other's edges, so the roles change: a corner of the
  // other that is outside this one (w == 0) shows that this one is inside.
  for_each_point(other.points, [&](POLY_POINT* p) {
    if (result >= 0) return;
    int16_t w = winding_number(p->pos);
    if (w != 32767) result = w == 0;
  });
  return result != 0;  // every corner on the other's edges: inside
}

// Turns the direction of the ring by swapping both links of every corner. Children keep their
// direction, and box and start still hold because no corner moves.
void OUTLINE::reverse() {
  DLINK* first = points.first();
  if (!first || first->next == first) return;
  // Noted before the links change: the old second corner ends up just before the first. The ring A
  // B C D with last D becomes A D C B with last B.
  DLINK* second = first->next;
  DLINK* p = first;
  do {
    DLINK* next = p->next;
    p->next = p->prev;
    p->prev = next;
    p = next;
  } while (p != first);
  points.last = second;  // the first corner stays first
  // The old steps led to the former neighbours, so they are worked out again from the positions
  // once all links are final.
  for_each_point(points, [](POLY_POINT* c) {
    const POLY_POINT* n = static_cast<const POLY_POINT*>(c->next);
    c->vec = FLOAT_POINT{n->pos.x - c->pos.x, n->pos.y - c->pos.y};
  });
}

void OUTLINE::move(FLOAT_POINT v) {
  // The box is rounded outward to keep covering the corners: edges 3 and 8 moved by 0.5 become 3
  // and 9. Repeated fractional moves therefore widen it, until compute_bb measures it afresh.
  box = BOX16(clamp16(floor(box.left + v.x)), clamp16(floor(box.bottom + v.y)), clamp16(ceil(box.right + v.x)),
              clamp16(ceil(box.top + v.y)));
  start = ICOORD(round16(start.x + double(v.x)), round16(start.y + double(v.y)));
  // Steps are differences of positions, so a shift leaves them alone.
  for_each_point(points, [&](POLY_POINT* p) {
    p->pos.x += v.x;
    p->pos.y += v.y;
  });
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { c->move(v); });
}

void OUTLINE::scale(float f) { scale(f, f); }

void OUTLINE::scale(float fx, float fy) {
  // Rounded outward as in move. The factors are expected to be positive, since left and right are
  // not exchanged here.
  box = BOX16(clamp16(floor(box.left * double(fx))), clamp16(floor(box.bottom * double(fy))),
              clamp16(ceil(box.right * double(fx))), clamp16(ceil(box.top * double(fy))));
  start = ICOORD(round16(start.x * double(fx)), round16(start.y * double(fy)));
  for_each_point(points, [&](POLY_POINT* p) {
    p->pos.x *= fx;
    p->pos.y *= fy;
    p->vec.x *= fx;
    p->vec.y *= fy;
  });
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { c->scale(fx, fy); });
}

void OUTLINE::rotate(FLOAT_POINT r) {
  box = rotate_box(box, r, ICOORD());
  start = rotate_rounded(start.x, start.y, r);
  for_each_point(points, [&](POLY_POINT* p) {
    p->pos = rotated(p->pos, r);
    p->vec = rotated(p->vec, r);
  });
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { c->rotate(r); });
}

void OUTLINE::rotate_about(FLOAT_POINT r, FLOAT_POINT centre) {
  // Box and start turn about the centre cut to whole units, the corners about the exact one. With
  // a centre of 10.5 the box uses 10, so it may differ slightly from the corners.
  ICOORD c(clamp16(centre.x), clamp16(centre.y));
  box = rotate_box(box, r, c);
  ICOORD s = rotate_rounded(start.x - c.x, start.y - c.y, r);
  start = ICOORD(clamp16(s.x + c.x), clamp16(s.y + c.y));
  for_each_point(points, [&](POLY_POINT* p) {
    FLOAT_POINT rel{p->pos.x - centre.x, p->pos.y - centre.y};
    FLOAT_POINT t = rotated(rel, r);
    p->pos = FLOAT_POINT{t.x + centre.x, t.y + centre.y};
    // A step is a direction, so it turns without the shift to the centre and back.
    p->vec = rotated(p->vec, r);
  });
  for_each_element<OUTLINE>(children, [&](OUTLINE* o) { o->rotate_about(r, centre); });
}

bool OUTLINE::shear_leaves_page(float k, float y0) const {
  // The start gets the same cut to whole units as in apply_shear. With k = -0.5 and y0 = 0, a
  // start at (4, 10) lands on -1 and is refused, while (5, 10) lands on 0 and passes.
  if (trunc((start.y - y0) * k + start.x) < 0) return true;
  bool leaves = false;
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { leaves = leaves || c->shear_leaves_page(k, y0); });
  return leaves;
}

// Changes the outline without any check, so shear asks shear_leaves_page first. Heights stay the
// same, so vec.y and the box's top and bottom are left alone.
void OUTLINE::apply_shear(float k, float y0) {
  float new_start = trunc((start.y - y0) * k + start.x);
  float lo = new_start, hi = new_start;
  for_each_point(points, [&](POLY_POINT* p) {
    float x = (p->pos.y - y0) * k + p->pos.x;
    // Only starts are checked beforehand; any other corner that would pass x = 0 is held at it.
    p->pos.x = x > 0 ? x : 0;
    if (p->pos.x < lo) lo = p->pos.x;
    if (p->pos.x > hi) hi = p->pos.x;
  });
  // Needs a second pass: a step depends on the next corner's new x, and the last corner's next is
  // the first.
  for_each_point(points, [](POLY_POINT* p) { p->vec.x = static_cast<POLY_POINT*>(p->next)->pos.x - p->pos.x; });
  start.x = clamp16(new_start);
  box.left = clamp16(trunc(lo));
  box.right = clamp16(trunc(hi));
  for_each_element<OUTLINE>(children, [&](OUTLINE* c) { c->apply_shear(k, y0); });
}

int OUTLINE::shear(float k, float y0) {
  // Checked over the whole tree first: a refusal leaves nothing half sheared.
  if (shear_leaves_page(k, y0)) return 0;
  apply_shear(k, y0);
  return 1;
}

int OUTLINE::operator=(const OUTLINE& other) {
  // Without this test, clearing the points would destroy the source of the copy.
  if (&other == this) return 1;
  box = other.box;
  start = other.start;
  // The copies append, so the old contents must go first. If a copy fails, the outline is left
  // with the new box and start but an incomplete set of corners or children.
  points.clear();
  int status = points.deep_copy(other.points);
  if (status != 1) return status;
  children.clear();
  return children.deep_copy(other.children);
}

// Deleting as OUTLINE runs the list destructors, which return the corners to the thread's store
// and destroy the children in the same way, down the tree.
void OUTLINE::destroyer(SLINK* outline) { delete static_cast<OUTLINE*>(outline); }

int OUTLINE::copier(const SLINK* source, SLINK** out) { return copy_link_by_assignment<OUTLINE>(source, out); }

// Writes depth first: the record with both counts, then the corners, then each child in this same
// form. de_serialise relies on this order.
int OUTLINE::serialise(FILE* stream, const SLINK* element) {
  const OUTLINE* outline = static_cast<const OUTLINE*>(element);
  uint8_t record[kOutlineRecordSize] = {};
  int64_t corners = outline->points.length(), children = outline->children.length();
  memcpy(record + 8, &outline->reserved, 8);
  memcpy(record + 16, &outline->box, 8);
  memcpy(record + 24, &outline->start, 4);
  memcpy(record + 32, &corners, 8);
  memcpy(record + 40, &children, 8);
  int status = write_record(stream, record, kOutlineRecordSize, "OUTLINE::serialise");
  if (status == 1) status = outline->points.internal_dump(stream, &POLY_POINT::serialise);
  if (status == 1) status = outline->children.internal_dump(stream, &OUTLINE::serialise);
  return status;
}

int OUTLINE::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kOutlineRecordSize];
  int status = read_record(stream, record, kOutlineRecordSize, "OUTLINE::de_serialise");
  if (status != 1) return status;
  OUTLINE* outline = new (std::nothrow) OUTLINE;
  if (!outline) {
    READ_FAILED.error("OUTLINE::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  memcpy(&outline->reserved, record + 8, 8);
  memcpy(&outline->box, record + 16, 8);
  memcpy(&outline->start, record + 24, 4);
  int64_t children;
  memcpy(&children, record + 40, 8);
  // internal_de_dump is given no count, so the stored one is placed in the first 8 bytes of the
  // list object, where the read picks it up.
  memcpy(static_cast<void*>(&outline->points), record + 32, 8);
  status = outline->points.internal_de_dump(stream, &POLY_POINT::de_serialise);
  // Tested before the count is put into the child list: on refusal that list is still empty and
  // destroyer can run on it. An outline at depth 200 still loads if it has no children.
  if (status == 1 && children > 0 && stored_depth >= kMaxStoredDepth) status = VK_ERR_FORMAT;
  if (status == 1) {
    memcpy(static_cast<void*>(&outline->children), &children, 8);
    ++stored_depth;
    status = outline->children.internal_de_dump(stream, &OUTLINE::de_serialise);
    --stored_depth;
  }
  if (status != 1) {
    destroyer(outline);
    return status;
  }
  *out = outline;
  return 1;
}

// Blobs.

POLY_BLOB::POLY_BLOB(OUTLINE_LIST* list, uint8_t cell, int32_t join_count, uint8_t reversed, float xs, float ys)
    : x_scale(xs), y_scale(ys), cell_mark(cell), cell_join_count(join_count), all_reversed(reversed) {
  if (!list) return;
  while (!list->is_empty()) {
    // extract() takes the element away from the iterator, so each round starts a new one at the
    // front of the list.
    SLINK_ITERATOR it(list);
    insert_nested(static_cast<OUTLINE*>(it.extract()), &outlines);
  }
}

int POLY_BLOB::from_c_blob(const C_BLOB* blob, float x_height) {
  if (!blob) return VK_ERR_INVALID_PARAMETER;
  (void)x_height;  // the approximation does not depend on it
  if (!blob->outlines.is_empty()) {
    int status = approximate_blob_outlines(blob, &outlines);
    if (status != 1) return status;
  }
  // Reached only when the outlines succeeded, so a failed approximation leaves these fields as
  // they were.
  flag0 = blob->flag0;
  x_scale = blob->x_scale;
  y_scale = blob->y_scale;
  cell_mark = blob->cell_mark;
  cell_join_count = blob->cell_join_count;
  all_reversed = blob->all_reversed;
  return 1;
}

// Joins the stored boxes of the top-level outlines; children are taken to lie inside their
// parents. Without outlines the result is a default BOX16.
BOX16 POLY_BLOB::bounding_box() const {
  BOX16 box;
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { box += o->box; });
  return box;
}

// Refreshes the top-level outlines only, and their starts along with the boxes, since compute_bb
// sets both.
BOX16 POLY_BLOB::bounding_box_recomputed() {
  for_each_element<OUTLINE>(outlines, [](OUTLINE* o) { o->compute_bb(); });
  return bounding_box();
}

float POLY_BLOB::area() const {
  float sum = 0;
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { sum += o->area(); });
  return sum;
}

float POLY_BLOB::perimeter() const {
  float sum = 0;
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { sum += o->perimeter(); });
  return sum;
}

float POLY_BLOB::stroke_width() const { return 1.0f; }

void POLY_BLOB::move(FLOAT_POINT v) {
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { o->move(v); });
}
void POLY_BLOB::scale(float f) {
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { o->scale(f); });
}
void POLY_BLOB::scale(float fx, float fy) {
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { o->scale(fx, fy); });
}
void POLY_BLOB::rotate(FLOAT_POINT r) {
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { o->rotate(r); });
}
void POLY_BLOB::rotate_about(FLOAT_POINT r, FLOAT_POINT centre) {
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { o->rotate_about(r, centre); });
}

int POLY_BLOB::shear(float k, float y0) {
  // Every outline is checked before any moves, so a refused shear leaves the
  // blob as it was instead of half transformed.
  bool leaves = false;
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { leaves = leaves || o->shear_leaves_page(k, y0); });
  if (leaves) return 0;
  // Each call repeats its own check with the same answer, because shearing one outline does not
  // move the start of another.
  for_each_element<OUTLINE>(outlines, [&](OUTLINE* o) { o->shear(k, y0); });
  return 1;
}

void POLY_BLOB::baseline_normalise(const NORM_TRANSFORM* transform, const QUAD_SPLINE* baseline) {
  if (!transform || !baseline) return;
  BOX16 box = bounding_box();
  float centre = (box.left + box.right) / 2.0f;
  // Scaling is about the origin, so the centre and the baseline are brought to 0 first, and the 64
  // is added afterwards, in scaled units. With the baseline at 100 and a scale of 2, a corner at y
  // = 130 goes to 30, 60 and then 124.
  move(FLOAT_POINT{-transform->x_centre(), static_cast<float>(-baseline->y(centre))});
  scale(transform->scale_factor());
  move(FLOAT_POINT{0.0f, 64.0f});
}

// Leaves this blob unchanged. *transform is overwritten before the copy is made, so it stays set
// even if the copy then fails and *out is null.
int POLY_BLOB::normalised_copy(const TEXT_ROW* row, NORM_TRANSFORM* transform, POLY_BLOB** out) const {
  if (!row || !transform || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  BOX16 box = bounding_box();
  float centre = (box.left + box.right) / 2.0f;
  int status;
  {
    // The scale makes the row's x-height 128 units: an x_height of 32 gives 4. It must not be
    // zero.
    NORM_TRANSFORM made(row, &row->baseline, centre, 128.0f / row->x_height);
    status = (*transform = made);
  }
  if (status != 1) return status;
  SLINK* copy = nullptr;
  status = copier(this, &copy);
  if (status != 1) return status;
  POLY_BLOB* blob = static_cast<POLY_BLOB*>(copy);
  blob->move(FLOAT_POINT{-centre, static_cast<float>(-row->baseline.y(centre))});
  blob->scale(transform->scale_factor());
  blob->move(FLOAT_POINT{0.0f, 64.0f});
  *out = blob;
  return 1;
}

void POLY_BLOB::baseline_denormalise(const NORM_TRANSFORM* transform) {
  if (!transform) return;
  // Undoes baseline_normalise in the opposite order: y = 124 goes to 60, then with a scale of 2 to
  // 30, and yshift_at_x brings back the baseline height.
  move(FLOAT_POINT{0.0f, -64.0f});
  // Kept before scaling, because the transform is asked at the normalised x and the box changes
  // afterwards. The value at the left edge serves for the whole blob.
  float left = bounding_box().left;
  scale(1.0f / transform->scale_at_x(left));
  move(FLOAT_POINT{transform->x_centre(), transform->yshift_at_x(left)});
}

void POLY_BLOB::destroyer(SLINK* blob) { delete static_cast<POLY_BLOB*>(blob); }

// The copy shares nothing with the source: its outlines are copied down to the corners. If that
// fails, the partial copy is destroyed and *out stays null.
int POLY_BLOB::copier(const SLINK* source, SLINK** out) {
  *out = nullptr;
  const POLY_BLOB* from = static_cast<const POLY_BLOB*>(source);
  POLY_BLOB* copy = new (std::nothrow) POLY_BLOB;
  if (!copy) return 2;
  int status = copy->outlines.deep_copy(from->outlines);
  if (status != 1) {
    destroyer(copy);
    return status;
  }
  copy->flag0 = from->flag0;
  copy->x_scale = from->x_scale;
  copy->y_scale = from->y_scale;
  copy->cell_mark = from->cell_mark;
  copy->cell_join_count = from->cell_join_count;
  copy->all_reversed = from->all_reversed;
  *out = copy;
  return 1;
}

int POLY_BLOB::serialise(FILE* stream, const SLINK* element) {
  const POLY_BLOB* blob = static_cast<const POLY_BLOB*>(element);
  uint8_t record[kBlobRecordSize] = {};
  int64_t count = blob->outlines.length();
  memcpy(record + 8, &blob->reserved, 8);
  memcpy(record + 16, &count, 8);
  // The single-byte fields are followed by three zero bytes each, which keeps the 4-byte fields at
  // offsets divisible by four.
  record[24] = blob->flag0;
  memcpy(record + 28, &blob->x_scale, 4);
  memcpy(record + 32, &blob->y_scale, 4);
  record[36] = blob->cell_mark;
  memcpy(record + 40, &blob->cell_join_count, 4);
  record[44] = blob->all_reversed;
  int status = write_record(stream, record, kBlobRecordSize, "CLASSNAME::serialise");
  if (status == 1) status = blob->outlines.internal_dump(stream, &OUTLINE::serialise);
  return status;
}

int POLY_BLOB::de_serialise(FILE* stream, SLINK** out) {
  *out = nullptr;
  uint8_t record[kBlobRecordSize];
  int status = read_record(stream, record, kBlobRecordSize, "CLASSNAME::de_serialise");
  if (status != 1) return status;
  POLY_BLOB* blob = new (std::nothrow) POLY_BLOB;
  if (!blob) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return 2;
  }
  memcpy(&blob->reserved, record + 8, 8);
  blob->flag0 = record[24];
  memcpy(&blob->x_scale, record + 28, 4);
  memcpy(&blob->y_scale, record + 32, 4);
  blob->cell_mark = record[36];
  memcpy(&blob->cell_join_count, record + 40, 4);
  blob->all_reversed = record[44];
  // As in OUTLINE::de_serialise, the count travels inside the list object, and it is set directly
  // before the read that replaces it with real links.
  memcpy(static_cast<void*>(&blob->outlines), record + 16, 8);
  status = blob->outlines.internal_de_dump(stream, &OUTLINE::de_serialise);
  if (status != 1) {
    destroyer(blob);
    return status;
  }
  *out = blob;
  return 1;
}

int PBLOB_LIST::text_dump(FILE* stream) const { return write_int_line(stream, length()); }

int PBLOB_LIST::text_de_dump(FILE* stream) {
  return append_counted_elements<POLY_BLOB>(stream, this);
}

// Either kind.

int approximate_outline_list(const CHAIN_OUTLINE_LIST* chains, OUTLINE_LIST* out, float x_height) {
  if (!chains || !out) return VK_ERR_INVALID_PARAMETER;
  return for_each_element_status<const CHAIN_OUTLINE>(*chains, [&](const CHAIN_OUTLINE* chain) {
    OUTLINE* outline = nullptr;
    int status = approximate_outline(chain, x_height, &outline);
    // A null outline with status 1 means too few corners remained. Returning 1 lets the walk go on
    // to the next chain, without this one's children.
    if (status != 1 || !outline) return status;
    // Appended before the children are tried, so that out already owns the outline if one of them
    // fails.
    out->append_element(outline);
    if (chain->children.is_empty()) return 1;
    return approximate_outline_list(&chain->children, &outline->children, x_height);
  });
}

// The flag is all that tells the two types apart, so it must match how the blob was made; a wrong
// one would read the memory as the other type.
BOX16 blob_box_by_kind(const SLINK* blob, bool polygonal) {
  if (!blob) return BOX16();
  return polygonal ? static_cast<const POLY_BLOB*>(blob)->bounding_box()
                   : static_cast<const C_BLOB*>(blob)->bounding_box();
}

SLINK_LIST* blob_outlines_by_kind(SLINK* blob, bool polygonal) {
  if (!blob) return nullptr;
  return polygonal ? static_cast<SLINK_LIST*>(&static_cast<POLY_BLOB*>(blob)->outlines)
                   : static_cast<SLINK_LIST*>(&static_cast<C_BLOB*>(blob)->outlines);
}

BOX16 outline_box(const SLINK* outline, bool polygonal) {
  if (!outline) return BOX16();
  return polygonal ? static_cast<const OUTLINE*>(outline)->box : static_cast<const CHAIN_OUTLINE*>(outline)->box;
}

// Negative when a starts further left. The 16-bit edges are subtracted as int, so the difference
// cannot overflow.
int blob_left_order(const POLY_BLOB* a, const POLY_BLOB* b) { return a->bounding_box().left - b->bounding_box().left; }
int blob_left_order(const C_BLOB* a, const C_BLOB* b) { return a->bounding_box().left - b->bounding_box().left; }

int sort_blobs_by_kind(SLINK_LIST* blobs, bool polygonal) {
  if (!blobs) return VK_ERR_INVALID_PARAMETER;
  // The comparison gets pointers to slots holding SLINK pointers, hence one dereference before the
  // cast. It is not told the kind, so each kind has its own.
  if (polygonal)
    return blobs->sort([](const void* a, const void* b) {
      return blob_left_order(static_cast<const POLY_BLOB*>(*static_cast<SLINK* const*>(a)),
                             static_cast<const POLY_BLOB*>(*static_cast<SLINK* const*>(b)));
    });
  return blobs->sort([](const void* a, const void* b) {
    return blob_left_order(static_cast<const C_BLOB*>(*static_cast<SLINK* const*>(a)),
                           static_cast<const C_BLOB*>(*static_cast<SLINK* const*>(b)));
  });
}
