// The legacy preset figures whose outline comes from formulas.
#ifndef VK_PRESET_FIGURES_H
#define VK_PRESET_FIGURES_H

#include <cstdint>

struct PresetFormula {
  int32_t op;
  const char* operands[3];  // null: no operand
};

struct PresetFigure {
  int32_t type;
  uint32_t defaultMask;  // bit n: slot n has a default
  int32_t defaults[8];
  const char* path;
  int32_t hasTextBox;
  const char* textBox[4];  // left, top, right, bottom: constants or results
  const PresetFormula* formulas;
  int32_t formulaCount;
};

extern const PresetFigure kPresetFigures[];
extern const int32_t kPresetFigureCount;

#endif
