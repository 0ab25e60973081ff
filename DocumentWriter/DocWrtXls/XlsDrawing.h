// OfficeArt records of the spreadsheet writer: a sheet's drawing (shapes
// anchored to cells) and the workbook's drawing group with its pictures.
#ifndef VK_DOCWRTXLS_XLSDRAWING_H
#define VK_DOCWRTXLS_XLSDRAWING_H

#include <cstdint>
#include <utility>
#include <vector>

#include "XlsBiff.h"

struct XlsProperty {
  uint16_t id;
  uint32_t value;
};

class XlsSheetDrawing {
 public:
  bool Started() const { return !pieces_.empty(); }
  // Adds a shape of the type anchored at the pixel rectangle; objectType is
  // the OBJ record's kind (1 line, 3 oval, 8 picture).
  void AddShape(uint16_t shapeType, uint16_t objectType, const std::vector<XlsProperty>& properties, int left,
                int top, int right, int bottom);
  // MSODRAWING and OBJ records of the sheet, lengths completed.
  void Write(StreamIO& out);
  uint32_t ShapeCounter() const { return counter_; }

 private:
  // MSODRAWING data and the OBJ record data that follows it.
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> pieces_;
  uint32_t counter_ = 0;
};

class XlsDrawingGroup {
 public:
  void AddJpeg(const uint8_t* data, size_t size);
  int PictureCount() const { return static_cast<int>(blips_.size()); }
  void Write(StreamIO& out, uint32_t shapeCounter) const;

 private:
  std::vector<std::vector<uint8_t>> blips_;  // FBSE records
};

#endif
