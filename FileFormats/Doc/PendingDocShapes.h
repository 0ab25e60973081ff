// The shape drawing's records and calls that the story tables and the story
// reader use. Built elsewhere (the DOC shape drawing); until it lands these
// stand-in records carry only the fields the tables read and write.
#ifndef VK_DOC_PENDINGDOCSHAPES_H
#define VK_DOC_PENDINGDOCSHAPES_H

#include <cstdint>

#include "vkkrn_io.h"

struct DocReader;
struct DocCharRecord;
struct DocRunRecord;
struct ODrawRecord;

struct DocGroupChild {
  int32_t shapeId;
  int32_t nextTextBox;  // the next box of a linked chain, 0 none
  int32_t prevTextBox;
  int32_t textFirst, textLast;
};

struct DocShapeAnchor {
  int32_t cp;
  int32_t spid, xaLeft, yaTop, xaRight, yaBottom;
  uint16_t flags;
  int32_t textFirst, textLast;
  int32_t childCount;
  DocGroupChild* children;
};

// Built elsewhere: completes an anchor from the drawing's shape of its spid.
int32_t DocShapes_DrawDrawing(VKRHANDLE stream, const ODrawRecord* drawingGroup, const ODrawRecord* drawing,
                              DocShapeAnchor* anchor, DocReader* reader);
// Built elsewhere: hangs the floating-object record of an anchor character.
int32_t DocShapes_AttachFloatingObject(DocReader* reader, DocCharRecord* record, int32_t cp, int32_t storyKind,
                                       const int32_t range[2]);
// Built elsewhere: reads the picture or form field of a kind-1/2 character.
int32_t DocPictures_ReadPictureHeader(DocReader* reader, DocCharRecord* record, DocRunRecord* run);
// Releases what the shape drawing hung on an anchor (children, pictures).
void DocShapes_FreeAnchor(DocShapeAnchor* anchor);

#endif
