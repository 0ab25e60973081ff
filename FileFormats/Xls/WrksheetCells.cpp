// Cell records of a worksheet substream into the sheet's cell array, read
// from the record's bytes in memory.
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>

#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace wrksheet_cells_detail {

// Zero selects the system clock in NowSerial. Atomic, so that a store on one thread does not race
// with loads on others.
std::atomic<int64_t> gFixedClock{0};

uint16_t CellU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t CellU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Built from its exact bits, all set but the sign: the value a cell holds until a reader stores a
// number or a shared-string index in it.
double CellNaN() {
  const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Resets the whole slot first: a record that failed without being counted leaves its slot to the
// next record, which must not inherit its fields.
void StartCell(XlsCell* c, int32_t row, int32_t column, int32_t xf) {
  *c = XlsCell();
  c->row = row;
  c->column = column;
  c->xfIndex = xf;
  c->value = CellNaN();
}

// A textAt of 0 stands for no text, so a zero from Add is reported as out of memory.
int SetText(XlsCell* c, XlsTextArena* texts, const char* text) {
  if (!texts) return VK_ERR_INVALID_PARAMETER;
  c->textAt = texts->Add(text, std::strlen(text));
  return c->textAt ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// tm_year counts from 1900 and tm_yday from 0. XlsSerialDate takes the full year and a zero-based
// day, so just the year is adjusted.
double NowSerial() {
  int64_t fixed = gFixedClock.load();
  const std::time_t t = fixed ? static_cast<std::time_t>(fixed) : std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return XlsSerialDate(local.tm_year + 1900, local.tm_yday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace wrksheet_cells_detail

namespace wcd = wrksheet_cells_detail;

// Bit 0 asks for a division by 100 and bit 1 marks an integer. 0xC0E7 has both set: shifted right
// by two it is 12345, so the result is 123.45. 0x3FF00000 has neither and gives 1.0.
double XlsRkToDouble(uint32_t rk) {
  double value;
  if (rk & 2) {
    // The shift is done on the signed value to keep the sign: 0xFFFFFFFE gives -1.
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // Without bit 1 the upper 30 bits are the top of a double whose low 34 bits are zero; the two
    // flag bits must not leak into it.
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) ? value / 100.0 : value;
}

// Returns string literals, never null, so the result must not be freed. Codes outside the list, 0
// included, give "#NULL!".
const char* XlsErrorText(uint8_t code) {
  switch (code) {
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#NULL!";
  }
}

double XlsSerialDate(int32_t year, int32_t yearDay, int32_t hour, int32_t minute, int32_t second) {
  int64_t leaps = 0;
  // Counts the leap days of earlier years; the current year's own is already part of yearDay.
  for (int32_t y = 1901; y < year; ++y)
    if (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ++leaps;
  // The 2 makes the zero-based day one-based and adds the 29 February 1900 that the 1900 date
  // system counts. 1 January 2000 is 36500 + 0 + 2 + 24 = 36526.
  const double days = 365.0 * (year - 1900) + yearDay + 2 + static_cast<double>(leaps);
  return days + hour / 24.0 + minute / 60.0 / 24.0 + second / 60.0 / 60.0 / 24.0;
}

void XlsSetClockForTests(int64_t epochSeconds) { wcd::gFixedClock.store(epochSeconds); }

// The 6 fixed bytes are the row and the first and last column. An 18-byte MULRK holds (18 - 6) / 6
// = 2 cells; a trailing partial entry is dropped.
int32_t XlsMultiCellCount(uint16_t size, int32_t entryBytes) {
  // A record shorter than its fixed part holds no cell (never a negative count).
  return size < 6 ? 0 : (size - 6) / entryBytes;
}

// The string of a LABEL or STRING record body from offset at: BIFF8 has a
// 16-bit count and an option byte (bit 0: 16-bit characters), BIFF5 a
// 16-bit count and 8-bit characters. Characters beyond the body come from
// the continuation parts: in BIFF8 each starts with its own option byte.
// *utf8 null for an empty string.
int XlsReadCellStringParts(const uint8_t* data, uint32_t size, uint32_t at, int32_t biff5, const XlsBytePart* more,
                           int32_t moreCount, char** utf8) {
  *utf8 = nullptr;
  if (size < at + 2) return VK_ERR_FILE_READ;
  const uint32_t count = wcd::CellU16(data + at);
  at += 2;
  int wide = 0;
  if (!biff5) {
    // BIFF8 strings need their option byte even when the count is 0.
    if (size < at + 1) return VK_ERR_FILE_READ;
    wide = data[at] & 1;
    at += 1;
  }
  if (count == 0) return VK_SUCCESS;
  int32_t* chars = static_cast<int32_t*>(V_LocalAlloc(count + 1u, sizeof(int32_t), __LINE__, __FILE__));
  if (!chars) return VK_ERR_NO_MEMORY;
  // The declared count bounds the reading; parts are consumed in order.
  uint32_t got = 0;
  const uint8_t* p = data + at;
  uint32_t left = size - at;
  // Each turn takes characters from one piece, the body first; part is the index of the
  // continuation to open next.
  for (int32_t part = 0;;) {
    const uint32_t step = wide ? 2 : 1;
    while (got < count && left >= step) {
      chars[got++] = wide ? wcd::CellU16(p) : p[0];
      p += step;
      left -= step;
    }
    if (got == count) break;
    // A byte left over here is half of a 16-bit character. It is an error, not joined with the
    // next part; so is running out of parts before the declared count.
    if (left != 0 || part >= moreCount || !more || !more[part].data) {
      V_LocalFree(chars, __LINE__, __FILE__);
      return VK_ERR_FILE_READ;
    }
    p = more[part].data;
    left = more[part].size;
    ++part;
    if (!biff5) {
      if (left < 1) continue;  // an empty part: the next one brings the option byte
      // The width may change with each part: a count of 5 can be three 8-bit characters in the
      // body and two 16-bit ones in the next part.
      wide = p[0] & 1;
      ++p;
      --left;
    }
  }
  chars[count] = 0;
  const int status = XlsWideToUtf8(utf8, chars);
  V_LocalFree(chars, __LINE__, __FILE__);
  return status;
}

int XlsReadCellString(const uint8_t* data, uint32_t size, uint32_t at, int32_t biff5, char** utf8) {
  return XlsReadCellStringParts(data, size, at, biff5, nullptr, 0, utf8);
}

int XlsReadCellRecord(const uint8_t* data, const BiffHeader& header, int32_t biff5, XlsCellArray* array,
                      const XlsBytePart* more, int32_t moreCount) {
  if (!array || (!data && header.length)) return VK_ERR_INVALID_PARAMETER;
  const uint32_t size = header.length;
  const uint16_t type = header.type;
  const bool multi = type == 0x00BD || type == 0x00BE;
  // A MULRK or MULBLANK without entries makes no cell, even in a full array.
  if (multi && XlsMultiCellCount(header.length, type == 0x00BD ? 6 : 2) < 1) return VK_SUCCESS;
  // The array is not grown here: its owner must have allocated room for the cells beforehand.
  if (array->count >= array->capacity || !array->cells) return VK_ERR_INVALID_PARAMETER;
  try {
    if (multi) {
      const int32_t entry = type == 0x00BD ? 6 : 2;
      const int32_t n = XlsMultiCellCount(header.length, entry);
      // Checked before anything is written, so a multi-cell record is stored whole or not at all.
      if (static_cast<int64_t>(array->count) + n > array->capacity) return VK_ERR_INVALID_PARAMETER;
      const uint16_t row = wcd::CellU16(data), first = wcd::CellU16(data + 2);
      for (int32_t i = 0; i < n; ++i) {
        XlsCell* c = &array->cells[array->count + i];
        // Entries follow the row and first column. The last column at the record's end is not
        // read; the size decides the number of cells.
        const uint8_t* e = data + 4 + static_cast<size_t>(i) * entry;
        wcd::StartCell(c, row, first + i, wcd::CellU16(e));
        if (entry == 6) {
          c->kind = kXlsCellNumber;
          c->value = XlsRkToDouble(wcd::CellU32(e + 2));
        } else {
          c->kind = kXlsCellBlank;
          c->blank = 1;
        }
      }
      array->count += n;
      return VK_SUCCESS;
    }
    if (size < 6) return VK_ERR_FILE_READ;
    XlsCell* c = &array->cells[array->count];
    wcd::StartCell(c, wcd::CellU16(data), wcd::CellU16(data + 2), wcd::CellU16(data + 4));
    switch (type) {
      case 0x0201:
        c->kind = kXlsCellBlank;
        c->blank = 1;
        break;
      case 0x0203:
        if (size < 14) return VK_ERR_FILE_READ;
        std::memcpy(&c->value, data + 6, 8);
        c->kind = kXlsCellNumber;
        break;
      case 0x027E:
        if (size < 10) return VK_ERR_FILE_READ;
        c->value = XlsRkToDouble(wcd::CellU32(data + 6));
        c->kind = kXlsCellNumber;
        break;
      case 0x00FD:
        if (size < 10) return VK_ERR_FILE_READ;
        // The top bit is cleared so that the index cannot turn negative, as -1 means no shared
        // string.
        XlsCellSetSharedString(c, static_cast<int32_t>(wcd::CellU32(data + 6) & 0x7FFFFFFF));
        c->kind = kXlsCellShared;
        break;
      case 0x0205: {
        if (size < 8) return VK_ERR_FILE_READ;
        const uint8_t value = data[6], isError = data[7];
        c->kind = isError ? kXlsCellError : kXlsCellBoolean;
        const int status = wcd::SetText(c, array->texts, isError ? XlsErrorText(value) : value == 1 ? "TRUE" : "FALSE");
        if (status != VK_SUCCESS) return status;
        break;
      }
      case 0x0204: {
        c->kind = kXlsCellLabel;
        if (!array->texts) return VK_ERR_INVALID_PARAMETER;
        char* text = nullptr;
        int status = XlsReadCellStringParts(data, size, 6, biff5, more, moreCount, &text);
        // Counted before the status is examined: a LABEL whose text fails stays in the array as a
        // label cell without text, while the caller still gets the error.
        array->count += 1;
        if (text) {
          c->textAt = array->texts->Add(text, std::strlen(text));
          V_LocalFree(text, __LINE__, __FILE__);
          if (!c->textAt && status == VK_SUCCESS) status = VK_ERR_NO_MEMORY;
        }
        return status;
      }
      case 0x0006: {
        if (size < 20) return VK_ERR_INVALID_PARAMETER;
        const uint8_t* result = data + 6;
        const uint16_t options = wcd::CellU16(data + 14);
        // Two 0xFF bytes at the end of the 8-byte result mean that it is no number: byte 0 then
        // gives its kind and byte 2 a boolean or error value.
        if (result[6] == 0xFF && result[7] == 0xFF) {
          int status = VK_SUCCESS;
          switch (result[0]) {
            // The text is not part of this record, so the cell is stored without one.
            case 0: c->kind = kXlsCellStringResult; break;
            case 1:
              c->kind = kXlsCellBoolean;
              status = wcd::SetText(c, array->texts, result[2] ? "TRUE" : "FALSE");
              break;
            case 2:
              c->kind = kXlsCellError;
              status = wcd::SetText(c, array->texts, XlsErrorText(result[2]));
              break;
            case 3: c->kind = kXlsCellBlank; break;
            default: break;
          }
          if (status != VK_SUCCESS) return status;
        } else if (size >= 28 && (options & 1) && data[27] == 0x4A) {
          c->kind = kXlsCellDateTime;
          c->value = wcd::NowSerial();
        } else {
          c->kind = kXlsCellNumber;
          std::memcpy(&c->value, result, 8);
        }
        break;
      }
      default: return VK_ERR_FORMAT;
    }
    array->count += 1;
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
