// Geometric tests the kinds share for hit testing. The test point is in
// device pixels; logical points are transformed by the view transform and
// projected before they are compared with it.
#pragma once

#include "VecInternal.h"

int HitTestNearSegment(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                       const double point[2], const VecPoint* a, const VecPoint* b, const VecDevicePoint* da,
                       const VecDevicePoint* db);
int HitTestNearBezier(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                      const double point[2], const VecPoint* p4);
int HitTestPointInPolygon(const double point[2], const VecDevicePoint* points, int count, int fillMode);
int HitTestPointInFigure(const double point[2], const VecDevicePoint* points, const uint8_t* types, int count,
                         int alternate);
int HitTestPolyPoints(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                      const double point[2], VecDeviceBuffer* buffer, const VecPolyPoint* list, int closed, int mode,
                      int alternate);
int HitTestObject(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx, const double point[2],
                  VecDeviceBuffer* buffer, void* reserved, int mode, const VecStoredObject* rec);
int HitTestObjectChecked(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                         const double point[2], VecDeviceBuffer* buffer, void* reserved, int mode,
                         const VecStoredObject* rec);
// The open polygon through `count` vertices: 1 when a side is hit.
int HitTestVertexPolyline(VecDrawing* d, const VecViewProjection* p, const VecTransformContext* ctx,
                          const double point[2], int count, const int32_t* indices);
// A logical point through the view transform into device pixels.
int HitTestDevicePoint(const VecViewProjection* p, const VecTransformContext* ctx, const VecPoint* in,
                       VecDevicePoint* out);
