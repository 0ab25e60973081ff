/*
 * Decides from the bytes of a file whether it holds an HP-GL/2 plot, a PCL page stream or PCL XL.
 * ProbePclStream turns away a few other formats by their opening bytes, then looks for plot
 * prologues, a sufficient mnemonic score or a short plot that parses cleanly, and marks the state
 * as a plot when one fits. Otherwise Fallback clears that mark and looks for the universal exit
 * sequence or counts recognised escape sequences. DetectPclXlStream works apart from this and
 * searches for a marker. The probes move the file position freely, so each stage seeks to where it
 * needs to read.
 */
#include "PclProbe.h"

#include <cstring>
#include <memory>
#include <new>

#include "vkkrn.h"
#include "vkstatus.h"

namespace {


// The length is tested first, so a window too short for the text answers false and nothing past
// its n bytes is compared.
bool At(const uint8_t* w, int32_t n, int32_t off, const char* text) {
  const auto len = static_cast<int32_t>(std::strlen(text));
  return off + len <= n && std::memcmp(w + off, text, static_cast<size_t>(len)) == 0;
}

// The weight is what one occurrence adds to the score. ProbePclStream wants more than 5, so
// "IN;SP1;" passes with 4 + 2, while five instructions of weight 1 do not.
struct Mnemonic {
  char a, b;
  int weight;
};
constexpr Mnemonic kMnemonics[] = {
    {'A', 'A', 1}, {'A', 'R', 1}, {'B', 'R', 1}, {'B', 'Z', 1}, {'C', 'F', 1}, {'C', 'I', 1}, {'C', 'O', 1},
    {'C', 'P', 1}, {'D', 'F', 1}, {'D', 'I', 1}, {'D', 'R', 1}, {'D', 'T', 1}, {'D', 'V', 1}, {'E', 'A', 1},
    {'E', 'R', 1}, {'E', 'W', 1}, {'F', 'I', 1}, {'F', 'N', 1}, {'F', 'T', 1}, {'I', 'N', 4}, {'I', 'P', 1},
    {'I', 'R', 1}, {'I', 'W', 1}, {'L', 'B', 2}, {'L', 'O', 1}, {'L', 'T', 1}, {'N', 'P', 1}, {'P', 'A', 1},
    {'P', 'C', 1}, {'P', 'D', 1}, {'P', 'E', 1}, {'P', 'G', 1}, {'P', 'M', 1}, {'P', 'R', 1}, {'P', 'U', 1},
    {'P', 'W', 1}, {'R', 'A', 1}, {'R', 'O', 1}, {'R', 'R', 1}, {'R', 'T', 1}, {'S', 'A', 1}, {'S', 'C', 4},
    {'S', 'D', 1}, {'S', 'I', 1}, {'S', 'L', 1}, {'S', 'P', 2}, {'S', 'R', 1}, {'S', 'S', 1}, {'T', 'R', 1},
    {'V', 'S', 1}, {'W', 'G', 1}, {'W', 'U', 1}};

const Mnemonic* FindMnemonic(uint8_t a, uint8_t b) {
  for (const Mnemonic& m : kMnemonics)
    if (m.a == a && m.b == b) return &m;
  return nullptr;
}

// Instructions a plot may hold beyond the scored ones.
constexpr char kOtherInstructions[][3] = {"AC", "AD", "AT", "BP", "CR", "CT", "DC", "DL", "DP", "EC", "EP", "ES",
                                          "FP", "FR", "LA", "LM", "MC", "MG", "MT", "NR", "OE", "OI", "OP", "OS",
                                          "PP", "PS", "QL", "RF", "SB", "SM", "SV", "TD", "UL"};

// The wider test of the short-plot grammar; the score uses the weighted table alone.
bool IsInstruction(uint8_t a, uint8_t b) {
  if (FindMnemonic(a, b)) return true;
  for (const char* m : kOtherInstructions)
    if (m[0] == a && m[1] == b) return true;
  return false;
}

bool IsDrawingInstruction(uint8_t a, uint8_t b) {
  static constexpr char kDrawing[][3] = {"PD", "PA", "PR", "CI", "EA", "ER", "RA", "RR", "AA", "AR", "AT", "RT",
                                         "EW", "WG", "PE", "BZ", "BR", "LB", "PM", "FP", "EP"};
  for (const char* m : kDrawing)
    if (m[0] == a && m[1] == b) return true;
  return false;
}

// A plot too short for the mnemonic score, without IN ("SP1;PA10,10;PD20,20;"):
// taken when every byte read belongs to an instruction of the language
// (two capitals, numeric parameters, a label up to its end mark, an encoded
// polyline up to its ';'), at least two instructions, one of them drawing,
// and coordinates somewhere.
// Text, tables and other languages' files break the grammar at once. A
// window cut inside the last instruction is judged by what it holds.
bool IsShortPlot(const uint8_t* w, int32_t n, bool cut) {
  int instructions = 0;
  bool draws = false, numbers = false;
  int32_t i = 0;
  // A comma is not among these: it may stand only inside a parameter list, so one between
  // instructions breaks the grammar.
  auto separator = [](uint8_t c) { return c == ';' || c == ' ' || c == '\r' || c == '\n' || c == '\t'; };
  while (i < n) {
    if (separator(w[i])) {
      ++i;
      continue;
    }
    // One byte is left, too few for a mnemonic. That is acceptable only where the window cut the
    // file and what came before already suffices.
    if (i + 1 >= n) return cut && instructions >= 2 && draws && numbers;
    const uint8_t a = w[i], b = w[i + 1];
    if (!(a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z') || !IsInstruction(a, b)) return false;
    ++instructions;
    draws = draws || IsDrawingInstruction(a, b);
    i += 2;
    if ((a == 'L' && b == 'B') || (a == 'P' && b == 'E')) {
      // A label runs to the byte 0x03, an encoded polyline to its semicolon. Zero bytes break
      // both. Other control characters break a label, except for carriage return and line feed.
      const uint8_t end = a == 'L' ? 0x03 : ';';
      while (i < n && w[i] != end) {
        if (w[i] == 0 || (w[i] < 0x20 && w[i] != '\r' && w[i] != '\n' && end == 0x03)) return false;
        ++i;
      }
      if (i >= n) return cut && instructions >= 2 && draws && numbers;
      ++i;
      continue;
    }
    while (i < n && ((w[i] >= '0' && w[i] <= '9') || w[i] == '.' || w[i] == ',' || w[i] == '+' || w[i] == '-' ||
                     w[i] == ' ')) {
      // Only digits in a plain parameter list count as coordinates; those inside a label or an
      // encoded polyline are skipped above.
      numbers = numbers || (w[i] >= '0' && w[i] <= '9');
      ++i;
    }
    // An instruction ends at a separator or where the next one starts.
    if (i < n && !separator(w[i]) && !(w[i] >= 'A' && w[i] <= 'Z')) return false;
  }
  // "SP1;PA10,10;PD20,20;" holds three instructions, PA and PD draw, and there are digits, so it
  // is taken. "IN;SP1;" has two instructions but none that draws.
  return instructions >= 2 && draws && numbers;
}

// Resets, universal exits and percent sequences do not count towards the total, so a stream
// holding nothing else cannot reach the required number.
bool IsRecognisedCode(int code) {
  return code != kPclNoSequence && code != kPclEndOfData && code != kPclUnknown && code != kPclReset &&
         code != kPclUel && code != kPclPercent;
}

// Shared by both escape-sequence probes: counts recognised commands.
int ProbeEscapes(PclInterpreterState* s, VKRHANDLE file, int maxCalls, int enough, bool needReset) {
  auto stream = std::make_unique<PclStream>();
  OpenPageStream(stream.get(), file, 0);
  int count = 0;
  bool resetFirst = false;
  int result = 0;
  for (int call = 0; call < maxCalls; ++call) {
    // The classifier reads after an ESC: find the next one.
    uint8_t b = 0;
    int st;
    while ((st = ReadStreamByte(stream.get(), &b)) == VK_SUCCESS && b != kEsc) {
    }
    if (st != VK_SUCCESS) break;
    const int code = ClassifyEscapeSequence(s, stream.get());
    // The data of each sequence is released before the state takes in the next one.
    FreeSequenceData(&s->seq);
    // Only the very first sequence can set this; a reset further on does not help a short stream.
    if (call == 0 && (code == kPclReset || code == kPclUel)) resetFirst = true;
    if (IsRecognisedCode(code) && ++count >= enough) {
      result = 1;
      break;
    }
    if (code == kPclEndOfData || code == kPclNoSequence) break;
  }
  if (!result && needReset) result = count >= 1 && resetFirst ? 1 : 0;
  // Both ways out of the loop lead through here, so the stream's macro frames are closed whatever
  // the result.
  CloseMacroFrames(stream.get());
  return result;
}

// Leaves the position at the end of the file, so callers must seek before reading. They take a
// negative answer as an unknown size and use their full window.
int64_t FileSize(VKRHANDLE file) { return V_RedirectedSeek(file, 0, VK_SEEK_END); }

int Fallback(PclInterpreterState* s, VKRHANDLE file) {
  s->flagsB &= static_cast<uint8_t>(~kFlagBHpglStream);
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return 0;
  uint8_t b = 0;
  // Form feeds, carriage returns and line feeds before the first real byte are passed over; a file
  // of nothing else ends in a failed read and is refused.
  do {
    if (V_RedirectedRead(file, &b, 1) != 1) return 0;
  } while (b == 0x0C || b == 0x0D || b == 0x0A);
  if (b == kEsc) {
    uint8_t next[8] = {};
    if (V_RedirectedRead(file, next, 8) == 8 && std::memcmp(next, "%-12345X", 8) == 0) return 1;
    return ProbeShortPclStream(s, file);
  }
  const int64_t size = FileSize(file);
  // A longer file that does not start with an escape is judged at offset 1200. An escape there
  // must begin the universal exit sequence, or the file is refused; any other byte leads to the
  // stricter long probe. Files of up to 1201 bytes get the short probe.
  if (size > 1201) {
    if (V_RedirectedSeek(file, 1200, VK_SEEK_SET) != 1200 || V_RedirectedRead(file, &b, 1) != 1) return 0;
    if (b == kEsc) {
      uint8_t next[8] = {};
      return V_RedirectedRead(file, next, 8) == 8 && std::memcmp(next, "%-12345X", 8) == 0 ? 1 : 0;
    }
    return ProbeLongPclStream(s, file);
  }
  return ProbeShortPclStream(s, file);
}

}  // namespace

// Adds up the weights of the mnemonics within limit bytes, stopping at a zero byte. The buffer
// must hold at least limit bytes or contain a zero before its end.
int ScoreHpgl2Mnemonics(const uint8_t* w, int32_t limit) {
  int score = 0;
  bool plot = true;
  bool skippedOnce = false;
  int32_t i = 0;
  while (i < limit && w[i] != 0) {
    // Outside plot mode nothing scores: the text up to the next escape is skipped, so capitals in
    // ordinary page data do not add up.
    if (!plot && w[i] != kEsc) {
      while (i < limit && w[i] != kEsc && w[i] != 0) ++i;
      if (i >= limit || w[i] != kEsc) break;
    }
    if (w[i] == kEsc) {
      if (i + 1 >= limit) break;
      const uint8_t c = w[i + 1];
      // This escape leaves the mode as it is; just its two bytes are stepped over.
      if (c == '.') {
        i += 2;
        continue;
      }
      if (c == '%') {
        // A percent sequence ending in B, with or without a signed number, enters plot mode:
        // ESC%0B and ESC%-1B both do. Other escapes, ESC%0A among them, leave it.
        int32_t j = i + 2;
        if (j < limit && (w[j] == '+' || w[j] == '-')) ++j;
        while (j < limit && w[j] >= '0' && w[j] <= '9') ++j;
        if (j < limit && w[j] == 'B') {
          plot = true;
          i = j + 1;
          continue;
        }
      }
      plot = false;
      i += 2;
      continue;
    }
    bool noSkip = false;
    if (w[i] >= 'A' && w[i] <= 'Z' && i + 1 < limit) {
      const uint8_t a = w[i], b = w[i + 1];
      if (const Mnemonic* m = FindMnemonic(a, b)) {
        score += m->weight;
        // After these four only one letter is passed, so the second letter may begin another pair:
        // "INPU" scores IN, NP and PU, 4 + 1 + 1.
        if ((a == 'I' && b == 'N') || (a == 'L' && b == 'O') || (a == 'L' && b == 'T') || (a == 'N' && b == 'P')) {
          i += 1;
        } else if (a == 'L' && b == 'B') {
          // The label's text is skipped up to its end mark, a quote or a zero, so words in it do
          // not score as instructions.
          i += 2;
          const int32_t stop = i + limit;
          while (i < limit && i < stop && w[i] != 0x03 && w[i] != '"' && w[i] != 0) ++i;
          if (i < limit && (w[i] == 0x03 || w[i] == '"')) ++i;
        } else if (a == 'P' && b == 'E' && !(i + 2 < limit && w[i + 2] == ';')) {
          i += 2;
          while (i < limit && w[i] != ';' && w[i] != 0) ++i;
        } else {
          i += 2;
        }
        noSkip = (a == 'I' && b == 'N') || (a == 'L' && b == 'B');
      } else {
        ++i;
      }
    } else {
      ++i;
    }
    // Done once, after the first step that is neither IN nor LB: the parameters up to a semicolon
    // or the next letter are passed over. Later ones are stepped over byte by byte, as they match
    // no mnemonic.
    if (!skippedOnce && !noSkip) {
      skippedOnce = true;
      while (i < limit) {
        const uint8_t c = w[i];
        if (c == 0) return score;
        if (c == ';') {
          ++i;
          break;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) break;
        ++i;
      }
    }
  }
  return score;
}

namespace {

// The first kilobytes of the file through the short-plot grammar.
bool ShortPlot(VKRHANDLE file, int64_t size) {
  constexpr int32_t kWindow = 4096;
  // A file shorter than the window is read whole. With an unknown size the full window is asked
  // for, and a short read then answers false.
  const int32_t n = size >= 0 && size < kWindow ? static_cast<int32_t>(size) : kWindow;
  if (n < 4) return false;
  std::unique_ptr<uint8_t[]> w(new (std::nothrow) uint8_t[static_cast<size_t>(n)]);
  if (!w || V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0 || V_RedirectedRead(file, w.get(), n) != n) return false;
  // The window counts as cut when the file goes on beyond it or its size is unknown; a file of
  // exactly 4096 bytes is judged as complete.
  return IsShortPlot(w.get(), n, size < 0 || size > n);
}

}  // namespace

// Three commands within 200 sequences suffice, or a single one after a leading reset. The long
// probe wants six within 150 and makes no such allowance.
int ProbeShortPclStream(PclInterpreterState* s, VKRHANDLE file) { return ProbeEscapes(s, file, 200, 3, true); }

int ProbeLongPclStream(PclInterpreterState* s, VKRHANDLE file) { return ProbeEscapes(s, file, 150, 6, false); }

int ProbePclStream(PclInterpreterState* s, VKRHANDLE file) {
  if (!s) return 0;
  uint8_t head[40] = {};
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return 0;
  const int32_t got = V_RedirectedRead(file, head, 40);
  if (got < 0) return 0;
  // With six bytes read, the compare at offset 3 still reaches up to index 7; the buffer is larger
  // and zero-filled, so that stays in bounds.
  if (got > 5) {
    if (std::memcmp(head, "VKANN", 5) == 0 || std::memcmp(head, "G04", 3) == 0 ||
        std::memcmp(head + 3, "BEGMF", 5) == 0)
      return 0;
  }
  // One byte more than is ever read, so a zero always follows the data. The scoring relies on it:
  // its limit of 98 or 118 may lie beyond the end of a short file, and the zero stops it.
  uint8_t w[121] = {};
  const int64_t size = FileSize(file);
  const int32_t n = size >= 0 && size < 120 ? static_cast<int32_t>(size) : 120;
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0 || V_RedirectedRead(file, w, n) != n) return Fallback(s, file);
  if (At(w, n, 0, "*OceJobBegin")) {
    // Looks for the next '*' after the opening tag, one window at a time; base is the file offset
    // of the current window. A star at index 5 of the second full window lies at 120 + 5 = 125. A
    // window that cannot be filled ends the search.
    int64_t base = 0;
    int32_t i = 12;
    for (;;) {
      if (i >= n) {
        base += n;
        std::memset(w, 0, sizeof w);
        if (V_RedirectedRead(file, w, n) != n) return Fallback(s, file);
        i = 0;
      }
      if (w[i] == '*') break;
      ++i;
    }
    const int64_t star = base + i;
    uint8_t tag[12] = {};
    if (V_RedirectedSeek(file, star, VK_SEEK_SET) == star && V_RedirectedRead(file, tag, 12) == 12 &&
        std::memcmp(tag, "*OceJobData\n", 12) == 0) {
      // The position is now just behind the data tag, so the window is refilled with the start of
      // the wrapped data and the tests below judge that instead of the wrapper.
      std::memset(w, 0, sizeof w);
      if (V_RedirectedRead(file, w, n) != n) return Fallback(s, file);
    }
  }
  // A universal exit at the start goes straight to Fallback, before any plot test.
  if (At(w, n, 1, "%-12345X")) return Fallback(s, file);
  // The tests at offset 1 leave room for the escape in byte 0. A window that starts with an escape
  // is scored over 118 bytes, any other over 98.
  const bool hpgl = At(w, n, 1, "%B") || At(w, n, 1, "%0B") || At(w, n, 1, "%1B") ||
                    At(w, n, 0, "IN;BEGMF \"HDI HP-GL/2") || At(w, n, 0, "BEGMF \"HDI HP-GL/2") ||
                    At(w, n, 0, "\x1B" "E\x1B%0B") || At(w, n, 0, "\x1B" "E\x1B%1B") ||
                    ScoreHpgl2Mnemonics(w, w[0] == kEsc ? 118 : 98) > 5;
  // The short-plot grammar needs another read and comes last, and only for data that does not
  // start with an escape.
  if (hpgl || (w[0] != kEsc && ShortPlot(file, size))) {
    s->flagsB |= kFlagBHpglStream;
    return 1;
  }
  return Fallback(s, file);
}

// Searches the first 2048 bytes for the marker. When it is found the file is left just behind it,
// ready for reading on; otherwise the position from before the call is restored.
int DetectPclXlStream(VKRHANDLE file, int32_t* isXl) {
  *isXl = 0;
  const int64_t saved = V_RedirectedSeek(file, 0, VK_SEEK_CUR);
  const int64_t size = FileSize(file);
  const int32_t n = size >= 0 && size < 2048 ? static_cast<int32_t>(size) : 2048;
  auto* w = static_cast<uint8_t*>(V_LocalAllocInit(1, static_cast<size_t>(n) + 1, VK_SRC));
  if (!w) return VK_ERR_NO_MEMORY;
  V_RedirectedSeek(file, 0, VK_SEEK_SET);
  const int32_t got = V_RedirectedRead(file, w, n);
  int64_t found = -1;
  if (got > 7 && n > 7) {
    // The search starts at index 1, so a marker in the very first byte does not count; the upper
    // bound keeps the compare inside the window. A byte 0x0B before the marker ends the search
    // without a find.
    for (int32_t i = 1; i <= n - 7; ++i) {
      if (w[i] == 0x0B) break;
      if (std::memcmp(w + i, "PCLXL", 5) == 0) {
        found = i;
        break;
      }
    }
  }
  V_LocalFree(w, VK_SRC);
  if (found >= 0) {
    *isXl = 1;
    // Five letters plus the one byte after them: a marker at offset 3 leaves the position at 9.
    V_RedirectedSeek(file, found + 6, VK_SEEK_SET);
  } else if (saved >= 0) {
    V_RedirectedSeek(file, saved, VK_SEEK_SET);
  }
  return VK_SUCCESS;
}
