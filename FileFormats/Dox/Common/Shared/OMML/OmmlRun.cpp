// Fonts of math elements, the letters and operators of math runs with the
// spacing between them, and the measuring and drawing of runs.
#include <cmath>
#include <cstring>

#include "KernelAlloc.h"
#include "OmmlLayout.h"
#include "vkstatus.h"

// Converts sizes to pixels, decodes and restyles UTF-8 text, and lays out runs with these helpers.
// Unless nor is 1, which handles the text in one piece, Omml_MeasureRun and Omml_DrawRun both
// split it with NextPiece and take their gaps from SpacesBefore, so a change to either moves
// measured and drawn positions alike. The caller's operatorState carries over from one run to the
// next, so runs have to be visited in reading order.
int32_t Omml_ClampSize(int64_t halfPoints, int32_t factor) {
  const int64_t limit = int64_t(kOmmlMaxHalfPoints) * (factor > 1 ? factor : 1);
  if (halfPoints < 0) return 0;
  return int32_t(halfPoints > limit ? limit : halfPoints);
}

// Converts c, in 2048ths of the font size, to pixels; the size is in half-points. With c = 1024,
// size 24 and 96 dpi this gives 0.5 * 12 / 72 * 96 = 8.
double Omml_Px(const OmmlZone* zone, double c, int32_t size) {
  return c / 2048.0 * Omml_ClampSize(size) * 0.5 / 72.0 * zone->dpi;
}

// Differs from Omml_Px in the integer division, which drops an odd half-point: a size of 23 counts
// as 11 points here and as 11.5 there.
double Omml_PxPoints(const OmmlZone* zone, double c, int32_t size) {
  return c / 2048.0 * double(Omml_ClampSize(size) / 2) / 72.0 * zone->dpi;
}

// Allows four times the usual size limit. logHeight is the pixel height rounded and negated: 23
// half-points at 96 dpi give 15.33 and -15. Below half a pixel it becomes 0, which the drawing
// methods take as nothing to draw.
void Omml_SetFontSize(DrawFontDesc* desc, int32_t halfPoints, double dpi) {
  desc->height = dpi * Omml_ClampSize(halfPoints, 4) * 0.5 / 72.0;
  desc->logHeight = -int32_t(desc->height + 0.5);
}

// Weight, slant and lines come from the base only without run properties or with nor 1. Other runs
// keep a regular font, because Omml_StyleLetter already expresses bold and italic through the code
// points.
void Omml_MakeFontDesc(DrawFontDesc* out, const OmmlRunProps* props, const OmmlRunBase* base,
                       double dpi) {
  std::memset(out, 0, sizeof *out);
  Omml_SetFontSize(out, base->size, dpi);
  out->weight = 400;
  if (!props || props->nor == 1) {
    out->weight = base->bold ? 700 : 400;
    out->italic = base->italic ? 1 : 0;
    out->underline = base->underline ? 1 : 0;
    out->strikeout = base->strike ? 1 : 0;
  }
  out->charSet = 1;
  out->outPrecision = 1;
  out->clipPrecision = 0;
  out->quality = 2;
  const char* face = base->fontAscii;
  if (std::strncmp(face, kOmmlDefaultMathFace, sizeof base->fontAscii) == 0) face = kOmmlMathFaceStandIn;
  std::strncpy(out->faceName, face, 31);
  out->faceName[31] = '\0';
}

// Returns how far to move the baseline down for a font whose ascent dwarfs its typographic one.
// With ascent 60, typoAscent 12 and maxWidth 15, 60 exceeds 2 * 27, so the result is 48; up to an
// ascent of 54 it is 0.
double Omml_TextBaselineOffset(vkdrw::Engine* engine, const OmmlZone* zone,
                               const DrawFontDesc* desc) {
  DrawTextMetrics m{};
  Omml_GetTextMetrics(zone->measureEngine ? zone->measureEngine : engine, zone, desc, &m);
  if (double(m.ascent) > 2.0 * (double(m.typoAscent) + double(m.maxWidth)))
    return double(m.ascent) - m.typoAscent;
  return 0;
}

