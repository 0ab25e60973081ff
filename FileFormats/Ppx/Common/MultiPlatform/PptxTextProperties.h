// The effective paragraph and character properties of the text of a slide:
// what the text-body layout merges for each paragraph and run and copies
// into every run it makes.
#ifndef VK_PPX_PPTXTEXTPROPERTIES_H
#define VK_PPX_PPTXTEXTPROPERTIES_H

#include <cstdint>

#include <pugixml.hpp>

#include "DrawText.h"
#include "PptxFill.h"
#include "PptxShape.h"

// Cleared per paragraph; the texts are owned copies (ParagraphProperties_Free),
// the elements handles into loaded documents.
struct ParagraphProperties {
  pugi::xml_node buNone, buChar, buFont, buFontTx, buClr, buClrTx, buSzPts, buSzPct, buAutoNum, buBlip;
  char* algn;
  char* defTabSz;  // EMU
  char* indent;    // EMU, negative for hanging
  char* marL;      // EMU
  pugi::xml_node lnSpc, spcBef, spcAft, tabLst;

  // Merges one pPr or level element (lvl1pPr .. lvl9pPr).
  void Merge(pugi::xml_node element);
  // 1 when a bullet character, number or picture is given and no buNone.
  static int32_t HasBullet(const ParagraphProperties* properties);
};

struct RunProperties {
  DrawFontDesc font;
  PptxLine outline;
  PptxFill fill;  // its colour is the text colour
  uint32_t highlightColour;
  int32_t hasHighlight;
  int32_t capsMode;  // 0 none, 1 all capitals, 2 small capitals
  int32_t spacing;   // spc, hundredths of a point
  char symbolFace[32];
};

#endif
