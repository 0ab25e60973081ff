// Raw enumeration: every visible object handed to a callback as a typed
// descriptor, with the pen and brush a clone may impose.
#pragma once

#include "VecInternal.h"

struct VecRawEnumContext {
  VecDrawing* drawing;
  VecTransformContext transform;
  VecPenDesc pen;
  VecBrushDesc brush;
  uint32_t cloneDepth;
  uint32_t useObjectPen;
  uint32_t useObjectBrush;
  VecEnumRawCallback callback;
  void* user;
};

int VecEnumRawObject(VecRawEnumContext* ctx, const VecStoredObject* rec);
// Steps of the kinds' EnumRaw operations.
void VecRawPoints(const VecRawEnumContext* ctx, VecPoint* points, int count);
void VecRawPen(VecRawEnumContext* ctx, VecPenDesc* pen);
void VecRawBrush(VecRawEnumContext* ctx, VecBrushDesc* brush);
// Reads the record into a temporary descriptor of `size` bytes, lets
// `adjust` transform its points and exchange its pen and brush, calls the
// callback and frees the descriptor.
int VecRawEnumerate(void* context, const VecStoredObject* rec, uint32_t size,
                    void (*adjust)(VecRawEnumContext* ctx, void* desc));
