// The state of one DXF save and the record writing the driver (save.cpp)
// and the entity records (SaveAC.cpp) share.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "EntityRecord.h"

namespace vfdxf {

// An image definition of the AC1012 form: the picture file written beside
// the drawing and the handle its IMAGE record names.
struct DxfImageDef {
  std::string name, path;
  int32_t width = 0, height = 0;
  uint32_t handle = 0;
};

// Colour number and lineweight of one record (lineweight -1: none).
struct DxfStyle {
  int colour = 7;
  int lineWeight = -1;
};

struct DxfWriter {
  VecDrawing* drawing = nullptr;
  bool olderForm = false;  // AC1009
  DxfImageOutput* images = nullptr;
  std::vector<DxfImageDef> imageDefs;
  uint32_t nextImageHandle = 1000000;
  uint32_t nextHandle = 0;
  std::string output;
  std::string layerName;
  // AC1012: the owner (330) of the records written now, 0 for none; and
  // whether they go into a block.
  uint32_t owner = 0;
  bool inBlock = false;
  // Text objects hold an em and the top of their first line; DXF wants the
  // capitals' height and the base line, one ascent of the face lower.
  vkdrw::Engine* engine = nullptr;
  bool engineTried = false;
  std::unordered_map<std::string, FaceShape> shapes;

  ~DxfWriter();
  FaceShape Shape(const VecFontDesc* font);

  // One printf-style record template.
  void Record(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Group(int code, const std::string& value);
  void Real(int code, double v);
  void Int(int code, long v);
  void Point(int code, const VecPoint& p);
  void Handle(int code = 5) { Record("%d\n%X\n", code, nextHandle++); }
  // The head of an entity-like record: its name, handle, layer, colour and
  // (AC1012) lineweight in the common part, then its subclass marker.
  void Head(const char* name, const char* subclass, const DxfStyle& style);
};

// Colour number of a kernel colour (red in the low byte) in the DXF colour
// table, and the record's style from its pen and, unless hollow, its brush.
int DxfColourNumber(uint32_t rgb);
DxfStyle DxfStyleOf(const DxfWriter& w, const VecPenDesc* pen, const VecBrushDesc* brush = nullptr);
int DxfLineWeight(int32_t penWidth);

// Names keep their text but no control characters; spaces become "_".
std::string DxfName(const char* s);

// The records of one object (a layer's or a group's), in the writer's form.
int DxfWriteEntity(DxfWriter& w, VecObject* object);
int DxfWriteBlockEntity(VecDrawing* drawing, VecObject* object, void* writer);
// The OBJECTS entries of the pictures IMAGE records wrote.
void DxfWriteImageEntries(DxfWriter& w, uint32_t imageDictionary);

}  // namespace vfdxf
