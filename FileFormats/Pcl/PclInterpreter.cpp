// The PCL 5 main loop: one page read from its start record, escape sequences
// dispatched, text runs drawn, personalities switched. The page scan runs
// the same loop without drawing, so that page starts and the state they
// inherit are exactly where the loads find them.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "FilterContract.h"
#include "PclState.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

constexpr int kPageDone = 2;

enum Personality { kPjl = 0, kPcl = 1, kHpgl = 2 };

struct Loop {
  PclInterpreterState* s;
  PclStream* in;
  FilterFileInfo* info;
  std::string text;
  int personality = kPcl;
  bool firstUel = true;
  bool pageComplete = false;
  int32_t overlayDepth = 0;  // frame depth of a running overlay, 0 none
  bool scanning = false;
  int32_t marks = 0;  // page content seen (the scan's content flag)
};

void Mark(Loop* L) {
  L->s->flagsA |= kFlagAMarked;
  ++L->marks;
}

void CarriageReturn(PclInterpreterState* s) { s->cursorX = s->leftMargin - s->leftBoundary - s->appliedLeft; }

// Draws the pending run (no CR or LF inside: those are handled as they come).
int FlushTextRun(Loop* L) {
  if (L->text.empty()) return VK_SUCCESS;
  PclInterpreterState* s = L->s;
  if (!L->scanning) {
    // Raster rows come before the text that follows them.
    const int st = FlushPendingRaster(s);
    if (st != VK_SUCCESS) return st;
  }
  s->flagsA |= kFlagATextDrawn;
  std::string run;
  run.reserve(L->text.size());
  for (char c : L->text)
    if (c != 0) run.push_back(c);
  L->text.clear();
  bool content = false;
  for (char c : run)
    if (c != ' ' && c != '\t') content = true;
  if (!content) {
    // Spaces only move the cursor.
    s->cursorX += static_cast<double>(run.size()) * s->hmi;
    return VK_SUCCESS;
  }
  Mark(L);
  if (L->scanning) return VK_SUCCESS;
  s->flushingText = 1;
  const int st = DrawTextRun(s, reinterpret_cast<const uint8_t*>(run.data()), static_cast<int32_t>(run.size()));
  s->flushingText = 0;
  return st <= 0 ? st : VK_SUCCESS;
}

// Line feed: 2 when it skips the perforation onto the next page.
int AdvanceLine(Loop* L) {
  PclInterpreterState* s = L->s;
  const double step = s->vmi > 0 ? s->vmi : 50;
  s->cursorY += step;
  if (s->cursorY + s->topMargin > s->textBottom && (s->flagsD & kFlagDPerfSkip)) {
    // A line feed whose second following byte is a form feed leaves the
    // page to that form feed.
    uint8_t a = 0, b = 0;
    int got = 0;
    if (ReadStreamByte(L->in, &a) == VK_SUCCESS) {
      ++got;
      if (ReadStreamByte(L->in, &b) == VK_SUCCESS) ++got;
    }
    for (int i = 0; i < got; ++i) UnreadStreamByte(L->in);
    if (got == 2 && b == 0x0C) return VK_SUCCESS;
    s->cursorY = 0.75 * step;
    s->flagsE |= kFlagEHome;
    ++s->ejectCount;
    return kPageDone;
  }
  return VK_SUCCESS;
}

void EjectPage(Loop* L) {
  ++L->s->ejectCount;
  uint8_t b = 0;
  if (ReadStreamByte(L->in, &b) == VK_SUCCESS) {
    if (b == kEsc) L->s->flagsA &= static_cast<uint8_t>(~kFlagAMarked);
    UnreadStreamByte(L->in);
  }
}

bool Contains(const std::string& hay, const char* needle) { return hay.find(needle) != std::string::npos; }

std::string Upper(std::string t) {
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return t;
}

int PostScriptRequested(Loop* L) {
  L->s->flagsA |= kFlagAPostScript;
  if (L->info) L->info->Flags = 0x40000000u;
  return VK_ERR_FORMAT;
}

