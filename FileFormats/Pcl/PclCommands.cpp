// PCL 5 command handlers: cursor, margins, page format, unit of measure, line
// termination, font selection and the printer reset.
#include <cmath>

#include "PclState.h"
#include "vkstatus.h"

namespace {

// Sizes are upright and in 1/300 inch: code 2 is 2550 by 3300, which is 8.5 by 11 inches.
// Landscape callers swap the two sides themselves.
struct PageSize {
  int32_t code;
  double width, length;
};
constexpr PageSize kPageSizes[] = {{1, 2175, 3150}, {2, 2550, 3300}, {3, 2550, 4200}, {6, 3300, 5100},
                                   {26, 2480, 3507}, {27, 3507, 4960}, {80, 1162, 2250}, {81, 1237, 2850},
                                   {90, 1299, 2598}, {91, 1913, 2704}, {100, 2078, 2952}};

bool Landscape(int32_t orientation) { return orientation == 1 || orientation == 3; }

// Counts a page just when something was drawn on it. Clearing the flag makes a second call
// harmless, so several commands in a row that end the page count it once.
void EndPageIfMarked(PclInterpreterState* s) {
  if (s->flagsA & kFlagAMarked) {
    ++s->ejectCount;
    s->flagsA &= static_cast<uint8_t>(~kFlagAMarked);
  }
}

bool PrimaryActive(const PclInterpreterState* s) { return (s->flagsE & kFlagEPrimary) != 0; }

void DefaultSelection(FontSelection* f) {
  *f = FontSelection{};
  f->typeface = 4099;
  f->height = 8;
  f->pitch = 12;
  f->weight = 400;
}

}  // namespace

// An unknown code leaves both outputs as they were. ApplyPageFormat and ResetPrinterState rely on
// this: they fill in the default size first and ignore the result.
bool PageSizeForCode(int32_t code, double* width, double* length) {
  for (const PageSize& p : kPageSizes) {
    if (p.code == code) {
      *width = p.width;
      *length = p.length;
      return true;
    }
  }
  return false;
}

bool IsMetricPageSize(int32_t code) { return code == 26 || code == 27 || code == 90 || code == 91 || code == 100; }

int32_t MapStrokeWeight(int32_t value) {
  static const int32_t kWeights[15] = {100, 100, 100, 200, 300, 300, 300, 400, 600, 600, 700, 800, 900, 900, 900};
  // The range -7 to 7 maps to indexes 0 to 14, so 0 gives 400 and 3 gives 700. Values outside it
  // fall back to 400.
  return value >= -7 && value <= 7 ? kWeights[value + 7] : 400;
}

// Takes the first listed size that holds the page, turned if the page is wider than long. 2100 by
// 3000 becomes 2175 by 3150; 2500 by 3400 is too long for 2550 by 3300 and becomes 2550 by 4200. A
// result of 1 means a size matched, even if the page already had it.
int RoundUpToStandardSize(double* width, double* length) {
  static const double kSizes[9][2] = {{1162, 2250}, {1237, 2850}, {1299, 2598}, {1913, 2704}, {2078, 2952},
                                      {2175, 3150}, {2480, 3507}, {2550, 3300}, {2550, 4200}};
  const double w = *width, l = *length;
  for (const auto& s : kSizes) {
    if (w <= l && w <= s[0] && l <= s[1]) {
      *width = s[0];
      *length = s[1];
      return 1;
    }
    if (w > l && w <= s[1] && l <= s[0]) {
      *width = s[1];
      *length = s[0];
      return 1;
    }
  }
  // Larger pages snap side by side, each within its own range: 3000 by 4700 becomes 3300 by 5100.
  // The first width test wins where the ranges overlap, so 3507 is reached just from widths above
  // 3300.
  if (w <= l) {
    bool changed = false;
    if (w >= 2925 && w <= 3300) *width = 3300, changed = true;
    else if (w >= 3028.5 && w <= 3507) *width = 3507, changed = true;
    if (l >= 4650 && l <= 5100) *length = 5100, changed = true;
    return changed ? 1 : 0;
  }
  bool changed = false;
  if (w >= 4650 && w <= 5100) *width = 5100, changed = true;
  if (l >= 2925 && l <= 3300) *length = 3300, changed = true;
  return changed ? 1 : 0;
}

