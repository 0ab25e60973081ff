// DrawingML presets compiled once into programs: guide formulas and path
// points whose operands are already resolved to numbers, built-ins, adjust
// values or earlier guides, so that drawing reads no text.
#ifndef VK_DML_PRESET_PROGRAM_H
#define VK_DML_PRESET_PROGRAM_H

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "DmlGeometry.h"

enum DmlOperandKind : int32_t {
  DmlRefZero = 0, DmlRefNumber, DmlRefBuiltIn, DmlRefAdjust, DmlRefGuide,
};

struct DmlOperandRef {
  int32_t kind = DmlRefZero;
  int32_t index = 0;   // built-in, adjust or guide number
  double number = 0;   // DmlRefNumber
};

struct DmlProgramGuide {
  DmlFormulaOperator op = DmlOpNone;
  DmlOperandRef operands[3];
};

enum DmlCommandKind : int32_t {
  DmlCmdOther = 0, DmlCmdMoveTo, DmlCmdLineTo, DmlCmdQuadTo, DmlCmdCubicTo, DmlCmdArcTo,
  DmlCmdClose,
};

// Points are x, y pairs; an arc is wR, hR, stAng, swAng.
struct DmlProgramCommand {
  int32_t kind = DmlCmdOther;
  DmlOperandRef operands[6];
};

struct DmlProgramPath {
  int32_t stroke = 1, fill = 1, fillMode = DmlFillNormal, extrusionOk = 0;
  int32_t hasWidth = 0, hasHeight = 0;
  double width = 0, height = 0;  // the path's own space, when given
  size_t firstCommand = 0, commandCount = 0;
};

struct DmlPresetProgram {
  std::string name;
  int32_t adjustCount = 0;
  int32_t adjustDefaults[kDmlAdjustCount] = {};
  std::vector<DmlProgramGuide> guides;
  int32_t hasRect = 0;
  int32_t rectHas[4] = {};  // l, t, r, b
  DmlOperandRef rect[4];
  std::vector<DmlProgramCommand> commands;
  std::vector<DmlProgramPath> paths;
};

// Compiles one preset element; throws std::bad_alloc when memory runs out.
void DmlPresetProgram_Compile(pugi::xml_node shape, DmlPresetProgram* program);

// The compiled program of a preset of the shared definitions, or null for an
// unknown name. Every preset is compiled on first use, once, on any thread;
// the programs are only read afterwards. Throws std::bad_alloc.
const DmlPresetProgram* DmlPresetProgram_Find(const char* name);

// The value of a resolved operand.
inline double DmlPresetProgram_Value(const DmlOperandRef& ref, const int32_t* adjusts,
                                     const double* guides, const DmlOperandScope& scope) {
  switch (ref.kind) {
    case DmlRefNumber: return ref.number;
    case DmlRefBuiltIn: return DmlShape_BuiltInValue(ref.index, scope);
    case DmlRefAdjust: return adjusts[ref.index];
    case DmlRefGuide: return guides[ref.index];
    default: return 0;
  }
}

#endif
