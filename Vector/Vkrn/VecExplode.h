// Builders and breakers the kinds' explosions share. New objects go into the
// layer, or into the group when the layer index is -1, with the flags word
// and draw mode of the object they replace.
#pragma once

#include <vector>

#include "VecInternal.h"

struct VecExplodeTarget {
  VecDrawing* drawing;
  int32_t layer;
  int32_t group;
  uint32_t flags;
  int32_t drawMode;
  const VecPenDesc* pen;
};

// The target of an object, from its header.
VecExplodeTarget VecExplodeTargetOf(VecDrawing* d, const VecObject& header, const VecPenDesc* pen);
int VecAddLineObject(const VecExplodeTarget& t, const VecPoint ends[2], VecObject* out);
int VecAddBezierObject(const VecExplodeTarget& t, const VecPoint points[4], VecObject* out);
int VecExplodeToLines(const VecExplodeTarget& t, int closed, int count, const VecPoint* points);
int VecExplodeBezierChain(const VecExplodeTarget& t, int count, const VecPoint* points, uint32_t explodeFlags);
int VecExplodePolyPoint(const VecExplodeTarget& t, const VecPolyPoint* list);
// Starts the header of a new `kind` object with the target's draw mode and flags.
void VecInitExplodedHeader(const VecExplodeTarget& t, uint32_t kind, uint32_t size, VecObject* header);
// Adds a descriptor of `kind` to the target's layer or group.
int VecAddObjectTo(const VecExplodeTarget& t, uint32_t kind, void* desc, VecObject* out);
// One line of a breaker: added to `added`, or, when the add answers 2,
// remembered in `skipped`; any other failure is returned.
int VecAddBreakerLine(const VecExplodeTarget& t, const VecPoint ends[2], std::vector<VecObject>* added,
                      bool* skipped);
// Puts added objects on the pending list for deletion.
void VecWithdrawObjects(VecDrawing* d, const VecObject* handles, size_t count);
int VecAddTypedBezierObject(const VecExplodeTarget& t, const VecPoint* points, VecObject* out, uint32_t degree);
int VecExplodeTypedBezier(const VecExplodeTarget& t, int segments, const VecPoint* points, uint32_t explodeFlags,
                          const uint32_t* degrees);
int VecExplodeSpline(const VecExplodeTarget& t, int count, const VecPoint* points, uint32_t splineFlags);
// The spline through (or, with flag 0x20, near) n points in whole units:
// 60 samples per span after the first point.
void VecSplineCurve(const VecDevicePoint* points, int n, uint32_t flags, std::vector<VecDevicePoint>& out);
// Whole part, raised by one above a half; negative values are truncated.
int32_t VecSplineRound(double v);
// Puts the exploded object on the pending list after a creation answered 1
// or 2: 2 when something was skipped and the entry was added.
int VecFinishExplode(VecDrawing* d, const VecObject* handle, int result);
