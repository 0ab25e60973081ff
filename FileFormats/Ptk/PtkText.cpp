// The text of a PTK page: the loop over the PTX data, the control
// sequences it recognises, font selection and the drawing of runs.
#include <atomic>
#include <cmath>
#include <cstring>

#include "DrawObjects.h"
#include "PtkDocument.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkkrn_misc.h"
#include "vkstatus.h"

namespace {

std::atomic<PtkRunObserver> g_runObserver{nullptr};

struct FgidRow {
  int32_t fgid;
  const char* face;
  uint8_t family;
  int32_t weight;
  uint8_t italic;
  int32_t fixedSize;  // 0 keeps the requested size
};

const FgidRow kFgidTable[] = {
    {3, "OCRB", 48, 500, 0, 0},
    {306, "OCRB", 48, 500, 0, 0},
    {5, "Orator", 48, 500, 0, 0},
    {38, "Orator", 48, 700, 0, 0},
    {11, "WbCourier", 48, 500, 0, 0},
    {85, "WbCourier", 48, 500, 0, 0},
    {223, "WbCourier", 48, 500, 0, 0},
    {245, "WbCourier", 48, 500, 0, 0},
    {252, "WbCourier", 48, 500, 0, 0},
    {302, "WbCourier", 48, 500, 0, 0},
    {416, "WbCourier", 48, 500, 0, 0},
    {417, "WbCourier", 48, 500, 0, 0},
    {18, "WbCourier", 48, 500, 1, 0},
    {92, "WbCourier", 48, 500, 1, 0},
    {215, "WbCourier", 48, 500, 1, 0},
    {424, "WbCourier", 48, 500, 1, 0},
    {425, "WbCourier", 48, 500, 1, 0},
    {46, "WbCourier", 48, 700, 0, 0},
    {108, "WbCourier", 48, 700, 0, 0},
    {214, "WbCourier", 48, 700, 0, 0},
    {420, "WbCourier", 48, 700, 0, 0},
    {428, "WbCourier", 48, 700, 1, 0},
    {12, "Prestige", 48, 500, 0, 0},
    {86, "Prestige", 48, 500, 0, 0},
    {432, "Prestige", 48, 500, 0, 0},
    {111, "Prestige", 48, 700, 0, 0},
    {318, "Prestige", 48, 700, 0, 0},
    {112, "Prestige", 48, 500, 1, 0},
    {319, "Prestige", 48, 500, 1, 0},
    {19, "OCRA", 48, 500, 0, 0},
    {305, "OCRA", 48, 500, 0, 0},
    {26, "Times New Roman", 16, 500, 0, 0},
    {30, "Symbols6670", 48, 500, 0, 0},
    {80, "Symbols6670", 48, 500, 0, 0},
    {225, "Symbols6670", 48, 500, 0, 0},
    {37, "CourierOverstrike", 48, 500, 0, 0},
    {40, "Gothic", 48, 500, 0, 0},
    {66, "Gothic", 48, 500, 0, 0},
    {204, "Gothic", 48, 500, 0, 0},
    {222, "Gothic", 48, 500, 0, 0},
    {230, "Gothic", 48, 500, 0, 0},
    {231, "Gothic", 48, 500, 0, 0},
    {275, "Gothic", 48, 500, 0, 0},
    {281, "Gothic", 48, 500, 0, 0},
    {290, "Gothic", 48, 500, 0, 0},
    {39, "Gothic", 48, 700, 0, 0},
    {69, "Gothic", 48, 700, 0, 0},
    {68, "Gothic", 48, 500, 1, 0},
    {303, "Gothic", 48, 300, 0, 0},
    {41, "Roman", 48, 500, 0, 0},
    {42, "Serif", 48, 500, 0, 0},
    {70, "Serif", 48, 500, 0, 0},
    {229, "Serif", 48, 500, 0, 0},
    {332, "Serif", 48, 500, 0, 0},
    {43, "Serif", 48, 500, 1, 0},
    {71, "Serif", 48, 500, 1, 0},
    {72, "Serif", 48, 700, 0, 0},
    {45, "APL", 48, 500, 0, 0},
    {280, "APL", 48, 500, 0, 0},
    {307, "APL", 48, 500, 0, 0},
    {322, "APL", 48, 700, 0, 0},
    {84, "Script", 64, 500, 0, 0},
    {87, "LetterGothic", 48, 500, 0, 0},
    {400, "LetterGothic", 48, 500, 0, 0},
    {110, "LetterGothic", 48, 700, 0, 0},
    {404, "LetterGothic", 48, 700, 0, 0},
    {155, "Boldface", 16, 700, 1, 0},
    {159, "Boldface", 16, 700, 0, 0},
    {20224, "Boldface", 16, 700, 0, 0},
    {160, "Essay", 32, 500, 0, 0},
    {196, "Essay", 32, 500, 0, 0},
    {162, "Essay", 32, 500, 1, 0},
    {163, "Essay", 32, 700, 0, 0},
    {173, "Essay", 32, 300, 0, 0},
    {174, "GothicProportional", 32, 500, 0, 0},
    {175, "Book", 16, 500, 0, 0},
    {201, "Data1", 48, 700, 0, 0},
    {202, "Data1", 48, 500, 1, 0},
    {203, "Data1", 48, 500, 0, 0},
    {304, "GothicText", 48, 500, 0, 0},
    {310, "GothicReverse", 48, 500, 0, 0},
    {311, "GothicUppercase", 48, 500, 0, 0},
    {312, "GothicUppercase", 48, 500, 0, 0},
    {398, "GothicUppercase", 48, 500, 0, 0},
    {313, "IBMLogo 13-Bar", 48, 500, 0, 0},
    {315, "BookmasterScreenCorners", 48, 500, 0, 0},
    {323, "PostNet", 48, 500, 0, 0},
    {333, "Text", 48, 500, 0, 0},
    {334, "Text", 48, 500, 0, 0},
    {401, "BookmasterGothic", 48, 500, 0, 0},
    {408, "BookmasterGothic", 48, 500, 1, 0},
    {414, "BookmasterGothic", 48, 700, 0, 0},
    {412, "BookmasterGothic", 48, 700, 1, 0},
    {764, "FimCodes", 48, 500, 0, 0},
    {1416, "CourierSymbols", 48, 500, 0, 0},
    {1420, "CourierSymbols", 48, 700, 0, 0},
    {2304, "WbHelvetica", 32, 500, 0, 0},
    {2305, "WbHelvetica", 32, 700, 0, 0},
    {2306, "WbHelvetica", 32, 500, 1, 0},
    {2307, "WbHelvetica", 32, 700, 1, 0},
    {2308, "WbTimesNewRoman", 16, 500, 0, 0},
    {2309, "WbTimesNewRoman", 16, 700, 0, 0},
    {2310, "WbTimesNewRoman", 16, 500, 1, 0},
    {2311, "WbTimesNewRoman", 16, 700, 1, 0},
    {697, "WbTimesNewRoman", 16, 500, 0, 8},
    {4407, "SonoranSerif", 16, 500, 0, 0},
    {4427, "SonoranSerif", 16, 700, 0, 0},
    {4535, "SonoranSerif", 16, 500, 1, 0},
    {4555, "SonoranSerif", 16, 700, 1, 0},
    {12304, "HelveticaSymbols", 32, 500, 0, 0},
    {12305, "HelveticaSymbols", 32, 700, 0, 0},
    {12308, "TimesNewRomanSymbols", 16, 500, 0, 0},
    {12309, "TimesNewRomanSymbols", 16, 700, 0, 0},
    {33079, "SonoranSansSerif", 32, 500, 0, 0},
    {33099, "SonoranSansSerif", 32, 700, 0, 0},
    {33207, "SonoranSansSerif", 32, 500, 1, 0},
    {33227, "SonoranSansSerif", 32, 700, 1, 0},
    {37431, "SonoranDisplay", 80, 500, 0, 0},
    {49463, "PiSerif", 16, 500, 0, 0},
    {49483, "PiSerif", 16, 700, 0, 0},
    {49719, "PiSansSerif", 32, 500, 0, 0},
    {49739, "PiSansSerif", 32, 700, 0, 0},
    {49975, "Symbols7", 48, 500, 0, 0},
    {50231, "MathFormat", 16, 500, 0, 0},
    {53047, "BarCode050", 32, 500, 0, 0},
    {53048, "BarCode050", 32, 500, 0, 0},
};

int ScreenDpiY() {
  const int v = V_GetScreenDpiY();
  return v > 0 ? v : 96;
}

int ScreenDpiX() {
  const int v = V_GetScreenDpiX();
  return v > 0 ? v : 96;
}

int32_t Length(const PtkDocument* d, int32_t position) { return d->textData[position + d->controlOffset]; }

// Parameter byte i of the sequence; 0 past the data.
uint8_t Param(const PtkDocument* d, int32_t position, int32_t i) {
  const int64_t at = static_cast<int64_t>(position) + d->controlOffset + 2 + i;
  return at < d->textDataLength ? d->textData[at] : 0;
}

int32_t Signed16(const PtkDocument* d, int32_t position, int32_t i) {
  return static_cast<int16_t>(Param(d, position, i) << 8 | Param(d, position, i + 1));
}

int32_t Unsigned16(const PtkDocument* d, int32_t position, int32_t i) {
  return Param(d, position, i) << 8 | Param(d, position, i + 1);
}

int32_t Pixels(int32_t v, double factor) { return factor != 0 ? static_cast<int32_t>(v / factor) : 0; }

// Bytes of the sequence that lie inside the data (from the length byte).
int32_t Available(const PtkDocument* d, int32_t position) {
  return d->textDataLength - (position + d->controlOffset);
}

int DrawRule(PtkDocument* d, int32_t position, bool inlineRule) {
  const int32_t L = Length(d, position);
  const double f = inlineRule ? d->xFactor : d->yFactor;
  int32_t length = 0, width = 1;
  double x = d->inlineOrigin + d->inlinePosition;
  double y = d->baselineOrigin + d->baselinePosition + d->baselineDisplacement;
  if (L == 7) {
    length = Pixels(Signed16(d, position, 0), f);
    const int32_t divisor = 20 * (Param(d, position, 4) ? Param(d, position, 4) : 1);
    width = Signed16(d, position, 2) / divisor;
    if (width < 1) width = 1;
  } else if (L == 4) {
    length = Pixels(Signed16(d, position, 0), f);
    x = d->inlinePosition;
    y = d->baselinePosition;
  }
  // The rule takes the text colour: the zero colour would be transparent.
  vkdrw::Pen* pen = DrawObjs_CreatePen(d->engine, d->textColour, 0, nullptr, width);
  if (!pen) return 1;
  if (inlineRule)
    DrawObjs_Line(d->engine, pen, x, y, x + length, y);
  else
    DrawObjs_Line(d->engine, pen, x, y, x, y + length);
  DrawObjs_DisposeObject(d->engine, pen);
  return 1;
}

int RepeatString(PtkDocument* d, int32_t position) {
  const int32_t L = Length(d, position);
  if (L < 4) return 2;
  const int32_t u = Unsigned16(d, position, 0);
  const int32_t dataLength = L - 4;
  if (d->suppressed || u == 0) return 1;
  auto* text = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(u), 1, VK_SRC));
  if (!text) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < u; ++i) text[i] = dataLength > 0 ? Param(d, position, 2 + i % dataLength) : 0x40;
  const int status = PtkDrawTextRun(d, u, text);
  V_LocalFree(text, VK_SRC);
  return status;
}

