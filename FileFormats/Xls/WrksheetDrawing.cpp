// The OfficeArt drawing of a BIFF8 worksheet, shape by shape: groups with
// their frames, anchors, properties, then OBJ (object type and control
// data), TXO (text) and NOTE (comment shown flag) for the current shape.
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace wrksheet_drawing_detail {

uint16_t ArtU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t ArtU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int ReadArtHeader(BiffRecordReader* reader, OfficeArtHeader* h) {
  uint8_t b[8];
  const int status = reader->Read(b, 8);
  if (status != VK_SUCCESS) return status;
  h->verInstance = ArtU16(b);
  h->type = ArtU16(b + 2);
  h->length = ArtU32(b + 4);
  return VK_SUCCESS;
}

// n bytes read inside the open group containers; finished ones close.
void Account(XlsDrawing* d, uint64_t n) {
  if (d->frameCount == 0) return;
  d->frames[d->frameCount - 1].consumed += n;
  while (d->frameCount > 0 && d->frames[d->frameCount - 1].consumed >= d->frames[d->frameCount - 1].length) {
    const uint64_t length = d->frames[d->frameCount - 1].length;
    --d->frameCount;
    if (d->frameCount > 0) d->frames[d->frameCount - 1].consumed += 8 + length;
  }
}

XlsShape* TopGroup(XlsDrawing* d) { return d->frameCount > 0 ? d->frames[d->frameCount - 1].group : nullptr; }

int PushFrame(XlsDrawing* d, uint64_t length) {
  if (d->frameCount == d->frameCapacity) {
    const int32_t grown = d->frameCapacity ? d->frameCapacity * 2 : 8;
    auto* frames = static_cast<XlsGroupFrame*>(XlsRealloc(d->frames, static_cast<size_t>(grown), sizeof(XlsGroupFrame)));
    if (!frames) {
      d->frames = nullptr;
      d->frameCount = d->frameCapacity = 0;
      return VK_ERR_NO_MEMORY;
    }
    d->frames = frames;
    d->frameCapacity = grown;
  }
  d->frames[d->frameCount++] = XlsGroupFrame{nullptr, length, 0};
  return VK_SUCCESS;
}

// Some writers count fewer shapes in the FDG than they store (LibreOffice
// leaves group shapes out): the array grows up to what the records can hold.
static_assert(std::is_trivially_copyable<XlsShape>::value, "shapes move as bytes");
int GrowShapes(XlsDrawing* d, int64_t maxShapes) {
  if (d->capacity >= maxShapes) return VK_ERR_INVALID_PARAMETER;
  const int64_t wanted = std::min<int64_t>(maxShapes, std::max<int64_t>(8, int64_t{d->capacity} * 2));
  auto* shapes = static_cast<XlsShape*>(V_LocalAlloc(static_cast<size_t>(wanted), sizeof(XlsShape), __LINE__, __FILE__));
  if (!shapes) return VK_ERR_NO_MEMORY;
  for (int64_t i = 0; i < wanted; ++i) new (&shapes[i]) XlsShape();
  if (d->shapes) {
    std::memcpy(static_cast<void*>(shapes), d->shapes, sizeof(XlsShape) * static_cast<size_t>(d->capacity));
    // Open group frames point into the array.
    for (int32_t f = 0; f < d->frameCount; ++f)
      if (d->frames[f].group) d->frames[f].group = shapes + (d->frames[f].group - d->shapes);
    V_LocalFree(d->shapes, __LINE__, __FILE__);
  }
  d->shapes = shapes;
  d->capacity = static_cast<int32_t>(wanted);
  return VK_SUCCESS;
}

void FreeShape(XlsShape* s) {
  BiffFreeShapeProperties(&s->properties, &s->propertyCount);
  XlsFreeChart(s->chart);
  s->chart = nullptr;
  if (s->control) {
    if (s->control->listSource) V_LocalFree(s->control->listSource, __LINE__, __FILE__);
    delete s->control;
    s->control = nullptr;
  }
  if (s->textBox) {
    if (s->textBox->runs) V_LocalFree(s->textBox->runs, __LINE__, __FILE__);
    if (s->textBox->text) V_LocalFree(s->textBox->text, __LINE__, __FILE__);
    delete s->textBox;
    s->textBox = nullptr;
  }
}

// Reads a fixed-size child into out and skips what the child holds beyond it.
int ReadChild(BiffRecordReader* reader, const OfficeArtHeader& h, void* out, uint32_t size) {
  if (h.length < size) return VK_ERR_FORMAT;
  int status = reader->Read(out, size);
  if (status == VK_SUCCESS && h.length > size) status = reader->Read(nullptr, h.length - size);
  return status;
}

int ReadShape(XlsDrawing* d, BiffRecordReader* reader, uint32_t length) {
  if (d->current >= d->capacity || !d->shapes) return VK_ERR_INVALID_PARAMETER;
  XlsShape* shape = &d->shapes[d->current];
  shape->objectType = shape->objectId = 0xFFFF;
  uint64_t read = 0;
  int status = VK_SUCCESS;
  while (read < length && reader->Remaining() >= 8 && status == VK_SUCCESS) {
    OfficeArtHeader h;
    status = ReadArtHeader(reader, &h);
    if (status != VK_SUCCESS) break;
    uint8_t b[18];
    switch (h.type) {
      case 0xF009:
        shape->isGroup = 1;
        if (d->current > 0 && d->frameCount > 0) d->frames[d->frameCount - 1].group = shape;
        status = ReadChild(reader, h, b, 16);
        for (int i = 0; status == VK_SUCCESS && i < 4; ++i) shape->groupRect[i] = static_cast<int32_t>(ArtU32(b + 4 * i));
        break;
      case 0xF00A:
        status = ReadChild(reader, h, b, 8);
        if (status == VK_SUCCESS) {
          shape->shapeId = static_cast<int32_t>(ArtU32(b));
          shape->shapeFlags = static_cast<uint16_t>(ArtU32(b + 4) & 0x0FFF);
          shape->shapeType = static_cast<uint16_t>(h.verInstance >> 4);
        }
        break;
      case 0xF00B: {
        const uint64_t before = reader->Consumed();
        status = BiffReadShapeProperties(reader, h, &shape->properties, &shape->propertyCount);
        const uint64_t used = reader->Consumed() - before;
        if (status == VK_SUCCESS && used < h.length) status = reader->Read(nullptr, h.length - used);
        break;
      }
      case 0xF00F:
        shape->hasChildAnchor = 1;
        status = ReadChild(reader, h, b, 16);
        for (int i = 0; status == VK_SUCCESS && i < 4; ++i) shape->childAnchor[i] = static_cast<int32_t>(ArtU32(b + 4 * i));
        break;
      case 0xF010:
        shape->hasClientAnchor = 1;
        status = ReadChild(reader, h, b, 18);
        for (int i = 0; status == VK_SUCCESS && i < 9; ++i) shape->clientAnchor[i] = ArtU16(b + 2 * i);
        break;
      default: status = reader->Read(nullptr, h.length); break;
    }
    read += 8u + h.length;
  }
  Account(d, read);
  return status;
}

// A cell or area reference of a control's formula (ObjFmla); none leaves *ref null.
int ReadObjectFormula(VKRHANDLE s, XlsControlRef** ref) {
  uint8_t b[12];
  if (V_RedirectedRead(s, b, 2) != 2) return VK_ERR_FILE_READ;
  const uint16_t size = ArtU16(b);
  if (size == 0) return VK_SUCCESS;
  const int64_t start = V_RedirectedSeek(s, 0, VK_SEEK_CUR);
  if (V_RedirectedRead(s, b, 2) != 2) return VK_ERR_FILE_READ;
  const uint16_t tokens = ArtU16(b) & 0x7FFF;
  if (tokens == 0 || size <= tokens + 5) return VK_ERR_FORMAT;
  uint8_t token = 0;
  if (V_RedirectedSeek(s, 4, VK_SEEK_CUR) < 0 || V_RedirectedRead(s, &token, 1) != 1) return VK_ERR_FILE_READ;
  const uint8_t base = token & 0x1F;
  if (token == 0x3A || token == 0x5A || token == 0x7A || base == 0x1A) {
    if (V_RedirectedRead(s, b, 6) != 6) return VK_ERR_FILE_READ;
    *ref = static_cast<XlsControlRef*>(V_LocalAllocInit(1, sizeof(XlsControlRef), __LINE__, __FILE__));
    if (!*ref) return VK_ERR_NO_MEMORY;
    XlsControlRef& r = **ref;
    const uint16_t column = ArtU16(b + 4);
    r.kind = 0x1A;
    r.tokenClass = static_cast<uint8_t>(token >> 5 & 3);
    r.sheet = ArtU16(b);
    r.firstRow = r.lastRow = ArtU16(b + 2);
    r.firstColumn = r.lastColumn = column & 0xFF;
    r.firstRowRelative = r.lastRowRelative = column >> 14 & 1;
    r.firstColumnRelative = r.lastColumnRelative = column >> 15 & 1;
  } else if (base == 0x1B) {
    if (V_RedirectedRead(s, b, 10) != 10) return VK_ERR_FILE_READ;
    *ref = static_cast<XlsControlRef*>(V_LocalAllocInit(1, sizeof(XlsControlRef), __LINE__, __FILE__));
    if (!*ref) return VK_ERR_NO_MEMORY;
    XlsControlRef& r = **ref;
    const uint16_t first = ArtU16(b + 6), last = ArtU16(b + 8);
    r.kind = 0x1B;
    r.tokenClass = static_cast<uint8_t>(token >> 5 & 3);
    r.sheet = ArtU16(b);
    r.firstRow = ArtU16(b + 2);
    r.lastRow = ArtU16(b + 4);
    r.firstColumn = first & 0xFF;
    r.firstRowRelative = first >> 14 & 1;
    r.firstColumnRelative = first >> 15 & 1;
    r.lastColumn = last & 0xFF;
    r.lastRowRelative = last >> 14 & 1;
    r.lastColumnRelative = last >> 15 & 1;
  }
  // The rest of the formula is not read.
  return V_RedirectedSeek(s, start + size, VK_SEEK_SET) == start + size ? VK_SUCCESS : VK_ERR_FILE_READ;
}

}  // namespace wrksheet_drawing_detail

