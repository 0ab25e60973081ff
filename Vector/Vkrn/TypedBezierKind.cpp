// The typed Bezier kind: a chain of Bezier segments, each of its own degree
// (at least 2), sharing end points, drawn with a pen. The control points are
// vertices; the chain keeps its vertex index array and its degree array.
#include <memory>
#include <new>
#include <vector>

#include "DashStepper.h"
#include "Render.h"
#include "VecDump.h"
#include "VecEnumRaw.h"
#include "VecExplode.h"
#include "VecHitTest.h"
#include "VecKindOps.h"
#include "vkkrn_memory.h"

namespace {

constexpr int kSteps = 65;  // a segment is sampled at t = j / 65, j = 0..65
constexpr uint32_t kStoredSize = 148;
// Keeps a degree within the 16 bits to which Draw and ExplodeSegments reduce it before sampling.
constexpr uint32_t kMaxDegree = 0xFFFF;

#pragma pack(push, 4)
// Both arrays belong to the record: one degree per segment, and as many indices as TotalPoints
// gives for those degrees. segments and pen must stay adjacent at offset 8, because DumpSave
// writes them as one run of 8 bytes.
struct ChainBody {
  int32_t* indices;
  int32_t segments;
  int32_t pen;
  uint32_t* degrees;
};
#pragma pack(pop)
static_assert(sizeof(ChainBody) == 24, "typed Bezier body");

ChainBody Read(const VecStoredObject* rec) { return VecReadBody<ChainBody>(rec); }
void Write(VecStoredObject* rec, const ChainBody& b) { VecWriteBody(rec, b); }

// 1 + the sum of the degrees, or -1 when a degree is out of range or the
// total does not fit.
int64_t TotalPoints(int32_t segments, const uint32_t* degrees) {
  // Neighbouring segments share a point, hence one plus the sum. Degrees {2, 3} need 6 points: the
  // first segment uses points 0 to 2, the second 2 to 5. An empty chain has 0 points, while a
  // negative count or missing degrees give -1.
  if (segments <= 0 || !degrees) return segments == 0 ? 0 : -1;
  int64_t total = 1;
  for (int32_t i = 0; i < segments; i++) {
    if (degrees[i] < 2 || degrees[i] > kMaxDegree) return -1;
    total += degrees[i];
    // Tested at every step, so the 64-bit sum cannot overflow and a valid total fits an int.
    if (total > INT32_MAX) return -1;
  }
  return total;
}

// Turns the -1 of an invalid chain into 0, so the callers can use the result as a count. It reads
// the degree array, so it must be called before that array is freed.
int32_t StoredTotal(const ChainBody& b) {
  const int64_t n = TotalPoints(b.segments, b.degrees);
  return n > 0 ? static_cast<int32_t>(n) : 0;
}

void FreeDescriptor(void* desc) {
  auto* o = static_cast<VecTypedBezierObject*>(desc);
  // The points are freed only while segmentCount is positive, so the count must not be cleared
  // before this call. Clearing both pointers makes a second call harmless.
  if (o->segmentCount > 0 && o->points) V_LocalFree(o->points, VK_SRC);
  if (o->degrees) V_LocalFree(o->degrees, VK_SRC);
  o->points = nullptr;
  o->degrees = nullptr;
}

void UpdateBounds(VecDrawing* d, VecStoredObject* rec) {
  const ChainBody b = Read(rec);
  // The bounds of the control points are enough: a Bezier curve never leaves the convex hull of
  // its control points. The box can be larger than the curve.
  VecComputeBounds(d, rec, StoredTotal(b), b.indices, nullptr);
}

int Store(VecDrawing* d, VecContainer* c, const void* desc, VecObject* out, int32_t slot) {
  auto* in = static_cast<const VecTypedBezierObject*>(desc);
  const int64_t total = TotalPoints(in->segmentCount, in->degrees);
  // An empty chain has a total of 0 and is refused here along with invalid degrees.
  if (total < 1 || !in->points) return VK_ERR_INVALID_PARAMETER;
  VecStoredObject rec;
  std::memset(&rec, 0, sizeof(rec));
  ChainBody b{};
  b.segments = in->segmentCount;
  b.indices = static_cast<int32_t*>(V_LocalAlloc(size_t(total), sizeof(int32_t), VK_SRC));
  b.degrees = static_cast<uint32_t*>(V_LocalAlloc(size_t(b.segments), sizeof(uint32_t), VK_SRC));
  auto freeArrays = [&] {
    V_LocalFree(b.indices, VK_SRC);
    V_LocalFree(b.degrees, VK_SRC);
  };
  // The two allocations are checked together, so either one may have succeeded and both go through
  // freeArrays.
  if (!b.indices || !b.degrees) {
    freeArrays();
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(b.degrees, in->degrees, size_t(b.segments) * sizeof(uint32_t));
  int r = VecAttribAdd(d, int(total), in->points, b.indices, &in->pen, &b.pen, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr);
  if (r != VK_SUCCESS) {
    freeArrays();
    return r;
  }
  // UpdateBounds reads the body from the record, so it has to be written first.
  Write(&rec, b);
  UpdateBounds(d, &rec);
  r = VecStoreRecord(d, c, desc, &rec, out, slot);
  if (r != VK_SUCCESS) {
    // The references must be released while the index array that lists them still exists. The
    // arrays are freed after that.
    VecAttribRelease(d, int(total), b.indices, b.pen, -1, -1, -1, 0);
    freeArrays();
  }
  return r;
}

int Release(VecDrawing* d, VecStoredObject* rec) {
  ChainBody b = Read(rec);
  // Needs both arrays, for the count and for the indices, so it comes before they are freed.
  const int r = VecAttribRelease(d, StoredTotal(b), b.indices, b.pen, -1, -1, -1, 0);
  V_LocalFree(b.indices, VK_SRC);
  V_LocalFree(b.degrees, VK_SRC);
  b.indices = nullptr;
  b.degrees = nullptr;
  // With no segments, StoredTotal gives 0 for the emptied record and does not touch the cleared
  // degree pointer.
  b.segments = 0;
  Write(rec, b);
  return r;
}

int GetToDescriptor(VecDrawing* d, const VecStoredObject* rec, void* out) {
  const ChainBody b = Read(rec);
  auto* o = static_cast<VecTypedBezierObject*>(out);
  const int32_t total = StoredTotal(b);
  // The count is set and the pointers cleared before anything is allocated, because FreeDescriptor
  // relies on them if only one of the two allocations succeeds.
  o->segmentCount = b.segments;
  o->points = nullptr;
  o->degrees = nullptr;
  if (b.segments > 0) {
    o->points = static_cast<VecPoint*>(V_LocalAlloc(size_t(total), sizeof(VecPoint), VK_SRC));
    o->degrees = static_cast<uint32_t*>(V_LocalAlloc(size_t(b.segments), sizeof(uint32_t), VK_SRC));
    if (!o->points || !o->degrees) {
      FreeDescriptor(out);
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy(o->degrees, b.degrees, size_t(b.segments) * sizeof(uint32_t));
  }
  int r = VecGetVertices(d, total, b.indices, o->points);
  if (r == VK_SUCCESS) r = VecGetPen(d, b.pen, &o->pen);
  // After a failure the descriptor holds no arrays, so the caller has nothing to free.
  if (r != VK_SUCCESS) FreeDescriptor(out);
  return r;
}

int SetFromDescriptor(VecDrawing* d, VecStoredObject* rec, const void* desc) {
  ChainBody b = Read(rec);
  auto* in = static_cast<const VecTypedBezierObject*>(desc);
  // The stored arrays keep their sizes: the chain must keep its segment
  // count and its number of points.
  const int64_t total = TotalPoints(in->segmentCount, in->degrees);
  // Only the count and the total must match, not the single degrees: {2, 4} may become {3, 3},
  // since both need 7 points.
  if (in->segmentCount != b.segments || total != StoredTotal(b) || (total > 0 && !in->points))
    return VK_ERR_INVALID_PARAMETER;
  int r = VecReplaceVertices(d, int(total), in->points, b.indices, nullptr);
  // The degrees follow only after the vertices have been replaced, so a failure there leaves the
  // old ones in place.
  if (r == VK_SUCCESS && total > 0) std::memcpy(b.degrees, in->degrees, size_t(b.segments) * sizeof(uint32_t));
  if (r == VK_SUCCESS) r = VecReplacePen(d, &in->pen, &b.pen);
  // Runs on failure too: the pen index is held in the local copy, and the vertices may have
  // changed even if the pen did not, so the bounds are computed again.
  Write(rec, b);
  UpdateBounds(d, rec);
  return r;
}

int Validate(void* desc) {
  auto* o = static_cast<const VecTypedBezierObject*>(desc);
  if (o->segmentCount <= 0 || !o->points) return VK_ERR_INVALID_PARAMETER;
  return TotalPoints(o->segmentCount, o->degrees) > 0 ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

int Duplicate(void* dst, const void* src) {
  auto* s = static_cast<const VecTypedBezierObject*>(src);
  VecPoint* points = nullptr;
  uint32_t* degrees = nullptr;
  // Both arrays are built before dst is touched, so dst is unchanged after an error. An empty
  // chain is copied with null arrays.
  if (s->segmentCount > 0) {
    const int64_t total = TotalPoints(s->segmentCount, s->degrees);
    if (total < 1 || !s->points) return VK_ERR_INVALID_PARAMETER;
    points = static_cast<VecPoint*>(V_LocalAlloc(size_t(total), sizeof(VecPoint), VK_SRC));
    if (!points) return VK_ERR_NO_MEMORY;
    degrees = static_cast<uint32_t*>(V_LocalAlloc(size_t(s->segmentCount), sizeof(uint32_t), VK_SRC));
    if (!degrees) {
      V_LocalFree(points, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    std::memcpy(points, s->points, size_t(total) * sizeof(VecPoint));
    std::memcpy(degrees, s->degrees, size_t(s->segmentCount) * sizeof(uint32_t));
  }
  std::memmove(dst, src, sizeof(VecTypedBezierObject));
  auto* o = static_cast<VecTypedBezierObject*>(dst);
  // The memmove brought over the source's pointers. They are replaced so that each descriptor
  // frees its own arrays.
  o->points = points;
  o->degrees = degrees;
  return VK_SUCCESS;
}

int Explode(VecDrawing* d, const VecObject* handle, uint32_t flags) {
  VecTypedBezierObject o;
  std::memset(&o, 0, sizeof(o));
  o.header = *handle;
  o.header.uStructSize = sizeof(o);
  int r = V_VecGetObjectA(d, handle, VEC_KIND_TYPED_BEZIER, &o);
  if (r != VK_SUCCESS) return r;
  // The target is given the address of the pen in o, so o has to stay alive until the pieces have
  // been added.
  VecExplodeTarget t = VecExplodeTargetOf(d, o.header, &o.pen);
  t.layer = handle->layer;
  t.group = handle->group;
  r = VecExplodeTypedBezier(t, o.segmentCount, o.points, flags, o.degrees);
  FreeDescriptor(&o);
  return VecFinishExplode(d, handle, r);
}

// Only the control polygon is tested, never the curves.
int HitTest(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2], void*,
            void*, uint32_t mode, const VecStoredObject* rec) {
  // Mode 1 is the only one that can hit; any other returns 0 at once.
  const ChainBody b = Read(rec);
  return mode == 1 ? HitTestVertexPolyline(d, p, ctx, point, StoredTotal(b), b.indices) : 0;
}

// The point of a segment of degree n at t = j / 65, by de Casteljau in
// single precision on x and y, truncated towards zero.
template <typename Load>
void SegmentSample(float* work, uint16_t n, int j, Load load) {
  // The control points are loaded again for every sample, because the evaluation uses work as
  // scratch space and leaves the result in its first two floats. The weights are 65 - j and j: j =
  // 13 passes 52 and 13, which is t = 0.2.
  load(work);
  VecBezierPointAt(work, n, float(kSteps - j), float(j));
}

// Towards zero, held to 32 bits (curves of far-off points leave the range).
int32_t TruncToInt(float v) {
  // NaN gives 0, and ordinary values lose their fraction: -3.7 becomes -3. As a float, the upper
  // limit rounds to 2147483648, so every value below it fits the cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int Draw(Render* r, const VecStoredObject* rec) {
  const ChainBody b = Read(rec);
  if (VecDrawCullTest(r, rec, b.pen)) return VK_SUCCESS;
  const int32_t total = StoredTotal(b);
  // The chain is drawn whole or not at all: with fewer projected points than control points, the
  // segments below would read past the buffer.
  if (VecProjectVertices(r->drawing, &r->viewProjection, &r->viewTransform, total, b.indices, nullptr,
                         &r->pointBuffer) != 1 ||
      !r->pointBuffer.inFront || r->PointCount() < total)
    return VK_SUCCESS;
  // Stays false when the object's pen is not selected; the curve is then drawn with plain lines in
  // the renderer's current pen.
  bool dashed = false;
  if (r->useObjectPen || (rec->header.flags & 0x40)) {
    VecPenDesc pen;
    int s = VecGetPen(r->drawing, b.pen, &pen);
    if (s != VK_SUCCESS) return s;
    dashed = VecPenIsWideDashed(pen);
    r->SelectObjectPen(&pen, r->currentPass, &r->drawing->marker, 0);
  }
  if (b.segments <= 0) return VK_SUCCESS;
  const VecDevicePoint* device = r->Points();
  int64_t start = 0;
  for (int32_t k = 0; k < b.segments; k++) {
    const uint16_t n = static_cast<uint16_t>(b.degrees[k] & 0xFFFF);
    // An x and y pair for each of the n + 1 control points. The allocation does not throw; if it
    // fails, this segment is left out and the loop goes on.
    std::unique_ptr<float[]> work(new (std::nothrow) float[2 * (size_t(n) + 1)]);
    std::unique_ptr<VecDevicePoint[]> samples(new (std::nothrow) VecDevicePoint[kSteps + 2]);
    // start + n is the segment's last control point and must lie inside the chain.
    if (work && samples && start + n < total) {
      const VecDevicePoint* s = device + start;
      r->MoveTo(s[0].x, s[0].y, nullptr);
      // Both ends are included, which makes 66 samples. At j = 0 the sample is the first control
      // point again, so the curve begins exactly where MoveTo put the pen.
      for (int j = 0; j <= kSteps; j++) {
        SegmentSample(work.get(), n, j, [&](float* w) {
          for (int i = 0; i <= n; i++) {
            w[2 * i] = float(s[i].x);
            w[2 * i + 1] = float(s[i].y);
          }
        });
        const VecDevicePoint q{TruncToInt(work[0]), TruncToInt(work[1])};
        if (dashed) samples[size_t(j)] = q;
        else r->LineTo(q.x, q.y);
      }
      // A dashed segment is collected first and passed on as one polyline, so the dashes can run
      // across the short sample steps.
      if (dashed) r->DashedPolyline(samples.get(), kSteps + 1);
    }
    // Advances by the degree, not by degree + 1, because the last point of this segment is the
    // first of the next. It also runs for a segment that was not drawn, which keeps the later ones
    // in place.
    start += b.degrees[k];
  }
  return VK_SUCCESS;
}

int DumpSave(void* stream, const VecStoredObject* rec) {
  auto* s = static_cast<VecDumpStream*>(stream);
  const ChainBody b = Read(rec);
  // Block sizes are in bytes: degrees {2, 3} give 24 for the six indices and 8 for the degrees. A
  // missing array is written as a block of length 0.
  const uint32_t points = b.indices ? uint32_t(StoredTotal(b)) * 4u : 0;
  VecDumpBlock(s, points);
  if (points) VecDumpBytes(s, b.indices, points);
  VecDumpBytes(s, rec->body + 8, 8);
  const uint32_t degrees = b.degrees && b.segments > 0 ? uint32_t(b.segments) * 4u : 0;
  VecDumpBlock(s, degrees);
  if (degrees) VecDumpBytes(s, b.degrees, degrees);
  return VecDumpPadObject(s, kStoredSize);
}

}  // namespace

// Adds a single segment as a chain of its own. points must hold degree + 1 entries. The descriptor
// only borrows them and a degree array on the stack, so it must not be passed to FreeDescriptor.
int VecAddTypedBezierObject(const VecExplodeTarget& t, const VecPoint* points, VecObject* out, uint32_t degree) {
  VecTypedBezierObject o;
  std::memset(&o, 0, sizeof(o));
  VecInitExplodedHeader(t, VEC_KIND_TYPED_BEZIER, sizeof(o), &o.header);
  uint32_t degrees[1] = {degree};
  o.points = const_cast<VecPoint*>(points);
  o.segmentCount = 1;
  o.degrees = degrees;
  o.pen = *t.pen;
  return VecAddObjectTo(t, VEC_KIND_TYPED_BEZIER, &o, out);
}

namespace {

// The segments in turn; on a failure the objects added so far are withdrawn.
int ExplodeSegments(const VecExplodeTarget& t, int segments, const VecPoint* points, uint32_t explodeFlags,
                    const uint32_t* degrees, std::vector<VecObject>& added) {
  bool skipped = false;
  int64_t start = 0;
  for (int k = 0; k < segments; k++) {
    const uint32_t n = degrees[k];
    const VecPoint* s = points + start;
    // Without 0x400 each segment becomes a typed Bezier object of its own. With it, each is broken
    // into straight lines between its samples.
    if (!(explodeFlags & 0x400)) {
      VecObject h{};
      const int r = VecAddTypedBezierObject(t, s, &h, n);
      if (r != VK_SUCCESS) {
        VecWithdrawObjects(t.drawing, added.data(), added.size());
        return r;
      }
      added.push_back(h);
    } else {
      // Unlike the buffers in Draw, this allocation may throw. VecExplodeTypedBezier catches that
      // and withdraws the objects added so far.
      std::vector<float> work(2 * (size_t(n & 0xFFFF) + 1));
      VecPoint prev{s[0].x, s[0].y, 0, 0};
      for (int j = 0; j <= kSteps; j++) {
        SegmentSample(work.data(), uint16_t(n & 0xFFFF), j, [&](float* w) {
          for (uint32_t i = 0; i <= (n & 0xFFFF); i++) {
            w[2 * i] = float(s[i].x);
            w[2 * i + 1] = float(s[i].y);
          }
        });
        // Keeps the fraction that Draw cuts off, since these are drawing coordinates and not
        // pixels. z is set to 0, so the lines lie in the z = 0 plane whatever the depth of the
        // control points.
        const VecPoint next{work[0], work[1], 0, 0};
        const VecPoint ends[2] = {prev, next};
        const int r = VecAddBreakerLine(t, ends, &added, &skipped);
        if (r != VK_SUCCESS) {
          VecWithdrawObjects(t.drawing, added.data(), added.size());
          return r;
        }
        // Each line starts where the last one ended, so the pieces join without gaps.
        prev = next;
      }
    }
    start += n;
  }
  // The value 2 reports that nothing failed but at least one line was marked as skipped.
  return skipped ? 2 : VK_SUCCESS;
}

}  // namespace

int VecExplodeTypedBezier(const VecExplodeTarget& t, int segments, const VecPoint* points, uint32_t explodeFlags,
                          const uint32_t* degrees) {
  // Nothing to explode counts as success with no objects added.
  if (segments < 1 || !points || !degrees) return VK_SUCCESS;
  // Declared outside the try block so that the handler can still see which objects to withdraw.
  std::vector<VecObject> added;
  try {
    return ExplodeSegments(t, segments, points, explodeFlags, degrees, added);
  } catch (const std::bad_alloc&) {
    VecWithdrawObjects(t.drawing, added.data(), added.size());
    return VK_ERR_NO_MEMORY;
  }
}

void VecFillTypedBezierKind(VecKindOps& o) {
  o.Draw = Draw;
  o.DumpSave = DumpSave;
  o.EnumRaw = [](void* c, const VecStoredObject* rec) {
    return VecRawEnumerate(c, rec, sizeof(VecTypedBezierObject), [](VecRawEnumContext* ctx, void* desc) {
      auto* s = static_cast<VecTypedBezierObject*>(desc);
      // The total is worked out from the descriptor's own degrees, so every control point gets
      // transformed.
      VecRawPoints(ctx, s->points, int(TotalPoints(s->segmentCount, s->degrees)));
      VecRawPen(ctx, &s->pen);
    });
  };
  VecFillPenAttributes<VecTypedBezierObject>(o);
  o.Release = Release;
  // Transforming the control points is enough, because a Bezier curve follows them under scaling,
  // rotation and translation. Count and degrees stay the same.
  o.Transform = VecTransformRecordVertices;
  o.DuplicateDescriptor = Duplicate;
  o.ValidateDescriptor = Validate;
  o.Explode = Explode;
  o.FreeDescriptor = FreeDescriptor;
  o.SetFromDescriptor = SetFromDescriptor;
  o.GetToDescriptor = GetToDescriptor;
  o.UpdateBounds = UpdateBounds;
  o.Store = Store;
  o.HitTest = HitTest;
  // Hands out the record's own index array, not a copy. It stays valid only until the record is
  // released, and the caller must not free it.
  o.GetVertexRefs = [](const VecStoredObject* rec, int32_t* count, int32_t** indices) {
    const ChainBody b = Read(rec);
    *count = StoredTotal(b);
    *indices = b.indices;
    return 1;
  };
}