int SetLineTermination(PclInterpreterState* s, int32_t mode) {
  // The flags are cleared first so that modes replace each other and do not add up. An unknown
  // mode therefore returns 0 with the state of mode 0 in force.
  s->flagsA &= static_cast<uint8_t>(~(kFlagACrAddsLf | kFlagALfAddsCr));
  s->flagsB &= static_cast<uint8_t>(~kFlagBFfAddsCr);
  s->lineTermination = 0;
  switch (mode) {
    case 0: return 1;
    case 1: s->flagsA |= kFlagACrAddsLf; break;
    case 2: s->flagsA |= kFlagALfAddsCr; s->flagsB |= kFlagBFfAddsCr; break;
    case 3: s->flagsA |= kFlagACrAddsLf | kFlagALfAddsCr; s->flagsB |= kFlagBFfAddsCr; break;
    default: return 0;
  }
  s->lineTermination = mode;
  return 1;
}

// The registration offsets move the logical page on the physical one, so
// they act along the physical width (left) and length (top). Turned a
// quarter (landscape, 90 degrees counter-clockwise), the logical X runs up
// the physical length: a positive top offset moves the page against X and
// the left offset along Y; three quarters turned, the other way round.
void ApplyRegistration(PclInterpreterState* s, int32_t orientation, bool left, bool top) {
  const bool landscape = Landscape(orientation);
  const double sign = orientation == 1 ? -1 : 1;
  // The two bools name the registration that changed, and just the value depending on it is
  // recomputed. In orientation 1 a top offset of 10 gives appliedLeft -10 and a left offset of 10
  // gives appliedTop 10; orientation 3 flips both signs.
  if (landscape ? top : left) s->appliedLeft = landscape ? sign * s->topRegistration : s->leftRegistration;
  if (landscape ? left : top) {
    s->appliedTop = s->topOffset = landscape ? -sign * s->leftRegistration : s->topRegistration;
    // The logical end of the page moves with the top offset, because HandleDotPosition limits the
    // cursor against it.
    s->logicalLength = s->topOffset + s->pageLength;
  }
}

// Derives margins and text area from the page size, orientation and paper code, so callers must
// set these first. Margins and registration set by earlier commands are lost.
void ResetPageFormat(PclInterpreterState* s) {
  s->flagsD &= static_cast<uint8_t>(~kFlagDHmiFollowsFont);
  s->leftRegistration = s->appliedLeft = s->topRegistration = s->appliedTop = s->topOffset = 0;
  s->vmi = 50;
  s->hmi = 30;
  s->leftBoundary = Landscape(s->orientation) ? 60 : 75;
  // Metric sizes have a slightly smaller boundary: 71 upright and 59 turned. For code 26 upright
  // the printable width is 2480 - 71 = 2409.
  if (IsMetricPageSize(s->paperSize)) s->leftBoundary -= Landscape(s->orientation) ? 1 : 4;
  s->leftMargin = s->leftBoundary;
  s->logicalLength = s->pageLength;
  s->printableWidth = s->pageWidth - s->leftBoundary;
  s->rightMargin = s->printableWidth;
  s->topMargin = 150;
  s->textBottom = s->pageLength - 150;
  // The picture frame follows the text area: a landscape page's HP-GL/2
  // was drawn into the portrait frame of the reset.
  SetDefaultPictureFrame(s);
}

void ApplyPageFormat(PclInterpreterState* s) {
  double w = s->defaultWidth, l = s->defaultLength;
  // Looks the size up afresh instead of swapping the current sides, so repeated orientation
  // commands cannot turn the page twice. The orientation must already be stored when this runs.
  PageSizeForCode(s->paperSize, &w, &l);
  if (Landscape(s->orientation)) {
    const double t = w;
    w = l;
    l = t;
  }
  s->pageWidth = w;
  s->pageLength = l;
  ResetPageFormat(s);
  // A page size or orientation change disables automatic overlays.
  ClearOverlays(s);
}

