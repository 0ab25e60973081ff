// The state of one walk over a drawing for the shape readers, and the steps
// the walk and the property readers share.
#ifndef VK_DOC_SHAPE_WALK_H
#define VK_DOC_SHAPE_WALK_H

#include <cstddef>
#include <cstdint>

#include "DocShapeRecords.h"

struct StatusCallbackRecord;
struct DocShapeIndex;

struct DocShapeWalk {
  VKRHANDLE stream;
  const ODrawRecord* drawingGroup;
  double dpi;
  const StatusCallbackRecord* status;
  uint64_t bytesLeft;     // array bytes still allowed
  int32_t childrenLeft;   // group children still allowed
  const DocShapeIndex* index;  // null: walk every record
  int32_t childHint;      // direct children of the group being read: its first child array's size
  DocGroupTransform group;  // of the group being read
};

// Kernel block of count elements of size, zeroed, counted against the walk's budget; null when refused
// (status: -1 or the kernel's answer when memory ran out, 1 when the budget is spent).
void* DocShapes_AllocArray(DocShapeWalk* walk, size_t count, size_t size, int32_t* status);
void DocShapes_FreeBlock(void* block);
// A zeroed kernel block of size; null (status set) when memory ran out.
void* DocShapes_AllocRecord(size_t size, int32_t* status);
// A shape's record in `slot`, made on first use; null (status set) when
// memory ran out. Not charged to the walk's budget: one small record per
// shape, and the shapes are bounded.
template <typename T>
T* DocShapes_RecordOf(T** slot, int32_t* status) {
  *status = VK_SUCCESS;
  if (!*slot) *slot = static_cast<T*>(DocShapes_AllocRecord(sizeof(T), status));
  return *slot;
}

int32_t DocShapes_ReadGroupContainer(DocShapeWalk* walk, const ODrawRecord* container, DocShapeRecord* anchor,
                                     int32_t groupMode, int32_t outerMode, int32_t* counter, int32_t depth);
int32_t DocShapes_ReadShapeContainer(DocShapeWalk* walk, const ODrawRecord* container, DocShapeRecord* anchor,
                                     int32_t groupMode, int32_t* counter);
int32_t DocShapes_GrowChildArray(DocShapeWalk* walk, DocShapeRecord* anchor, int32_t index);
int32_t DocShapes_InitShape(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeOutput* child, int32_t groupMode,
                            int32_t type, const ODrawRecord* fopt, const ODrawRecord* tertiary, const ODrawRecord* fsp,
                            const ODrawRect* childAnchor, const DocAnchorRect* rect);
int32_t DocShapes_ApplyShapeProps(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeStyle* style,
                                  const ODrawRecord* fopt);
int32_t DocShapes_ApplyFreeformProps(DocShapeWalk* walk, DocShapeGeometry* geometry, const ODrawRecord* fopt);
// Into `picture`, which the caller owns.
int32_t DocShapes_ApplyPictureProps(DocShapeWalk* walk, DocShapeRecord* anchor, DocShapeStyle* style,
                                    DocShapePicture* picture, const ODrawRecord* fopt);

#endif
