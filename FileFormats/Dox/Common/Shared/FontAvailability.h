// Whether the drawing engine has a face itself or substitutes another one
// for it: the Office readers then take a font's alternative name.
#ifndef VK_FONT_AVAILABILITY_H
#define VK_FONT_AVAILABILITY_H

namespace vkdrw { class Engine; }

// 1 when the engine's font for the face reports that face or its metric-
// compatible stand-in (Liberation Sans for Arial, Carlito for Calibri), or
// when no font can be made; 0 when the engine substitutes another face. The
// Office readers share this one rule for taking a font's alternative name.
int DocxFont_IsFontAvailable(vkdrw::Engine* engine, const char* face, double resolution);

// The face a missing Symbol or Wingdings face's bullet is shown in:
// "OpenSymbol" when the engine has it (its ascent and descent stay within a
// text face's, so the label does not raise its line), else the shared
// stand-in, which has every bullet.
const char* DocxFont_SymbolStandIn(vkdrw::Engine* engine, double resolution);

#endif
