// The polydraw kind's routines that other kinds use: building a polydraw
// from a point list and putting one in an object's place.
#pragma once

#include "VecInternal.h"

// A hollow brush record (plain kind, style 1, colour 0).
VecBrushDesc VecNullBrush();
// A polydraw descriptor of the list, with the header words of `rec` and the
// pen and brush at those pool indices (brush -1: hollow in the pen's colour).
// With `copy` the arrays are new (points moved by `ctx` when given), else
// they are the list's own.
int VecPolyPointToPolyDraw(VecDrawing* d, const VecTransformContext* ctx, const VecStoredObject* rec,
                           int32_t penIndex, int32_t brushIndex, const VecPolyPoint* list, int copy,
                           VecPolyDrawObject* out);
// Stores a polydraw of the list in the slot of `rec` and releases what the
// old record (`image`, at most one slot long) held.
int VecReplaceWithPolyDraw(VecDrawing* d, const VecStoredObject* rec, const VecPolyPoint* list, int32_t penIndex,
                           int32_t brushIndex, const VecStoredObject* image, uint32_t imageLength);
// The points and types of a stored polydraw.
int VecPolyPointFromPolyDraw(VecDrawing* d, const VecStoredObject* rec, VecPolyPoint* list);
void VecTransformPolyPoint(const VecTransformContext* ctx, VecPolyPoint* list);
// A point list as dump chunks (a null list is a block of length 0).
int VecPolyPointDumpSave(void* stream, const VecPolyPoint* list);
// Raw enumeration of an object as a polydraw of the list (moved by the
// enumerator's transform), with the object's pen and, unless the brush index
// is -1, its brush exchanged with the enumerator; -1 gives a hollow brush.
int VecRawEnumPolyPoint(void* context, const VecStoredObject* rec, const VecPolyPoint* list, int32_t penIndex,
                        int32_t brushIndex);