void DefaultPageSize(const PclLoadOptions& o, double* width, double* length) {
  if (o.PaperSize == -2) {
    *width = o.CustomWidth * 300;
    *length = o.CustomHeight * 300;
  } else if (o.PaperSize == -1) {
    // The order of the tests matters. Minimum 0 and maximum 10 first give 25 * 300 = 7500, then
    // the maximum lowers it to 3000. A minimum above the maximum is tested last and overrides the
    // earlier result with 7500. A maximum of 0 sets no limit.
    const double wMin = o.MinWidth, wMax = o.MaxWidth, lMin = o.MinHeight, lMax = o.MaxHeight;
    *width = 300 * std::fmax(wMin, 25);
    if (wMax > 0 && wMax < std::fmax(wMin, 25)) *width = 300 * wMax;
    if (wMax > 0 && wMin > wMax) *width = 7500;
    *length = 300 * std::fmax(lMin, 100);
    if (lMax > 0 && lMax < std::fmax(lMin, 100)) *length = 300 * lMax;
    if (lMax > 0 && lMin > lMax) *length = 30000;
  } else if (!PageSizeForCode(o.PaperSize, width, length)) {
    *width = 2550;
    *length = 3300;
  }
  // Sizes from the host's options stay within a sane page.
  if (!(*width >= 1 && *width <= 300000)) *width = 2550;
  if (!(*length >= 1 && *length <= 300000)) *length = 3300;
}

// Resets fonts, spacing, units and line-ending flags but leaves page size, margins, orientation
// and cursor alone. ResetPrinterState uses it as one step and handles those itself.
void ResetOverlayEnvironment(PclInterpreterState* s) {
  s->rasterResolution = 75;
  s->unitFactor = s->savedUnitFactor = 1;
  s->flagsA &= static_cast<uint8_t>(~(kFlagACrAddsLf | kFlagALfAddsCr));
  s->flagsB &= static_cast<uint8_t>(~kFlagBFfAddsCr);
  DefaultSelection(&s->primary);
  DefaultSelection(&s->secondary);
  s->softFontId = 0;
  s->flagsE |= kFlagEPrimary;
  // 50 units are six lines per inch and 30 units ten characters per inch, at 300 units to the
  // inch.
  s->vmi = 50;
  s->hmi = 30;
  s->flagsD &= static_cast<uint8_t>(~kFlagDHmiFollowsFont);
  s->flagsD |= kFlagDPerfSkip;
}

// The order counts: the page size is settled before ResetPageFormat derives the margins from it,
// and VMI is reset before the cursor is placed by it.
void ResetPrinterState(PclInterpreterState* s) {
  s->flagsE |= kFlagEPrimary;
  s->lineTermination = 0;
  s->hpglInset = 50;
  ResetOverlayEnvironment(s);
  s->flagsD |= 0x03 | kFlagDPerfSkip;
  s->patternType = 0;
  ResetColourState(s);
  s->printDirection = 0;
  s->dirCos = 1;
  s->dirSin = 0;
  s->orientation = 0;
  s->underline = 0;
  double w = 0, l = 0;
  DefaultPageSize(s->options, &w, &l);
  // The default is taken from the options just while none is stored, so a size already held
  // survives later resets.
  if (s->defaultWidth < 1) s->defaultWidth = w;
  if (s->defaultLength < 1) s->defaultLength = l;
  if (s->options.PaperSize >= 0) s->paperSize = s->options.PaperSize;
  s->pageWidth = s->defaultWidth;
  s->pageLength = s->defaultLength;
  // A known paper code replaces the default size; otherwise the sides assigned above stay.
  PageSizeForCode(s->paperSize, &s->pageWidth, &s->pageLength);
  if (Landscape(s->options.Orientation)) {
    s->orientation = 1;
    const double t = s->pageWidth;
    s->pageWidth = s->pageLength;
    s->pageLength = t;
  }
  ResetPageFormat(s);
  SetDefaultPictureFrame(s);
  HpglInitialize(s);
  ResetRasterState(s);
  s->flagsE |= kFlagEHome;
  s->cursorX = 0;
  // The first baseline lies three quarters of a line down, at 37.5 for a VMI of 50. The home flag
  // set above lets a later VMI command move it again.
  s->cursorY = 0.75 * s->vmi;
  if (s->pclLevel == 0) s->pclLevel = 5;
  // Content drawn before the reset still counts as a page of its own.
  EndPageIfMarked(s);
}

