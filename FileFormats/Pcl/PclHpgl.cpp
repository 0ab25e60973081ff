// HP-GL/2: commands cut from a block, the state commands, the plotter
// transform from user units to page dots, pens and the IN defaults.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FilterContract.h"
#include "PclState.h"
#include "vkstatus.h"

namespace {

// Page dots are 300 to the inch and plotter units 1016, so one dot is about 3.3867 units. Frame
// sizes in dots are multiplied by this to give P1 and P2, and PS sizes are divided by it.
constexpr double kDotsToPlotter = 3.3867;
constexpr double kPlotterToDots = kHpglPlotterToDots;
constexpr double kPi = 3.14159265358979323846;

struct Mnemonic {
  char a, b;
  int32_t code;
};
// The codes are the case numbers in StateCommand, RunHpgl2 and HpglHasDrawingCommands, so a code
// changed here must change there too. 40, 41, 54 and 55 have no letters because ParseHpglCommand
// makes them from escape sequences.
constexpr Mnemonic kMnemonics[] = {
    {'I', 'N', 0},  {'D', 'F', 1},  {'P', 'G', 2},  {'S', 'P', 3},  {'P', 'U', 4},  {'P', 'D', 5},  {'P', 'A', 6},
    {'P', 'R', 7},  {'L', 'T', 8},  {'A', 'A', 9},  {'A', 'R', 10}, {'C', 'I', 11}, {'E', 'A', 12}, {'E', 'R', 13},
    {'E', 'W', 14}, {'R', 'A', 15}, {'R', 'R', 16}, {'W', 'G', 17}, {'F', 'T', 18}, {'L', 'B', 19}, {'C', 'P', 20},
    {'D', 'T', 21}, {'S', 'I', 22}, {'S', 'R', 23}, {'S', 'C', 24}, {'I', 'P', 25}, {'B', 'R', 26}, {'B', 'Z', 27},
    {'P', 'E', 28}, {'I', 'R', 29}, {'T', 'R', 30}, {'L', 'O', 31}, {'D', 'R', 33}, {'C', 'F', 34}, {'D', 'I', 35},
    {'P', 'M', 36}, {'R', 'O', 37}, {'F', 'P', 38}, {'C', 'O', 39}, {'P', 'C', 42}, {'N', 'P', 43}, {'P', 'W', 44},
    {'P', 'S', 45}, {'A', 'T', 46}, {'R', 'T', 47}, {'I', 'W', 48}, {'E', 'P', 49}, {'W', 'U', 50}, {'T', 'D', 51},
    {'A', 'C', 52}, {'B', 'P', 53}, {'A', 'D', 56}, {'S', 'D', 57}, {'S', 'A', 58}, {'S', 'S', 59}, {'S', 'M', 60}};

bool FirstLetter(char c) {
  for (const Mnemonic& m : kMnemonics)
    if (m.a == c) return true;
  return false;
}

// The match is exact in case. "Pu" gives -1, and the parser then eats it with its parameters as an
// unknown command.
int32_t CodeOf(char a, char b) {
  for (const Mnemonic& m : kMnemonics)
    if (m.a == a && m.b == b) return m.code;
  return -1;
}

bool Digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool Upper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool Letter(uint8_t c) { return Upper(c) || (c >= 'a' && c <= 'z'); }
bool Space(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

double HpglNumber(const uint8_t* begin, const uint8_t* end) {
  // Up to 15 digits without an exponent: the digits as a whole number and
  // ten to the fraction's length are both exact doubles, so one division
  // rounds as strtod does. Plots are almost all such numbers.
  const uint8_t* p = begin;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  static constexpr double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  int64_t whole = 0;
  int digits = 0, fraction = -1;
  // The loop gives up at the 16th digit, while the whole number still fits the integer but may no
  // longer be an exact double. "-12.50" ends with whole 1250 and fraction 2, so the result is
  // -(1250 / 100) = -12.5.
  for (; p < end && digits <= 15; ++p) {
    if (Digit(*p)) {
      whole = whole * 10 + (*p - '0');
      ++digits;
      if (fraction >= 0) ++fraction;
    } else if (*p == '.' && fraction < 0) {
      fraction = 0;
    } else {
      break;
    }
  }
  if (p == end && digits <= 15) {
    const double v = fraction > 0 ? static_cast<double>(whole) / kTens[fraction] : static_cast<double>(whole);
    return negative ? -v : v;
  }
  // Numbers with an exponent or more than 15 digits come here. The range has no NUL of its own and
  // strtod needs one, hence the copy.
  char buf[64];
  const size_t len = std::min<size_t>(static_cast<size_t>(end - begin), 63);
  std::memcpy(buf, begin, len);
  buf[len] = 0;
  double v = std::strtod(buf, nullptr);
  // An overflow such as 1.0E+999 comes back infinite from strtod. It is cut to 1e300 with its
  // sign, so the parameter list holds finite numbers.
  if (!std::isfinite(v)) v = v < 0 ? -1e300 : 1e300;
  return v;
}

namespace {

// Numbers separated by white space and at most one comma.
int32_t ParseParameters(const uint8_t* t, int32_t n, int32_t i, std::vector<double>* out) {
  // Returns the index where the caller goes on: past a run of semicolons, or at the letter or
  // escape that starts the next command. A sign also starts a new number, so "10-5;" gives 10 and
  // -5.
  for (;;) {
    while (i < n && Space(t[i])) ++i;
    if (i >= n) return i;
    if (t[i] == ';') {
      while (i < n && t[i] == ';') ++i;
      return i;
    }
    if (t[i] == 0x1B || Letter(t[i])) return i;
    const int32_t start = i;
    if (t[i] == '+' || t[i] == '-') ++i;
    int32_t digits = 0;
    while (i < n && Digit(t[i])) ++i, ++digits;
    if (i < n && t[i] == '.') {
      ++i;
      int32_t fraction = 0;
      while (i < n && Digit(t[i])) ++i, ++fraction, ++digits;
      // An exponent only right after a fraction digit.
      if (fraction > 0 && i + 2 < n + 1 && i < n && (t[i] == 'E' || t[i] == 'e') && i + 1 < n &&
          (t[i + 1] == '+' || t[i + 1] == '-') && i + 2 < n && Digit(t[i + 2])) {
        // Steps over the E and its sign. "1.5E+3" is read as 1500, but "1E+3" gives 1 and leaves
        // the E to be parsed as the start of a command.
        i += 2;
        while (i < n && Digit(t[i])) ++i;
      }
    }
    // A lone sign or point, or a stray character, is handed back unread. ParseHpglCommand later
    // skips it as a single byte, so the scan still moves forward.
    if (digits == 0) return start;  // not a number: the list ends here
    out->push_back(HpglNumber(t + start, t + i));
    while (i < n && Space(t[i])) ++i;
    if (i < n && t[i] == ',') {
      ++i;
      while (i < n && Space(t[i])) ++i;
      if (i < n && t[i] == ',') return i;  // an empty parameter ends the list
    }
  }
}

// int() of a parameter, clamped into the int range.
int32_t I(double v) { return ClampToInt(v); }

// A parameter left out reads as 0, so commands can ask for optional ones without a test of the
// count.
double Param(const HpglCommand& c, size_t i) { return i < c.params.size() ? c.params[i] : 0; }

HpglFont DefaultFont() {
  HpglFont f{};
  f.typeface = 4099;
  f.height = 47.916666666666664;
  f.pitch = 9;
  f.weight = 400;
  return f;
}

// The PCL cursor is counted from this point, in dots from the page's top left corner.
// MovePenToCursor adds it and MoveCursorToPen takes it off, so both must use the same pair of
// functions.
double OriginX(const PclInterpreterState* s) { return s->leftBoundary + s->appliedLeft; }
double OriginY(const PclInterpreterState* s) { return s->topOffset + s->topMargin; }

void FrameSizeInPlotter(const PclInterpreterState* s, double* w, double* h) {
  double fw = s->hpgl.frameWidth, fh = s->hpgl.frameHeight;
  if (fw < 0.001) fw = s->pageWidth - s->hpgl.frameLeft;
  if (fh < 0.001) fh = s->pageLength - s->hpgl.frameTop;
  *w = fw * kDotsToPlotter;
  *h = fh * kDotsToPlotter;
}

// The table grows and never shrinks here, and new pens are all zero. A count above kHpglMaxPens is
// cut, so callers check a pen number against that limit before they index. Growing may move the
// table, so keep no reference to a pen across this call.
int GrowPens(HpglState* h, int32_t count) {
  if (count > kHpglMaxPens) count = kHpglMaxPens;
  if (static_cast<int32_t>(h->pens.size()) < count) h->pens.resize(static_cast<size_t>(count), HpglPen{0, 0, 0, 0});
  return VK_SUCCESS;
}

constexpr double kDotsPerMm = 300 / 25.4;

int32_t PenWidthDots(const PclInterpreterState* s, double w) {
  const HpglState& h = s->hpgl;
  double d;
  // Millimetres in page dots (300 per inch).
  if (h.widthUnit == 0) d = w * kDotsPerMm;
  else d = w * std::hypot(h.p2x - h.p1x, h.p2y - h.p1y) * 0.001 / kDotsToPlotter;
  d += 0.5;
  // Written as a negated test so that NaN is caught together with large widths before the cast to
  // int. For the default 0.35 mm, 0.35 * 11.811 + 0.5 is 4.63, which gives 4 dots.
  if (!(d < 1e6)) d = 1e6;
  int32_t r = static_cast<int32_t>(d);
  return r < 1 ? 1 : r;
}

// Affine helpers (x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5).
void Then(double* m, double a, double b, double c, double d, double e, double f) {
  // Puts a further map after the one already in m. The six results are worked out before any is
  // stored, since each needs old values of m. A Translate by -10 and then a Scale by 2 send x = 15
  // to 10; in the other order it would be 20.
  const double n0 = a * m[0] + c * m[1], n1 = b * m[0] + d * m[1];
  const double n2 = a * m[2] + c * m[3], n3 = b * m[2] + d * m[3];
  const double n4 = a * m[4] + c * m[5] + e, n5 = b * m[4] + d * m[5] + f;
  m[0] = n0, m[1] = n1, m[2] = n2, m[3] = n3, m[4] = n4, m[5] = n5;
}
void Translate(double* m, double x, double y) { Then(m, 1, 0, 0, 1, x, y); }
void Scale(double* m, double x, double y) { Then(m, x, 0, 0, y, 0, 0); }

// Chains the steps in a fixed order: user window to P1 and P2, plotter units to dots, rotation,
// then the shift to the picture frame. The result is in page dots with y going up from the bottom
// edge, so users of it turn y over with pageLength.
void BuildPlotterTransform(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  double* m = h.m;
  // A scaleType of -1 matches none of the branches below, so coordinates are then taken as plotter
  // units straight away.
  m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = 0, m[5] = 0;
  const double* w = h.window;
  // For type 2, window[2] and window[3] are factors and not far corners. With a factor of 2, a
  // user x 100 past window[0] lands 200 plotter units past P1.
  if (h.scaleType == 2) {
    Translate(m, -w[0], -w[1]);
    Scale(m, w[2], w[3]);
    Translate(m, h.p1x, h.p1y);
  } else if (h.scaleType == 0) {
    Translate(m, -w[0], -w[1]);
    // The window's corners land on P1 and P2 with a separate factor for each axis. A window from 0
    // to 100 over P1 to P2 of 1000 units scales x by 10. A window side of zero would divide by
    // zero; SC refuses one and EnsureTransform widens a blank one.
    Scale(m, (h.p2x - h.p1x) / (w[2] - w[0]), (h.p2y - h.p1y) / (w[3] - w[1]));
    Translate(m, h.p1x, h.p1y);
  } else if (h.scaleType == 1) {
    const double sx = (h.p2x - h.p1x) / (w[2] - w[0]), sy = (h.p2y - h.p1y) / (w[3] - w[1]);
    // One factor serves both axes, the smaller, so that the window fits both ways. A 100 by 100
    // window on 2000 by 1000 units has factors 20 and 10, so t is 10. That leaves 1000 units spare
    // in x, and with isoLeft 0.5 the plot starts 500 units in.
    const double t = std::fmin(std::fabs(sx), std::fabs(sy));
    const double spareX = std::fabs(h.p2x - h.p1x) - std::fabs(w[2] - w[0]) * t;
    const double spareY = std::fabs(h.p2y - h.p1y) - std::fabs(w[3] - w[1]) * t;
    const double ax = w[2] > w[0] ? std::fmin(h.p1x, h.p2x) + h.isoLeft * spareX
                                  : std::fmin(h.p1x, h.p2x) + std::fabs(h.p2x - h.p1x) - h.isoLeft * spareX;
    const double ay = w[3] > w[1] ? std::fmin(h.p1y, h.p2y) + h.isoBottom * spareY
                                  : std::fmin(h.p1y, h.p2y) + std::fabs(h.p2y - h.p1y) - h.isoBottom * spareY;
    Translate(m, -w[0], -w[1]);
    Scale(m, sx < 0 ? -t : t, sy < 0 ? -t : t);
    Translate(m, ax, ay);
  }
  Scale(m, kPlotterToDots, kPlotterToDots);
  // The turn is about the origin and can carry the plot out of the frame, so the right angles get
  // a shift back. At 90 degrees (x, y) becomes (-y, x), and adding frameWidth brings x into the
  // frame again.
  if (h.rotation != 0) {
    const double a = h.rotation * kPi / 180, c = std::cos(a), sn = std::sin(a);
    Then(m, c, sn, -sn, c, 0, 0);
    if (h.rotation == 90) Translate(m, h.frameWidth, 0);
    else if (h.rotation == 180) Translate(m, h.frameWidth, h.frameHeight);
    else if (h.rotation == 270) Translate(m, 0, h.frameHeight);
  }
  // Moves the origin to the frame's lower left corner. With pageLength 3300, frameTop 150 and
  // frameHeight 3000, it lies 150 dots above the page's bottom edge.
  Translate(m, h.frameLeft, s->pageLength - (h.frameTop + h.frameHeight));
  h.dirty = 0;
}

// The matrix is rebuilt only when it is needed. Code that changes the window, P1, P2, the rotation
// or the frame must set dirty, and h.m may be read only after this call. A window side that is all
// zero becomes 0 to 1 first, so that the build can divide by it.
void EnsureTransform(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  if (h.scaleType >= 0 && h.window[0] == 0 && h.window[2] == 0) {
    h.window[2] = 1;
    h.dirty = 1;
  }
  if (h.scaleType >= 0 && h.window[1] == 0 && h.window[3] == 0) {
    h.window[3] = 1;
    h.dirty = 1;
  }
  if (h.dirty) BuildPlotterTransform(s);
}

// P1 goes to the frame's lower left and P2 to its upper right corner, in plotter units. The frame
// must therefore be set before this is called, and later frame changes do not move the two points.
void IrDefault(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  h.p1x = h.p1y = 0;
  FrameSizeInPlotter(s, &h.p2x, &h.p2y);
  h.dirty = 1;
}

HpglFont& SelectedFont(HpglState& h) { return h.alternateSelected ? h.alternate : h.standard; }

void FontPairs(const HpglCommand& c, HpglFont* f, HpglState* h) {
  // Parameters come as kind and value pairs, and a last kind without a value is ignored. Kind 4
  // also sets the character height shared by both fonts: 12 points become 12 * 1016 / 72 = 169.33
  // plotter units.
  for (size_t i = 0; i + 1 < c.params.size(); i += 2) {
    const int32_t kind = I(c.params[i]);
    const double v = c.params[i + 1];
    switch (kind) {
      case 1: f->symbolSet = I(v); break;
      case 2: f->spacing = I(v); break;
      case 3: f->pitch = v; break;
      case 4:
        f->height = v;
        h->charHeight = v * 1016 / 72;
        break;
      case 5: f->posture = I(v); break;
      case 6: f->weight = MapStrokeWeight(I(v)); break;
      case 7:
        f->typeface = I(v);
        f->spare = 0;
        break;
      default: break;
    }
  }
}

// PS: the plot sizes its own page when nothing is on it yet.
int PlotSize(PclInterpreterState* s, const HpglCommand& c) {
  if (c.params.size() < 2) return VK_SUCCESS;
  HpglState& h = s->hpgl;
  const double p0 = c.params[0], p1 = c.params[1];
  s->flagsD |= 0x0C;
  // Once the page is marked or has a paper size, the page itself stays as it is and only the
  // picture frame is resized. The first parameter then gives the frame's height and the second its
  // width.
  if ((s->flagsA & kFlagAMarked) || s->paperSize != 0) {
    const double fw = p1 / kDotsToPlotter, fh = p0 / kDotsToPlotter;
    if (!(std::fabs(fw) <= kPclMaxPageDots && std::fabs(fh) <= kPclMaxPageDots)) return VK_ERR_FORMAT;
    h.frameWidth = fw;
    h.frameHeight = fh;
    h.dirty = 1;
    return VK_SUCCESS;
  }
  // The larger side always becomes the page width, whichever comes first. PS10000,8000 gives a
  // page of 12240 / 3.3867 = 3614.1 by 9280 / 3.3867 = 2740.1 dots, around a frame 2952.7 dots
  // wide.
  const double big = std::fmax(p0, p1), small = std::fmin(p0, p1);
  const double w = (big + 2240) / kDotsToPlotter, l = (small + 1280) / kDotsToPlotter;
  // The page becomes a bitmap of the host: beyond what it can take, refuse.
  if (!(w > 0 && l > 0 && w <= kPclMaxPageDots && l <= kPclMaxPageDots)) return VK_ERR_FORMAT;
  // This is 640 plotter units in dots. The page length was made 1280 units longer than the plot,
  // so the frame has the same margin above and below.
  constexpr double kInset = 188.97451796734285;
  // Being other than zero, this value sends a second PS into the branch above, where it can change
  // only the frame.
  s->paperSize = -3;
  s->orientation = 3;
  s->pageWidth = w;
  s->pageLength = s->logicalLength = l;
  s->printableWidth = w - 472.43629491835713;
  s->textBottom = l - kInset;
  s->leftBoundary = kInset;
  s->topMargin = kInset;
  s->leftMargin = 0;
  s->appliedLeft = s->appliedTop = s->topOffset = 0;
  s->leftRegistration = s->topRegistration = 0;
  h.frameLeft = h.frameTop = kInset;
  h.frameWidth = big / kDotsToPlotter;
  h.frameHeight = small / kDotsToPlotter;
  h.frameBottom = s->textBottom;
  h.pos = VecPoint{};
  h.dirty = 1;
  return VK_SUCCESS;
}

// Runs one command that changes state, for RunHpgl2. Setting leave ends that loop after this
// command, and a status other than VK_SUCCESS ends it too and is passed up. Commands with an
// unusable number of parameters mostly leave the state alone and still return success.
int StateCommand(PclInterpreterState* s, const HpglCommand& c, bool* leave) {
  HpglState& h = s->hpgl;
  const size_t n = c.params.size();
  switch (c.code) {
    case 0: HpglInitialize(s); return VK_SUCCESS;
    case 1:
      h.standard = DefaultFont();
      h.alternate = h.standard;
      h.alternateSelected = 0;
      h.lineType = 0;
      h.fill = {1, 0, 0};
      return VK_SUCCESS;
    case 2:
      // In a pure HP-GL stream without PJL, stop also makes later RunHpgl2 calls return at once.
      // The 2 below reaches RunHpgl2's caller unchanged.
      if ((s->flagsB & kFlagBHpglStream) && !(s->flagsB & kFlagBPjlRead)) h.stop = 1;
      *leave = true;
      return 2;
    case 3: {
      // SP without exactly one parameter selects pen 0, and a negative number selects pen 1. The
      // table is grown before h.pen is set, so h.pen is a valid index: SP12 makes at least 13
      // entries.
      int32_t pen = n == 1 ? I(c.params[0]) : 0;
      if (pen < 0) pen = 1;
      if (pen >= kHpglMaxPens) return VK_SUCCESS;  // beyond any pen table NP can make
      GrowPens(&h, pen + 1);
      h.pen = pen;
      return VK_SUCCESS;
    }
    case 8: {
      h.lineType = 0;
      if (n >= 1 && n <= 6) {
        switch (I(c.params[0])) {
          case 1: h.lineType = 2; break;
          case 2:
          case 3: h.lineType = 1; break;
          case 4:
          case 5: h.lineType = 3; break;
          case 6: h.lineType = 4; break;
          default: break;
        }
      }
      return VK_SUCCESS;
    }
    case 18: {
      if (n == 0 || n > 3) {
        h.fill = {0, 0, 0};
        return VK_SUCCESS;
      }
      switch (I(c.params[0])) {
        case 1:
        case 2: h.fill = {0, 0, 0}; break;
        case 3: h.fill = {2, 0, 3}; break;
        case 4: h.fill = {2, 0, 4}; break;
        case 10: {
          // The percentage is turned into a grey level that falls from 255 at 0 to 0 at 100 and is
          // copied into all three bytes. FT10,40 gives 255 - 102 = 153, the colour 0x999999.
          const uint32_t g = static_cast<uint32_t>(I(255 - I(Param(c, 1)) * 2.55)) & 0xFF;
          h.fill = {0, g | (g << 8) | (g << 16), 0};
          break;
        }
        case 11: h.grayFill = 1; break;
        // The PCL user pattern with ID p1 (kept in the hatch word).
        case 22: h.fill = {3, 0, static_cast<uint32_t>(I(Param(c, 1)))}; break;
        default: h.fill = {1, h.fill.colour, 0}; break;
      }
      return VK_SUCCESS;
    }
    case 44: {
      if (h.widthUnit != 0 && h.widthUnit != 1) return VK_SUCCESS;
      GrowPens(&h, 2);
      // The default width is 0.35 mm, as after IN.
      const double w = n == 0 ? (h.widthUnit == 0 ? 0.35 : 0.001) : c.params[0];
      const int32_t pen = n >= 2 ? I(c.params[1]) : -1;
      // The width is turned into dots now, so a later WU, IP or IR does not change pens already
      // set. PW0.5,1 gives pen 1 a width of 6 dots; without a pen number of 0 or 1 both pens get
      // the width.
      const int32_t dots = PenWidthDots(s, w);
      if (n > 0 && (pen == 0 || pen == 1)) h.pens[static_cast<size_t>(pen)].width = dots;
      else h.pens[0].width = h.pens[1].width = dots;
      return VK_SUCCESS;
    }
    case 50:
      if (n == 0) h.widthUnit = 0;
      else if (I(c.params[0] + 0.1) == 0 || I(c.params[0] + 0.1) == 1) h.widthUnit = I(c.params[0] + 0.1);
      return VK_SUCCESS;
    case 43: {
      if (n == 0) return VK_SUCCESS;
      int32_t want = I(c.params[0]);
      if (want < 2) want = 2;
      // The count is rounded up to a power of two between 2 and 1024, so NP5 gives 8 pens.
      int32_t p = 2;
      while (p < want && p < 1024) p *= 2;
      if (p > 512) p = 1024;
      GrowPens(&h, p);
      h.penCount = p;
      return VK_SUCCESS;
    }
    case 42: {
      if (n != 4) return VK_SUCCESS;
      // The first component goes into the low byte and the third into bits 16 to 23, so
      // PC9,255,0,0 stores 0x0000FF.
      const uint32_t colour = ((static_cast<uint32_t>(I(c.params[3])) & 0xFF) << 16) |
                              ((static_cast<uint32_t>(I(c.params[2])) & 0xFF) << 8) |
                              (static_cast<uint32_t>(I(c.params[1])) & 0xFF);
      int32_t pen = I(c.params[0]);
      if (pen < 0) pen = 0;
      if (pen >= kHpglMaxPens) return VK_SUCCESS;
      // Pens 0 to 8 keep their colours unless the host's options, read by SetPenSetup, let the
      // plot change them.
      if (pen <= 8 && !h.penColourFlag) return VK_SUCCESS;
      GrowPens(&h, pen + 1);
      h.pens[static_cast<size_t>(pen)].colour = colour;
      return VK_SUCCESS;
    }
    case 30:
      if (n == 0 || I(c.params[0]) == 1) {
        h.fill.colour = 0xFFFFFF;
        s->flagsD |= 0x02;
      } else {
        h.fill.colour = 0;
        s->flagsD &= static_cast<uint8_t>(~0x02);
      }
      return VK_SUCCESS;
    case 24:
      // SC without four limits turns user scaling off. Otherwise the parameters come as both x
      // limits and then both y limits, while window holds x, y, x, y, so the middle two change
      // places when stored.
      if (n < 4) {
        h.scaleType = -1;
        h.window[0] = h.window[1] = 0;
        h.window[2] = h.window[3] = 1;
      } else {
        if (c.params[0] == c.params[1] || c.params[2] == c.params[3]) return VK_SUCCESS;
        int32_t type = 0;
        if (n >= 5) {
          type = I(c.params[4] + 0.001);
          if (type < 0 || type > 2) return VK_SUCCESS;
        }
        h.window[0] = c.params[0];
        h.window[2] = c.params[1];
        h.window[1] = c.params[2];
        h.window[3] = c.params[3];
        h.scaleType = type;
      }
      h.dirty = 1;
      return VK_SUCCESS;
    case 25:
      if (n < 2) {
        IrDefault(s);
      } else if (n < 4) {
        // With two parameters only P1 is given, and P2 is moved as far so that the size stays. The
        // distances must be taken before P1 changes. From P1 at 0,0 and P2 at 1000,500, IP100,50
        // puts P2 at 1100,550.
        const double dx = c.params[0] - h.p1x, dy = c.params[1] - h.p1y;
        h.p1x += dx, h.p1y += dy, h.p2x += dx, h.p2y += dy;
      } else {
        h.p1x = c.params[0], h.p1y = c.params[1], h.p2x = c.params[2], h.p2y = c.params[3];
      }
      h.dirty = 1;
      return VK_SUCCESS;
    case 29: {
      if (n < 2) {
        IrDefault(s);
        return VK_SUCCESS;
      }
      h.irFlag = 1;
      double w = 0, ht = 0;
      FrameSizeInPlotter(s, &w, &ht);
      // The old P1 is kept because, when only P1 is given, P2 must move by the same distance.
      const double ox = h.p1x, oy = h.p1y;
      h.p1x = c.params[0] / 100 * w;
      h.p1y = c.params[1] / 100 * ht;
      if (n >= 4) {
        h.p2x = c.params[2] / 100 * w;
        h.p2y = c.params[3] / 100 * ht;
        // P1 and P2 on the same x or y would make a scale factor of zero and a matrix that cannot
        // be inverted, so P2 is pushed one unit away.
        if (std::fabs(h.p2x - h.p1x) < 0.001) h.p2x += 1;
        if (std::fabs(h.p2y - h.p1y) < 0.001) h.p2y += 1;
      } else {
        h.p2x += h.p1x - ox;
        h.p2y += h.p1y - oy;
      }
      h.dirty = 1;
      return VK_SUCCESS;
    }
    case 37: {
      // Only the right angles place the plot; others are kept as given.
      h.rotation = n ? I(c.params[0]) % 360 : 0;
      h.dirty = 1;
      return VK_SUCCESS;
    }
    case 45: return PlotSize(s, c);
    case 21:
      h.terminator = c.text.empty() ? 3 : static_cast<uint8_t>(c.text[0]);
      // "DT;" means the default, ETX (3). The parser passes the semicolon on as the text, so it is
      // turned back here.
      if (h.terminator == ';') h.terminator = 3;
      return VK_SUCCESS;
    case 22:
      if (n == 2) {
        // SI is in centimetres, 400 plotter units each. SI0.25,0.4 gives characters of 100 by 160
        // units, a pitch of 10.16 per inch and a height of 11.34 points. A zero width leaves the
        // pitch alone and avoids a division by zero.
        if (c.params[0] != 0) SelectedFont(h).pitch = 2.54 / c.params[0];
        h.charWidth = c.params[0] * 400;
        h.charHeight = c.params[1] * 400;
        SelectedFont(h).height = c.params[1] * 400 * 72 / 1016;
      }
      return VK_SUCCESS;
    case 23: {
      double w, ht;
      if (n == 0) w = 0.75, ht = 1.5;
      else if (n == 2) w = c.params[0], ht = c.params[1];
      else return VK_SUCCESS;
      // SR sizes are percentages of the distance from P1 to P2, fixed when the command runs: 0.75
      // percent of 10000 units is 75. A height of zero or below falls back to 40 units, which is
      // 2.83 points.
      h.charWidth = w / 100 * (h.p2x - h.p1x);
      h.charHeight = ht / 100 * (h.p2y - h.p1y);
      if (h.charWidth > 0.001) SelectedFont(h).pitch = 1016 / h.charWidth;
      if (h.charHeight < 0.001) {
        h.charHeight = 40;
        SelectedFont(h).height = 2.8346456692913384;
      } else {
        SelectedFont(h).height = h.charHeight * 72 / 1016;
      }
      return VK_SUCCESS;
    }
    case 60: h.symbol = c.text.empty() ? 0 : static_cast<uint8_t>(c.text[0]); return VK_SUCCESS;
    case 35:
      // DI without parameters returns to the default, horizontal.
      if (n == 0) h.direction = 0;
      else if (n >= 2) h.direction = std::atan2(c.params[1], c.params[0]) * 57.29577951308232;
      return VK_SUCCESS;
    case 33:
      // Unlike DI, the run and rise are percentages of the P1 to P2 distances, so the angle
      // depends on their shape. With P2 2000 by 1000 units away, DR1,1 is atan2(10, 20), or 26.6
      // degrees.
      if (n == 0) h.direction = 0;
      else if (n == 2)
        h.direction = std::atan2((h.p2y - h.p1y) / 100 * c.params[1], (h.p2x - h.p1x) / 100 * c.params[0]) *
                      57.29577951308232;
      return VK_SUCCESS;
    case 31:
      if (n > 0) h.labelOrigin = I(c.params[0]);
      return VK_SUCCESS;
    case 34:
      if (n == 0) {
        h.fillMode = 0, h.edgePen = 0;
      } else {
        const int32_t mode = I(c.params[0]);
        if (mode >= 0 && mode <= 3) h.fillMode = mode;
        int32_t edge = n == 1 ? h.pen : I(c.params[1]);
        h.edgePen = edge == 0 || edge == 1 ? edge : 1;
      }
      return VK_SUCCESS;
    case 20:
      if (n == 2) {
        h.pos.x += c.params[0] * h.charWidth;
        h.pos.y += c.params[1] * h.charHeight;
      }
      return VK_SUCCESS;
    case 56: FontPairs(c, &h.alternate, &h); return VK_SUCCESS;
    case 57: FontPairs(c, &h.standard, &h); return VK_SUCCESS;
    case 58: h.alternateSelected = 1; return VK_SUCCESS;
    case 59: h.alternateSelected = 0; return VK_SUCCESS;
    case 53: {
      HpglInitialize(s);
      // The pairs are read only while flagsC bit 0x02 is clear, which code 54 sets and clears. The
      // last pair of kind 4 with value 0 or 1 counts, and a 1 on a page already marked stops the
      // stream.
      if (!(s->flagsC & 0x02) && n >= 2) {
        int32_t last = -1;
        for (size_t i = 0; i + 1 < n; i += 2)
          if (I(c.params[i] + 0.1) == 4) {
            const int32_t v = I(c.params[i + 1] + 0.1);
            if (v == 0 || v == 1) last = v;
          }
        if (last == 1 && (s->flagsA & kFlagAMarked)) h.stop = 1;
      }
      return VK_SUCCESS;
    }
    case 54:
      if (c.params.empty() || c.params[0] >= 0) s->flagsC |= 0x02;
      else s->flagsC &= static_cast<uint8_t>(~0x02);
      return VK_SUCCESS;
    case 40:
    case 41:
    case 55:
      if (c.code == 41 && !(s->flagsD & 0x20) && (s->flagsD & 0x08)) s->flagsD &= static_cast<uint8_t>(~0x04);
      // The escapes back to PCL and the reset end here. The cursor takes over the pen's place so
      // that PCL goes on from there, and the rest of the block is not run by this call.
      s->flagsB &= static_cast<uint8_t>(~kFlagBHpglStream);
      MoveCursorToPen(s);
      *leave = true;
      return VK_SUCCESS;
    case 48: {
      if (n == 4) {
        VecPoint p[2] = {{c.params[0], c.params[1], 0, 0}, {c.params[2], c.params[3], 0, 0}};
        // The corners may be in user units, while SetHpglWindow wants page dots with y going up.
        PlotterToPage(s, p, 2);
        const double r[4] = {p[0].x, p[0].y, p[1].x, p[1].y};
        return SetHpglWindow(s, r);
      }
      // Inside a job whose picture frame was placed, the frame is the clip
      // limit: a frame reaching below the text area keeps its lower part.
      if (!(s->flagsB & kFlagBHpglStream) && (s->flagsD & 0x10)) return EnterHpgl2Context(s);
      return SetHpglWindow(s, nullptr);
    }
    default: return VK_SUCCESS;  // TD, AC, CO and codes not acted on
  }
}

}  // namespace

// Reads one command from i and returns the bytes used, separators and stray bytes included. Zero
// means nothing is left or a NUL was met. Unknown input is used up with code -1, so the caller can
// go on. "PA10,20;" gives code 6, parameters 10 and 20, and 8 bytes.
int32_t ParseHpglCommand(const uint8_t* t, int32_t n, int32_t i, HpglCommand* c) {
  c->code = -1;
  c->params.clear();
  c->text.clear();
  const int32_t start = i;
  for (;;) {
    while (i < n && (Space(t[i]) || t[i] == '!' || t[i] == ';')) ++i;
    if (i >= n || t[i] == 0) return i - start;
    if (t[i] == 0x1B) {
      if (i + 1 < n && t[i + 1] == 'E') {
        c->code = 55;
        return i + 2 - start;
      }
      if (i + 1 < n && t[i + 1] == '%') {
        int32_t j = i + 2;
        if (j < n && t[j] == 'A') {
          c->code = 40;
          return j + 1 - start;
        }
        // Other characters before the A are used up too, but leave the code at -1.
        if (j + 1 < n && t[j + 1] == 'A') {
          if (t[j] == '0') c->code = 40;
          else if (t[j] == '1') c->code = 41;
          return j + 2 - start;
        }
        if (j < n && t[j] == 'B') {
          c->code = 54;
          return j + 1 - start;
        }
        if (j + 1 < n && Digit(t[j]) && t[j + 1] == 'B') {
          c->code = 54;
          c->params.push_back(t[j] - '0');
          return j + 2 - start;
        }
        if (j + 2 < n && t[j + 2] == 'B') {
          c->code = 54;
          // Two characters before the B are read as a signed number, so "-1" gives -1, for which
          // StateCommand clears its flag instead of setting it.
          if (t[j] == '+' || t[j] == '-' || Digit(t[j])) {
            char b[3] = {static_cast<char>(t[j]), static_cast<char>(t[j + 1]), 0};
            c->params.push_back(std::strtod(b, nullptr));
          }
          return j + 3 - start;
        }
      }
      ++i;  // any other escape: one byte
      continue;
    }
    if (!Upper(t[i]) || !FirstLetter(static_cast<char>(t[i]))) {
      if (Upper(t[i]) && i + 1 < n && Letter(t[i + 1])) {
        // Unknown mnemonic: consumed with its parameters.
        i = ParseParameters(t, n, i + 2, &c->params);
        c->params.clear();
        return i - start;
      }
      ++i;
      continue;
    }
    if (i + 1 >= n) return n - start;
    const int32_t code = CodeOf(static_cast<char>(t[i]), static_cast<char>(t[i + 1]));
    i += 2;
    if (code < 0) {
      i = ParseParameters(t, n, i, &c->params);
      c->params.clear();
      return i - start;
    }
    c->code = code;
    switch (code) {
      case 0: return i - start;
      case 19: {
        const uint8_t term = 0;  // the state's terminator is applied by the caller
        (void)term;
        return i - start;  // the label is read by the caller, who knows the terminator
      }
      case 21:
        // The byte is taken whatever it is, even a letter, a space or a semicolon, since it may
        // become the label terminator.
        if (i < n) c->text.push_back(static_cast<char>(t[i++]));
        return i - start;
      case 60:
        // SM takes the next byte as its symbol; SM; ends symbol mode.
        if (i < n && t[i] != ';' && !Space(t[i]) && t[i] != 0x1B) c->text.push_back(static_cast<char>(t[i++]));
        if (i < n && t[i] == ';') ++i;
        return i - start;
      case 28: {
        while (i < n && t[i] != ';' && t[i] != 0) c->text.push_back(static_cast<char>(t[i++]));
        if (i < n && t[i] == ';') ++i;
        // The encoded data is kept raw, as its bytes can look like letters and digits. The
        // semicolon is put back so that the text ends with one even when the block was cut short.
        c->text.push_back(';');
        return i - start;
      }
      case 39:
        while (i < n && Space(t[i])) ++i;
        // The quoted text is skipped as a whole, or its words would be run as commands.
        if (i < n && t[i] == '"') {
          ++i;
          while (i < n && t[i] != '"') ++i;
          if (i < n) ++i;
        }
        return ParseParameters(t, n, i, &c->params) - start;
      default: return ParseParameters(t, n, i, &c->params) - start;
    }
  }
}

// A label runs to the terminator, ";", a double quote or the block's end.
static int32_t ReadLabel(const uint8_t* t, int32_t n, int32_t i, uint8_t term, std::string* out) {
  while (i < n && t[i] != term && t[i] != ';' && t[i] != '"' && t[i] != 0) out->push_back(static_cast<char>(t[i++]));
  // The character that ended the label is swallowed, but a NUL stays. The next ParseHpglCommand
  // call then returns 0 and ends the run.
  if (i < n && t[i] != 0) ++i;
  return i;
}

// Runs one block: ParseHpglCommand cuts a command, then HpglDrawCommand or StateCommand carries it
// out. The state stays in s->hpgl from block to block, and once stop is set further blocks are
// ignored.
int RunHpgl2(PclInterpreterState* s, const uint8_t* block, int32_t length) {
  HpglState& h = s->hpgl;
  if (h.stop || length <= 0) return VK_SUCCESS;
  h.inHpgl = 1;
  h.frameBottom = h.frameTop + h.frameHeight;
  HpglCommand c;
  int32_t at = 0;
  int st = VK_SUCCESS;
  bool leave = false;
  int32_t commands = 0;
  while (at < length && !h.stop && !leave) {
    // A long plot answers the host's stop within a few thousand commands.
    if ((++commands & 4095) == 0 && s->status) {
      st = Filter_PollStatus(s->status);
      if (st != VK_SUCCESS) break;
    }
    const int32_t used = ParseHpglCommand(block, length, at, &c);
    // No bytes used means a NUL or the end of the data; without this exit the loop would stand
    // still.
    if (used <= 0) break;
    const int32_t commandAt = at;
    at += used;
    if (c.code == 19) {
      const int32_t before = at;
      at = ReadLabel(block, length, at, h.terminator, &c.text);
      (void)before;
    }
    // PU, PD, PA and PR build up one pending path. Other known commands must first have it drawn,
    // or a new pen, width or scale would change lines that came before it.
    if (c.code != 4 && c.code != 5 && c.code != 6 && c.code != 7 && c.code >= 0) {
      st = FlushPenPath(s);
      if (st != VK_SUCCESS) break;
    }
    if (c.code < 0) {
      h.lastUnrecognised = 1;
      continue;
    }
    switch (c.code) {
      case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
      case 17: case 19: case 26: case 27: case 28: case 36: case 38: case 46: case 47: case 49:
        st = HpglDrawCommand(s, c, block, commandAt);
        break;
      default:
        st = StateCommand(s, c, &leave);
        break;
    }
    h.lastUnrecognised = 0;
    h.lastCode = c.code;
    if (st != VK_SUCCESS) break;
  }
  // The last path is drawn even after a stop or an error. Its own failure is reported only when
  // nothing went wrong earlier, and inHpgl stays set until it is done.
  const int fl = FlushPenPath(s);
  h.inHpgl = 0;
  if (st == VK_SUCCESS && fl != VK_SUCCESS) st = fl;
  return st;
}

void HpglInitialize(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  h.standard = DefaultFont();
  h.alternate = h.standard;
  h.alternateSelected = 0;
  h.penDown = 0;
  h.relative = 0;
  h.lineType = 0;
  h.terminator = 3;
  h.symbol = 0;
  h.pos = VecPoint{};
  h.polygonMode = -1;
  h.pathPoints.clear();
  h.pathTypes.clear();
  h.widthUnit = 0;
  GrowPens(&h, 8);
  // The width unit has been set back to millimetres above, and must be before this line, so 0.35
  // gives 4 dots. Only pens 0 and 1 are reset; the others keep their width and colour.
  h.pens[0].width = h.pens[1].width = PenWidthDots(s, 0.35);
  h.pens[0].colour = 0xFFFFFF;
  h.pens[1].colour = 0;
  h.penCount = 8;
  // Pen 1 (black) until the plot selects one: a plot that draws without SP
  // shows its lines, as plotter drivers and viewers draw it, not in white.
  h.pen = 1;
  h.fill = {1, 0xFFFFFF, 0};
  h.rotation = 0;
  // Character sizes survive an IN; only those still at zero get the 40 units.
  if (h.charWidth == 0) h.charWidth = 40;
  if (h.charHeight == 0) h.charHeight = 40;
  h.isoLeft = h.isoBottom = 0.5;
  h.scaleType = -1;
  for (double& w : h.window) w = 0;
  IrDefault(s);
  h.dirty = 1;
}

void ResetScalingPoints(PclInterpreterState* s) { IrDefault(s); }

// Lays the frame over the text area. If the margins leave less than one dot, the page's width or
// the rest of its length is used. P1 and P2 stay where they were until ResetScalingPoints or an
// IN, IP or IR sets them.
void SetDefaultPictureFrame(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  h.frameLeft = OriginX(s);
  h.frameTop = OriginY(s);
  h.frameWidth = s->pageWidth - 2 * s->leftBoundary;
  if (h.frameWidth < 1) h.frameWidth = s->pageWidth;
  h.frameHeight = s->textBottom - h.frameTop;
  if (h.frameHeight < 1) h.frameHeight = s->pageLength - h.frameTop;
  h.dirty = 1;
}

// Loads the first eight pens from the host's options, with widths taken as they are. A later IN
// replaces pens 0 and 1 again.
int SetPenSetup(PclInterpreterState* s, const PclPenOptions* o) {
  if (!o) return VK_ERR_NULL_POINTER;
  HpglState& h = s->hpgl;
  GrowPens(&h, 8);
  for (int i = 0; i < 8; ++i) {
    h.pens[static_cast<size_t>(i)].width = o->PenWidth[i];
    h.pens[static_cast<size_t>(i)].colour = o->PenColor[i] & 0xFFFFFF;
  }
  h.penCount = 8;
  h.penColourFlag = (o->Flags & 1) ? 1 : 0;
  return VK_SUCCESS;
}

// Changes the points in place. They are in user units while SC is in force and in plotter units
// otherwise, and come out in dots from the page's lower left corner with y going up.
void PlotterToPage(PclInterpreterState* s, VecPoint* p, int32_t count) {
  EnsureTransform(s);
  const double* m = s->hpgl.m;
  for (int32_t i = 0; i < count; ++i) {
    const double x = p[i].x, y = p[i].y;
    p[i].x = m[0] * x + m[2] * y + m[4];
    p[i].y = m[1] * x + m[3] * y + m[5];
  }
}

double PlotterLengthToPage(PclInterpreterState* s, double length) {
  // Measures a segment along y, so the shift to the frame cancels out and, when the axes scale
  // differently, the y factor counts. The square is capped at 4.0e18, which keeps the length at or
  // below 2e9, within a 32-bit int.
  VecPoint p[2] = {{0, 0, 0, 0}, {0, length, 0, 0}};
  PlotterToPage(s, p, 2);
  const double d2 = (p[1].x - p[0].x) * (p[1].x - p[0].x) + (p[1].y - p[0].y) * (p[1].y - p[0].y);
  return std::floor(std::sqrt(std::fmin(d2, 4.0e18)));
}

// The inverse of PlotterToPage, but its input has y going down from the page's top, as the PCL
// cursor has. It turns y over, takes off the shift and solves the two equations by the
// determinant.
void PclToPlotterPoint(PclInterpreterState* s, VecPoint* p) {
  EnsureTransform(s);
  const double* m = s->hpgl.m;
  const double det = m[0] * m[3] - m[1] * m[2];
  const double x = p->x, y = s->pageLength - p->y;
  if (std::isfinite(det) && std::fabs(det) > 1e-12) {
    const double dx = x - m[4], dy = y - m[5];
    p->x = (m[3] * dx - m[2] * dy) / det;
    p->y = (m[0] * dy - m[1] * dx) / det;
    return;
  }
  // A matrix without a usable inverse leaves only the frame and P1 to place the point by. Here
  // pageLength - y is the y that was passed in.
  const HpglState& h = s->hpgl;
  const double bottom = h.frameTop + h.frameHeight;
  p->x = (p->x - h.frameLeft) * kDotsToPlotter - h.p1x;
  p->y = (bottom - (s->pageLength - y)) * kDotsToPlotter - h.p1y;
}

void MovePenToCursor(PclInterpreterState* s) {
  VecPoint p{s->cursorX + OriginX(s), s->cursorY + OriginY(s), 0, 0};
  PclToPlotterPoint(s, &p);
  // A point that is not finite or is very far out leaves the pen where it was.
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e12 && std::fabs(p.y) < 1e12) {
    s->hpgl.pos.x = p.x;
    s->hpgl.pos.y = p.y;
  }
}

void MoveCursorToPen(PclInterpreterState* s) {
  // Works on a copy, since PlotterToPage overwrites its points and the pen must stay in its own
  // units.
  VecPoint p = s->hpgl.pos;
  PlotterToPage(s, &p, 1);
  s->cursorX = p.x - OriginX(s);
  s->cursorY = s->pageLength - p.y - OriginY(s);
}

// Adds a clip rectangle to the drawing, given in page dots with y going up and its corners in
// either order; null stands for the text area. Rectangles that are not finite, empty or equal to
// the last one add nothing and still count as success.
int SetHpglWindow(PclInterpreterState* s, const double* rectangle) {
  HpglState& h = s->hpgl;
  double r[4];
  if (rectangle) {
    for (int i = 0; i < 4; ++i) r[i] = rectangle[i];
  } else {
    r[0] = OriginX(s);
    r[1] = s->pageLength - OriginY(s);
    r[2] = s->leftBoundary + s->printableWidth;
    r[3] = s->pageLength - s->textBottom;
  }
  for (double v : r)
    if (!std::isfinite(v)) return VK_SUCCESS;
  if (h.hasWindow && r[0] == h.lastWindow[0] && r[1] == h.lastWindow[1] && r[2] == h.lastWindow[2] &&
      r[3] == h.lastWindow[3])
    return VK_SUCCESS;
  if (!s->drawing) return VK_SUCCESS;
  // Equal corners make no window at all.
  if (r[0] == r[2] || r[1] == r[3]) return VK_SUCCESS;
  int st = EnsurePclLayer(s);
  if (st != VK_SUCCESS) return st;
  const double x0 = std::fmin(r[0], r[2]), x1 = std::fmax(r[0], r[2]);
  const double y0 = std::fmin(r[1], r[3]), y1 = std::fmax(r[1], r[3]);
  VecPoint pts[4] = {{x0, y0, 0, 0}, {x0, y1, 0, 0}, {x1, y1, 0, 0}, {x1, y0, 0, 0}};
  uint8_t types[4] = {6, 2, 2, 3};
  VecPolyDrawObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_POLYDRAW;
  o.header.flags = 16;
  o.points = pts;
  o.types = types;
  o.count = 4;
  o.pen.uStructSize = sizeof o.pen;
  o.pen.u.log = {5, 0, 0, 0};
  o.brush.uStructSize = sizeof o.brush;
  o.brush.u.plain = {1, 0, 0};
  VecObject handle{};
  st = V_VecAddObjectA(s->drawing, &s->layer, VEC_KIND_POLYDRAW, &o, &handle);
  if (st != VK_SUCCESS) return st;
  // The window is remembered only after it was added, so a failed one can be tried again. The
  // corners are kept as given, which means that the same rectangle with its corners swapped counts
  // as new.
  for (int i = 0; i < 4; ++i) h.lastWindow[i] = r[i];
  h.hasWindow = 1;
  h.windows.push_back(handle);
  return VK_SUCCESS;
}

void RemoveHelperObjects(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  if (s->drawing)
    for (VecObject& o : h.windows) V_VecDeleteObject(s->drawing, &o, 0);
  h.windows.clear();
  // Forgetting the last window matters: otherwise the next SetHpglWindow call with the same
  // corners would add nothing, though its object is gone.
  h.hasWindow = 0;
}

int EnterHpgl2Context(PclInterpreterState* s) {
  const HpglState& h = s->hpgl;
  // Clips to the picture frame, with its top and bottom turned over for y going up. For pageLength
  // 3300, frameTop 150 and frameHeight 3000 they are 3150 and 150.
  const double r[4] = {h.frameLeft, s->pageLength - h.frameTop, h.frameLeft + h.frameWidth,
                       s->pageLength - (h.frameTop + h.frameHeight)};
  return SetHpglWindow(s, r);
}

int LeaveHpgl2Context(PclInterpreterState* s) {
  const double inset = s->hpglInset;
  // Back in PCL the clip is the whole page less hpglInset on each side, whatever the frame was.
  const double r[4] = {inset, s->pageLength - inset, s->pageWidth - inset, inset};
  return SetHpglWindow(s, r);
}

int HpglHasDrawingCommands(const uint8_t* block, int32_t length, int32_t* found) {
  if (!found) return VK_ERR_NULL_POINTER;
  *found = 0;
  if (!block || length <= 0) return VK_SUCCESS;
  HpglCommand c;
  int32_t at = 0;
  // Cuts commands with the same parser as RunHpgl2 but runs none and keeps no state. The first
  // listed code settles the answer, so a PA counts even if the pen would be up.
  while (at < length) {
    const int32_t used = ParseHpglCommand(block, length, at, &c);
    if (used <= 0) break;
    at += used;
    if (c.code == 19) {
      std::string label;
      at = ReadLabel(block, length, at, 3, &label);
    }
    switch (c.code) {
      case 6: case 9: case 10: case 11: case 14: case 17: case 19: case 26: case 27: case 28: case 38: case 46:
      case 47: case 49: *found = 1; return VK_SUCCESS;
      default: break;
    }
  }
  return VK_SUCCESS;
}
