// Presentation text: the buffers of one text field, the walk over its
// control sequences, and the handlers that keep the text state and draw
// rules. Every handler is given only the bytes that remain in the field, so
// a sequence whose length runs past them is too short and ends the field.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "AfpDocument.h"
#include "AfpRasterFonts.h"
#include "DrawObjects.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Reads one text field into memory and walks it as a chain of control sequences that move the
// print position, change text state, pick a font, or draw a string or a rule. AfpProcessTextData
// fills the buffers, AfpWalkTextData finds a sequence and steps over it, and
// AfpDispatchControlSequence hands it to its handler. Handlers share one AfpDocument, where a
// place is an origin plus a position on each axis, in whole pixels. RecogniseControlSequence must
// run first for a position, because the dispatcher and the step both use the controlOffset it
// leaves. A status below 1 ends the walk.
constexpr int kTooShort = 2;
// A repeated string up to this many characters is drawn in one run; a
// longer one a stretch of whole repeats of about kRepeatStretch at a time.
constexpr int32_t kRepeatDrawnWhole = 1024;
constexpr int32_t kRepeatStretch = 64;

int32_t TextDataBe16(const uint8_t* p) { return p[0] << 8 | p[1]; }
// The two bytes as a two's complement number: FF 9C is 65436 unsigned and -100 here, which is how
// a move goes backwards.
int32_t Signed16(const uint8_t* p) { return static_cast<int16_t>(TextDataBe16(p)); }

void FreeBlock(uint8_t*& p) {
  if (p) V_LocalFree(p, VK_SRC);
  p = nullptr;
}

// One control sequence: its length byte, type and parameters, with the
// bytes of the field that remain from the length byte on.
struct Sequence {
  const uint8_t* at;  // length byte
  int32_t length;     // L
  // The dispatcher refuses an L above this, so a handler that has checked L may read that many
  // bytes from at.
  int32_t available;  // bytes from the length byte to the end of the field
  const uint8_t* params() const { return at + 2; }
};

int DrawRun(AfpDocument* d, int32_t count, const uint8_t* text, int32_t bufferLength) {
  return DrawTextRun(d, count, text, bufferLength);
}

int Truncate(double v) { return static_cast<int32_t>(v); }

double Divide(double v, double factor) { return factor != 0.0 ? v / factor : 0.0; }

// Turns document units into whole pixels, the factor being units per pixel: with 15, 1440 units
// are 96 pixels and -25 are -1.
int32_t ToPixels(double v, double factor) {
  const double p = Divide(v, factor);
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0 and
  // does not reach the integer conversion.
  if (!(p > -2147483647.0 && p < 2147483647.0)) return 0;
  return Truncate(p);
}

// An absolute move replaces both halves of the inline place: the origin that Bln set is cleared,
// or it would be added to the new position.
int Ami(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  d->inlinePosition = ToPixels(Signed16(s.params()), d->xFactor);
  d->inlineOrigin = 0;
  return 1;
}

int Amb(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  d->baselinePosition = ToPixels(Signed16(s.params()), d->yFactor);
  d->baselineOrigin = 0;
  return 1;
}

// Adds to the position and leaves the origin alone. With origin 50 and position 20, a move of -60
// gives -40 and is taken, since the sum is 10; a move of -80 is ignored.
int Rmi(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  const int64_t next = static_cast<int64_t>(d->inlinePosition) + ToPixels(Signed16(s.params()), d->xFactor);
  if (next + d->inlineOrigin >= 0 && next <= INT32_MAX) d->inlinePosition = static_cast<int32_t>(next);
  return 1;
}

int Rmb(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  const int64_t next = static_cast<int64_t>(d->baselinePosition) + ToPixels(Signed16(s.params()), d->yFactor);
  if (next + d->baselineOrigin >= 0 && next <= INT32_MAX) d->baselinePosition = static_cast<int32_t>(next);
  return 1;
}

int Sim(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  const int32_t u = TextDataBe16(s.params());
  if (u > d->pageGeometry.width * d->xFactor) return 1;
  d->inlineMargin = static_cast<uint16_t>(ToPixels(u, d->xFactor));
  return 1;
}