// PJL: the block up to the next ESC (or the end of ENTER LANGUAGE=PCLXL).
int RunPjl(Loop* L) {
  std::string block;
  uint8_t b = 0;
  int st;
  while ((st = ReadStreamByte(L->in, &b)) == VK_SUCCESS) {
    if (b == kEsc) {
      UnreadStreamByte(L->in);
      break;
    }
    // The block is bounded by the file; keep only what the commands need.
    if (block.size() < (1u << 20)) block.push_back(static_cast<char>(b));
    const size_t n = block.size();
    if (n >= 3 && block[n - 3] == 'X' && block[n - 2] == 'L') break;
  }
  L->s->flagsB |= kFlagBPjlRead;
  int32_t endOfJob = 0;
  // NUL bytes would end the block early for the parser; they carry nothing.
  for (char& c : block)
    if (c == 0) c = ' ';
  const int parsed = ParsePjlBlock(L->s, block.c_str(), &endOfJob);
  if (parsed != VK_SUCCESS) return parsed;
  if (L->s->flagsA & kFlagAPostScript) return PostScriptRequested(L);
  if (endOfJob) L->pageComplete = true;
  L->personality = kPcl;
  return st == VK_SUCCESS ? VK_SUCCESS : st;
}

// An HP-GL/2 block: the bytes up to the next escape, drawn unless scanning.
int RunHpgl(Loop* L) {
  std::string block;
  // PS sizes a plot's page only when nothing was drawn before the block.
  const uint8_t marked = L->s->flagsA & kFlagAMarked;
  // The scan needs only whether the block carries ink, not its bytes.
  bool ink = false;
  const int st = ReadStreamUntil(L->in, kEsc, L->scanning ? nullptr : &block, &ink);
  if (ink) Mark(L);
  L->personality = kPcl;
  if (!L->scanning && !block.empty() && block.size() < 0x7FFFFFFFu) {
    const uint8_t after = L->s->flagsA & kFlagAMarked;
    L->s->flagsA = static_cast<uint8_t>((L->s->flagsA & ~kFlagAMarked) | marked);
    // Inside a PCL job the plot is clipped to the picture frame and what follows
    // to the page inset; a plot file's page is made around its plot and is not clipped.
    const bool framed = !(L->s->flagsB & kFlagBHpglStream);
    int run = framed ? EnterHpgl2Context(L->s) : VK_SUCCESS;
    if (run == VK_SUCCESS)
      run = RunHpgl2(L->s, reinterpret_cast<const uint8_t*>(block.data()), static_cast<int32_t>(block.size()));
    if (framed && (run == VK_SUCCESS || run == 2)) {
      const int left = LeaveHpgl2Context(L->s);
      if (left != VK_SUCCESS) run = left;
    }
    L->s->flagsA |= after;
    if (run == 2) {
      // PG ends the page of a plot stream.
      if (L->s->flagsB & kFlagBHpglStream) L->pageComplete = true;
    } else if (run != VK_SUCCESS) {
      return run;
    }
    if (L->s->flagsB & kFlagBHpglStream) L->personality = kHpgl;
  }
  return st;
}

// A macro window used up: back to the caller, its environment given back
// when the call saved it. False when the end is not a macro's.
bool ReturnFromWindow(Loop* L) {
  PclStream* in = L->in;
  if (in->remaining > 0 || in->frame.macroId == 0) return false;
  const bool saved = in->frame.environmentSaved != 0;
  uint64_t env[67];
  if (!ReturnFromMacro(in, saved ? env : nullptr)) return false;
  if (saved) RestoreEnvironment(L->s, env);
  if (in->frame.macroId == 0) L->s->inMacro = 0;
  if (L->overlayDepth > 0 && MacroFrameDepth(in) < L->overlayDepth) {
    L->overlayDepth = 0;
    L->pageComplete = true;
  }
  return true;
}

int Uel(Loop* L) {
  if (L->firstUel) {
    L->firstUel = false;
    const int64_t pos = StreamPosition(L->in);
    const int64_t rem = L->in->remaining;
    char ahead[301] = {};
    int64_t n = rem < 300 ? rem : 300;
    if (n > 0) {
      ReadStreamBlock(L->in, ahead, n);
      if (Contains(Upper(std::string(ahead, static_cast<size_t>(n))), "ENTER LANGUAGE=POSTSCRIPT"))
        return PostScriptRequested(L);
    }
    L->in->position = pos;
    L->in->remaining = rem;
  }
  L->personality = kPjl;
  return VK_SUCCESS;
}

