// Drawing objects of a BIFF5 worksheet: one OBJ record each, with its line,
// fill, text, control data, then IMDATA pictures and COORDLIST polygons.
#include <algorithm>
#include <cstring>
#include <new>

#include "Workbook.h"
#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace wrksheet_objects5_detail {

// Reads little-endian values from a record body, refusing to pass its end.
struct ObjectCursor {
  const uint8_t* data;
  uint32_t size;
  uint32_t at = 0;
  bool Has(uint32_t n) const { return at <= size && size - at >= n; }
  bool Skip(uint32_t n) {
    if (!Has(n)) return false;
    at += n;
    return true;
  }
  bool U8(uint8_t* out) {
    if (!Has(1)) return false;
    *out = data[at++];
    return true;
  }
  bool U16(uint16_t* out) {
    if (!Has(2)) return false;
    *out = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    return true;
  }
  uint32_t Left() const { return at <= size ? size - at : 0; }
};

// 8-bit characters (each byte its own code point) as UTF-8.
int Latin1Text(const uint8_t* bytes, uint32_t count, char** out) {
  int32_t* wide = static_cast<int32_t*>(V_LocalAllocInit(count + 1u, sizeof(int32_t), __LINE__, __FILE__));
  if (!wide) return VK_ERR_NO_MEMORY;
  for (uint32_t i = 0; i < count; ++i) wide[i] = bytes[i];
  if (*out) V_LocalFree(*out, __LINE__, __FILE__);
  *out = nullptr;
  const int status = XlsWideToUtf8(out, wide);
  V_LocalFree(wide, __LINE__, __FILE__);
  return status < 0 ? status : VK_SUCCESS;
}

void SetLine(const XlsGlobals* g, XlsObject5* o, uint8_t colour, uint8_t style, uint8_t weight) {
  o->lineColour = g ? g->GetPaletteColour(colour) : 0xFF000000u;
  o->lineStyle = style >= 1 && style <= 5 ? style : style > 8 ? 5 : 0;
  o->lineWidth = weight == 2 || weight == 3 ? 3 : 2;
}

}  // namespace wrksheet_objects5_detail

namespace wod = wrksheet_objects5_detail;

void XlsObject5::Free() {
  XlsFreeChart(chart);
  chart = nullptr;
  if (picture) {
    if (picture->data) V_LocalFree(picture->data, __LINE__, __FILE__);
    delete picture;
    picture = nullptr;
  }
  if (polygon) {
    if (polygon->points) V_LocalFree(polygon->points, __LINE__, __FILE__);
    delete polygon;
    polygon = nullptr;
  }
  if (control) {
    if (control->listSource) V_LocalFree(control->listSource, __LINE__, __FILE__);
    delete control;
    control = nullptr;
  }
  if (textBox.text) V_LocalFree(textBox.text, __LINE__, __FILE__);
  if (textBox.runs) V_LocalFree(textBox.runs, __LINE__, __FILE__);
  textBox.text = nullptr;
  textBox.runs = nullptr;
  textBox.runCount = 0;
}