int Sia(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  d->charAdjustment = Divide(Signed16(s.params()), d->xFactor);
  return 1;
}

int Sbi(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  d->baselineIncrement = static_cast<uint16_t>(ToPixels(TextDataBe16(s.params()), d->yFactor));
  return 1;
}

int32_t FontHeight(AfpDocument* d) {
  if (!d->engine) return 0;
  DrawTextMetrics metrics{};
  if (DrawObjs_GetTextMetrics(d->engine, &d->fontDesc, &metrics) != 1) return 0;
  return metrics.height;
}

// Starts a line by changing the origins and zeroing the inline position. The baseline increment is
// used while it keeps the origin within the page height; otherwise the step comes from the font,
// so a height of 40 gives 40 / 4 + 1 = 11 pixels for text that is not turned sideways.
int Bln(AfpDocument* d, const Sequence& s) {
  if (s.length < 2) return kTooShort;
  const bool rotated = d->textOrientation == 900 || d->textOrientation == 2700;
  const int32_t h = FontHeight(d);
  if (d->baselineIncrement != 0 &&
      static_cast<int64_t>(d->baselineOrigin) + d->baselineIncrement <= d->pageGeometry.height) {
    if (rotated) {
      d->baselineOrigin += d->baselineIncrement + d->inlineMargin;
      d->inlineOrigin = 0;
    } else {
      d->baselineOrigin += d->baselineIncrement;
      d->inlineOrigin = d->inlineMargin;
    }
  } else if (rotated) {
    d->baselineOrigin += d->inlineMargin + h / 3 + 1;
    d->inlineOrigin = 0;
  } else {
    d->baselineOrigin += h / 4 + 1;
    d->inlineOrigin = d->inlineMargin;
  }
  // The baseline position is kept, so a relative baseline move made on the last line still applies
  // on this one.
  d->inlinePosition = 0;
  return 1;
}

// Degrees stand from bit 7 up and minutes in bits 1 to 6; six minutes make one tenth. 0x2D00 is 90
// degrees and gives 900; 0x16BC is 45 degrees 30 minutes and gives 455.
int32_t OrientationTenths(int32_t v) { return (v >> 7) * 10 + ((v >> 1) & 63) / 6; }

// Stores both angles, then derives the one orientation used for drawing. Only whole quarter turns
// with the two axes at right angles set it; an inline angle of 90 gives 2700, because the font
// angle runs the other way round. A quarter turn whose baseline is not at right angles leaves the
// previous orientation in place.
int Sto(AfpDocument* d, const Sequence& s) {
  if (s.length < 6) return kTooShort;
  const int32_t i = TextDataBe16(s.params()), b = TextDataBe16(s.params() + 2);
  d->inlineRotation = OrientationTenths(i);
  d->baselineRotation = OrientationTenths(b);
  const int32_t id = i >> 7, bd = b >> 7;
  const bool bAcross = bd == 90 || bd == 270, bAlong = bd == 0 || bd == 180;
  if (((i >> 1) & 63) || ((b >> 1) & 63) || d->textGeometry.xUnits != d->textGeometry.yUnits) {
    d->textOrientation = 0;
  } else if (id == 0) {
    if (bAcross) d->textOrientation = 0;
  } else if (id == 90) {
    if (bAlong) d->textOrientation = 2700;
  } else if (id == 180) {
    if (bAcross) d->textOrientation = 1800;
  } else if (id == 270) {
    if (bAlong) d->textOrientation = 900;
  } else {
    d->textOrientation = 0;
  }
  if (d->fontReady == 1) {
    d->fontDesc.escapement = d->fontDesc.orientation = d->textOrientation;
    d->fontDesc.underline = static_cast<uint8_t>(d->underlineOn);
    d->fontDesc.strikeout = static_cast<uint8_t>(d->overstrikeOn);
  }
  return 1;
}