namespace wdr = wrksheet_drawing_detail;

void XlsDrawing::Free() {
  for (int32_t i = 0; shapes && i < capacity; ++i) wdr::FreeShape(&shapes[i]);
  if (shapes) V_LocalFree(shapes, __LINE__, __FILE__);
  if (frames) V_LocalFree(frames, __LINE__, __FILE__);
  shapes = nullptr;
  frames = nullptr;
  frameCount = frameCapacity = capacity = 0;
  current = -1;
}

int XlsReadOfficeArt(XlsDrawing* d, VKRHANDLE s, const BiffHeader& header, int64_t maxShapes) {
  if (!d || s == 0 || s == VK_INVALID_RHANDLE || (header.type != 0x00EC && header.type != 0x003C))
    return VK_ERR_INVALID_PARAMETER;
  try {
    BiffRecordReader reader;
    int status = reader.Init(s, header);
    while (status == VK_SUCCESS && reader.Remaining() >= 8) {
      OfficeArtHeader h;
      status = wdr::ReadArtHeader(&reader, &h);
      if (status != VK_SUCCESS) break;
      wdr::Account(d, 8);
      switch (h.type) {
        case 0xF002: break;
        case 0xF008: {
          uint8_t b[8];
          status = wdr::ReadChild(&reader, h, b, 8);
          if (status != VK_SUCCESS) break;
          wdr::Account(d, h.length);
          const int64_t csp = static_cast<int32_t>(wdr::ArtU32(b));
          d->Free();
          d->fdgSeen = 1;
          d->lastShapeId = static_cast<int32_t>(wdr::ArtU32(b + 4));
          // No more shapes than the drawing records can hold.
          d->capacity = static_cast<int32_t>(std::max<int64_t>(0, std::min(csp, maxShapes)));
          if (d->capacity > 0) {
            d->shapes = static_cast<XlsShape*>(V_LocalAlloc(static_cast<size_t>(d->capacity), sizeof(XlsShape), __LINE__, __FILE__));
            if (!d->shapes) {
              d->capacity = 0;
              status = VK_ERR_NO_MEMORY;
              break;
            }
            for (int32_t i = 0; i < d->capacity; ++i) new (&d->shapes[i]) XlsShape();
          }
          break;
        }
        case 0xF003:
          if (!d->fdgSeen) {
            status = VK_ERR_FORMAT;
            break;
          }
          if (d->current >= 0) {
            if (XlsShape* group = wdr::TopGroup(d)) ++group->childCount;
            status = wdr::PushFrame(d, h.length);
          }
          break;
        case 0xF004:
          if (!d->fdgSeen) {
            status = VK_ERR_FORMAT;
            break;
          }
          if (d->current + 1 >= d->capacity) {
            status = wdr::GrowShapes(d, maxShapes);
            if (status != VK_SUCCESS) break;
          }
          ++d->current;
          if (XlsShape* group = wdr::TopGroup(d)) ++group->childCount;
          status = wdr::ReadShape(d, &reader, h.length);
          break;
        default:
          status = reader.Read(nullptr, h.length);
          if (status == VK_SUCCESS) wdr::Account(d, h.length);
          break;
      }
    }
    return status;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsReadObject8(XlsDrawing* d, VKRHANDLE s, const BiffHeader& header) {
  if (!d) return VK_ERR_INVALID_PARAMETER;
  if (header.length <= 9) return VK_ERR_INVALID_PARAMETER;
  const int64_t start = V_RedirectedSeek(s, 0, VK_SEEK_CUR);
  uint8_t b[10];
  if (start < 0 || V_RedirectedRead(s, b, 10) != 10) return VK_ERR_FILE_READ;
  const uint16_t type = wdr::ArtU16(b + 4), id = wdr::ArtU16(b + 6);
  XlsControl* control = nullptr;
  int status = VK_SUCCESS;
  auto skip = [&](int64_t n) { return V_RedirectedSeek(s, n, VK_SEEK_CUR) >= 0 ? VK_SUCCESS : VK_ERR_FILE_READ; };
  auto word = [&](uint16_t* out) {
    uint8_t w[2];
    if (V_RedirectedRead(s, w, 2) != 2) return VK_ERR_FILE_READ;
    *out = wdr::ArtU16(w);
    return VK_SUCCESS;
  };
  if (header.length >= 22) status = skip(12);
  if (status == VK_SUCCESS && (type == 11 || type == 12)) {
    uint16_t next = 0, size = 0;
    status = skip(type == 11 ? 16 : 26);
    if (status == VK_SUCCESS) status = word(&next);
    for (uint16_t formulaId : {uint16_t{0x0004}, uint16_t{0x0014}}) {
      if (status == VK_SUCCESS && next == formulaId) {
        status = word(&size);
        if (status == VK_SUCCESS) status = skip(size);
        if (status == VK_SUCCESS) status = word(&next);
      }
    }
    uint8_t data[10];
    if (status == VK_SUCCESS && V_RedirectedRead(s, data, 10) != 10) status = VK_ERR_FILE_READ;
    if (status == VK_SUCCESS) {
      control = new (std::nothrow) XlsControl();
      if (!control) return VK_ERR_NO_MEMORY;
      control->objectType = type;
      control->state = wdr::ArtU16(data + 2);
      control->look3d = !(wdr::ArtU16(data + 8) & 1);
    }
  } else if (status == VK_SUCCESS && type == 20) {
    uint16_t next = 0, more = 0;
    status = skip(24);
    if (status == VK_SUCCESS) status = word(&next);
    for (uint16_t formulaId : {uint16_t{0x0004}, uint16_t{0x000E}}) {
      if (status == VK_SUCCESS && next == formulaId) {
        XlsControlRef* dropped = nullptr;
        status = wdr::ReadObjectFormula(s, &dropped);
        if (dropped) V_LocalFree(dropped, __LINE__, __FILE__);
        if (status == VK_SUCCESS) status = word(&next);
      }
    }
    if (status == VK_SUCCESS) status = word(&more);
    if (status == VK_SUCCESS && more != 0) {
      control = new (std::nothrow) XlsControl();
      if (!control) return VK_ERR_NO_MEMORY;
      control->objectType = type;
      status = wdr::ReadObjectFormula(s, &control->listSource);
      uint8_t list[6];
      if (status == VK_SUCCESS && V_RedirectedRead(s, list, 6) != 6) status = VK_ERR_FILE_READ;
      if (status == VK_SUCCESS) {
        const uint16_t lines = wdr::ArtU16(list), selected = wdr::ArtU16(list + 2), options = wdr::ArtU16(list + 4);
        control->selected = selected > lines ? -1 : selected - 1;
        control->look3d = !(options >> 3 & 1);
        if (options & 1) control->listType = static_cast<uint8_t>(options >> 8);
      }
    }
  }
  if (status != VK_SUCCESS) {
    if (control) {
      if (control->listSource) V_LocalFree(control->listSource, __LINE__, __FILE__);
      delete control;
    }
    return status;
  }
  V_RedirectedSeek(s, start + header.length, VK_SEEK_SET);
  if (d->shapes && d->current >= 0 && d->current < d->capacity) {
    XlsShape& shape = d->shapes[d->current];
    shape.objectType = type;
    shape.objectId = id;
    if (shape.control) {
      if (shape.control->listSource) V_LocalFree(shape.control->listSource, __LINE__, __FILE__);
      delete shape.control;
    }
    shape.control = control;
  } else if (control) {
    if (control->listSource) V_LocalFree(control->listSource, __LINE__, __FILE__);
    delete control;
  }
  return VK_SUCCESS;
}

int XlsReadTextObject(XlsDrawing* d, VKRHANDLE s, const BiffHeader& header) {
  if (!d || !d->shapes || d->current < 0 || d->current >= d->capacity || header.length < 18) return VK_ERR_FORMAT;
  try {
    BiffRecordReader reader;
    int status = reader.Init(s, header);
    uint8_t b[18];
    if (status == VK_SUCCESS) status = reader.Read(b, 18);
    if (status == VK_SUCCESS) status = reader.Read(nullptr, wdr::ArtU16(b + 16));
    if (status != VK_SUCCESS) return status;
    const uint16_t options = wdr::ArtU16(b), rotation = wdr::ArtU16(b + 2);
    const uint16_t length = wdr::ArtU16(b + 10), runsSize = wdr::ArtU16(b + 12);
    if (length == 0) return VK_SUCCESS;
    if (runsSize % 8) return VK_ERR_FORMAT;
    // LibreOffice writes a table of one entry (no end entry): its font is the text's.
    const int32_t count = runsSize / 8;
    XlsShape& shape = d->shapes[d->current];
    if (!shape.textBox) {
      shape.textBox = new (std::nothrow) XlsTextBox();
      if (!shape.textBox) return VK_ERR_NO_MEMORY;
    }
    XlsTextBox* box = shape.textBox;
    box->shown = 1;
    BiffString text;
    text.lengthGiven = 1;
    text.givenLength = static_cast<int16_t>(length > INT16_MAX ? INT16_MAX : length);
    status = BiffReadXLString(s, header, 18, &text, &reader);
    if (status == VK_SUCCESS && text.chars) {
      status = XlsWideToUtf8(&box->text, text.chars);
      if (status == 0) status = VK_SUCCESS;
    }
    BiffFreeChars(&text.chars);
    if (status != VK_SUCCESS) return status;
    box->horizontal = options >> 1 & 7;
    box->vertical = options >> 4 & 7;
    box->rotation = rotation;
    if (count == 0) return VK_SUCCESS;
    if (reader.Remaining() < runsSize) return VK_ERR_FORMAT;
    if (box->runs) V_LocalFree(box->runs, __LINE__, __FILE__);
    box->runs = static_cast<int32_t*>(V_LocalAlloc(static_cast<size_t>(count), sizeof(int32_t), __LINE__, __FILE__));
    box->runCount = 0;
    if (!box->runs) return VK_ERR_NO_MEMORY;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t run[8];
      status = reader.Read(run, 8);
      if (status != VK_SUCCESS) return status;
      box->runs[i] = static_cast<int32_t>(wdr::ArtU32(run));
      box->runCount = i + 1;
    }
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int XlsReadNote(XlsDrawing* d, VKRHANDLE s, const BiffHeader& header) {
  if (!d || s == 0 || s == VK_INVALID_RHANDLE || header.length < 8) return VK_ERR_INVALID_PARAMETER;
  uint8_t b[8];
  if (V_RedirectedRead(s, b, 8) != 8) return VK_ERR_FILE_READ;
  const uint16_t options = wdr::ArtU16(b + 4), id = wdr::ArtU16(b + 6);
  for (int32_t i = 0; d->shapes && i <= d->current && i < d->capacity; ++i) {
    XlsShape& shape = d->shapes[i];
    if (shape.objectId != id) continue;
    if (shape.textBox) shape.textBox->shown = options >> 1 & 1;
    break;
  }
  return VK_SUCCESS;
}