int TransparentData(PtkDocument* d, int32_t position) {
  int32_t L = Length(d, position);
  if (L < 2) return 2;
  if (L > 253) L = 253;
  if (L == 2 || d->suppressed) return 1;
  uint8_t text[256] = {};
  for (int32_t i = 0; i < L - 2; ++i) text[i] = Param(d, position, i);
  return PtkDrawTextRun(d, L - 2, text);
}

int SetExtendedColour(PtkDocument* d, int32_t position) {
  const int32_t L = Length(d, position);
  if (L < 14) return 2;
  const uint8_t space = Param(d, position, 1);
  const uint8_t c1 = Param(d, position, 10), c2 = Param(d, position, 11), c3 = Param(d, position, 12);
  if (space == 0x01) {
    // Red, green and blue in their own order and in full.
    d->textColour = 0xFF000000u | static_cast<uint32_t>(c3) << 16 | static_cast<uint32_t>(c2) << 8 | c1;
  } else if (space == 0x40) {
    PtkTextNamedColour(d, c3 & 63);
  }
  return 1;
}

}  // namespace

void Ptk_SetRunObserver(PtkRunObserver observer) { g_runObserver.store(observer); }

uint32_t PtkTextNamedColour(PtkDocument* d, int32_t value) {
  uint32_t colour = 0xFF000000u;
  switch (value & 0xFFFF) {
    case 0x0001: case 0xFF01: colour = 0xFFFF0000u; break;
    case 0x0002: case 0xFF02: colour = 0xFF0000FFu; break;
    case 0x0003: case 0xFF03: colour = 0xFFCBC8FFu; break;
    case 0x0004: case 0xFF04: colour = 0xFF00FF00u; break;
    case 0x0005: case 0xFF05: colour = 0xFFD0E040u; break;
    case 0x0006: case 0xFF06: colour = 0xFF00FFFFu; break;
    default: break;
  }
  d->textColour = colour;
  return 1;
}

