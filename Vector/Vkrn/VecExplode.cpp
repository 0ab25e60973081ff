// Explosion of objects into lines and Bezier pieces.
#include "VecExplode.h"

#include <vector>

namespace {

// Objects added by one breaker, withdrawn together when a later step fails.
struct Added {
  VecDrawing* d;
  std::vector<VecObject> handles;
  // Hands back the status it was given, so that a breaker can clean up and return the original
  // error in one statement.
  int Withdraw(int status) {
    VecWithdrawObjects(d, handles.data(), handles.size());
    return status;
  }
};

// Evaluates the cubic as a polynomial in u = 2t - 1, which runs from -1 to 1. For x values 0, 0,
// 8, 8 the coefficients are k3 = -2, k2 = 0, k1 = 6 and k0 = 4, giving 4 at t = 0.5 and 8 at t =
// 1. Only x and y are computed; z stays that of the first control point.
VecPoint BezierAt(const VecPoint p[4], double t) {
  const double u = 2 * t - 1;
  VecPoint out = p[0];
  out.word = 0;
  double* axes[2] = {&out.x, &out.y};
  for (int a = 0; a < 2; a++) {
    auto c = [&](int i) { return a == 0 ? p[i].x : p[i].y; };
    const double k3 = (3 * (c(1) - c(2)) + c(3) - c(0)) / 8;
    const double k2 = 3 * (c(3) - c(2) - c(1) + c(0)) / 8;
    const double k1 = (c(3) - c(0)) / 2 - k3;
    const double k0 = (c(0) + c(3)) / 2 - k2;
    *axes[a] = ((k3 * u + k2) * u + k1) * u + k0;
  }
  return out;
}

// Eleven lines along one cubic piece, the first of zero length. Curves
// flattened from a point list (conics, paths, text) leave that first line
// out: ten lines per piece.
int BezierToLines(const VecExplodeTarget& t, const VecPoint p[4], Added& added, bool dropFirst) {
  VecPoint prev = p[0];
  prev.word = 0;
  bool skipped = false;
  double s = 0;
  for (int i = 0; i < 11; i++, s += 0.1) {
    VecPoint next = BezierAt(p, s);
    // The cubic's coefficients do not give the end points back exactly (and
    // ten steps of 0.1 fall short of 1): the ends are the control points.
    if (i == 0) next.x = p[0].x, next.y = p[0].y;
    if (i == 10) next.x = p[3].x, next.y = p[3].y;
    VecPoint ends[2] = {prev, next};
    if (i > 0 || !dropFirst) {
      int r = VecAddBreakerLine(t, ends, &added.handles, &skipped);
      if (r != VK_SUCCESS) return r;
    }
    // Moves on even when the line was left out, so the next line starts where this one would have
    // ended.
    prev = next;
  }
  return skipped ? 2 : VK_SUCCESS;
}

}  // namespace

// V_VecInitObject has to run first, because the fields set after it replace what it wrote. `size`
// is that of the whole descriptor, not of the header alone.
void VecInitExplodedHeader(const VecExplodeTarget& t, uint32_t kind, uint32_t size, VecObject* header) {
  V_VecInitObject(header);
  header->uStructSize = size;
  header->kind = kind;
  header->drawMode = t.drawMode;
  header->flags = t.flags;
}

int VecAddObjectTo(const VecExplodeTarget& t, uint32_t kind, void* desc, VecObject* out) {
  if (t.layer == -1) {
    VecGroup g{sizeof(VecGroup), t.group};
    return V_VecAddObjectToGroupA(t.drawing, &g, kind, desc, out);
  }
  VecLayer l{sizeof(VecLayer), t.layer};
  return V_VecAddObjectA(t.drawing, &l, kind, desc, out);
}

int VecAddBreakerLine(const VecExplodeTarget& t, const VecPoint ends[2], std::vector<VecObject>* added,
                      bool* skipped) {
  VecObject h{};
  const int r = VecAddLineObject(t, ends, &h);
  if (r == 2) {
    *skipped = true;
    return VK_SUCCESS;
  }
  // Only lines that were really created are recorded, since these handles are what a later
  // withdrawal deletes.
  if (r == VK_SUCCESS) added->push_back(h);
  return r;
}

// Nothing is deleted at once. The entries wait for VecPendingCommit with phase 1, so this must be
// called while an event is open; a phase 0 commit would discard them.
void VecWithdrawObjects(VecDrawing* d, const VecObject* handles, size_t count) {
  for (size_t i = 0; i < count; i++) VecPendingAdd(d, &handles[i], 1, 0);
}

// The pen is held by pointer, not copied, so it must outlive the target; the builders dereference
// it without a check.
VecExplodeTarget VecExplodeTargetOf(VecDrawing* d, const VecObject& h, const VecPenDesc* pen) {
  return VecExplodeTarget{d, h.layer, h.group, h.flags, h.drawMode, pen};
}

