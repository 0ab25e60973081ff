// The byte grammar of PCL 5 escape sequences.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "PclState.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {


// Looks up the result code from the first two characters of the sequence. A gc of 0 means that
// ClassifyEscapeSequence found no group character, which for '(' and ')' is the symbol set form. A
// pair that is not listed gives kPclUnknown.
int CodeFor(uint8_t pc, uint8_t gc) {
  switch (pc) {
    case '&':
      switch (gc) {
        case 'a': return kPclCursorMargins;
        case 'd': return kPclUnderline;
        case 'f': return kPclMacroPushPop;
        case 'k': return kPclLineTermination;
        case 'l': return kPclPageSetup;
        case 'n': return kPclSkipData;
        case 'p': return kPclPalette;
        case 'r': return kPclFlushPages;
        case 's': return kPclIgnore;
        case 'u': return kPclUnit;
        default: return kPclUnknown;
      }
    case '(':
      if (gc == 0) return kPclPrimarySymbolSet;
      if (gc == 'f') return kPclPrimaryFontIgnore;
      if (gc == 's') return kPclPrimaryFont;
      return kPclUnknown;
    case ')':
      if (gc == 0) return kPclSecondarySymbolSet;
      if (gc == 's') return kPclSecondaryFont;
      return kPclUnknown;
    case '*':
      switch (gc) {
        case 'b': return kPclRasterData;
        case 'c': return kPclRectanglePattern;
        case 'o': return kPclSkipDataO;
        case 'p': return kPclDotPosition;
        case 'r': return kPclRasterControl;
        case 's': return kPclIgnoreS;
        case 't': return kPclRasterResolution;
        case 'v': return kPclColor;
        case 'u': return kPclIgnoreU;
        default: return kPclUnknown;
      }
    default:
      return kPclUnknown;
  }
}

// Counts the eject, then peeks at the byte behind the reset. kFlagAMarked is cleared only when an
// ESC follows; with other data, or when nothing can be read, it stays set. A byte that was read
// goes back for the caller.
void EjectOnReset(PclInterpreterState* s, PclStream* in) {
  ++s->ejectCount;
  uint8_t b = 0;
  if (ReadStreamByte(in, &b) == VK_SUCCESS) {
    if (b == kEsc) s->flagsA &= static_cast<uint8_t>(~kFlagAMarked);
    UnreadStreamByte(in);
  }
}

}  // namespace