int PtkRecogniseControlSequence(PtkDocument* d, int32_t position) {
  const uint8_t* p = d->textData + position;
  if (p[0] == 0x2B) {
    d->controlOffset = 2;
    return 2;
  }
  if (position + 1 >= d->textDataLength) return -1;
  const uint8_t L = p[0], type = p[1];
  bool ok = false;
  switch (type) {
    case 0x73: ok = L == 5; break;
    case 0x75: case 0xC3: ok = L == 4 || L == 5; break;
    case 0x77: case 0xF1: case 0xF3: case 0xF5: ok = L == 3; break;
    case 0x79: ok = L == 3 || L == 4 || L == 6; break;
    case 0xF7: ok = L == 6; break;
    case 0x81: ok = L == 14 || L == 16; break;
    case 0xC0: case 0xC1: case 0xC5: case 0xC7: case 0xC9: case 0xD1: case 0xD3: case 0xD5: ok = L == 4; break;
    case 0xD9: ok = L == 2; break;
    case 0xDB: case 0xEF: ok = L >= 2; break;
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: ok = L == 4 || L == 7; break;
    default: break;
  }
  if (!ok) return -1;
  d->controlOffset = 0;
  return 0;
}

int PtkDispatchControlSequence(PtkDocument* d, int32_t position) {
  if (Available(d, position) < 2) return 1;
  const int32_t L = Length(d, position);
  const uint8_t type = d->textData[position + d->controlOffset + 1] & 0xFE;
  // Sequences that run past the data read their missing bytes as 0.
  int status = 1;
  switch (type) {
    case 0xC6: {  // AMI
      if (L < 4) return 2;
      const int32_t v = Signed16(d, position, 0);
      if (v >= 0 && v <= d->pageGeometry.width * d->xFactor) d->inlinePosition = Pixels(v, d->xFactor);
      break;
    }
    case 0xD2: {  // AMB
      if (L < 4) return 2;
      const int32_t v = Signed16(d, position, 0);
      if (v >= 0 && v <= d->pageGeometry.height * d->yFactor) d->baselinePosition = Pixels(v, d->yFactor);
      break;
    }
    case 0xC8: {  // RMI
      if (L < 4) return 2;
      const int32_t next = d->inlinePosition + Pixels(Signed16(d, position, 0), d->xFactor);
      d->inlinePosition = next < 0 ? 0 : next;
      break;
    }
    case 0xD4: {  // RMB: its result is dropped
      if (L < 4) return 1;
      int32_t v = Pixels(Signed16(d, position, 0), d->yFactor);
      if (d->baselineOrigin + d->baselinePosition + v < 0) v = 0;
      d->baselineDisplacement = static_cast<int16_t>(v);
      return 1;
    }
    case 0xC2:  // SIA
      if (L < 4) return 2;
      d->charAdjustment = static_cast<uint16_t>(Pixels(Unsigned16(d, position, 0), d->xFactor));
      break;
    case 0xC4:  // SVI
      if (L < 4) return 2;
      d->variableSpaceIncrement = static_cast<uint16_t>(Pixels(Unsigned16(d, position, 0), d->xFactor));
      break;
    case 0x74:  // STC
      if (L < 4) return 2;
      PtkTextNamedColour(d, Unsigned16(d, position, 0));
      break;
    case 0x80: status = SetExtendedColour(d, position); break;
    case 0xF2: d->suppressed = 1; break;  // BSU
    case 0xF4: d->suppressed = 0; break;  // ESU
    case 0xDA: status = TransparentData(d, position); break;
    case 0xEE: status = RepeatString(d, position); break;
    case 0xE4: status = DrawRule(d, position, true); break;
    case 0xE6: status = DrawRule(d, position, false); break;
    case 0xF0: status = PtkSelectLocalFont(d, position); break;
    case 0xF8: return L > 1 ? 1 : 2;  // NOP
    default: break;
  }
  return status > 0 ? 1 : status;
}