int Dispatch(Loop* L, int code) {
  PclInterpreterState* s = L->s;
  PclStream* in = L->in;
  if (code != kPclNoSequence && code != kPclEndOfData && code != kPclReset && code != kPclUel && code != kPclPercent &&
      !(s->flagsA & kFlagAPjlLanguage))
    s->flagsB &= static_cast<uint8_t>(~kFlagBHpglStream);
  if (!L->scanning && code != kPclNoSequence && code != kPclRasterData && code != kPclRasterControl) {
    const int st = FlushPendingRaster(s);
    if (st != VK_SUCCESS) return st;
  }
  switch (code) {
    case kPclNoSequence: return 0;
    case kPclEndOfData:
      // A macro body ends inside its stop command: the caller goes on.
      if (ReturnFromWindow(L)) return VK_SUCCESS;
      L->pageComplete = true;
      return VK_SUCCESS;
    case kPclUnknown:
      // Data of commands not acted on never becomes text.
      if (!s->seq.twoCharacter && s->seq.paramChar == '&' && (s->seq.groupChar == 'b' || s->seq.groupChar == 'p'))
        return SkipCommandData(s, in);
      return VK_SUCCESS;
    case kPclReset: ResetPrinterState(s); return VK_SUCCESS;
    case kPclUel: return Uel(L);
    case kPclPercent:
      if (s->seq.groupCount == 1) {
        const ParameterGroup& g = s->seq.groups[0];
        if (g.terminator == 'b') {
          if (g.value >= 0) s->flagsC |= 0x02;
          else s->flagsC &= static_cast<uint8_t>(~0x02);
          // ESC % 1 B: the pen starts at the PCL cursor.
          if (g.intValue == 1 && !L->scanning) MovePenToCursor(s);
          L->personality = kHpgl;
        } else if (g.terminator == 'a') {
          L->personality = kPcl;
          // ESC % 1 A: the PCL cursor goes to the pen.
          if (g.intValue == 1 && !L->scanning) MoveCursorToPen(s);
        }
      }
      return VK_SUCCESS;
    case kPclCursorMargins: return HandleCursorAndMargins(s, in);
    case kPclUnderline: return HandleUnderline(s, in);
    case kPclMacroPushPop: return HandleMacroAndPushPop(s, in);
    case kPclLineTermination: return HandleLineTermination(s, in);
    case kPclPageSetup: return HandlePageSetup(s, in);
    case kPclSkipData:
    case kPclSkipDataO: return SkipCommandData(s, in);
    case kPclFlushPages: return HandleFlushPages(s, in);
    case kPclUnit: return HandleUnitOfMeasure(s, in);
    case kPclPrimarySymbolSet: return HandlePrimarySymbolSet(s, in);
    case kPclPrimaryFont: return HandlePrimaryFontCommands(s, in);
    case kPclSecondaryFont: return HandleSecondaryFontCommands(s, in);
    case kPclDotPosition: return HandleDotPosition(s, in);
    case kPclClearMargins: return ClearHorizontalMargins(s, in);
    case kPclPalette: return HandlePaletteCommands(s, in);
    case kPclColor: return HandleColorCommands(s, in);
    case kPclRectanglePattern: return HandleRectangleAndPattern(s, in);
    case kPclSecondarySymbolSet: return HandleSecondarySymbolSet(s, in);
    case kPclRasterData:
      for (int32_t i = 0; i < s->seq.groupCount; ++i)
        if (s->seq.groups[i].terminator == 'w' && s->seq.groups[i].intValue > 0) Mark(L);
      return L->scanning ? VK_SUCCESS : HandleRasterData(s);
    case kPclRasterResolution: return L->scanning ? IgnoreCommand(s, in) : HandleRasterResolution(s);
    case kPclRasterControl:
      for (int32_t i = 0; i < s->seq.groupCount; ++i)
        if (s->seq.groups[i].terminator == 'a') Mark(L);
      return L->scanning ? VK_SUCCESS : HandleRasterControl(s);
    default: return IgnoreCommand(s, in);
  }
}

bool KnownSymbolSet(int32_t value) {
  for (int32_t v : {14, 53, 277, 309, 341, 373, 450, 501, 565, 629})
    if (v == value) return true;
  return false;
}

