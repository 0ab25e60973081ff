#include "CsvFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kMaxColumn = 16384;
constexpr uint32_t kMaxRow = 1048576;

// What XML 1.0 allows of a code point.
bool XmlAllowed(uint32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

void PutUtf8(std::string& out, uint32_t c) {
  if (!XmlAllowed(c)) return;
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | c >> 6);
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | c >> 12);
    out += (char)(0x80 | (c >> 6 & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    out += (char)(0xF0 | c >> 18);
    out += (char)(0x80 | (c >> 12 & 0x3F));
    out += (char)(0x80 | (c >> 6 & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

// UTF-8 checked byte by byte: invalid sequences become U+FFFD.
void Utf8Clean(const uint8_t* s, size_t n, std::string& out) {
  out.reserve(n);
  for (size_t i = 0; i < n;) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      PutUtf8(out, b);
      ++i;
      continue;
    }
    int len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    uint32_t c = len == 4 ? b & 0x07 : len == 3 ? b & 0x0F : b & 0x1F;
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else c = c << 6 | (s[i + k] & 0x3F);
    }
    if (ok && ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)))) ok = false;
    if (!ok) {
      PutUtf8(out, 0xFFFD);
      ++i;
      continue;
    }
    PutUtf8(out, c);
    i += len;
  }
}

void Utf16Clean(const uint8_t* s, size_t n, bool bigEndian, std::string& out) {
  out.reserve(n);
  auto unit = [&](size_t i) -> uint32_t {
    return bigEndian ? (uint32_t)s[i] << 8 | s[i + 1] : (uint32_t)s[i] | (uint32_t)s[i + 1] << 8;
  };
  for (size_t i = 0; i + 1 < n; i += 2) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    PutUtf8(out, c);
  }
}

int Utf7Clean(const uint8_t* s, size_t n, std::string& out) {
  if (n == 0) return VK_SUCCESS;
  if (n > 0x3FFFFFFF) return VK_ERR_NO_MEMORY;
  const int need = MultiByteToWideChar(VK_CP_UTF7, 0, (const char*)s, (int)n, nullptr, 0);
  if (need <= 0) return VK_SUCCESS;
  auto* wide = static_cast<wchar_t*>(V_LocalAlloc((size_t)need, sizeof(wchar_t), VK_SRC));
  if (!wide) return VK_ERR_NO_MEMORY;
  const int got = MultiByteToWideChar(VK_CP_UTF7, 0, (const char*)s, (int)n, wide, need);
  for (int i = 0; i < got; ++i) {
    uint32_t c = (uint32_t)wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < got && (uint32_t)wide[i + 1] >= 0xDC00 && (uint32_t)wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)wide[i + 1] - 0xDC00);
      ++i;
    }
    PutUtf8(out, c);
  }
  V_LocalFree(wide, VK_SRC);
  return VK_SUCCESS;
}

uint32_t AddFont(CsvWorkbook* w, const CsvFont& f) {
  for (size_t i = 0; i < w->fonts.size(); ++i)
    if (w->fonts[i] == f) return (uint32_t)i + 1;
  w->fonts.push_back(f);
  return (uint32_t)w->fonts.size();
}

CsvFont FontOf(const char* name, size_t capacity, int32_t bold, int32_t italic, int32_t underline, int32_t size,
               uint32_t color) {
  CsvFont f;
  std::string n(name, strnlen(name, capacity));
  if (n == "Calibri") n = "Liberation Sans";
  if (n.empty()) n = "Calibri";
  f.name = n.substr(0, 31);
  f.size = size < 1 ? 11 : size;
  f.weight = bold ? 700 : 400;
  f.italic = italic ? 1 : 0;
  f.underline = underline ? 1 : 0;
  f.color = color & 0xFFFFFF;
  return f;
}

}  // namespace