// An explicit value switches off following the font; otherwise the flag would still mark HMI as
// due from the font.
void SetHmi(PclInterpreterState* s, double value) {
  s->hmi = value;
  s->flagsD &= static_cast<uint8_t>(~kFlagDHmiFollowsFont);
}

void MoveCursorRelative(PclInterpreterState* s, double dx, double dy) {
  s->cursorX += dx;
  s->cursorY += dy;
}

void TransformByPrintDirection(const PclInterpreterState* s, double* x, double* y) {
  if (s->printDirection == 0) return;
  // Both results are computed before either is stored, since each needs the old x and y. At 90
  // degrees the cosine is 0 and the sine -1, so (10, 0) becomes (0, -10), which is up the page.
  const double nx = *x * s->dirCos - *y * s->dirSin;
  const double ny = *x * s->dirSin + *y * s->dirCos;
  *x = nx;
  *y = ny;
}

void BuildGrayPalette(PclInterpreterState* s) {
  for (int i = 0; i < 20; ++i) {
    // The product is cut to an integer: step 1 gives 12 and step 19 gives 243, so the ramp stops
    // short of 255.
    const auto v = static_cast<uint8_t>(static_cast<int>(i * 12.8));
    s->grayPalette[i][0] = s->grayPalette[i][1] = s->grayPalette[i][2] = v;
    s->grayPalette[i][3] = 0;
  }
}

// A plot drawn mostly in white pens is meant for a dark background.
bool HasManyWhiteStrokes(const PclInterpreterState* s) {
  if (!s || s->hpgl.segments <= 0) return false;
  // True above three white segments in ten: 3 of 10 is not enough, 4 of 10 is. The 64-bit products
  // keep large counts from overflowing.
  return static_cast<int64_t>(s->hpgl.whiteSegments) * 10 > static_cast<int64_t>(s->hpgl.segments) * 3;
}

int HandleCursorAndMargins(PclInterpreterState* s, PclStream*) {
  // Groups take effect in the order written, so a later one sees the cursor, HMI or direction left
  // by an earlier one. A signed value moves the cursor relatively in the cases that test
  // signPresent.
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    switch (g.terminator) {
      case 'c': {
        const double x = g.value * s->hmi;
        s->cursorX = g.signPresent ? s->cursorX + x : x;
        s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
        break;
      }
      case 'h': {
        // Converts decipoints, 720 to the inch, to 300 to the inch: 720 / 2.4 = 300.
        const double x = g.value / 2.4;
        s->cursorX = g.signPresent ? s->cursorX + x : x;
        s->relativeDecipoint = g.signPresent;
        s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
        break;
      }
      case 'v': {
        const double y = g.value / 2.4;
        s->cursorY = g.signPresent ? s->cursorY + y : y;
        s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
        break;
      }
      case 'r':
        // Rows are absolute even when signed. Row 0 lands on the same 0.75 line as the home
        // position.
        s->cursorY = (g.value + 0.75) * s->vmi;
        s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
        break;
      case 'l':
        if (g.value >= 0) {
          // HMI is brought up to date first because the margin is counted in columns. With HMI 30
          // and boundary 75, column 10 puts the margin at 375 and pushes the cursor to at least
          // 300, as cursorX leaves out the boundary and the applied offset.
          UpdateHmiFromFont(s, nullptr, 0);
          s->leftMargin = s->leftBoundary + s->appliedLeft + g.value * s->hmi;
          if (s->cursorX < s->leftMargin - s->leftBoundary - s->appliedLeft)
            s->cursorX = s->leftMargin - s->leftBoundary - s->appliedLeft;
        }
        break;
      case 'p':
        if (g.isInteger && g.intValue % 90 == 0) {
          int32_t d = g.intValue % 360;
          // The remainder keeps the sign in C++, so -90 needs the added 360 to become 270.
          if (d < 0) d += 360;
          if (d != s->printDirection) {
            s->printDirection = d;
            // Rotation by minus the direction: text runs up for 90.
            const double rad = -d * 3.14159265358979323846 / 180.0;
            // Rounding gives exact 0, 1 or -1; otherwise the cosine of a quarter turn is a tiny
            // non-zero number and relative moves would drift.
            s->dirCos = std::round(std::cos(rad));
            s->dirSin = std::round(std::sin(rad));
          }
        }
        break;
      case 'g':
        EndPageIfMarked(s);
        break;
      default:
        break;
    }
  }
  return VK_SUCCESS;
}

