// Pictures and drawing objects as the translator stores them: where the
// picture data lies in the file, the picture words, the shape header words,
// the shape properties and the text of text boxes.
#ifndef VK_RTF_RTFDRAWING_H
#define VK_RTF_RTFDRAWING_H

#include <cstdint>

#include "RtfProps.h"

struct RtfDocument;
struct RtfInputReader;
struct RtfParserState;
struct RtfToken;
struct RtfPicture;

struct RtfShapePropEntry {
  char name[30];
  char* value;
  RtfPicture* picture;  // "pib", "pibPrint", "fillBlip", "lineFillBlip"
};

struct RtfShapeProps {
  RtfShapePropEntry* entries;
  int32_t count;
  int32_t capacity;
};

struct RtfPicture {
  int32_t kind;  // 1 EMF, 2 PNG, 3 JPEG, 4 PICT, 5 OS/2 metafile, 6 WMF, 7 DIB, 8 bitmap
  int32_t pmmetafileN, wmetafileN, dibitmapN, wbitmapN;
  int16_t bitsPerPixel, planes, widthBytes;
  int32_t picw, pich, picwgoal, pichgoal;
  int16_t picscalex, picscaley;
  int16_t piccropt, piccropb, piccropl, piccropr;
  int32_t picscaled, defshp, picbmp;
  int32_t picbpp;
  int32_t blipTag;
  int16_t blipUpi;
  RtfBorder borderTop, borderBottom, borderLeft, borderRight;
  int64_t dataOffset;  // file offset of the first data byte, -1 for none
  int64_t dataLength;  // hex digits (line breaks not counted) or \bin bytes
  int32_t binary;
  char blipUid[17];
  RtfShapeProps props;
};

struct RtfShape {
  int16_t shpleft, shptop, shpright, shpbottom, shplid, shpz, shpwr, shpwrk, shpfblwtxt;
  int32_t shpbx, shpby;
  int32_t shpbxignore, shpbyignore, shplockanchor;
  int32_t zOrder;
  RtfPicture* picture;
  RtfShape** children;
  int32_t childCount;
  int32_t isChild, isGroup;
  RtfParserState* text;  // \shptxt
  RtfShapeProps props;
  // Set by the page calculation: the text box's laid-out height, in twips.
  double textHeightTw;
};

struct RtfDrawingObject {
  int32_t kind;  // 0 picture, 1 shape
  RtfPicture* picture;
  RtfShape* shape;
};

int RtfTranslator_PictureWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                              RtfPicture* picture);
int RtfTranslator_ShapeWord(RtfDocument* document, RtfParserState* story, const RtfToken* token, RtfShape* shape);
int RtfTranslator_ReadPicture(RtfDocument* document, RtfInputReader* reader, RtfParserState* story,
                              RtfPicture* picture);
int RtfTranslator_ReadShape(RtfDocument* document, RtfInputReader* reader, RtfParserState* story, RtfShape* shape,
                            int32_t depth);
// \pict, \shppict, \shp and \shpgrp in a story: a drawing-object run.
int RtfTranslator_DrawingObject(RtfDocument* document, RtfInputReader* reader, RtfParserState* story, int id);
void RtfDrawingObject_Free(RtfDrawingObject* object);
// A horizontal-rule picture ("fHorizRule" and "fStandardHR" both 1): true,
// with its height ("dxHeightHR") and width ("dxWidthHR", -1 for the width
// of the line) in pixels at the resolution.
bool RtfDrawing_HorizontalRule(const RtfPicture* picture, double resolution, double* width, double* height);
void RtfPicture_Free(RtfPicture* picture);
void RtfShape_Free(RtfShape* shape);

#endif