int32_t Omml_DrawText(vkdrw::Engine* engine, const char* text, int32_t length,
                      const DrawFontDesc* desc, uint32_t colour, double x, double y,
                      int32_t lineAlignment) {
  // A size of 0 shows nothing; the engine would refuse the font.
  if (!text || length <= 0 || desc->logHeight == 0) return VK_SUCCESS;
  return DrawObjs_DrawTextBox(engine, text, length, desc, colour, 4, x, y, 0, 0, 0, lineAlignment);
}

// Looks at the lead byte alone; stray continuation bytes count as 1. The result is capped at the
// bytes left, so a character cut off by the end gets a shorter length, which Omml_Utf8Decode then
// rejects.
int32_t Omml_Utf8CharLength(const uint8_t* bytes, int32_t remaining) {
  if (remaining <= 0) return 0;
  const uint8_t b = bytes[0];
  int32_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  return n > remaining ? remaining : n;
}

// Returns 0 for malformed input and also for a NUL byte, so callers cannot tell the two apart. The
// lead byte must match the given length: 0xe2 with length 2 fails, because its top bits are not
// 110.
uint32_t Omml_Utf8Decode(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 1 || length > 4) return 0;
  static const uint8_t kLeadMask[5] = {0, 0x7f, 0x1f, 0x0f, 0x07};
  static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 1) return bytes[0] < 0x80 ? bytes[0] : 0;
  static const uint8_t kLeadBits[5] = {0, 0, 0xc0, 0xe0, 0xf0};
  if ((bytes[0] & uint8_t(~kLeadMask[length] & 0xf8)) != kLeadBits[length] ||
      (bytes[0] & (0x80 >> length)) != 0)
    return 0;
  uint32_t c = bytes[0] & kLeadMask[length];
  for (int32_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xc0) != 0x80) return 0;
    c = (c << 6) | (bytes[i] & 0x3f);
  }
  // Overlong forms, surrogates and values beyond Unicode are no characters.
  if (c < kMinimum[length] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  return c;
}

// Writes no terminator and returns the byte count, so out needs room for up to six bytes.
// Surrogates and values beyond Unicode are encoded without complaint; a value with the top bit set
// writes nothing and returns 0.
int32_t Omml_Utf8Encode(uint32_t c, char* out) {
  if (c & 0x80000000u) return 0;
  auto* o = reinterpret_cast<uint8_t*>(out);
  if (c < 0x80) {
    o[0] = uint8_t(c);
    return 1;
  }
  if (c < 0x800) {
    o[0] = uint8_t(0xc0 | (c >> 6));
    o[1] = uint8_t(0x80 | (c & 0x3f));
    return 2;
  }
  if (c < 0x10000) {
    o[0] = uint8_t(0xe0 | (c >> 12));
    o[1] = uint8_t(0x80 | ((c >> 6) & 0x3f));
    o[2] = uint8_t(0x80 | (c & 0x3f));
    return 3;
  }
  if (c < 0x200000) {
    o[0] = uint8_t(0xf0 | (c >> 18));
    o[1] = uint8_t(0x80 | ((c >> 12) & 0x3f));
    o[2] = uint8_t(0x80 | ((c >> 6) & 0x3f));
    o[3] = uint8_t(0x80 | (c & 0x3f));
    return 4;
  }
  if (c < 0x4000000) {
    o[0] = uint8_t(0xf8 | (c >> 24));
    for (int i = 1; i < 5; ++i) o[i] = uint8_t(0x80 | ((c >> (6 * (4 - i))) & 0x3f));
    return 5;
  }
  o[0] = uint8_t(0xfc | (c >> 30));
  for (int i = 1; i < 6; ++i) o[i] = uint8_t(0x80 | ((c >> (6 * (5 - i))) & 0x3f));
  return 6;
}