int CsvFilter_ReadFile(std::string* text, VKRHANDLE handle, int32_t hint, int32_t* hasMark) {
  if (!text || handle == VK_INVALID_RHANDLE || handle == 0) return VK_ERR_INVALID_PARAMETER;
  text->clear();
  if (hasMark) *hasMark = 0;
  const int64_t size = V_RedirectedSeek(handle, 0, VK_SEEK_END);
  if (size < 0 || V_RedirectedSeek(handle, 0, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
  if (size == 0) return VK_SUCCESS;
  if ((uint64_t)size > (uint64_t)SIZE_MAX / 2) return VK_ERR_NO_MEMORY;
  auto* bytes = static_cast<uint8_t*>(V_LocalAllocInit((size_t)size + 2, 1, VK_SRC));
  if (!bytes) return VK_ERR_NO_MEMORY;
  int64_t got = 0;
  while (got < size) {
    const int64_t n = V_RedirectedReadBig(handle, bytes + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  if (got != size) {
    V_LocalFree(bytes, VK_SRC);
    return VK_ERR_FILE_READ;
  }
  // 1 ANSI, 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE, 7 UTF-7, 8 hinted 8-bit.
  int32_t code = 0, skip = 0;
  const uint8_t* b = bytes;
  if (size >= 2) {
    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) code = 2, skip = 3;
    else if (size >= 3 && b[0] == '+' && b[1] == '/' && b[2] == 'v') code = 7, skip = 3;
    else if (b[0] == 0xFF && b[1] == 0xFE) code = 3, skip = 2;
    else if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0 && b[1] != 0 && b[2] == 0)) code = 4, skip = 2;
    else if (b[0] != 0 && b[1] == 0 && b[2] != 0) code = 3, skip = 2;
  }
  if (code && hasMark) *hasMark = 1;
  // A mark-less UTF-16 pattern names the encoding; its first character is text.
  if (code && ((code == 4 && b[0] == 0) || (code == 3 && b[0] != 0xFF))) skip = 0;
  if (!code) {
    switch (hint) {
      case 1: code = 8; break;
      case 2: code = 7; break;
      case 3: code = 2; break;
      case 4: code = 3; break;
      case 5: code = 4; break;
      default: code = 1; break;
    }
  }
  int st = VK_SUCCESS;
  const uint8_t* data = bytes + skip;
  const size_t length = (size_t)(size - skip);
  if (code == 3 || code == 4) {
    Utf16Clean(data, length, code == 4, *text);
  } else if (code == 7) {
    // "+/v8-" ends the mark's bits; the rest is ordinary UTF-7.
    size_t at = 0;
    if (skip == 3 && length >= 1 && data[0] == '8') at = length >= 2 && data[1] == '-' ? 2 : 1;
    st = Utf7Clean(data + at, length - at, *text);
  } else {
    Utf8Clean(data, length, *text);
  }
  V_LocalFree(bytes, VK_SRC);
  return st;
}

bool CsvFilter_IsNumber(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return false;
  const char c0 = s[i];
  const bool digit0 = c0 >= '0' && c0 <= '9';
  if (!digit0 && c0 != '+' && c0 != '-' && c0 != ',' && c0 != '.') return false;
  bool decimal = c0 == ',' || c0 == '.', exponent = false, expSign = false;
  int64_t digits = digit0 ? 1 : 0;
  int64_t lastComma = -1;
  for (size_t k = i + 1; k < n; ++k) {
    const char c = s[k];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !decimal && !exponent) {
      decimal = true;
    } else if ((c == 'E' || c == 'e') && !exponent) {
      exponent = true;
    } else if ((c == '+' || c == '-') && exponent && !expSign) {
      expSign = true;
    } else if (c == ',' && !decimal && !exponent && (lastComma <= 0 || (int64_t)k == lastComma + 4)) {
      lastComma = (int64_t)k;
    } else {
      return false;
    }
  }
  return digits > 0;
}

bool CsvFilter_ParseNumber(const char* s, size_t n, double* value) {
  std::string plain;
  plain.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (s[i] != ',') plain += s[i];
  *value = std::strtod(plain.c_str(), nullptr);
  return std::isfinite(*value);
}