// One step of the PCL personality for the byte in hand.
int PclByte(Loop* L, uint8_t b) {
  PclInterpreterState* s = L->s;
  if (b == kEsc || (s->flagsB & kFlagBHpglStream)) {
    int st = FlushTextRun(L);
    if (st != VK_SUCCESS) return st;
    const int32_t primarySet = s->primary.symbolSet, secondarySet = s->secondary.symbolSet;
    const int code = ClassifyEscapeSequence(s, L->in);
    if (L->scanning) {
      // The page list keeps only the symbol sets that have tables.
      if (!KnownSymbolSet(s->primary.symbolSet)) s->primary.symbolSet = primarySet;
      if (!KnownSymbolSet(s->secondary.symbolSet)) s->secondary.symbolSet = secondarySet;
    }
    st = Dispatch(L, code);
    FreeSequenceData(&s->seq);
    return st;
  }
  switch (b) {
    case 0x0E:
    case 0x0F: {
      const bool primary = b == 0x0F;
      if (primary != ((s->flagsE & kFlagEPrimary) != 0)) {
        const int st = FlushTextRun(L);
        if (st != VK_SUCCESS) return st;
        if (primary) s->flagsE |= kFlagEPrimary;
        else s->flagsE &= static_cast<uint8_t>(~kFlagEPrimary);
      }
      return VK_SUCCESS;
    }
    case 0x0C: {
      const int st = FlushTextRun(L);
      if (st != VK_SUCCESS) return st;
      if (s->flagsB & kFlagBFfAddsCr) CarriageReturn(s);
      if (s->flagsA & kFlagAMarked) L->pageComplete = true;
      else EjectPage(L);
      return VK_SUCCESS;
    }
    case 0x0D: {
      int st = FlushTextRun(L);
      if (st != VK_SUCCESS) return st;
      CarriageReturn(s);
      if (s->flagsA & kFlagACrAddsLf) st = AdvanceLine(L);
      return st;
    }
    case 0x0A: {
      int st = FlushTextRun(L);
      if (st != VK_SUCCESS) return st;
      st = AdvanceLine(L);
      if (s->flagsA & kFlagALfAddsCr) CarriageReturn(s);
      return st;
    }
    default:
      // The run is drawn at the next control or sequence; bound it anyway.
      L->text.push_back(static_cast<char>(b));
      if (L->text.size() >= 65536) return FlushTextRun(L);
      return VK_SUCCESS;
  }
}

// Runs until the page completes or the input ends: 1, or a failure.
int RunPageBody(Loop* L) {
  PclInterpreterState* s = L->s;
  L->pageComplete = false;
  uint32_t steps = 0;
  while (!L->pageComplete) {
    int st;
    // A long job answers the host's stop between its commands.
    if ((++steps & 0xFFFF) == 0 && s->status && (st = Filter_PollStatus(s->status)) != VK_SUCCESS) return st;
    if (L->personality == kPjl) {
      st = RunPjl(L);
      if (st == VK_ERR_END_OF_DATA) L->pageComplete = true;
      else if (st != VK_SUCCESS) return st;
      continue;
    }
    if (L->personality == kHpgl) {
      st = RunHpgl(L);
      if (st == VK_ERR_END_OF_DATA) L->pageComplete = true;
      else if (st != VK_SUCCESS) return st;
      continue;
    }
    uint8_t b = 0;
    st = ReadStreamByte(L->in, &b);
    if (st == VK_ERR_END_OF_DATA) {
      if (L->in->frame.macroId != 0) {
        st = FlushTextRun(L);
        if (st != VK_SUCCESS) return st;
        if (ReturnFromWindow(L)) continue;
      }
      st = FlushTextRun(L);
      if (st != VK_SUCCESS) return st;
      L->pageComplete = true;
      return VK_ERR_END_OF_DATA;
    }
    if (st != VK_SUCCESS) return st;
    st = PclByte(L, b);
    if (st == kPageDone) {
      L->pageComplete = true;
      break;
    }
    if (st == VK_ERR_END_OF_DATA) {
      FlushTextRun(L);
      L->pageComplete = true;
      return st;
    }
    if (st != VK_SUCCESS) return st;
    if (s->ejectCount > 1) L->pageComplete = true;
  }
  return VK_SUCCESS;
}