// Moves letters into the Unicode mathematical alphabets: bold for sty 1, italic for 2, bold italic
// for 3. Everything else is encoded unchanged. 'B' with sty 2 becomes 0x1d434 + 1 = U+1D435.
int32_t Omml_StyleLetter(uint32_t letter, int32_t sty, char* out) {
  uint32_t c = letter;
  if (letter >= 'A' && letter <= 'Z') {
    if (sty == 1) c = 0x1d400 + (letter - 'A');
    if (sty == 2) c = 0x1d434 + (letter - 'A');
    if (sty == 3) c = 0x1d468 + (letter - 'A');
  } else if (letter >= 'a' && letter <= 'z') {
    if (sty == 1) c = 0x1d41a + (letter - 'a');
    // The italic small h sits apart from the block, as the Planck constant.
    if (sty == 2) c = letter == 'h' ? 0x210e : 0x1d44e + (letter - 'a');
    if (sty == 3) c = 0x1d482 + (letter - 'a');
  }
  return Omml_Utf8Encode(c, out);
}

// Turns U+2145 to U+2149 into the letters D, d, e, i and j in the given style. Outside that range
// it returns 0 and leaves out untouched.
int32_t Omml_MapDoubleStruckLetter(uint32_t codePoint, int32_t sty, char* out) {
  static const char kLetters[] = "Ddeij";
  if (codePoint < 0x2145 || codePoint > 0x2149) return 0;
  return Omml_StyleLetter(uint32_t(kLetters[codePoint - 0x2145]), sty, out);
}

// The zeroed buffer supplies the terminator that Omml_Utf8Encode does not write; text must hold
// this one character and nothing after it.
bool Omml_CharEquals(const char* text, uint32_t codePoint) {
  if (!text) return false;
  char encoded[8] = {};
  const int32_t n = Omml_Utf8Encode(codePoint, encoded);
  return n > 0 && std::strcmp(text, encoded) == 0;
}

bool Omml_IsIntegral(const char* text) {
  for (uint32_t c = 0x222b; c <= 0x2233; ++c)
    if (Omml_CharEquals(text, c)) return true;
  return false;
}

namespace omml_run_detail {

enum PieceClass { kOrdinary, kSmallOperator, kWideOperator, kEllipsis };

// One character ready to draw. The bytes need not be terminated, so length has to travel with
// them.
struct RunPiece {
  char bytes[8];
  int32_t length;
  PieceClass kind;
};

// The next character of the text as a piece, advancing `at`. An invalid
// sequence shows as U+FFFD and takes one byte.
void NextPiece(const uint8_t* text, int32_t size, int32_t& at, int32_t sty, bool operatorOn,
               RunPiece& piece) {
  const int32_t n = Omml_Utf8CharLength(text + at, size - at);
  const uint32_t c = Omml_Utf8Decode(text + at, n);
  piece.kind = kOrdinary;
  if (c == 0) {
    piece.length = Omml_Utf8Encode(0xfffd, piece.bytes);
    // Skipping one byte rather than n keeps valid bytes after a broken lead: E2 41 42 gives
    // U+FFFD, A and B.
    at += 1;
    return;
  }
  at += n;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
    piece.length = Omml_StyleLetter(c, sty, piece.bytes);
  } else if (c == '+' || c == '<' || c == '=' || c == '>') {
    piece.kind = kSmallOperator;
    piece.length = Omml_Utf8Encode(c, piece.bytes);
  } else if (c == '-') {
    piece.kind = kSmallOperator;
    piece.length = Omml_Utf8Encode(0x2212, piece.bytes);
  } else if (n == 3 && c >= 0x2213 && c <= 0x22ff) {
    piece.kind = kWideOperator;
    piece.length = Omml_Utf8Encode(c, piece.bytes);
  } else if (c == 0x2026 && operatorOn) {
    // Dots after an operator become the centred ellipsis U+22EF; elsewhere U+2026 stays an
    // ordinary piece.
    piece.kind = kEllipsis;
    piece.length = Omml_Utf8Encode(0x22ef, piece.bytes);
  } else if (c >= 0x2145 && c <= 0x2149) {
    piece.length = Omml_MapDoubleStruckLetter(c, sty, piece.bytes);
  } else {
    piece.length = Omml_Utf8Encode(c, piece.bytes);
  }
}