int HandleUnderline(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    if (s->seq.groups[i].terminator == '`') s->underline = 0;
    else if (s->seq.groups[i].terminator == 'd') s->underline = 1;
  }
  return VK_SUCCESS;
}

int HandleLineTermination(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    if (g.terminator == 'g') SetLineTermination(s, g.intValue);
    else if (g.terminator == 'h') SetHmi(s, g.value * 2.5);
  }
  return VK_SUCCESS;
}

int HandlePageSetup(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    switch (g.terminator) {
      case 'a': {
        // The two sizes just serve to test the code; ApplyPageFormat looks them up again. An
        // unknown code neither ends the page nor changes the format.
        double w, l;
        if (PageSizeForCode(g.intValue, &w, &l)) {
          EndPageIfMarked(s);
          s->paperSize = g.intValue;
          ApplyPageFormat(s);
        }
        break;
      }
      case 'o':
        // An error return leaves the remaining groups of the sequence unapplied, while those
        // before it keep their effect.
        if (g.intValue < 0 || g.intValue > 3) return VK_ERR_FORMAT;
        s->orientation = g.intValue;
        ApplyPageFormat(s);
        break;
      case 'p':
        EndPageIfMarked(s);
        if (s->vmi > 0 && g.value > 0 && g.value * s->vmi <= 300000) {
          // Page length is given in lines: 66 lines at VMI 50 make 3300.
          s->pageLength = s->vmi * g.value;
          ResetPageFormat(s);
        }
        break;
      case 'c':
        if (g.value >= 0 && g.value <= 1e6) {
          // VMI comes in 1/48 inch, so 8 gives 50. While the cursor is still at home it follows
          // the new line height.
          s->vmi = g.value / 48 * 300;
          if (s->flagsE & kFlagEHome) s->cursorY = 0.75 * s->vmi;
        }
        break;
      case 'd':
        // 0 lines per inch would make VMI infinite: keep it.
        if (g.value > 0 && g.value <= 1e6) s->vmi = 300 / g.value;
        break;
      case 'e':
        if (s->vmi > 0 && g.value >= 0 && s->textBottom - s->topMargin >= s->vmi * g.value) {
          const double nm = s->vmi * g.value;
          // cursorY counts from the top margin, so it is shifted to keep its place on the page.
          // Going from margin 150 to 300, a cursor at 37.5 becomes -112.5, and both mean 187.5. It
          // has to run before topMargin is overwritten.
          s->cursorY = s->topMargin + s->cursorY - nm;
          s->topMargin = nm;
          s->textBottom = s->logicalLength - 150;
        }
        break;
      case 'f':
        if (s->vmi > 0 && g.value >= 0 && s->topMargin + s->vmi * g.value < s->pageLength)
          s->textBottom = s->topMargin + s->vmi * g.value;
        break;
      case 'h':
        if (g.intValue >= 0 && g.intValue <= 6) EndPageIfMarked(s);
        break;
      case 'l':
        if (g.intValue != 0 && g.intValue != 1) return VK_ERR_FORMAT;
        // The margins are reset just when the setting changes; repeating the current value keeps
        // margins set in between.
        if (((s->flagsD & kFlagDPerfSkip) != 0) != (g.intValue == 1)) {
          if (g.intValue) s->flagsD |= kFlagDPerfSkip;
          else s->flagsD &= static_cast<uint8_t>(~kFlagDPerfSkip);
          s->topMargin = 150;
          s->textBottom = s->pageLength - 150;
        }
        break;
      case 'u':
        s->leftRegistration = g.value / 2.4;
        ApplyRegistration(s, s->orientation, true, false);
        break;
      case 'z':
        s->topRegistration = g.value / 2.4;
        ApplyRegistration(s, s->orientation, false, true);
        break;
      default:
        break;
    }
  }
  return VK_SUCCESS;
}