int PtkMakeTextFont(PtkDocument* d, const char* face, int32_t size, int32_t width, uint8_t underline,
                    uint8_t strikeout, int32_t mode, uint8_t pitchAndFamily, int32_t weight, uint8_t italic,
                    DrawFontDesc* out) {
  std::memset(out, 0, sizeof *out);
  const int32_t tenths = static_cast<int32_t>(size * 10.0 * ScreenDpiY() / 72);
  out->height = std::abs(tenths) / 10.0;
  out->logHeight = -static_cast<int32_t>(out->height + 0.5);
  out->weight = 400;
  out->underline = underline;
  out->strikeout = strikeout;
  if (face) std::strncpy(out->faceName, face, sizeof out->faceName - 1);
  if (mode == 1) {
    out->pitchAndFamily = pitchAndFamily;
    out->weight = weight;
    out->italic = italic;
  }
  if (width != 0 && tenths != 0 && d->engine) {
    DrawTextMetrics metrics{};
    if (DrawObjs_GetTextMetrics(d->engine, out, &metrics) == 1 && metrics.averageWidth > 0) {
      const int32_t w = std::abs(static_cast<int32_t>(width * 10.0 * ScreenDpiX() / 72));
      out->averageWidth = static_cast<int32_t>(0.5 + static_cast<double>(w) * metrics.averageWidth / std::abs(tenths));
    }
  }
  return 1;
}