// The spaces before a piece and the states after it.
int32_t SpacesBefore(const RunPiece& piece, bool drawing, int32_t& operatorOn, bool& ordinaryOn) {
  // In x=1 the gaps before the three pieces are 0, 1 and 1. A minus that opens the list gets none,
  // since nothing ordinary precedes it, and neither does the second of two operators in a row.
  int32_t spaces = 0;
  switch (piece.kind) {
    case kOrdinary:
      if (operatorOn) spaces = 1;
      operatorOn = 0;
      ordinaryOn = true;
      break;
    case kSmallOperator:
    case kWideOperator:
      // Measuring reserves two spaces before a wide operator while drawing moves by one, so a
      // measured run can be wider than its glyphs.
      if (ordinaryOn) spaces = piece.kind == kWideOperator && !drawing ? 2 : 1;
      operatorOn = 1;
      ordinaryOn = false;
      break;
    case kEllipsis:
      // Both passes reach the same total for a, +, U+2026, b: drawing puts a space before the dots
      // and none before b, while measuring leaves operatorOn set and charges that space to b.
      if (drawing) {
        spaces = 1;
        operatorOn = 0;
      }
      break;
  }
  return spaces;
}

// The run's text as valid UTF-8 in the working buffer (invalid bytes become
// U+FFFD, three bytes each), for runs measured and drawn in one piece.
int32_t CleanText(const OmmlRun* run, int32_t size, KernelBuffer& work) {
  const auto* text = reinterpret_cast<const uint8_t*>(run->text);
  int32_t out = 0;
  int32_t at = 0;
  // The output fits the callers' size * 4 + 8 bytes, as one input byte grows to three at most and
  // the terminator adds one.
  while (at < size) {
    const int32_t n = Omml_Utf8CharLength(text + at, size - at);
    const uint32_t c = Omml_Utf8Decode(text + at, n);
    if (c == 0) {
      out += Omml_Utf8Encode(0xfffd, reinterpret_cast<char*>(work.data()) + out);
      at += 1;
    } else {
      std::memcpy(work.data() + out, text + at, size_t(n));
      out += n;
      at += n;
    }
  }
  work.data()[out] = 0;
  return out;
}

// Bytes of the run laid out: at most kOmmlMaxRunChars characters, never
// past the terminating NUL.
int32_t RunBytes(const OmmlRun* run) {
  const auto* text = reinterpret_cast<const uint8_t*>(run->text);
  int32_t chars = 0;
  int32_t at = 0;
  for (; text[at]; ++at) {
    // Continuation bytes are not counted, so the cut falls in front of a character and not inside
    // one.
    if ((text[at] & 0xc0) != 0x80 && ++chars > kOmmlMaxRunChars) break;
    // Continuation bytes alone would never reach the character limit; this bound keeps the buffer
    // size and the int32_t offsets in range.
    if (at == INT32_MAX / 8) break;
  }
  return at;
}

}  // namespace omml_run_detail

using omml_run_detail::RunPiece;