int XlsReadObject5(const XlsGlobals* g, const uint8_t* data, uint16_t size, XlsObject5* o) {
  if (!o || (!data && size)) return VK_ERR_INVALID_PARAMETER;
  if (size < 36) return VK_ERR_INVALID_PARAMETER;
  wod::ObjectCursor c{data, size};
  uint16_t options = 0, macro = 0;
  c.Skip(4);
  c.U16(&o->objectType);
  c.U16(&o->objectId);
  c.U16(&options);
  for (uint16_t& a : o->anchor) c.U16(&a);
  c.U16(&macro);
  c.Skip(6);
  o->lineStyle = 5;
  o->fillKind = 1;
  o->extra = 0xFF;
  o->visible = options >> 9 & 1;
  const uint16_t type = o->objectType;
  if (type == 0) {
    o->isGroup = 1;
    return VK_SUCCESS;
  }
  if (type == 1) {
    uint8_t b[7];
    for (uint8_t& v : b)
      if (!c.U8(&v)) return VK_ERR_FILE_READ;
    wod::SetLine(g, o, b[0], b[1], b[2]);
    o->extra = b[6];
    return VK_SUCCESS;
  }
  uint8_t f[8];
  for (uint8_t& v : f)
    if (!c.U8(&v)) return VK_ERR_FILE_READ;
  XlsFillPatternKind(f[2], &o->fillKind, &o->fillHatch);
  o->fillColour = g ? g->GetPaletteColour(f[1]) : 0;
  o->backgroundColour = g ? g->GetPaletteColour(f[0]) : 0;
  wod::SetLine(g, o, f[4], f[5], f[6]);
  if (type == 4) return c.U8(&o->extra) ? VK_SUCCESS : VK_ERR_FILE_READ;
  uint16_t frame = 0;
  if (!c.U16(&frame)) return VK_ERR_FILE_READ;
  if (type == 6 || type == 7) {
    if (!c.Has(26)) return VK_ERR_FILE_READ;
    const uint8_t* t = data + c.at;
    const uint16_t length = static_cast<uint16_t>(t[0] | t[1] << 8), runs = static_cast<uint16_t>(t[4] | t[5] << 8);
    const uint16_t textOptions = static_cast<uint16_t>(t[10] | t[11] << 8), rotation = static_cast<uint16_t>(t[12] | t[13] << 8);
    c.Skip(26);
    if (length == 0 || c.Left() < static_cast<uint32_t>(macro) + length) return VK_SUCCESS;
    if (c.Left() > static_cast<uint32_t>(length) + runs + 1 + macro) {
      uint8_t nameLength = 0;
      if (!c.U8(&nameLength) || !c.Skip(nameLength)) return VK_ERR_FILE_READ;
      if (c.at & 1) c.Skip(1);
    }
    if (!c.Skip(macro) || !c.Has(length)) return VK_ERR_FILE_READ;
    const int status = wod::Latin1Text(data + c.at, length, &o->textBox.text);
    if (status != VK_SUCCESS) return status;
    c.Skip(length);
    o->textBox.shown = 1;
    o->textBox.rotation = rotation;
    o->textBox.horizontal = textOptions >> 1 & 7;
    o->textBox.vertical = textOptions >> 4 & 7;
    if (c.at & 1) c.Skip(1);
    if (runs >= 8 && c.Has(runs)) {
      o->textBox.runs = static_cast<int32_t*>(V_LocalAlloc(runs / 8u, sizeof(int32_t), __LINE__, __FILE__));
      if (!o->textBox.runs) return VK_ERR_NO_MEMORY;
      for (uint32_t i = 0; i < runs / 8u; ++i) {
        const uint8_t* r = data + c.at + 8 * i;
        o->textBox.runs[i] = static_cast<int32_t>(r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24);
      }
      o->textBox.runCount = runs / 8;
    }
    return VK_SUCCESS;
  }
  if (type == 9) {
    o->polygon = new (std::nothrow) XlsPolygon();
    if (!o->polygon) return VK_ERR_NO_MEMORY;
    uint16_t polygonOptions = 0;
    if (!c.U16(&polygonOptions) || !c.Skip(10) || !c.U16(&o->polygon->pointCount)) {
      delete o->polygon;
      o->polygon = nullptr;
      return VK_ERR_FILE_READ;
    }
    o->polygon->closed = polygonOptions & 1;
    o->polygon->pointCount = 0;  // the points come with COORDLIST
    return VK_SUCCESS;
  }
  if (type == 11 || type == 12) {
    uint16_t n = 0, state = 0, look = 0, caption = 0;
    if (!c.Skip(type == 11 ? 32 : 44)) return VK_ERR_FILE_READ;
    for (int i = 0; i < 2; ++i)
      if (!c.U16(&n) || !c.Skip(n)) return VK_ERR_FILE_READ;
    if (!c.U16(&caption)) return VK_ERR_FILE_READ;
    if (caption != 0 && caption < c.Left()) {
      const int status = wod::Latin1Text(data + c.at, caption, &o->textBox.text);
      if (status != VK_SUCCESS) return status;
      c.Skip(caption);
      if (c.at & 1) c.Skip(1);
      o->textBox.shown = 1;
    }
    if (!c.U16(&state) || !c.Skip(4) || !c.U16(&look)) return VK_ERR_FILE_READ;
    o->control = new (std::nothrow) XlsControl();
    if (!o->control) return VK_ERR_NO_MEMORY;
    o->control->objectType = type;
    o->control->state = state;
    o->control->look3d = !(look & 1);
    return VK_SUCCESS;
  }
  if (type == 20) {
    if (size < 18) return VK_ERR_FILE_READ;
    c.at = size - 18u;
    uint16_t lines = 0, selected = 0, dropOptions = 0;
    if (!c.U16(&lines) || !c.U16(&selected) || !c.U16(&dropOptions)) return VK_ERR_FILE_READ;
    o->control = new (std::nothrow) XlsControl();
    if (!o->control) return VK_ERR_NO_MEMORY;
    o->control->objectType = type;
    o->control->selected = selected > lines ? -1 : selected - 1;
    o->control->look3d = !(dropOptions >> 3 & 1);
  }
  return VK_SUCCESS;
}

