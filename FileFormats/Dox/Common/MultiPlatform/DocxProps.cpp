/*
 * Sets up, copies and compares the fixed-size run and paragraph records as plain memory. Init
 * gives a record its defaults before the readers lay a document's values over them, CopyFrom
 * duplicates a whole record, and Same and SameFrame tell whether two records agree. The toggle
 * block in a run record is handled apart, because a copy may have to leave the destination's own
 * block standing. Null arguments are accepted throughout: setters and copies then do nothing and
 * comparisons answer 0.
 */
#include "DocxProps.h"

#include <cstring>

namespace docx_props_detail {
constexpr char kDefaultFace[] = "Times New Roman";
}

void DocxRunExtra_Clear(int32_t* toggles) {
  if (toggles) std::memset(toggles, 0, sizeof(int32_t) * kDocxToggleWords);
}

// Bold, italic, fontAlternate, fontHAnsi, the languages, kerning and others are not touched, so a
// record in raw memory has to be zeroed first, as ReadCharacterStyle does before it calls this.
void DocxRunProps::Init(DocxRunProps* run) {
  if (!run) return;
  // Sizes are half-points: 20 is 10 pt.
  run->size = 20;
  run->sizeCs = 20;
  std::strcpy(run->fontAscii, docx_props_detail::kDefaultFace);
  std::strcpy(run->fontEastAsia, docx_props_detail::kDefaultFace);
  std::strcpy(run->fontCs, docx_props_detail::kDefaultFace);
  run->underline = 0;
  run->rightToLeft = 0;
  run->colour = 0xFF000000u;
  run->colourAuto = 1;
  run->highlight = 0;
  run->fontHint = 0;
  run->vertAlign = 0;
  run->emphasis = 0;
  run->scale = 100;
  run->spacing = 0;
  run->shadingSet = 0;
  run->border.present = 0;
  DocxRunExtra_Clear(run->toggles);
}

void DocxRunProps::CopyFrom(DocxRunProps* destination, const DocxRunProps* source, int32_t copyToggles) {
  // memcpy must not get overlapping blocks, so copying a record onto itself ends here.
  if (!destination || !source || destination == source) return;
  // The block copy overwrites the toggles with the rest, so they are set aside first and put back
  // when the caller wants them kept.
  int32_t kept[kDocxToggleWords];
  std::memcpy(kept, destination->toggles, sizeof kept);
  std::memcpy(destination, source, sizeof *destination);
  if (!copyToggles) std::memcpy(destination->toggles, kept, sizeof kept);
}

// Compares field by field, since one memcmp would also see padding and the bytes after a name's
// end. A field added to the record needs its term here, or runs that differ in it alone pass as
// the same.
int32_t DocxRunProps::Same(const DocxRunProps* a, const DocxRunProps* b) {
  if (!a || !b) return 0;
  const auto name = [](const char* x, const char* y) { return std::strncmp(x, y, kDocxPropNameCapacity) == 0; };
  const DocxRunBorder &p = a->border, &q = b->border;
  return a->bold == b->bold && a->italic == b->italic && a->size == b->size && a->underline == b->underline &&
         name(a->fontAscii, b->fontAscii) && name(a->fontEastAsia, b->fontEastAsia) &&
         name(a->fontAlternate, b->fontAlternate) && name(a->fontHAnsi, b->fontHAnsi) &&
         a->rightToLeft == b->rightToLeft && name(a->language, b->language) &&
         name(a->bidiLanguage, b->bidiLanguage) && a->kerning == b->kerning && a->colour == b->colour &&
         a->colourAuto == b->colourAuto && a->highlight == b->highlight && a->complexScript == b->complexScript &&
         a->boldCs == b->boldCs && a->italicCs == b->italicCs && a->sizeCs == b->sizeCs &&
         name(a->fontCs, b->fontCs) && a->outline == b->outline && a->emboss == b->emboss &&
         a->imprint == b->imprint && a->shadow == b->shadow && a->emphasis == b->emphasis && a->fontHint == b->fontHint && a->caps == b->caps &&
         a->smallCaps == b->smallCaps && a->doubleStrike == b->doubleStrike && a->strike == b->strike &&
         a->vanish == b->vanish && a->vertAlign == b->vertAlign && a->position == b->position &&
         a->scale == b->scale && a->spacing == b->spacing && a->pixelSize == b->pixelSize &&
         a->layoutLink == b->layoutLink && a->fitTextWidth == b->fitTextWidth && a->fitTextId == b->fitTextId &&
         a->shadingSet == b->shadingSet && a->shadingFill == b->shadingFill && a->shadingAuto == b->shadingAuto &&
         p.present == q.present && p.colour == q.colour && p.style == q.style && p.size == q.size &&
         p.space == q.space && a->layoutWords[0] == b->layoutWords[0] && a->layoutWords[1] == b->layoutWords[1] &&
         name(a->heightFace, b->heightFace) &&
         std::memcmp(a->toggles, b->toggles, sizeof a->toggles) == 0 && a->paragraphMark == b->paragraphMark &&
         a->keepToggles == b->keepToggles;
}

int32_t DocxFrameProps::SameFrame(const DocxFrameProps* a, const DocxFrameProps* b) {
  // yAsRead stands in for y, so two frames read from equal attributes still match when their y has
  // come to differ.
  if (!a || !b) return 0;
  return a->active == b->active && a->height == b->height && a->width == b->width && a->x == b->x &&
         a->yAsRead == b->yAsRead && a->alignX == b->alignX && a->alignY == b->alignY && a->anchorV == b->anchorV &&
         a->anchorH == b->anchorH && a->heightRule == b->heightRule && a->wrap == b->wrap &&
         a->widthAbsent == b->widthAbsent && a->dropCap == b->dropCap && a->hSpace == b->hSpace &&
         a->vSpace == b->vSpace;
}

void DocxParaProps::Init(DocxParaProps* para, int32_t styleCount) {
  if (!para) return;
  std::memset(para, 0, sizeof *para);
  para->line = 240;
  para->justification = 1;
  para->textAlignment = 4;
  // 0 is a usable list level, so none has to be written as -1 after the clear.
  para->listLevel = para->numId = -1;
  para->labelLevel = para->labelNumId = -1;
  para->layoutValue = -1;
  para->shadingFill = 0xFFFFFFFFu;
  para->widowControl = 1;
  para->styleCount = styleCount;
}

void DocxParaProps::CopyFrom(DocxParaProps* destination, const DocxParaProps* source) {
  if (destination && source && destination != source) std::memcpy(destination, source, sizeof *destination);
}