// Directions 2 and 3 save the baseline and set a shift down or up; direction 1 clears the shift
// and returns to the saved baseline. DrawTextRun adds the shift to y, which grows down the page,
// so 3 stores it negated.
int Tbm(AfpDocument* d, const Sequence& s) {
  if (s.length < 6) return kTooShort;
  const uint8_t direction = s.params()[0];
  const int32_t shift = ToPixels(TextDataBe16(s.params() + 2), d->yFactor);
  if (direction == 1) {
    d->baselineShift = 0;
    d->baselinePosition = static_cast<int32_t>(d->savedBaselinePosition);
    d->baselineOrigin = static_cast<int32_t>(d->savedBaselineOrigin);
  } else if (direction == 2 || direction == 3) {
    d->savedBaselinePosition = d->baselinePosition;
    d->savedBaselineOrigin = d->baselineOrigin;
    d->baselineShift = static_cast<int16_t>(direction == 2 ? shift : -shift);
  }
  return 1;
}

int Bsu(AfpDocument* d, const Sequence& s) {
  if (s.length < 3) return kTooShort;
  // While this is 1, DrawTextRun neither draws nor moves the print position. A second begin
  // replaces the identifier, so only the latest one can end it.
  d->suppressed = 1;
  d->suppressionId = s.params()[0];
  return 1;
}

int Esu(AfpDocument* d, const Sequence& s) {
  if (s.length < 3) return kTooShort;
  if (s.params()[0] == d->suppressionId) d->suppressed = 0;
  return 1;
}

int Stc(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  TextNamedColour(d, static_cast<uint16_t>(TextDataBe16(s.params())));
  return 1;
}

int Sec(AfpDocument* d, const Sequence& s) {
  if (s.length < 14) return kTooShort;
  const uint8_t* p = s.params();
  const uint8_t space = p[1];
  const uint8_t sizes[4] = {p[6], p[7], p[8], p[9]};
  if (sizes[0] > 10 || sizes[1] > 8 || sizes[2] > 8 || sizes[3] > 8) return 1;
  // Component bytes lie past the fourteen bytes of the shortest SEC.
  uint32_t c[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    // Component k lies at byte 12 + k of the sequence; one past L stays 0, so fourteen bytes
    // supply just the first two components.
    if (10 + k + 2 >= s.length) break;
    c[k] = p[10 + k];
    if (sizes[k] < 8) c[k] &= (1u << sizes[k]) - 1;
  }
  if (space == 0x01) {
    d->textColour = 0xFF000000u | c[2] << 16 | c[1] << 8 | c[0];
  } else if (space == 0x04) {
    // Each ink is inverted and then darkened by black. Full cyan alone has red 0 and green and
    // blue 255, so 0xFFFFFF00.
    const double k = 1.0 - c[3] / 255.0;
    const uint32_t red = static_cast<uint32_t>(Truncate((1.0 - c[0] / 255.0) * 255.0 * k)) & 0xFF;
    const uint32_t green = static_cast<uint32_t>(Truncate((1.0 - c[1] / 255.0) * 255.0 * k)) & 0xFF;
    const uint32_t blue = static_cast<uint32_t>(Truncate((1.0 - c[2] / 255.0) * 255.0 * k)) & 0xFF;
    d->textColour = 0xFF000000u | blue << 16 | green << 8 | red;
  } else if (space == 0x40) {
    TextNamedColour(d, static_cast<uint16_t>(c[0]));
  }
  return 1;
}

bool AsciiSpaceCodePage(int32_t number) {
  switch (number) {
    case 899: case 1004: case 1008: case 1029: case 1038: case 1046: case 1092: return true;
    default: return false;
  }
}

int32_t CodePageNumber(const AfpDocument* d) { return d->codePage[1] << 8 | d->codePage[2]; }

int Trn(AfpDocument* d, const Sequence& s) {
  if (s.length < 2) return kTooShort;
  const int32_t length = s.length > 253 ? 253 : s.length;
  if (length == 2) return 1;
  uint8_t* data = const_cast<uint8_t*>(s.params());
  if (!d->doubleByteText) {
    const uint8_t space = AsciiSpaceCodePage(CodePageNumber(d)) ? 0x20 : 0x40;
    // DrawTextRun takes a first byte of 0 as an empty run, so leading zeros become blanks: 00 00
    // C1 is drawn as two blanks and a letter. Double-byte text is left alone because its high
    // bytes may be 0.
    for (int32_t k = 0; k < length - 2 && data[k] == 0; ++k) data[k] = space;
  }
  auto* buffer = static_cast<uint8_t*>(V_LocalAllocInit(1, length, VK_SRC));
  if (!buffer) return VK_ERR_NO_MEMORY;
  std::memcpy(buffer, data, length - 2);
  const int32_t suppressed = d->suppressed;
  d->suppressed = 0;
  DrawRun(d, length - 2, buffer, length);
  d->suppressed = suppressed;
  V_LocalFree(buffer, VK_SRC);
  return 1;
}