int32_t Omml_MeasureRun(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list,
                        OmmlRun* run, int32_t notFirst, int32_t* operatorState) {
  if (!run->text) return VK_SUCCESS;
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, &run->props, &run->base, zone->dpi);
  const int32_t size = omml_run_detail::RunBytes(run);
  KernelBuffer work;
  if (!work.Allocate(size_t(size) * 4 + 8)) return VK_ERR_NO_MEMORY;
  DrawTextMetrics metrics{};
  Omml_GetTextMetrics(engine, zone, &desc, &metrics);
  double width = 0, height = 0;
  const double ascent = metrics.typoAscent;
  if (run->props.nor == 1) {
    const int32_t n = omml_run_detail::CleanText(run, size, work);
    DrawTextSize measured{0, 0};
    if (desc.height > 0 && n > 0)
      DrawObjs_MeasureText(engine, reinterpret_cast<char*>(work.data()), n, &desc, &measured);
    width = measured.width;
    height = measured.height;
  } else {
    // Gaps exist only at full scale; lists of another scale set their operators tight.
    const double space = list->scale == 1.0 ? Omml_Px(zone, zone->constants.mediumMathSpace,
                                                      run->base.size)
                                            : 0.0;
    // A run that is not the first starts as if an ordinary piece came before it, so an operator
    // opening the run still gets its gap.
    bool ordinaryOn = notFirst != 0;
    const auto* text = reinterpret_cast<const uint8_t*>(run->text);
    for (int32_t at = 0; at < size;) {
      RunPiece piece;
      omml_run_detail::NextPiece(text, size, at, run->props.sty, *operatorState != 0, piece);
      width += space * omml_run_detail::SpacesBefore(piece, false, *operatorState, ordinaryOn);
      width += Omml_TextWidth(engine, zone, piece.bytes, piece.length, &desc);
    }
    height = ascent + std::fabs(double(metrics.typoDescent));
  }
  // The text was measured at the run's own font size, so the list's scale is applied here. Widths
  // add up in the list, while ascent and height keep their maximum.
  run->width = width * list->scale;
  run->height = height * list->scale;
  if (ascent * list->scale > list->ascent) list->ascent = ascent * list->scale;
  if (run->height > list->height) list->height = run->height;
  list->width += run->width;
  return VK_SUCCESS;
}

int32_t Omml_DrawRun(vkdrw::Engine* engine, OmmlZone* zone, OmmlElementList* list, OmmlRun* run,
                     int32_t notFirst, int32_t* operatorState, double x, double y) {
  if (!run->text) return VK_SUCCESS;
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, &run->props, &run->base, zone->dpi);
  const int32_t size = omml_run_detail::RunBytes(run);
  if (desc.logHeight == 0 || size == 0) return VK_SUCCESS;
  const double baseline = y + Omml_TextBaselineOffset(engine, zone, &desc);
  if (run->props.nor == 1) {
    KernelBuffer work;
    if (!work.Allocate(size_t(size) * 4 + 8)) return VK_ERR_NO_MEMORY;
    const int32_t n = omml_run_detail::CleanText(run, size, work);
    return Omml_DrawText(engine, reinterpret_cast<char*>(work.data()), n, &desc,
                         run->base.colour, x, baseline, 4);
  }
  const double space =
      list->scale == 1.0 ? Omml_Px(zone, zone->constants.mediumMathSpace, run->base.size) : 0.0;
  bool ordinaryOn = notFirst != 0;
  // Glyphs advance by the widths of the zone's measuring engine if it has one, whatever engine
  // draws them.
  vkdrw::Engine* measurer = zone->measureEngine ? zone->measureEngine : engine;
  const double right = Omml_VisibleRight(engine);
  const auto* text = reinterpret_cast<const uint8_t*>(run->text);
  for (int32_t at = 0; at < size;) {
    RunPiece piece;
    omml_run_detail::NextPiece(text, size, at, run->props.sty, *operatorState != 0, piece);
    x += space * omml_run_detail::SpacesBefore(piece, true, *operatorState, ordinaryOn);
    // Nothing further right shows; the states no longer matter to anyone
    // but this run, whose measured width the caller advances by.
    if (x > right) break;
    const int32_t status =
        Omml_DrawText(engine, piece.bytes, piece.length, &desc, run->base.colour, x, baseline, 4);
    if (status != VK_SUCCESS) return status;
    x += Omml_TextWidth(measurer, zone, piece.bytes, piece.length, &desc);
  }
  return VK_SUCCESS;
}