// Passes over the data of W fields with a positive count. A failed skip is returned at once, as
// the stream position is then no longer known to match the commands.
int SkipCommandData(PclInterpreterState* s, PclStream* in) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    if (g.terminator == 'w' && g.intValue > 0) {
      const int st = SkipStreamBytes(in, g.intValue);
      if (st != VK_SUCCESS) return st;
    }
  }
  return VK_SUCCESS;
}

int SkipUnbuiltCommand(PclInterpreterState* s, PclStream* in) {
  // Data the parser did not read itself (fonts, patterns, palettes, macros'
  // W fields) is passed over; the bytes never become text.
  if (s->seq.paramChar == '*' && s->seq.groupChar == 'b') return VK_SUCCESS;
  return SkipCommandData(s, in);
}

int HandleFlushPages(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i)
    if (s->seq.groups[i].terminator == 'f') EndPageIfMarked(s);
  return VK_SUCCESS;
}

int HandleUnitOfMeasure(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    // Stores units per inch over 300, so 600 gives 2. Values outside 90 to 7200 are ignored, which
    // also keeps the factor above zero for the division in HandleDotPosition.
    if (g.terminator == 'd' && g.value >= 90 && g.value <= 7200) s->unitFactor = g.value / 300;
  }
  return VK_SUCCESS;
}

int HandlePrimarySymbolSet(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    if (g.terminator == 'x') {
      // The id selects a font until a typeface command in FontCommands clears byId. fontById
      // tracks the primary font alone, so the secondary handler leaves it untouched.
      s->primary.fontId = g.intValue;
      s->primary.byId = 1;
      s->fontById = 1;
    }
  }
  return VK_SUCCESS;
}

namespace {

int FontCommands(PclInterpreterState* s, PclStream* in, bool primary) {
  FontSelection& f = primary ? s->primary : s->secondary;
  // Settings are stored for either font, but HMI and its flag change just when the font being set
  // is the one in use.
  const bool active = primary == PrimaryActive(s);
  bool hmiSet = false;
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    bool followsFont = false;
    switch (g.terminator) {
      case 'v':
        f.height = g.value;
        followsFont = true;
        break;
      case 'b':
        f.weight = MapStrokeWeight(g.intValue);
        followsFont = primary;
        break;
      case 'p':
        f.spacing = g.intValue;
        followsFont = true;
        break;
      case 's':
        f.style = g.intValue;
        followsFont = true;
        break;
      case 't':
        f.typeface = g.intValue;
        f.byId = 0;
        if (primary) s->fontById = 0;
        followsFont = true;
        break;
      case 'h': {
        double pitch = g.value;
        // A pitch of 0 takes the value of the group directly before it if that one ends in a quote
        // mark and is positive.
        if (pitch == 0 && i > 0 && s->seq.groups[i - 1].terminator == '"' && s->seq.groups[i - 1].value > 0)
          pitch = s->seq.groups[i - 1].value;
        f.pitch = pitch;
        if (active) {
          const double limit = primary ? 0 : 0.01;
          if (pitch > limit) {
            // The primary font keeps the fraction and the secondary is rounded to whole units:
            // pitch 16.67 gives about 17.996 for one and 18 for the other.
            SetHmi(s, primary ? 300 / pitch : std::floor(0.5 + 300 / pitch));
            hmiSet = true;
          } else {
            s->flagsD |= kFlagDHmiFollowsFont;
          }
        }
        break;
      }
      case 'w': {
        // ESC ( s # W carries a character, ESC ) s # W a font header.
        const int st = primary ? DownloadCharacterCommand(s, in, g.intValue)
                               : ReadSoftFontHeaderCommand(s, in, g.intValue);
        // An empty or malformed download is dropped; a short file ends the page.
        if (st != VK_SUCCESS && !(st == -1 && g.intValue == 0)) return st;
        if (!primary && active) followsFont = true;
        break;
      }
      default:
        break;
    }
    if (followsFont && active) s->flagsD |= kFlagDHmiFollowsFont;
  }
  // A pitch given anywhere in the sequence wins. In "10h12v" the height sets the follow flag again
  // after SetHmi cleared it, so it has to be cleared once more at the end.
  if (hmiSet) s->flagsD &= static_cast<uint8_t>(~kFlagDHmiFollowsFont);
  return VK_SUCCESS;
}

}  // namespace