// The count is of bytes to draw, not of repeats: a count of 7 over the string AB draws ABABABA. No
// string bytes, or a count of 0, draws nothing.
int Rps(AfpDocument* d, const Sequence& s) {
  if (s.length < 4) return kTooShort;
  if (s.length == 4) return 1;
  const int32_t n = TextDataBe16(s.params());
  const int32_t repeat = s.length - 4;
  const uint8_t* data = s.params() + 2;
  std::memcpy(d->runBuffer, data, repeat < kAfpRunBufferSize ? repeat : kAfpRunBufferSize);
  // A few bytes repeat to 65535 characters, most of them past the page's
  // edge: a long repeat is drawn a stretch of whole repeats at a time, and
  // once the print position is well past the edge the whole stretches left
  // only move it, each as far as the last one drawn did.
  int32_t unit = n > kRepeatDrawnWhole ? repeat * std::max(1, kRepeatStretch / repeat) : n;
  // For a 3-byte string and a count of 5000 the stretch of 63 bytes is odd and becomes 126.
  if (unit % 2 != 0 && unit < n) unit *= 2;  // double-byte text keeps its pairs
  // A stretch holds whole repeats, so every one (the last, shorter one too)
  // starts as the first: only that one is filled.
  const int32_t filled = std::min(unit, n);
  auto* buffer = static_cast<uint8_t*>(V_LocalAllocInit(1, filled + 1, VK_SRC));
  if (!buffer) return VK_ERR_NO_MEMORY;
  for (int32_t k = 0; k < filled; ++k) buffer[k] = data[k % repeat];
  const double edge = d->textOrientation == 900 || d->textOrientation == 2700 ? d->pageGeometry.height
                                                                                : d->pageGeometry.width;
  for (int32_t at = 0; at < n;) {
    const int32_t length = std::min(unit, n - at);
    const int32_t before = d->inlinePosition;
    DrawRun(d, length, buffer, length + 1);
    at += length;
    // Only a full stretch may serve as the measure. At byte 1260 of the 5000 above, 3740 are left:
    // 29 stretches are skipped, which brings at to 4914, and the last 86 bytes are drawn as usual.
    if (length == unit && d->inlineOrigin + static_cast<double>(d->inlinePosition) > 2 * edge) {
      const int32_t stretches = (n - at) / unit;
      const double moved = (static_cast<double>(d->inlinePosition) - before) * stretches;
      d->inlinePosition = static_cast<int32_t>(std::clamp(d->inlinePosition + moved, -2147483647.0, 2147483647.0));
      at += stretches * unit;
    }
  }
  std::memset(d->runBuffer, 0, kAfpRunBufferSize);
  V_LocalFree(buffer, VK_SRC);
  return 1;
}