int XlsReadObjectPicture(const uint8_t* data, uint32_t size, XlsObject5* o) {
  if (!o || size < 8) return VK_ERR_FORMAT;
  const uint16_t format = static_cast<uint16_t>(data[0] | data[1] << 8);
  if (format != 2 && format != 9) return VK_SUCCESS;  // other formats are dropped
  const uint32_t declared = static_cast<uint32_t>(data[4] | data[5] << 8 | data[6] << 16) |
                            static_cast<uint32_t>(data[7]) << 24;
  const uint32_t n = std::min(declared, size - 8);
  auto* picture = new (std::nothrow) XlsPicture();
  if (!picture) return VK_ERR_NO_MEMORY;
  picture->format = format;
  picture->environment = static_cast<uint16_t>(data[2] | data[3] << 8);
  const uint32_t header = format == 9 ? 14 : 0;
  picture->data = static_cast<uint8_t*>(V_LocalAllocInit(n + header, 1, __LINE__, __FILE__));
  if (!picture->data) {
    delete picture;
    return VK_ERR_NO_MEMORY;
  }
  if (header) {
    picture->data[0] = 'B';
    picture->data[1] = 'M';
    picture->data[10] = 26;
  }
  std::memcpy(picture->data + header, data + 8, n);
  picture->size = static_cast<int32_t>(n + header);
  if (o->picture) {
    if (o->picture->data) V_LocalFree(o->picture->data, __LINE__, __FILE__);
    delete o->picture;
  }
  o->picture = picture;
  return VK_SUCCESS;
}

int XlsReadObjectPoints(const uint8_t* data, uint16_t size, XlsObject5* o) {
  if (!o || !o->polygon) return VK_SUCCESS;
  const uint16_t count = size / 4;
  if (o->polygon->points) V_LocalFree(o->polygon->points, __LINE__, __FILE__);
  o->polygon->points = nullptr;
  o->polygon->pointCount = 0;
  if (count == 0) return VK_SUCCESS;
  o->polygon->points = static_cast<uint16_t*>(V_LocalAlloc(count * 2u, sizeof(uint16_t), __LINE__, __FILE__));
  if (!o->polygon->points) return VK_ERR_NO_MEMORY;
  for (uint32_t i = 0; i < count * 2u; ++i) o->polygon->points[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  o->polygon->pointCount = count;
  return VK_SUCCESS;
}