std::string CsvFilter_FormatNumber(double value) {
  char buffer[40];
  // Whole numbers as plain digits ("%g" would give 6e+01 for 60).
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

int CsvFilter_BuildWorkbook(const std::string& text, const CsvStyleOptions& o, CsvWorkbook* w) {
  *w = CsvWorkbook();
  if (o.Border > 0) {
    w->border = true;
    w->borderColor = 0xFF000000u | (o.BorderColor & 0xFFFFFF);
  }
  uint32_t firstFont = 0, lastFont = 0;
  if (o.StyleMode == 1)
    firstFont = AddFont(w, FontOf(o.HeaderFont, sizeof o.HeaderFont, o.HeaderBold, o.HeaderItalic,
                                  o.HeaderUnderline, o.HeaderSize, o.HeaderColor));
  lastFont = AddFont(w, FontOf(o.BodyFont, sizeof o.BodyFont, o.BodyBold, o.BodyItalic, o.BodyUnderline, o.BodySize,
                               o.BodyColor));
  if (!firstFont) firstFont = lastFont;
  for (uint32_t fill : {o.Fill1, o.Fill2})
    if ((fill & 0xFFFFFF) != 0xFFFFFF) w->fills.push_back(fill & 0xFFFFFF);
  CsvWorkbook::Format first;
  first.font = firstFont;
  first.fill = w->fills.empty() ? 0 : 1;
  first.border = w->border ? 1 : 0;
  first.horizontal = o.HAlign == 1 ? 2 : o.HAlign == 2 ? 3 : 1;
  first.vertical = o.VAlign >= 0 && o.VAlign <= 2 ? (uint8_t)o.VAlign : 255;
  w->formats.push_back(first);
  const bool second = w->fills.size() >= 2 || w->fonts.size() > 1;
  if (second) {
    CsvWorkbook::Format f = first;
    f.font = lastFont;
    f.fill = (uint32_t)w->fills.size();
    w->formats.push_back(f);
  }
  const int32_t mode = o.StyleMode >= 0 && o.StyleMode <= 2 ? o.StyleMode : 0;
  w->hasSheet = true;
  if (o.ColumnWidth > 0) {
    w->defaultWidth = o.ColumnWidth;
    w->trackWidths = false;
  }

  auto styleOf = [&](uint32_t row, uint32_t column) -> uint32_t {
    if (!second) return 1;
    return mode == 1 ? (row == 1 ? 1 : 2) : mode == 2 ? (column & 1) + 1 : (row & 1) + 1;
  };
  w->sheet.formats = (uint32_t)w->formats.size();
  const size_t n = text.size();
  uint32_t row = 1, column = 1;
  size_t i = 0;
  std::string field, compact;
  while (i < n) {
    field.clear();
    size_t j = i;
    bool quoted = text[i] == '"';
    if (quoted) {
      ++j;
      while (j < n) {
        if (text[j] == '"') {
          if (j + 1 < n && text[j + 1] == '"') {
            field += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        field += text[j++];
      }
    }
    while (j < n && text[j] != ',' && text[j] != '\r' && text[j] != '\n') field += text[j++];

    if (row <= kMaxRow && column <= kMaxColumn) {
      size_t width = field.size();
      double value = 0;
      if (CsvFilter_IsNumber(field.data(), field.size()) && CsvFilter_ParseNumber(field.data(), field.size(), &value)) {
        compact.clear();
        for (char c : field)
          if (c != ' ') compact += c;
        width = compact.size();
        if (field.find(',') == std::string::npos) compact.clear();
        w->sheet.AddCell(row, column, compact, value, true, styleOf(row, column));
      } else {
        w->sheet.AddCell(row, column, field, 0, false, styleOf(row, column));
      }
      if (w->trackWidths) {
        if (w->widths.size() < column) w->widths.resize(column, -1);
        w->widths[column - 1] = std::max(w->widths[column - 1], (double)width);
      }
    }
    if (j >= n) break;
    if (text[j] == ',') {
      ++column;
      i = j + 1;
      if (i == n && row <= kMaxRow && column <= kMaxColumn) {
        // A final comma ends an empty last field.
        w->sheet.AddCell(row, column, std::string(), 0, false, styleOf(row, column));
      }
      continue;
    }
    if (text[j] == '\r' && j + 1 < n && text[j + 1] == '\n') ++j;
    ++row;
    column = 1;
    i = j + 1;
  }
  w->sheet.Finish();
  for (double& width : w->widths)
    if (width >= 0) width = width < 8 ? 9 : std::min(width + 1, 60.0);
  return VK_SUCCESS;
}

int CsvFilter_ConvertToXlsx(const std::string& text, uint8_t** package, uint64_t* size, const CsvOptions* options) {
  if (!package || !size) return VK_ERR_INVALID_PARAMETER;
  CsvStyleOptions o = {};
  if (options) std::memcpy(&o, options, sizeof o);
  else o.Fill1 = o.Fill2 = 0xFFFFFF;
  CsvWorkbook workbook;
  int st = CsvFilter_BuildWorkbook(text, o, &workbook);
  if (st != VK_SUCCESS) return st;
  if (text.empty()) workbook.hasSheet = false;
  return CsvFilter_BuildXlsxPackage(workbook, package, size);
}

namespace {

// "A1" notation, into a buffer of at least 16 bytes.
size_t CellReference(uint32_t row, uint32_t column, char* out) {
  char letters[4];
  int n = 0;
  while (column > 0 && n < 3) {
    letters[n++] = (char)('A' + (column - 1) % 26);
    column = (column - 1) / 26;
  }
  size_t at = 0;
  while (n > 0) out[at++] = letters[--n];
  at += (size_t)std::snprintf(out + at, 12, "%u", row);
  return at;
}


}  // namespace

void CsvFilter_AppendXmlEscaped(std::string& out, const std::string& s) {
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
}

void CsvSheetXml::FlushRow(bool followed) {
  if (!open_) return;
  char buffer[64];
  data += "<row r=\"";
  data.append(buffer, (size_t)std::snprintf(buffer, sizeof buffer, "%u", row_));
  data += '"';
  if (followed)
    data.append(buffer, (size_t)std::snprintf(buffer, sizeof buffer, " spans=\"%u:%u\" x14ac:dyDescent=\"0.35\"",
                                              firstColumn_, lastColumn_));
  data += '>';
  data += cells_;
  data += "</row>";
  cells_.clear();
  open_ = false;
}

void CsvSheetXml::AddCell(uint32_t row, uint32_t column, const std::string& text, double value, bool hasValue,
                          uint32_t style) {
  if (open_ && row != row_) FlushRow(true);
  if (!open_) {
    open_ = true;
    row_ = row;
    firstColumn_ = column;
  }
  lastColumn_ = column;
  char ref[16];
  const size_t refLength = CellReference(row, column, ref);
  if (cellCount++ == 0) firstRef.assign(ref, refLength);
  lastRef.assign(ref, refLength);
  char buffer[64];
  cells_ += "<c r=\"";
  cells_.append(ref, refLength);
  cells_.append(buffer, (size_t)std::snprintf(buffer, sizeof buffer, "\" s=\"%u\"", std::min(style, formats)));
  if (!text.empty()) {
    if (text == "TRUE" || text == "true") {
      cells_ += " t=\"b\"><v>1</v></c>";
    } else if (text == "FALSE" || text == "false") {
      cells_ += " t=\"b\"><v>0</v></c>";
    } else {
      auto found = strings.find(text);
      uint32_t index;
      if (found == strings.end()) {
        index = (uint32_t)strings.size();
        strings.emplace(text, index);
        shared += "<si><t xml:space=\"preserve\">";
        CsvFilter_AppendXmlEscaped(shared, text);
        shared += "</t></si>";
      } else {
        index = found->second;
      }
      ++stringCells;
      cells_.append(buffer, (size_t)std::snprintf(buffer, sizeof buffer, " t=\"s\"><v>%u</v></c>", index));
    }
  } else if (hasValue) {
    cells_ += "><v>";
    cells_ += CsvFilter_FormatNumber(value);
    cells_ += "</v></c>";
  } else {
    cells_ += "/>";
  }
}

void CsvSheetXml::Finish() { FlushRow(false); }