int HandlePrimaryFontCommands(PclInterpreterState* s, PclStream* in) { return FontCommands(s, in, true); }

int HandleSecondaryFontCommands(PclInterpreterState* s, PclStream* in) { return FontCommands(s, in, false); }

int HandleDotPosition(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    // Divides by the unit factor to get 1/300 inch: 600 dots at factor 2 are 300 units.
    const double v = g.value / s->unitFactor;
    if (g.terminator == 'x') {
      if (!g.signPresent) {
        s->cursorX = v;
        s->relativeDecipoint = 0;
      } else {
        double dx = v, dy = 0;
        // Signed moves are turned with the print direction and can change both axes; unsigned
        // positions are taken along the page as they are.
        TransformByPrintDirection(s, &dx, &dy);
        MoveCursorRelative(s, dx, dy);
      }
      if (s->cursorX < 0) s->cursorX = 0;
      if (s->cursorX > s->printableWidth - s->leftBoundary) s->cursorX = s->printableWidth - s->leftBoundary;
      s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
    } else if (g.terminator == 'y') {
      if (!g.signPresent) {
        s->cursorY = v;
      } else {
        double dx = 0, dy = v;
        TransformByPrintDirection(s, &dx, &dy);
        MoveCursorRelative(s, dx, dy);
      }
      // cursorY may be negative down to minus the top margin, the top edge of the logical page.
      // The next test holds it at the lower end, with the registration offset taken into account.
      if (s->topMargin + s->cursorY < 0) s->cursorY = -s->topMargin;
      if (s->topOffset + s->topMargin + s->cursorY > s->logicalLength)
        s->cursorY = s->logicalLength - s->topMargin - s->topOffset;
      s->flagsE &= static_cast<uint8_t>(~kFlagEHome);
    } else if (g.terminator == 'p' && g.isInteger) {
      PushPopColourState(s, g.intValue);
    }
  }
  return VK_SUCCESS;
}

int HandleSecondarySymbolSet(PclInterpreterState* s, PclStream*) {
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    if (g.terminator == 'x') {
      s->secondary.fontId = g.intValue;
      s->secondary.byId = 1;
    }
  }
  return VK_SUCCESS;
}

int ClearHorizontalMargins(PclInterpreterState* s, PclStream*) {
  // Both margins include the applied offset, so a registration shift survives the clearing.
  // Without one, a 2550-wide page with boundary 75 gets 75 and 2475.
  s->leftMargin = s->leftBoundary + s->appliedLeft;
  s->rightMargin = s->appliedLeft + s->printableWidth;
  return VK_SUCCESS;
}

// Accepts the command and reads nothing, so any data bytes behind it would stay in the stream.
int IgnoreCommand(PclInterpreterState*, PclStream*) { return VK_SUCCESS; }
