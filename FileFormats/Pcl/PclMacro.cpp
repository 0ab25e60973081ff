// ESC & f: macros kept as windows of the input (defined by scanning for the
// stop command, replayed through the stream's macro frames), automatic
// overlays and the cursor position stack.
#include <cstring>

#include "PclState.h"
#include "vkstatus.h"

namespace {

// Records a macro change so that ApplyMacroEvent can replay it; without a log nothing is kept.
void Log(PclInterpreterState* s, uint8_t kind, int32_t a, int32_t b = 0, int64_t offset = 0, int64_t length = 0) {
  if (!s->log) return;
  PclResourceEvent ev;
  ev.kind = kind;
  ev.a = a;
  ev.b = b;
  ev.offset = offset;
  ev.length = length;
  s->log->push_back(ev);
}

int32_t FindMacro(const PclInterpreterState* s, int32_t id) {
  auto it = s->macroIndex.find(id);
  return it == s->macroIndex.end() ? -1 : it->second;
}

// Returns an index and not a pointer, because push_back may move the records. Nothing here removes
// one, so an index stays good. At kPclMaxMacros a new id is refused with -1, while known ids still
// resolve.
int32_t FindOrAddMacro(PclInterpreterState* s, int32_t id) {
  const int32_t i = FindMacro(s, id);
  if (i >= 0) return i;
  if (static_cast<int32_t>(s->macros.size()) >= kPclMaxMacros) return -1;
  PclMacroRecord r;
  r.id = id;
  s->macros.push_back(r);
  s->macroIndex[id] = static_cast<int32_t>(s->macros.size() - 1);
  return static_cast<int32_t>(s->macros.size() - 1);
}

}  // namespace

// The caller provides 67 words of 8 bytes, 536 in all; PclEnvironment has to fit into them and be
// copyable byte by byte. The space it does not use is zero.
void SaveEnvironment(const PclInterpreterState* s, uint64_t* words) {
  PclEnvironment e{};
  e.unitFactor = s->unitFactor;
  e.hmi = s->hmi;
  e.vmi = s->vmi;
  e.leftMargin = s->leftMargin;
  e.rightMargin = s->rightMargin;
  e.topMargin = s->topMargin;
  e.textBottom = s->textBottom;
  e.cursorX = s->cursorX;
  e.cursorY = s->cursorY;
  e.dirCos = s->dirCos;
  e.dirSin = s->dirSin;
  e.patternId = s->patternId;
  e.patternType = s->patternType;
  e.primary = s->primary;
  e.secondary = s->secondary;
  e.flagsA = s->flagsA;
  e.flagsB = s->flagsB;
  e.flagsD = s->flagsD;
  e.flagsE = s->flagsE;
  e.lineTermination = s->lineTermination;
  e.printDirection = s->printDirection;
  e.underline = s->underline;
  e.softFontId = s->softFontId;
  e.characterCode = s->characterCode;
  e.fontById = s->fontById;
  std::memset(words, 0, 67 * 8);
  std::memcpy(words, &e, sizeof e);
}

// Expects words filled by SaveEnvironment. Besides the fields named below, patternId and
// patternType are saved but not written back.
void RestoreEnvironment(PclInterpreterState* s, const uint64_t* words) {
  PclEnvironment e;
  std::memcpy(&e, words, sizeof e);
  s->unitFactor = e.unitFactor;
  s->hmi = e.hmi;
  s->vmi = e.vmi;
  s->leftMargin = e.leftMargin;
  s->rightMargin = e.rightMargin;
  s->topMargin = e.topMargin;
  s->textBottom = e.textBottom;
  s->dirCos = e.dirCos;
  s->dirSin = e.dirSin;
  // The page's marks, the current font choice and the cursor stay as the macro left them.
  const uint8_t keepA = kFlagAMarked | kFlagATextDrawn | kFlagAOwnsDrawing | kFlagAPostScript;
  // Saved bits outside keepA are joined with the present bits inside it, so a page marked during
  // the macro stays marked even if the saved flags say otherwise.
  s->flagsA = static_cast<uint8_t>((e.flagsA & ~keepA) | (s->flagsA & keepA));
  s->flagsB = e.flagsB;
  s->flagsD = e.flagsD;
  s->flagsE = static_cast<uint8_t>((e.flagsE & ~kFlagEHome) | (s->flagsE & kFlagEHome));
  s->lineTermination = e.lineTermination;
  s->printDirection = e.printDirection;
  s->underline = e.underline;
  s->softFontId = e.softFontId;
  s->characterCode = e.characterCode;
}

int32_t MacroFrameDepth(const PclStream* in) {
  if (in->frame.macroId == 0) return 0;
  int32_t depth = 1;
  for (const PclMacroFrame* f = in->frame.outer; f; f = f->outer) ++depth;
  return depth;
}