// The first macro enabled as overlay runs when a page completes, in a fresh
// overlay environment that the call saves and gives back.
int RunPage(Loop* L) {
  const int st = RunPageBody(L);
  if (L->scanning || (st != VK_SUCCESS && st != VK_ERR_END_OF_DATA)) return st;
  PclInterpreterState* s = L->s;
  const int32_t m = OverlayMacro(s);
  if (m < 0 || MacroFrameDepth(L->in) != 0) return st;
  const PclMacroRecord rec = s->macros[static_cast<size_t>(m)];
  uint64_t env[67];
  SaveEnvironment(s, env);
  const double cx = s->cursorX, cy = s->cursorY;
  ResetOverlayEnvironment(s);
  if (CallMacroStream(L->in, rec.id, rec.start, rec.length, env) != VK_SUCCESS) {
    RestoreEnvironment(s, env);
    return st;
  }
  const int32_t ejects = s->ejectCount;
  s->ejectCount = 1;
  L->overlayDepth = 1;
  L->pageComplete = false;
  const int ov = RunPageBody(L);
  L->overlayDepth = 0;
  // An overlay that ends the page early leaves its frames behind: close them.
  while (L->in->frame.macroId != 0) {
    L->in->remaining = 0;
    if (!ReturnFromWindow(L)) break;
  }
  s->ejectCount = ejects;
  s->cursorX = cx;
  s->cursorY = cy;
  L->pageComplete = true;
  if (ov != VK_SUCCESS && ov != VK_ERR_END_OF_DATA && ov != kPageDone) return ov;
  return st;
}

// The downloads a page inherits, replayed from the scan's log.
void ReplayResources(PclInterpreterState* s, const PageStartRecord& r) {
  if (r.resources) {
    const size_t n = r.resourceCount < r.resources->size() ? r.resourceCount : r.resources->size();
    for (size_t i = 0; i < n; ++i) {
      const PclResourceEvent& ev = (*r.resources)[i];
      switch (ev.kind) {
        case kResPattern: StorePattern(s, ev.offset, static_cast<int32_t>(ev.length), ev.a); break;
        case kResMacroDefine:
        case kResMacroOverlay:
        case kResMacroClearOverlays:
        case kResMacroSelect: ApplyMacroEvent(s, ev); break;
        default: ApplyFontEvent(s, ev); break;
      }
    }
  }
  s->currentMacro = -1;
  if (r.hasCurrentMacro) {
    auto it = s->macroIndex.find(r.macroId);
    if (it != s->macroIndex.end()) s->currentMacro = it->second;
  }
}

void RestorePageStart(PclInterpreterState* s, const PageStartRecord& r) {
  if (r.paperSize != 0 || r.orientation != 0) {
    s->paperSize = r.paperSize;
    s->orientation = r.orientation;
    ApplyPageFormat(s);
  }
  s->pageWidth = r.pageWidth;
  s->pageLength = r.pageLength;
  s->logicalLength = r.pageLength;
  s->printableWidth = r.pageWidth - s->leftBoundary;
  s->textBottom = r.textBottom;
  s->topMargin = r.topMargin;
  s->leftMargin = r.leftMargin;
  s->leftRegistration = r.leftRegistration;
  s->topRegistration = r.topRegistration;
  if (r.leftRegistration != 0 || r.topRegistration != 0) ApplyRegistration(s, r.orientation, true, true);
  s->hmi = r.hmi;
  s->vmi = r.vmi;
  if (r.hmiFollowsFont) s->flagsD |= kFlagDHmiFollowsFont;
  else s->flagsD &= static_cast<uint8_t>(~kFlagDHmiFollowsFont);
  if (r.perforationSkip) s->flagsD |= kFlagDPerfSkip;
  else s->flagsD &= static_cast<uint8_t>(~kFlagDPerfSkip);
  if (r.primaryActive) s->flagsE |= kFlagEPrimary;
  else s->flagsE &= static_cast<uint8_t>(~kFlagEPrimary);
  s->flagsE |= kFlagEHome;
  s->primary = r.primary;
  s->secondary = r.secondary;
  s->patternId = r.patternId;
  s->softFontId = r.softFontId;
  s->characterCode = r.characterCode;
  s->unitFactor = r.unitFactor;
  s->cursorX = s->leftMargin - s->leftBoundary - s->appliedLeft;
  s->cursorY = 0.75 * s->vmi;
  if (r.lineTermination != 0) SetLineTermination(s, r.lineTermination);
}