int PtkSelectFontByFgid(PtkDocument* d, int32_t fgid, int32_t size, int32_t width) {
  if (d->fontReady) std::memset(&d->fontDesc, 0, sizeof d->fontDesc);
  d->fontSize = size;
  const FgidRow* row = nullptr;
  for (const auto& r : kFgidTable)
    if (r.fgid == fgid) {
      row = &r;
      break;
    }
  static const FgidRow kOther = {0, "WbTimesNewRoman", 16, 500, 0, 80};
  if (!row) {
    row = &kOther;
    width = 0;
  }
  if (row->fixedSize) size = row->fixedSize;
  d->fontSize = size;
  d->faceName = row->face;
  PtkMakeTextFont(d, row->face, size, width, 0, 0, 1, row->family, row->weight, row->italic, &d->fontDesc);
  d->fontReady = 1;
  return 1;
}

int PtkSelectLocalFont(PtkDocument* d, int32_t position) {
  if (Length(d, position) != 3 || !d->fonts) return 2;
  const uint8_t id = Param(d, position, 0);
  for (PtkFontEntry* e = d->fonts; e; e = e->next) {
    if (e->kind != 1 || e->localId != id) continue;
    if (PtkFontFaceFromFgid(d, e->fgidCopy) == 1) {
      d->faceName = d->font.face;
      d->fontSize = e->size;
      if (d->fontReady) std::memset(&d->fontDesc, 0, sizeof d->fontDesc);
      d->asciiText = e->grid[2] == 0x01 && e->grid[3] == 0xB5;
      PtkMakeTextFont(d, d->faceName, e->size, 0, 0, 0, 0, 0, 0, 0, &d->fontDesc);
      d->fontReady = 1;
    } else {
      PtkSelectFontByFgid(d, e->fgidCopy, e->size, e->width);
      d->asciiText = e->grid[2] == 0x01 && e->grid[3] == 0xB5;
    }
  }
  return 2;
}