int VecAddLineObject(const VecExplodeTarget& t, const VecPoint ends[2], VecObject* out) {
  VecLineObject line;
  std::memset(&line, 0, sizeof(line));
  VecInitExplodedHeader(t, VEC_KIND_LINE, sizeof(line), &line.header);
  line.p1 = ends[0];
  line.p2 = ends[1];
  line.pen = *t.pen;
  return VecAddObjectTo(t, VEC_KIND_LINE, &line, out);
}

int VecAddBezierObject(const VecExplodeTarget& t, const VecPoint points[4], VecObject* out) {
  VecPolylineObject b;
  std::memset(&b, 0, sizeof(b));
  VecInitExplodedHeader(t, VEC_KIND_BEZIER, sizeof(b), &b.header);
  // The descriptor needs a writable point array while the input is const. This copy lives on the
  // stack, so b.points is valid only until the function returns.
  VecPoint copy[4] = {points[0], points[1], points[2], points[3]};
  b.points = copy;
  b.count = 4;
  b.pen = *t.pen;
  return VecAddObjectTo(t, VEC_KIND_BEZIER, &b, out);
}

int VecExplodeToLines(const VecExplodeTarget& t, int closed, int count, const VecPoint* points) {
  if (count < 1) return VK_SUCCESS;
  Added added{t.drawing, {}};
  bool skipped = false;
  // A closed figure has one line more, back to the start. Four points give three lines when open
  // and four when closed, the last running from points[3] to points[(3 + 1) % 4], which is
  // points[0].
  const int lines = count - 1 + (closed ? 1 : 0);
  for (int i = 0; i < lines; i++) {
    VecPoint ends[2] = {points[i], points[(i + 1) % count]};
    int r = VecAddBreakerLine(t, ends, &added.handles, &skipped);
    // A failure withdraws the lines already added, while a skipped line only changes the final
    // answer to 2.
    if (r != VK_SUCCESS) return added.Withdraw(r);
  }
  return skipped ? 2 : VK_SUCCESS;
}

int VecExplodeBezierChain(const VecExplodeTarget& t, int count, const VecPoint* points, uint32_t explodeFlags) {
  Added added{t.drawing, {}};
  // Neighbouring pieces share an end point, hence the step of three: seven points give pieces
  // starting at 0 and 3. Trailing points that do not complete a piece are ignored.
  for (int i = 0; i + 3 < count; i += 3) {
    int r;
    if (explodeFlags & 0x400) {
      r = BezierToLines(t, points + i, added, false);
    } else {
      VecObject h{};
      r = VecAddBezierObject(t, points + i, &h);
      if (r == VK_SUCCESS) added.handles.push_back(h);
    }
    if (r != VK_SUCCESS) return added.Withdraw(r);
  }
  return VK_SUCCESS;
}

// Walks the typed points with `cur` as the current position. Types 6 and 7 only move it, 2 and 3
// draw a line to the next point, and 4 and 5 take three points as a curve. Until a first point has
// set `cur`, nothing can be drawn.
int VecExplodePolyPoint(const VecExplodeTarget& t, const VecPolyPoint* list) {
  Added added{t.drawing, {}};
  const VecPoint* cur = nullptr;
  for (int i = 0; i < list->count;) {
    int r = VK_SUCCESS;
    switch (list->types[i]) {
      case 6:
      case 7: cur = &list->points[i++]; break;
      case 2:
      case 3: {
        if (cur) {
          VecPoint ends[2] = {*cur, list->points[i]};
          VecObject h{};
          r = VecAddLineObject(t, ends, &h);
          if (r == VK_SUCCESS) added.handles.push_back(h);
        }
        cur = &list->points[i++];
        break;
      }
      case 4:
      case 5:
        // A curve needs all three of its points inside the list. A cut-off one is left out, and
        // the step of three then ends the loop.
        if (cur && i + 2 < list->count) {
          VecPoint piece[4] = {*cur, list->points[i], list->points[i + 1], list->points[i + 2]};
          r = BezierToLines(t, piece, added, true);
          cur = &list->points[i + 2];
        }
        i += 3;
        break;
      default: i++;
    }
    if (r != VK_SUCCESS) return added.Withdraw(r);
  }
  return VK_SUCCESS;
}

int VecFinishExplode(VecDrawing* d, const VecObject* handle, int result) {
  // After a failed creation the original object is not put on the list, so it stays in the
  // drawing.
  if (result != VK_SUCCESS && result != 2) return result;
  int p = VecPendingAdd(d, handle, 1, 0);
  return (result == 2 && p == VK_SUCCESS) ? 2 : p;
}