// Draws a line along the text direction or across it. L of 4 gives a length only, with a width of
// 1 pixel; L of 7 adds a width of two bytes and a byte of 256ths, so 00 03 80 is 3.5 units.
int Rule(AfpDocument* d, const Sequence& s, bool inline_) {
  if (s.length < 4) return kTooShort;
  const double f = inline_ ? d->xFactor : d->yFactor;
  double length = 0.0, width = 1.0;
  if (s.length == 4 || s.length == 7) length = Divide(Signed16(s.params()), f);
  if (s.length == 7) {
    double w = Signed16(s.params() + 2);
    if (s.params()[4] != 0) w += s.params()[4] / 256.0;
    width = Divide(w, d->xFactor);
    if (inline_ ? width < 0.0 : width <= 0.0) width = 1.0;
  }
  const uint16_t orientation = d->textOrientation;
  if (orientation == 1800) return 1;
  const double W = d->pageGeometry.width, H = d->pageGeometry.height;
  double x1, y1, x2, y2;
  if (orientation == 900) {
    x1 = d->baselinePosition + d->inlineOrigin;
    y1 = H - d->inlinePosition + d->baselineOrigin;
  } else if (orientation == 2700) {
    x1 = W - d->baselinePosition + d->inlineOrigin;
    y1 = d->inlinePosition + d->baselineOrigin;
  } else {
    x1 = d->inlineOrigin + d->inlinePosition;
    y1 = d->baselineOrigin + d->baselinePosition;
  }
  x1 += d->originX;  // an included resource's rules follow its offset
  y1 += d->originY;
  x2 = x1;
  y2 = y1;
  if (inline_) {
    if (orientation == 900) y2 = y1 - length;
    else if (orientation == 2700) y2 = y1 + length;
    else {
      // Moves the line down by half its width so the rule hangs from the print position: a width
      // of 4 at y 100 is centred on 102.
      y1 += width / 2;
      y2 = y1;
      x2 = x1 + length;
    }
  } else {
    if (orientation == 900) x2 = x1 + length;
    else if (orientation == 2700) x2 = x1 - length;
    else y2 = y1 + length;
  }
  int status = 1;
  if (d->engine) {
    vkdrw::Pen* pen = nullptr;
    DrawObjs_MakePen(d->engine, d->textColour, 0, &pen, nullptr, width);
    if (!pen) return VK_ERR_NO_MEMORY;
    status = DrawObjs_Line(d->engine, pen, x1, y1, x2, y2);
    DrawObjs_DisposeObject(d->engine, pen);
  }
  if (!inline_ && orientation != 900 && orientation != 2700) {
    const double moved = d->inlinePosition + width / 2;
    if (moved > -2147483647.0 && moved < 2147483647.0) d->inlinePosition = Truncate(moved);
  }
  return status;
}

}  // namespace

// Maps a named colour to a packed one with red in the low byte, so 0x0001 gives 0xFFFF0000, blue.
// A value not listed gives opaque black, not the previous colour.
void TextNamedColour(AfpDocument* d, uint16_t value) {
  uint32_t c = 0xFF000000u;
  switch (value) {
    case 0x0001: case 0xFF01: c = 0xFFFF0000u; break;
    case 0x0002: case 0xFF02: c = 0xFF0000C8u; break;
    case 0x0003: case 0xFF03: c = 0xFFCBC8FFu; break;
    case 0x0004: case 0xFF04: c = 0xFF009600u; break;
    case 0x0005: case 0xFF05: c = 0xFFD0C840u; break;
    case 0x0006: case 0xFF06: c = 0xFF00EBF5u; break;
    case 0x0009: c = 0xFFAA0000u; break;
    case 0x000A: c = 0xFF0080FFu; break;
    case 0x000B: c = 0xFFAA00AAu; break;
    case 0x000C: c = 0xFF009200u; break;
    case 0x000D: c = 0xFFAA9200u; break;
    case 0x000E: c = 0xFF20A0C4u; break;
    case 0x000F: c = 0xFF838383u; break;
    case 0x0010: c = 0xFF003090u; break;
    case 0xFF08: c = 0xFFFFFFFFu; break;
    default: break;
  }
  d->textColour = c;
}

// Leaves in controlOffset how far the length byte lies from position. The bytes 2B D3 open a chain
// and give 2; a sequence later in the chain has no such prefix, so its length byte is at position
// and the offset is 0.
int RecogniseControlSequence(AfpDocument* d, int32_t position) {
  const int32_t left = d->textDataLength - position;
  if (left >= 2 && d->textData[position] == 0x2B && d->textData[position + 1] == 0xD3) {
    d->controlOffset = 2;
    return 2;
  }
  d->controlOffset = 0;
  return 0;
}