// NaN is the one value unequal to itself and becomes 0. Both limits are tested before the cast,
// because converting a double outside the int32_t range is undefined.
int32_t ClampToInt(double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Clears each pointer it frees, so a second call does nothing. It has to run before groupCount is
// reset, since entries past the count are not visited.
void FreeSequenceData(EscapeSequence* seq) {
  for (int32_t i = 0; i < seq->groupCount && i < static_cast<int32_t>(seq->groups.size()); ++i) {
    if (seq->groups[i].data) {
      V_LocalFree(seq->groups[i].data, VK_SRC);
      seq->groups[i].data = nullptr;
    }
  }
}

namespace {

// A failed parse keeps no group and no data block.
int Fail(EscapeSequence* seq, int status) {
  FreeSequenceData(seq);
  seq->groupCount = 0;
  return status;
}

}  // namespace

// Reads groups of sign, number and terminator up to an uppercase terminator or an ESC. ESC*b2m5W
// gives 2 with 'm', then 5 with 'w' and its five data bytes. An ESC is put back for the next
// sequence, and a number still without a terminator is dropped.
int ParseParameterGroups(PclStream* in, EscapeSequence* seq) {
  FreeSequenceData(seq);
  seq->groupCount = 0;
  char digits[kPclMaxDigits + 1];
  int32_t nd = 0;
  bool sign = false, negative = false;
  for (;;) {
    uint8_t b = 0;
    int st = ReadStreamByte(in, &b);
    if (st != VK_SUCCESS) return Fail(seq, st);
    if (b == kEsc) {
      UnreadStreamByte(in);
      return VK_SUCCESS;
    }
    if (b == ' ') continue;
    if (b == '+' || b == '-') {
      sign = true;
      if (b == '-') negative = true;
      continue;
    }
    if ((b >= '0' && b <= '9') || b == '.') {
      // Characters past the limit are counted but not stored, so the buffer is not overrun and the
      // length test below still sees that the number is too long.
      if (nd < kPclMaxDigits) digits[nd++] = static_cast<char>(b);
      else ++nd;
      continue;
    }
    if (b == '%') {
      // In a '%' sequence the byte after this one serves as the terminator; in the others '%'
      // itself does.
      if (seq->paramChar == '%') {
        if ((st = ReadStreamByte(in, &b)) != VK_SUCCESS) return Fail(seq, st);
      }
    }
    // A terminator.
    if (nd >= kPclMaxDigits || seq->groupCount >= kPclMaxGroups) return Fail(seq, 0);
    ParameterGroup g{};
    // Bytes 0x40 to 0x5E end the sequence and are stored in lower case: 'W' (0x57) becomes 'w'
    // (0x77). Another terminator closes just its group, and the loop goes on.
    const bool ends = b >= 0x40 && b <= 0x5E;
    g.terminator = ends ? static_cast<uint8_t>(b + 0x20) : b;
    digits[nd] = 0;
    double v = nd ? static_cast<double>(static_cast<float>(std::strtod(digits, nullptr))) : 0.0;
    if (!std::isfinite(v)) v = negative ? -3.4e38 : 3.4e38;
    if (negative) v = -v;
    g.value = v;
    g.signPresent = sign ? 1 : 0;
    // The added 0.1 lifts a value slightly below a whole number: 2.995 gives 3 and counts as an
    // integer, while 2.95 also gives 3 but is 0.05 away and does not. Truncating the magnitude
    // treats both signs alike.
    const double mag = std::fabs(v) + 0.1;
    int32_t iv = ClampToInt(std::trunc(mag));
    if (v < 0) iv = -iv;
    g.intValue = iv;
    g.isInteger = std::fabs(v - iv) < 0.01 ? 1 : 0;
    // Data blocks read by the parser: bounded by the bytes the stream holds.
    const uint8_t t = g.terminator;
    if (seq->paramChar == '*' &&
        ((seq->groupChar == 'b' && (t == 'v' || t == 'w')) || (seq->groupChar == 'g' && t == 'w'))) {
      const int64_t want = v > 0 ? static_cast<int64_t>(std::fmin(v, 9.0e15)) : 0;
      if (want > 0) {
        const int64_t n = want < in->remaining ? want : in->remaining;
        g.data = n > 0 ? static_cast<uint8_t*>(V_LocalAlloc(1, static_cast<size_t>(n), VK_SRC)) : nullptr;
        if (n > 0 && !g.data) return Fail(seq, VK_ERR_NO_MEMORY);
        st = ReadStreamBlock(in, g.data, n);
        // The block is not in seq->groups yet, so Fail cannot free it. A stream that holds fewer
        // bytes than announced fails the whole sequence.
        if (st != VK_SUCCESS || n < want) {
          V_LocalFree(g.data, VK_SRC);
          return Fail(seq, st != VK_SUCCESS ? st : VK_ERR_END_OF_DATA);
        }
      }
    }
    if (static_cast<int32_t>(seq->groups.size()) <= seq->groupCount) seq->groups.resize(seq->groupCount + 16);
    seq->groups[seq->groupCount++] = g;
    if (ends) return VK_SUCCESS;
    nd = 0;
    sign = negative = false;
  }
}

// Works from behind the introducing ESC and skips further ESC bytes in a row. A byte from 0x30 to
// 0x7E is a complete sequence; one from 0x21 to 0x2F leads on to a group character and parameters.
// Data blocks from the previous sequence are freed first.
int ClassifyEscapeSequence(PclInterpreterState* s, PclStream* in) {
  EscapeSequence* seq = &s->seq;
  FreeSequenceData(seq);
  seq->groupCount = 0;
  seq->groupChar = 0;
  uint8_t b = 0;
  int st;
  do {
    st = ReadStreamByte(in, &b);
    if (st == VK_ERR_END_OF_DATA) return kPclEndOfData;
    if (st != VK_SUCCESS) return kPclNoSequence;
  } while (b == kEsc);
  seq->paramChar = b;
  if (b == 'E') {
    if (s->flagsA & kFlagAMarked) EjectOnReset(s, in);
    seq->twoCharacter = 1;
    return kPclReset;
  }
  if (b >= 0x30 && b <= 0x7E) {
    seq->twoCharacter = 1;
    switch (b) {
      case '9': return kPclClearMargins;
      case '=': return kPclIgnoreEquals;
      case 'Y': return kPclIgnoreY;
      case 'z': return kPclIgnoreZ;
      default: return kPclUnknown;
    }
  }
  if (b < 0x21 || b > 0x2F) return kPclUnknown;
  seq->twoCharacter = 0;
  st = ReadStreamByte(in, &b);
  if (st == VK_ERR_END_OF_DATA) return kPclEndOfData;
  if (st != VK_SUCCESS) return kPclNoSequence;
  if (b >= 0x60 && b <= 0x7E) {
    seq->groupChar = b;
  } else if (seq->paramChar == '(' || seq->paramChar == ')') {
    int32_t value = 0, kept = 0;
    bool haveLetter = false;
    for (;;) {
      if (b >= '0' && b <= '9') {
        // Further digits are read but ignored, so value stays at or below 99999 and value * 32
        // fits.
        if (kept < 5) {
          value = value * 10 + (b - '0');
          ++kept;
        }
      } else if (b != ' ') {
        break;
      }
      st = ReadStreamByte(in, &b);
      if (st == VK_ERR_END_OF_DATA) return kPclEndOfData;
      if (st != VK_SUCCESS) return kPclNoSequence;
    }
    uint8_t letter = b;
    if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 0x20);
    haveLetter = letter >= 'A' && letter <= 'Z';
    if (haveLetter && letter == 'X') {
      // Font by id: the groups parser reads the digits again.
      for (int32_t i = 0; i < kept + 1; ++i) UnreadStreamByte(in);
    } else {
      if (haveLetter) {
        FontSelection& f = seq->paramChar == '(' ? s->primary : s->secondary;
        // The set number and its letter make one number: 8U gives 8 * 32 + 85 - 64 = 277.
        f.symbolSet = value * 32 + letter - 64;
      }
      // The byte goes back so that ParseParameterGroups meets it as a terminator.
      UnreadStreamByte(in);
    }
  } else {
    UnreadStreamByte(in);
  }
  st = ParseParameterGroups(in, seq);
  if (st == VK_ERR_END_OF_DATA) return kPclEndOfData;
  if (st != VK_SUCCESS) return kPclNoSequence;
  if (seq->paramChar == '%') {
    if (seq->groupChar != 0) return kPclUnknown;
    // ESC%-12345X arrives here as one group: the sign and digits give -12345, and the final 'X'
    // was stored as 'x'.
    if (seq->groupCount == 1 && seq->groups[0].intValue == -12345 && seq->groups[0].terminator == 'x')
      return kPclUel;
    return kPclPercent;
  }
  return CodeFor(seq->paramChar, seq->groupChar);
}