int PtkDrawTextRun(PtkDocument* d, int32_t n, const uint8_t* bytes) {
  if (n <= 0) return 1;
  // Exactly the n bytes handed over, with room for a terminator.
  auto* text = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(n) + 1, 1, VK_SRC));
  if (!text) return VK_ERR_NO_MEMORY;
  std::memcpy(text, bytes, static_cast<size_t>(n));
  text[n] = '\0';
  if (!d->asciiText) PtkEbcdicToAscii(reinterpret_cast<uint8_t*>(text), n);
  if (!d->fontReady) {
    PtkMakeTextFont(d, d->faceName ? d->faceName : "Courier", d->fontSize ? d->fontSize : 10, 0, 0, 0, 0, 0, 0, 0,
                    &d->fontDesc);
    d->fontReady = 1;
  }
  int32_t y = d->baselineOrigin + d->baselinePosition + d->baselineDisplacement + d->baselineShift;
  if (d->fontDesc.height > y) {
    d->baselineOrigin = static_cast<int32_t>((d->baselineOrigin + d->fontDesc.height) / 2);
    y = d->baselineOrigin + d->baselinePosition + d->baselineDisplacement + d->baselineShift;
  }
  const int32_t x = d->inlineOrigin + d->inlinePosition;
  if (PtkRunObserver observer = g_runObserver.load()) observer(d, text, n, x, y);
  DrawTextSize size{0, 0};
  int status = 1;
  if (d->engine) {
    DrawObjs_MeasureText(d->engine, text, n, &d->fontDesc, &size);
    const bool scaled = d->resolution != 96 && d->xScale > 0 && d->yScale > 0;
    uint64_t state = 0;
    double dx = x, dy = y;
    if (scaled) {
      // The font is made for the screen: the run is drawn under the scale.
      state = d->engine->SaveState();
      d->engine->Slot10(d->xScale, d->yScale);
      dx = x / d->xScale;
      dy = y / d->yScale;
    }
    if (d->charAdjustment) {
      status = DrawObjs_DrawTextCharSpaced(d->engine, text, n, &d->fontDesc, 0, d->textColour, dx, dy,
                                           d->charAdjustment);
    } else if (d->variableSpaceIncrement) {
      int32_t spaces = 0;
      for (int32_t i = 0; i < n; ++i) spaces += text[i] == ' ';
      status = DrawObjs_DrawJustifiedText(d->engine, nullptr, 0, text, n, &d->fontDesc, dx, dy, 0, d->textColour,
                                          spaces, d->variableSpaceIncrement, 0, nullptr);
      d->variableSpaceIncrement = 0;
    } else {
      status = DrawObjs_DrawTextBox(d->engine, text, n, &d->fontDesc, d->textColour, 0, dx, dy, 0, 0, 0, 0);
    }
    if (scaled && state) d->engine->RestoreState(state);
  }
  // The increment serves one run.
  if (!d->charAdjustment) d->variableSpaceIncrement = 0;
  V_LocalFree(text, VK_SRC);
  const double advance = size.width * (d->resolution != 96 ? d->xScale : 1.0);
  d->inlinePosition = static_cast<int32_t>(d->inlinePosition + advance);
  return status < 0 ? status : 1;
}

int PtkDrawBufferedRun(PtkDocument* d, int32_t n) {
  if (n <= 0) return 1;
  return PtkDrawTextRun(d, n, d->runBuffer);
}

int PtkProcessTextData(PtkDocument* d) {
  if (d->textDataLength <= 0) return 1;
  if (V_RedirectedRead(d->file, d->textData, d->textDataLength) != d->textDataLength) return kPtkShortRead;
  int32_t run = 0;
  int32_t position = 0;
  while (position < d->textDataLength) {
    const int kind = PtkRecogniseControlSequence(d, position);
    if (kind < 0) {
      if (position == d->textDataLength - 1) {
        if (run < kPtkRunBufferSize) d->runBuffer[run++] = d->textData[position];
        PtkDrawBufferedRun(d, run);
        return 1;
      }
      if (run == kPtkRunBufferSize) {
        PtkDrawBufferedRun(d, run);
        run = 0;
      }
      d->runBuffer[run++] = d->textData[position++];
      continue;
    }
    PtkDrawBufferedRun(d, run);
    std::memset(d->runBuffer, 0, kPtkRunBufferSize + 1);
    run = 0;
    const int status = PtkDispatchControlSequence(d, position);
    if (status <= 0) return status;
    if (d->controlOffset == 2) {
      const int32_t at = position + 2;
      position += (at < d->textDataLength ? d->textData[at] : 0) + 2;
    } else if (d->controlOffset == 0) {
      const int32_t L = d->textData[position];
      position += L ? L : 1;
    } else {
      position += 1;
    }
  }
  PtkDrawBufferedRun(d, run);
  return 1;
}