// The lowest index wins, which is the macro added first. A start of 0 means not defined yet, so an
// overlay enabled before its definition is passed over.
int32_t OverlayMacro(const PclInterpreterState* s) {
  for (size_t i = 0; i < s->macros.size(); ++i)
    if ((s->macros[i].flags & 0x04) && s->macros[i].start != 0) return static_cast<int32_t>(i);
  return -1;
}

void ClearOverlays(PclInterpreterState* s) {
  bool any = false;
  for (PclMacroRecord& m : s->macros) {
    any = any || (m.flags & 0x04);
    m.flags &= static_cast<uint8_t>(~0x04);
  }
  // An event is logged only if some overlay was really on.
  if (any) Log(s, kResMacroClearOverlays, 0);
}

int SelectMacroId(PclInterpreterState* s, int32_t id) {
  const int32_t i = FindOrAddMacro(s, id);
  // Past the macro limit the selection is dropped, and so are its controls.
  s->currentMacro = i;
  if (i >= 0) Log(s, kResMacroSelect, id);
  return VK_SUCCESS;
}

int ScanMacroDefinition(PclInterpreterState* s, PclStream* in, int32_t macro) {
  // A stop command "1x...0X" starts the next definition: a loop, not a recursion.
  for (;;) {
    if (macro < 0 || macro >= static_cast<int32_t>(s->macros.size())) return VK_SUCCESS;
    const int64_t start = StreamPosition(in);
    uint8_t prev = 0, b = 0;
    // lastAmpF starts far back, so that a 1X in the body cannot count as the stop before an &f has
    // been seen.
    int64_t count = 0, lastAmpF = -100;
    bool lower = false;
    for (;;) {
      const int st = ReadStreamByte(in, &b);
      // Running out of data returns before the record is touched, so an unfinished definition
      // leaves the macro as it was.
      if (st != VK_SUCCESS) return st;
      ++count;
      if (prev == '&' && (b == 'f' || b == 'F')) lastAmpF = count;
      // The stop is a 1 followed by X within 8 bytes of the f. In &f1X the distance is 2, in
      // &f12y1X it is 5, so a macro id may stand in between.
      if (prev == '1' && (b == 'X' || b == 'x') && count - lastAmpF <= 8) {
        lower = b == 'x';
        break;
      }
      prev = b;
    }
    const int64_t length = StreamPosition(in) - start - 2;
    // This reference holds only until the list grows. SelectMacroId below may add a record, so m
    // must not be used after the groups start to run.
    PclMacroRecord& m = s->macros[static_cast<size_t>(macro)];
    m.start = start;
    m.length = length > 0 ? length : 0;
    Log(s, kResMacroDefine, m.id, 0, m.start, m.length);
    if (!lower) return VK_SUCCESS;
    // The stop command goes on: its remaining groups act as ordinary controls.
    EscapeSequence seq;
    // The byte scan has already consumed this prefix, so it is filled in by hand before the
    // remaining groups are parsed.
    seq.paramChar = '&';
    seq.groupChar = 'f';
    int st = ParseParameterGroups(in, &seq);
    if (st != VK_SUCCESS) return st == VK_ERR_END_OF_DATA ? VK_SUCCESS : st;
    bool again = false;
    for (int32_t i = 0; i < seq.groupCount && st == VK_SUCCESS && !again; ++i) {
      const ParameterGroup& g = seq.groups[static_cast<size_t>(i)];
      if (g.terminator == 'x' && g.isInteger && g.intValue == 0) again = true;
      else if (g.terminator == 'x' && g.isInteger) st = MacroControl(s, in, g.intValue);
      else if (g.terminator == 'y' && g.isInteger) st = SelectMacroId(s, g.intValue);
    }
    FreeSequenceData(&seq);
    if (st != VK_SUCCESS || !again) return st;
    // Taken anew because a y group may have selected another macro: 1x5y0X goes on to define macro
    // 5. If that selection was refused, the index is -1 and the function returns.
    macro = s->currentMacro;
  }
}