int AfpDispatchControlSequence(AfpDocument* d, int32_t position) {
  Sequence s;
  const int32_t at = position + d->controlOffset;
  s.available = d->textDataLength - at;
  // Length byte and type must lie inside the field, and so must the
  // parameters the length claims: else nothing is done and the loop's
  // step past the sequence ends the field.
  if (s.available < 2) return 1;
  s.at = d->textData + at;
  s.length = s.at[0];
  if (s.length > s.available) return 1;
  // The low bit of the type only tells whether another sequence is chained on, so C6 and C7 share
  // a case.
  const uint8_t type = s.at[1] & 0xFE;
  int status = 1;
  switch (type) {
    case 0xC6: status = Ami(d, s); break;
    case 0xD2: status = Amb(d, s); break;
    case 0xC8: status = Rmi(d, s); break;
    case 0xD4: Rmb(d, s); return 1;
    case 0xC0: status = Sim(d, s); break;
    case 0xC2: status = Sia(d, s); break;
    case 0xC4: status = s.length < 4 ? kTooShort : 1; break;
    case 0xD0: status = Sbi(d, s); break;
    case 0xD8: status = Bln(d, s); break;
    case 0xF6: status = Sto(d, s); break;
    case 0x76:
      if (s.length < 3) break;
      d->underlineOn = d->underlineOn == 0 ? 1 : 0;
      break;
    case 0x72:
      if (s.length < 5) break;
      d->overstrikeOn = d->overstrikeOn == 0 ? 1 : 0;
      break;
    case 0x78: status = Tbm(d, s); break;
    case 0xF2: status = Bsu(d, s); return status < 1 ? kAfpMalformed : 1;
    case 0xF4: status = Esu(d, s); return status < 1 ? kAfpMalformed : 1;
    case 0x74: status = Stc(d, s); break;
    case 0x80: status = Sec(d, s); break;
    case 0xDA: status = Trn(d, s); break;
    case 0xEE: status = Rps(d, s); break;
    case 0xE4: status = Rule(d, s, true); break;
    case 0xE6: status = Rule(d, s, false); break;
    case 0xF0: {
      // Cleared before the choice, because SelectLocalFont sets it for the double-byte fonts and
      // does not clear it for the others.
      d->doubleByteText = 0;
      if (s.length != 3) return 1;
      const int selected = SelectLocalFont(d, position);
      return selected < 0 ? selected : 1;
    }
    case 0xF8: return s.length > 1 ? 1 : 2;
    default: return 1;
  }
  // kTooShort is positive and so counts as handled: the sequence is skipped and the walk goes on.
  return status > 0 ? 1 : status;
}