PageStartRecord Snapshot(const PclInterpreterState* s, int64_t offset) {
  PageStartRecord r{};
  r.pageOffset = offset;
  r.paperSize = s->paperSize;
  r.orientation = s->orientation;
  r.hmi = s->hmi;
  r.vmi = s->vmi;
  r.leftMargin = s->leftMargin;
  r.topMargin = s->topMargin;
  r.textBottom = s->textBottom;
  r.leftRegistration = s->leftRegistration;
  r.topRegistration = s->topRegistration;
  r.pageWidth = s->pageWidth;
  r.pageLength = s->pageLength;
  r.cursorY = 0.75 * s->vmi;
  r.options = s->options;
  r.primaryActive = (s->flagsE & kFlagEPrimary) ? 1 : 0;
  r.perforationSkip = (s->flagsD & kFlagDPerfSkip) ? 1 : 0;
  r.primary = s->primary;
  r.secondary = s->secondary;
  r.rasterResolution = s->rasterResolution;
  r.unitFactor = s->unitFactor;
  r.patternId = s->patternId;
  r.lineTermination = s->lineTermination;
  r.softFontId = s->softFontId;
  r.characterCode = s->characterCode;
  r.hmiFollowsFont = (s->flagsD & kFlagDHmiFollowsFont) ? 1 : 0;
  r.resources = s->log;
  r.resourceCount = s->log ? s->log->size() : 0;
  r.hasCurrentMacro = s->currentMacro >= 0 && s->currentMacro < static_cast<int32_t>(s->macros.size()) ? 1 : 0;
  r.macroId = r.hasCurrentMacro ? s->macros[static_cast<size_t>(s->currentMacro)].id : 0;
  return r;
}

// Paper size -1: the page is the standard size around the drawn objects,
// within the load options' bounds.
void FitPageToContent(PclInterpreterState* s) {
  VecPoint a{}, b{};
  if (V_VecGetObjectParallelogram(s->drawing, nullptr, &a, &b, 0) != VK_SUCCESS) return;
  const double lowY = std::fmin(a.y, b.y) - 75, highX = std::fmax(a.x, b.x) + 75;
  if (!(highX > 75) || !std::isfinite(lowY)) return;
  const double oldLength = s->pageLength;
  double w = highX, l = oldLength - lowY;
  RoundUpToStandardSize(&w, &l);
  auto bound = [](double v, double minInches, double maxInches) {
    const double lo = minInches * 300, hi = maxInches * 300;
    if (hi > 0 && lo > hi) return v;
    if (v < lo) v = lo;
    if (hi > 0 && v > hi) v = hi;
    return v;
  };
  w = bound(w, s->options.MinWidth, s->options.MaxWidth);
  l = bound(l, s->options.MinHeight, s->options.MaxHeight);
  s->pageWidth = w;
  s->pageLength = l;
  VecPoint lo{0, oldLength - l, 0, 0}, hi{w, oldLength, 0, 0};
  V_VecSetParallelogram(s->drawing, &lo, &hi);
}

void SetPageRectangle(PclInterpreterState* s) {
  if (!s->drawing) return;
  if (s->options.PaperSize == -1 && (s->textObjects > 0 || s->hpgl.objects > 0 || s->bitmapObjects > 0)) {
    // Window objects are not content.
    RemoveHelperObjects(s);
    FitPageToContent(s);
    V_VecSetOrigin(s->drawing, nullptr);
    V_VecSetCamera(s->drawing, nullptr);
    return;
  }
  VecPoint lo{0, 0, 0, 0}, hi{s->pageWidth, s->pageLength, 0, 0};
  V_VecSetParallelogram(s->drawing, &lo, &hi);
  // The view follows the new rectangle.
  V_VecSetOrigin(s->drawing, nullptr);
  V_VecSetCamera(s->drawing, nullptr);
}

}  // namespace

void InitInterpreterState(PclInterpreterState* s, const PclLoadOptions& options) {
  s->options = options;
  s->seq.groups.reserve(16);
  ResetPrinterState(s);
}

int ReleaseInterpreterState(PclInterpreterState* s) {
  if (!s) return VK_SUCCESS;
  ResetRasterState(s);
  FreeSequenceData(&s->seq);
  s->seq.groupCount = 0;
  return VK_SUCCESS;
}

PageStartRecord DefaultPageStart(const PclLoadOptions& options) {
  PclInterpreterState s;
  InitInterpreterState(&s, options);
  return Snapshot(&s, 0);
}