// cur is null when no macro is selected or the last selection was refused; values 0 and 2 to 5
// then do nothing.
int MacroControl(PclInterpreterState* s, PclStream* in, int32_t value) {
  PclMacroRecord* cur =
      s->currentMacro >= 0 && s->currentMacro < static_cast<int32_t>(s->macros.size()) ? &s->macros[static_cast<size_t>(s->currentMacro)] : nullptr;
  switch (value) {
    case 0: return cur ? ScanMacroDefinition(s, in, s->currentMacro) : VK_SUCCESS;
    case 1:
      if (cur && cur->resumePosition != 0) SetStreamPosition(in, cur->resumePosition);
      if (s->inMacro && cur) {
        // callerId is an id and not an index, so it is looked up again to make the calling macro
        // current.
        const int32_t caller = FindMacro(s, cur->callerId);
        if (caller >= 0) s->currentMacro = caller;
      }
      s->topMargin = 3;
      s->inMacro = 0;
      return VK_SUCCESS;
    case 2:
    case 3: {
      // A start of 0 marks a macro without a definition, and running it is ignored.
      if (!cur || cur->start == 0) return VK_SUCCESS;
      // A macro that runs itself stops at a fixed depth: deeper calls are ignored.
      if (MacroFrameDepth(in) >= kPclMaxMacroDepth) return VK_SUCCESS;
      uint64_t env[67];
      // Only value 3 hands over a saved environment. With 2 there is none to go back to, so env is
      // left unfilled and null is passed.
      if (value == 3) SaveEnvironment(s, env);
      CallMacroStream(in, cur->id, cur->start, cur->length, value == 3 ? env : nullptr);
      if (s->savedUnitFactor != 0) s->unitFactor = s->savedUnitFactor;
      // Inside a macro, the one being called notes executingMacroId as its caller; a call from
      // outside sets that id instead.
      if (s->inMacro) cur->callerId = s->executingMacroId;
      else s->executingMacroId = cur->id;
      s->inMacro = 1;
      return VK_SUCCESS;
    }
    case 4:
      if (cur) {
        cur->flags |= 0x04;
        Log(s, kResMacroOverlay, cur->id, 1);
      }
      return VK_SUCCESS;
    case 5:
      if (cur) {
        cur->flags &= static_cast<uint8_t>(~0x04);
        Log(s, kResMacroOverlay, cur->id, 0);
      }
      return VK_SUCCESS;
    default: return VK_SUCCESS;
  }
}

// A pending raster is flushed first, so that it is finished with the state it was sent under,
// before a macro or cursor change. If that fails, no group is run.
int HandleMacroAndPushPop(PclInterpreterState* s, PclStream* in) {
  int st = FlushPendingRaster(s);
  if (st != VK_SUCCESS) return st;
  // The groups are copied first: a definition scan parses groups of its own.
  std::vector<ParameterGroup> groups(s->seq.groups.begin(), s->seq.groups.begin() + s->seq.groupCount);
  for (const ParameterGroup& g : groups) {
    if (g.terminator == 'x' && g.isInteger) {
      st = MacroControl(s, in, g.intValue);
      if (st != VK_SUCCESS) return st;
    } else if (g.terminator == 'y' && g.isInteger) {
      st = SelectMacroId(s, g.intValue);
      if (st != VK_SUCCESS) return st;
    } else if (g.terminator == 's') {
      // An empty stack first gets the present cursor, so a pop without a push leaves the cursor
      // where it is.
      if (s->positions.empty()) s->positions.emplace_back(s->cursorX, s->cursorY);
      if (g.intValue == 0) {
        // The stack is bounded; pushes past it are dropped.
        if (static_cast<int32_t>(s->positions.size()) < kPclMaxPushedPositions)
          s->positions.emplace_back(s->cursorX, s->cursorY);
      } else if (g.intValue == 1 && !s->positions.empty()) {
        s->cursorX = s->positions.back().first;
        s->cursorY = s->positions.back().second;
        s->positions.pop_back();
      }
    }
  }
  return VK_SUCCESS;
}

// Replays a logged change without logging it again or touching currentMacro. A select merely
// creates the record: replayed in log order from the same starting state, the records get the same
// indices, on which OverlayMacro's choice depends.
int ApplyMacroEvent(PclInterpreterState* s, const PclResourceEvent& ev) {
  switch (ev.kind) {
    case kResMacroSelect: FindOrAddMacro(s, ev.a); break;
    case kResMacroDefine: {
      const int32_t i = FindOrAddMacro(s, ev.a);
      if (i >= 0) {
        s->macros[static_cast<size_t>(i)].start = ev.offset;
        s->macros[static_cast<size_t>(i)].length = ev.length;
      }
      break;
    }
    case kResMacroOverlay: {
      const int32_t i = FindOrAddMacro(s, ev.a);
      if (i >= 0) {
        if (ev.b) s->macros[static_cast<size_t>(i)].flags |= 0x04;
        else s->macros[static_cast<size_t>(i)].flags &= static_cast<uint8_t>(~0x04);
      }
      break;
    }
    case kResMacroClearOverlays:
      for (PclMacroRecord& m : s->macros) m.flags &= static_cast<uint8_t>(~0x04);
      break;
    default: break;
  }
  return VK_SUCCESS;
}