// Drops the last field's buffers and makes new ones for this field. A failure also clears the font
// and lets go of the page drawing and an allocated page bitmap before the error is returned.
int PrepareTextBuffers(AfpDocument* d) {
  FreeBlock(d->textData);
  const int32_t n = d->header.DataLength() > 0 ? d->header.DataLength() : 0;
  d->textDataLength = n;
  d->textData = static_cast<uint8_t*>(V_LocalAllocInit(1, n > 0 ? n : 1, VK_SRC));
  FreeBlock(d->runBuffer);
  d->runBuffer = static_cast<uint8_t*>(V_LocalAllocInit(1, kAfpRunBufferSize, VK_SRC));
  if (d->textData && d->runBuffer) return 1;
  FreeTextBuffers(d);
  if (d->fontReady) std::memset(&d->fontDesc, 0, sizeof d->fontDesc);
  ReleasePageDrawing(d);
  if (d->pageBitmap && (d->pageBitmap->Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(d->pageBitmap);
  return VK_ERR_NO_MEMORY;
}

void FreeTextBuffers(AfpDocument* d) {
  FreeBlock(d->textData);
  FreeBlock(d->runBuffer);
  d->textDataLength = 0;
}

int MakeTextFont(AfpDocument* d, const char* face, double points, uint8_t underline, uint8_t strikeout, int32_t mode,
                 uint8_t pitchAndFamily, int32_t weight, uint8_t italic, DrawFontDesc* out) {
  double screen = V_GetScreenDpiY();
  if (screen <= 0) screen = 96;
  // Tenths of a pixel at screen resolution: 10 points at 96 dpi make 133, so height is 13.3 and
  // logHeight, rounded and negated, is -13.
  const int32_t n = Truncate(points * 10.0 * screen / 72.0);
  const int32_t tenths = n < 0 ? -n : n;
  std::memset(out, 0, sizeof *out);
  out->height = tenths / 10.0;
  out->logHeight = -Truncate(tenths / 10.0 + 0.5);
  out->underline = underline;
  out->strikeout = strikeout;
  out->charSet = d->codePage[0] == 'S' ? 186 : 0;
  if (face) {
    std::strncpy(out->faceName, face, sizeof out->faceName - 1);
    out->faceName[sizeof out->faceName - 1] = '\0';
  }
  if (mode == 1) {
    out->pitchAndFamily = pitchAndFamily;
    out->weight = weight;
    out->italic = italic;
  }
  return 1;
}

void ResetTextState(AfpDocument* d) {
  d->inlineOrigin = d->baselineOrigin = d->inlinePosition = d->baselinePosition = 0;
  d->inlineMargin = 0;
  d->textColour = 0xFF000000u;
}

void AfpEnterNestedText(AfpDocument* d, AfpSavedTextState* saved) {
  saved->text = static_cast<const AfpTextState&>(*d);
  // The selection itself may be freed by the body's font changes: only
  // what it selects is kept.
  const auto* raster = static_cast<const RasterFontSelection*>(d->rasterFont);
  saved->rasterCharacterSet = raster ? raster->characterSet : nullptr;
  saved->rasterCodePage = raster ? raster->codePage : nullptr;
  saved->rasterSize = raster ? raster->size : 0.0;
  ResetTextState(d);
}

// Puts the text state back first and then selects the saved raster font again; the result of that
// selection is the return value.
int AfpLeaveNestedText(AfpDocument* d, const AfpSavedTextState* saved) {
  static_cast<AfpTextState&>(*d) = saved->text;
  return SetRasterFont(d, saved->rasterCharacterSet, saved->rasterCodePage, saved->rasterSize);
}

int AfpWalkTextData(AfpDocument* d) {
  int32_t run = 0;
  for (int32_t position = 0; position < d->textDataLength;) {
    const int recognised = RecogniseControlSequence(d, position);
    if (recognised < 0) {
      const uint8_t byte = d->textData[position];
      if (position == d->textDataLength - 1) {
        if (run < kAfpMaxRun) d->runBuffer[run++] = byte;
        DrawBufferedRun(d, run, d->runBuffer, kAfpRunBufferSize);
        break;
      }
      if (run == kAfpMaxRun) {
        DrawBufferedRun(d, run, d->runBuffer, kAfpRunBufferSize);
        run = 0;
      }
      d->runBuffer[run++] = byte;
      ++position;
      continue;
    }
    DrawBufferedRun(d, run, d->runBuffer, kAfpRunBufferSize);
    std::memset(d->runBuffer, 0, kAfpRunBufferSize);
    run = 0;
    const int status = AfpDispatchControlSequence(d, position);
    if (status < 1) {
      // Also cleared at the normal end, so double-byte text does not carry over into the next
      // field.
      d->doubleByteText = 0;
      return status;
    }
    // L counts from the length byte, so a prefixed sequence needs 2 more: 2B D3 04 C6 00 64 is
    // stepped over in 6. A length of 0 still moves at least one byte, or the loop would never end.
    if (d->controlOffset == 2) position += position + 2 < d->textDataLength ? d->textData[position + 2] + 2 : 2;
    else if (d->controlOffset == 0) position += d->textData[position] ? d->textData[position] : 1;
    else position += 1;
  }
  d->doubleByteText = 0;
  return 1;
}

int AfpProcessTextData(AfpDocument* d) {
  int status = PrepareTextBuffers(d);
  if (status != 1) return status;
  if (d->textDataLength > 0 && AfpReadExact(d, d->textData, d->textDataLength) != 1) return kAfpShortRead;
  // While an overlay is being defined the text is only noted on the resource, not drawn. The bytes
  // have been read by then, so the stream already stands past them.
  if (d->inResource == 1 && d->overlayDefined == 1 && d->currentResource) {
    d->currentResource->hasText = 1;
    d->doubleByteText = 0;
    return 1;
  }
  return AfpWalkTextData(d);
}