int InterpretPclPage(PclInterpreterState* s, void*, FilterFileInfo* info, VKRHANDLE file, int32_t pclXl,
                     const PageList* list, int32_t currentPage) {
  if (pclXl) return VK_ERR_NOT_AVAILABLE;
  PageStartRecord rec = DefaultPageStart(s->options);
  if (list && !list->empty()) {
    const int32_t i = currentPage >= 1 && currentPage <= static_cast<int32_t>(list->size())
                          ? currentPage - 1
                          : static_cast<int32_t>(list->size()) - 1;
    rec = (*list)[static_cast<size_t>(i)];
  }
  s->pageNumber = currentPage;
  auto stream = std::unique_ptr<PclStream>(new PclStream());
  Loop L{s, stream.get(), info};
  L.personality = (s->flagsB & kFlagBHpglStream) ? kHpgl : kPcl;
  s->flagsA &= static_cast<uint8_t>(~kFlagAMarked);
  s->ejectCount = 1;
  ResetPrinterState(s);
  s->file = file;
  s->log.reset();
  s->softFonts = PclSoftFontTable{};
  s->macros.clear();
  s->macroIndex.clear();
  s->positions.clear();
  s->patterns.clear();
  RestorePageStart(s, rec);
  ReplayResources(s, rec);
  if (rec.pageOffset < 0) {
    // A blank page: nothing to read, but it keeps its size.
    SetPageRectangle(s);
    return VK_SUCCESS;
  }
  OpenPageStream(stream.get(), file, rec.pageOffset);
  int st = RunPage(&L);
  int flushed = FlushPendingRaster(s);
  if ((s->raster.cmyk || s->raster.rgb) && flushed == VK_SUCCESS) flushed = EndColorRaster(s);
  if (st == VK_SUCCESS || st == VK_ERR_END_OF_DATA || st == kPageDone) st = flushed == VK_SUCCESS ? st : flushed;
  CloseMacroFrames(stream.get());
  SetPageRectangle(s);
  if (st == VK_ERR_END_OF_DATA || st == kPageDone) st = VK_SUCCESS;
  return st;
}

int BuildPageList(VKRHANDLE file, const PclLoadOptions& options, PageList* list, int32_t hpglStream) {
  list->clear();
  const int64_t saved = V_RedirectedSeek(file, 0, VK_SEEK_CUR);
  QuickScanPlotPages(file, options, list);
  if (!list->empty()) {
    if (saved >= 0) V_RedirectedSeek(file, saved, VK_SEEK_SET);
    return VK_SUCCESS;
  }
  PclInterpreterState s;
  InitInterpreterState(&s, options);
  s.file = file;
  s.log = std::make_shared<PclResourceLog>();
  if (hpglStream) s.flagsB |= kFlagBHpglStream;
  auto stream = std::unique_ptr<PclStream>(new PclStream());
  Loop L{&s, stream.get(), nullptr};
  L.scanning = true;
  L.personality = hpglStream ? kHpgl : kPcl;
  OpenPageStream(stream.get(), file, 0);
  list->push_back(Snapshot(&s, 0));
  int st = VK_SUCCESS;
  // Every page start is a record: a job of n form feeds makes n + 1 of them,
  // bounded by the file's size.
  for (;;) {
    L.marks = 0;
    s.ejectCount = 1;
    s.flagsA &= static_cast<uint8_t>(~kFlagAMarked);
    st = RunPage(&L);
    const bool ended = st == VK_ERR_END_OF_DATA || stream->remaining <= 0;
    if (st != VK_SUCCESS && st != VK_ERR_END_OF_DATA) break;
    if (L.marks == 0 && !ended) list->back().pageOffset = -1;
    if (ended) {
      // Trailing pages without content are not pages.
      if (L.marks == 0 && list->size() >= 2) {
        list->pop_back();
        if (list->size() >= 2 && list->back().pageOffset == -1) list->pop_back();
      }
      st = VK_SUCCESS;
      break;
    }
    list->push_back(Snapshot(&s, StreamPosition(stream.get())));
  }
  CloseMacroFrames(stream.get());
  ReleaseInterpreterState(&s);
  if (saved >= 0) V_RedirectedSeek(file, saved, VK_SEEK_SET);
  if (st != VK_SUCCESS) {
    // A failing scan keeps the pages found before it.
    if (list->size() > 1) {
      list->pop_back();
      return VK_SUCCESS;
    }
    return st;
  }
  return VK_SUCCESS;
}
