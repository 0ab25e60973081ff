// Paragraph and run records from the resolved property sets, the border and
// shading decoders, and the kind of every character.
#include <cstring>

#include "CpsPropStory.h"
#include "DocPageContext.h"
#include "FIBPropStream.h"

using namespace docread;

namespace {

// Widths below type 64 are in eighths of a point, so a dpt of 12 gives 12 >> 3 = 1. From 2 to 7
// the shift gives 0, which Doc_DecodeBrc80 raises to 1; above type 63 dpt is taken whole.
int16_t Brc80Width(uint8_t type, uint8_t dpt) {
  if (type > 63) return dpt;
  return dpt <= 1 ? 1 : dpt >> 3;
}

// Style 255 tells readers of the spec that there is no border. Only the width is scaled to pixels;
// the space is passed on unscaled.
void ToSpec(const DocBorder& b, DocBorderSpec* out) {
  out->style = b.present ? b.type : 255;
  out->width = b.width * kDocPixelsPerPoint;
  out->colour = b.colour;
  out->space = b.space;
  out->shadow = b.shadow;
  out->frame = b.frame;
}

// Flips the sign bit, then subtracts it. With 5 bits, 0x1F becomes 0x0F - 0x10 = -1, and 0x0F
// becomes 0x1F - 0x10 = 15. Bits above the given width must already be clear, so callers mask or
// shift them away.
int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

// Byte 0 of shd says whether the long form was set; after it come the fore colour (4 bytes), the
// back colour (4) and the pattern (2). The long form wins over shd80. When neither holds shading,
// out is not written and keeps what it held before.
void DecodeShading(DocShading* out, const uint8_t shd[11], int16_t shd80) {
  if (shd[0]) {
    const uint8_t* s = shd + 1;
    const bool blackAutoFore = s[3] == 0xFF && !(s[0] | s[1] | s[2]);
    const bool blackAutoBack = s[7] == 0xFF && !(s[4] | s[5] | s[6]);
    const uint16_t ipat = U16(s + 8);
    // Two automatic colours and pattern 0 mean nothing is to be painted. The return also keeps
    // shd80 from being consulted, since a long form that was set has the last word.
    if (blackAutoFore && blackAutoBack && ipat == 0) return;
    const auto colour = [](const uint8_t* cv) {
      // An automatic colour comes out as white. Otherwise the first stored byte is the lowest: 12
      // 34 56 in hex gives 0x563412.
      return cv[3] == 0xFF ? 0xFFFFFFu : static_cast<uint32_t>(cv[0] | cv[1] << 8 | cv[2] << 16);
    };
    out->fore = colour(s);
    out->back = colour(s + 4);
    out->pattern = ipat;
    out->present = 1;
    return;
  }
  // Older writers give only the two-byte form: decode it whenever no ten-byte Shd was set.
  if (shd80 == 0) return;
  // The cast to 16 bits comes first so that a negative shd80 does not spread its sign into the
  // pattern. From the low end the fields are 5 bits of fore, 5 of back and 6 of pattern; a pattern
  // of 0x3F turns into -1 and is stored as 0xFFFF.
  const uint32_t v = static_cast<uint16_t>(shd80);
  const int32_t fore = SignExtend(v & 0x1F, 5), back = SignExtend((v >> 5) & 0x1F, 5), pat = SignExtend(v >> 10, 6);
  out->fore = Doc_IcoToRgb(fore, 0xFFFFFF, 0xFF);
  out->back = Doc_IcoToRgb(back, 0xFFFFFF, 0xFF);
  out->pattern = static_cast<uint16_t>(pat);
  out->present = 1;
}

// The cases are small negative numbers seen as unsigned: 0xFFFC is -4, 0xFFF8 is -8, 0xFFF4 is -12
// and 0xFFF0 is -16. Anything else, 0 included, gives 255, and the caller then has the plain
// distance in dxaAbs.
uint8_t HorizontalCode(int16_t dxaAbs) {
  switch (static_cast<uint16_t>(dxaAbs)) {
    case 0xFFF4: case 1: return 0;
    case 0xFFFC: return 1;
    case 0xFFF8: case 0xFFF0: return 2;
    default: return 255;
  }
}

// Not interchangeable with HorizontalCode: -4 gives 0 here but 1 there, and -16 has no code of its
// own here, so it gives 255.
uint8_t VerticalCode(int16_t dyaAbs) {
  switch (static_cast<uint16_t>(dyaAbs)) {
    case 0xFFFC: return 0;
    case 0xFFF8: return 1;
    case 0xFFF4: case 1: return 2;
    default: return 255;
  }
}

// Compares just the first nine characters, case included, so a longer name that starts this way
// matches too. The length test keeps the loop inside altName.
bool AltNameIsMsGothic(const DocFont& f) {
  static const char kGothic[] = "MS Gothic";
  if (!f.altName || f.altNameLength < 9) return false;
  for (int i = 0; i < 9; ++i)
    if (f.altName[i] != static_cast<uint8_t>(kGothic[i])) return false;
  return true;
}

// True when a CP lies at a position listed by one of the structured-document bookmark tables.
bool IsBookmarkCp(DocReader* reader, int pair, int32_t cp) {
  // The table is read as consecutive 4-byte entries, at most 4096 of them, and a failed seek or
  // read ends the search as not found. The stream is shared with other readers, so its position is
  // saved first and put back on every path that moved it.
  const uint32_t lcb = reader->fib.lcb(pair);
  if (lcb < 4 || cp < 0) return false;
  const uint32_t n = lcb / 4;
  uint8_t buffer[4];
  const VKRHANDLE h = reader->tableStream;
  const int64_t here = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  bool found = false;
  for (uint32_t i = 0; i < n && i < 4096 && !found; ++i) {
    if (!SeekTo(h, reader->fib.fc(pair) + 4ll * i) || !ReadExact(h, buffer, 4)) break;
    found = static_cast<int32_t>(U32(buffer)) == cp;
  }
  V_RedirectedSeek(h, here, VK_SEEK_SET);
  return found;
}

}  // namespace

// p points at the set flag, with the border itself from p + 1; the flag is not tested here, so the
// caller must do that. A null argument counts as success and writes nothing.
int32_t Doc_DecodeBrc(DocBorder* out, const uint8_t* p) {
  if (!out || !p) return VK_SUCCESS;
  const uint8_t* b = p + 1;
  out->colour = 0xFF000000u | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[1]) << 8 | b[0];
  const uint8_t dpt = b[4], type = b[5];
  out->type = type;
  out->space = b[6] & 0x1F;
  out->shadow = (b[6] >> 5) & 1;
  out->frame = (b[6] >> 6) & 1;
  double width;
  if (type > 63) {
    width = dpt;
  } else {
    // With dpt 12 the base width is 1; type 3 makes that 3, and types 11 and 12 make it 2.5.
    width = dpt <= 1 ? 1 : dpt >> 3;
    if (type == 11 || type == 12) width += 1.5;
    if (type == 3) width *= 3;
  }
  // Thin lines with a dpt of 2 to 7 shift down to 0, so the floor of 1 keeps them visible.
  out->width = width < 1 ? 1 : width;
  out->present = 1;
  return VK_SUCCESS;
}

int32_t Doc_DecodeBrc80(DocBorder* out, uint32_t brc80) {
  if (!out) return VK_SUCCESS;
  // From the low byte up: width, type, colour index, then a byte with the space in its low five
  // bits and the shadow and frame flags above them.
  const uint8_t dpt = brc80 & 0xFF, type = (brc80 >> 8) & 0xFF, ico = (brc80 >> 16) & 0xFF, bits = brc80 >> 24;
  uint32_t colour = 0xFF000000u;
  Doc_IcoToColor(ico, &colour, 0xFF000000u);
  out->colour = colour | 0xFF000000u;
  out->type = type;
  out->space = bits & 0x1F;
  out->shadow = (bits >> 5) & 1;
  out->frame = (bits >> 6) & 1;
  // Type 3, 11 and 12 lines are not widened in this form: type 3 with dpt 12 gives 1 here and 3 in
  // Doc_DecodeBrc.
  const int16_t width = Brc80Width(type, dpt);
  out->width = width < 1 ? 1 : width;
  out->present = 1;
  return VK_SUCCESS;
}

namespace {

// The Brc form when it was set, else a Brc80 with a width and type; the
// points the border stands outside its text (line width and space, exact
// eighths of a point), 0 for none.
double DecodeEitherBorder(DocBorder* out, const uint8_t* brc, uint32_t b80) {
  *out = DocBorder{};
  // The offsets count the flag byte, so brc[5] is the width, brc[6] the type and brc[7] the space.
  // The extent keeps the fraction that out->width drops: dpt 4 with space 1 gives 1.5, though the
  // drawn width is 1. Types 0 and 255 take no room.
  if (brc[0]) {
    Doc_DecodeBrc(out, brc);
    return brc[6] == 0 || brc[6] == 0xFF ? 0 : brc[5] / 8.0 + (brc[7] & 0x1F);
  }
  // Both the width and the type must be nonzero; otherwise out stays as it was reset.
  if (!(b80 & 0xFF) || !((b80 >> 8) & 0xFF)) return 0;
  Doc_DecodeBrc80(out, b80);
  return ((b80 >> 8) & 0xFF) == 0xFF ? 0 : (b80 & 0xFF) / 8.0 + ((b80 >> 24) & 0x1F);
}

}  // namespace

// The order is top, left, right, bottom, and whoever indexes out relies on it. The extents are
// dropped here; only the run record keeps one.
int32_t CpsProp_DecodeParaBorders(DocBorder out[4], const DocPap* pap) {
  if (!out || !pap) return VK_SUCCESS;
  const uint8_t* brc[4] = {pap->brcTop, pap->brcLeft, pap->brcRight, pap->brcBottom};
  const int32_t brc80[4] = {pap->brcTop80, pap->brcLeft80, pap->brcRight80, pap->brcBottom80};
  for (int side = 0; side < 4; ++side) DecodeEitherBorder(&out[side], brc[side], static_cast<uint32_t>(brc80[side]));
  return VK_SUCCESS;
}

int32_t CpsProp_DecodeParaShading(DocShading* out, const DocPap* pap) {
  if (out && pap) DecodeShading(out, pap->shading, pap->shd80);
  return VK_SUCCESS;
}

int32_t CpsProp_DecodeRunShading(DocShading* out, const DocChp* chp) {
  if (out && chp) DecodeShading(out, chp->shading, chp->shd80);
  return VK_SUCCESS;
}

// The reader may be null, in which case document-wide settings are skipped. The tab stops come
// last because they need the finished indents.
int32_t CpsProp_BuildParaRecord(DocReader* reader, DocCharRecord* first, DocParaRecord* out, const DocPap* pap) {
  if (!out || !pap) return VK_ERR_INVALID_PARAMETER;
  const DocLayout* layout = reader ? reader->layout : nullptr;
  out->style = pap->istd;
  // In jc80, 255 stands for not set, and jc is used instead.
  out->justification = pap->jc80 != 255 ? pap->jc80 : pap->jc;
  out->outlineLevel = pap->outLvl;
  out->rightToLeft = pap->fBiDi;
  // Source 2 picks the older fields, whose sides are swapped in a right-to-left paragraph. The
  // newer fields are taken without a swap.
  if (pap->leftIndentSource == 2)
    out->leftIndent = pap->fBiDi ? pap->dxaRight80 : pap->dxaLeft80;
  else
    out->leftIndent = pap->dxaLeft;
  if (pap->rightIndentSource == 2)
    out->rightIndent = pap->fBiDi ? pap->dxaLeft80 : pap->dxaRight80;
  else
    out->rightIndent = pap->dxaRight;
  // The sign picks the kind. With a left indent of 720 and v = -360, the left indent becomes 360
  // and the first-line indent is stored as a positive 360 with kind 2.
  const int16_t v = pap->firstLineSource == 1 ? pap->dxaLeft1 : pap->dxaLeft1_80;
  if (v > 0) {
    out->firstLineKind = 1;
    out->firstLineIndent = v;
  } else if (v < 0) {
    out->firstLineKind = 2;
    out->leftIndent = static_cast<int16_t>(out->leftIndent + v);
    out->firstLineIndent = static_cast<int16_t>(-v);
  } else {
    out->firstLineIndent = 0;
  }
  // The document's contextual-spacing override keeps every paragraph's
  // spaces, those between paragraphs of one style included.
  const bool overridden = reader && reader->layout && reader->layout->contextualOverride == 1;
  out->contextualSpacing = overridden ? 0 : pap->fContextualSpacing;
  const bool dopAuto = layout && layout->autoSpacing == 1;
  if (pap->fDyaBeforeAuto) {
    out->spaceBefore = dopAuto ? 100 : 280;
    out->spaceBeforeAuto = 1;
  } else {
    out->spaceBefore = pap->dyaBefore;
  }
  if (pap->fDyaAfterAuto) {
    out->spaceAfter = dopAuto ? 200 : 280;
    out->spaceAfterAuto = 1;
  } else {
    out->spaceAfter = pap->dyaAfter;
  }
  const int32_t line = pap->dyaLine;
  // The value is stored without its sign, so lineRule must carry it: with fMultLinespace 0, -280
  // gives value 280 and rule 3, while +280 gives rule 2. With fMultLinespace 1, 240 is single
  // spacing and gets rule 0.
  out->lineValue = static_cast<int16_t>(line < 0 ? -line : line);
  if (pap->fMultLinespace == 0)
    out->lineRule = line > 0 ? 2 : line < 0 ? 3 : 0;
  else if (pap->fMultLinespace == 1)
    out->lineRule = line == 240 ? 0 : line == 480 ? 4 : 1;
  else
    out->lineRule = 0;
  // Set on every call: a record built again for a plain paragraph keeps no
  // earlier drop cap, and its distance is never negative.
  out->dropCapKind = pap->dcs & 7;
  // The low three bits are the kind and the rest the line count: 0x19 gives kind 1 and 3 lines.
  // The unsigned cast keeps a sign out of the shift.
  out->dropCapLines = out->dropCapKind ? static_cast<uint16_t>(pap->dcs) >> 3 : 0;
  out->dropCapFromText = out->dropCapKind && pap->dxaFromText > 0 ? pap->dxaFromText : 0;
  DocBorder borders[4];
  CpsProp_DecodeParaBorders(borders, pap);
  for (int side = 0; side < 4; ++side) ToSpec(borders[side], &out->borders[side]);
  CpsProp_DecodeParaShading(&out->shading, pap);
  int32_t status = Doc_CallStatusCallback(reader ? reader->status : nullptr);
  // A stop here leaves the record half built: the fields below, the tabs and the reader's current
  // frame are not updated.
  if (status != VK_SUCCESS) return status;
  out->widowControl = pap->fWidowControl;
  out->keepWithNext = pap->fKeepFollow;
  out->keepLines = pap->fKeep;
  out->pageBreakBefore = pap->fPageBreakBefore;
  // The break is also put on the character record, but only if that character starts the
  // paragraph.
  if (pap->fPageBreakBefore && first && first->paragraphStart) first->pageBreakBefore = 1;
  out->noLineNumbers = pap->fNoLineNumb;
  out->noAutoHyphen = pap->fNoAutoHyph;
  // A frame needs a nonzero position and a paragraph outside tables. For others the current frame
  // is cleared, so that one paragraph's frame does not carry over to the next.
  if ((pap->dxaAbs != 0 || pap->dyaAbs != 0) && !pap->fInTable) {
    DocFrameRecord f{};
    f.positioned = 1;
    f.wrap = pap->wr;
    f.width = pap->dxaWidth;
    // The top bit is dropped and the other 15 are read as signed: 0x8190 gives 400.
    f.height = static_cast<int16_t>(SignExtend(static_cast<uint16_t>(pap->wHeightAbs) & 0x7FFF, 15));
    f.hAlign = HorizontalCode(pap->dxaAbs);
    f.dxaAbs = pap->dxaAbs;
    // Bits 6-7 of pc hold the horizontal code and bits 4-5 the vertical one: 0x90 gives 2 and 1.
    f.pcHorz = (pap->pc >> 6) & 3;
    f.dxaFromText = pap->dxaFromText;
    f.vAlign = VerticalCode(pap->dyaAbs);
    f.dyaAbs = pap->dyaAbs;
    f.pcVert = (pap->pc >> 4) & 3;
    f.dyaFromText = pap->dyaFromText;
    f.locked = pap->fLocked;
    // The reader keeps it on the paragraph's first character's extra fields.
    if (reader) reader->currentFrame = f;
  } else if (reader) {
    reader->currentFrame = DocFrameRecord{};
  }
  // Stops count from the margin: a hanging paragraph's hidden stop stands
  // where its later lines start, not at the hang's width.
  const int32_t hangAt = out->firstLineKind == 2 ? out->leftIndent + out->firstLineIndent : out->firstLineIndent;
  // Packs the kind in the low byte and the position above it. For the left indent of 720 and hang
  // of 360, hangAt is 360 + 360 = 720 and the result 0x2D002. The shift is done unsigned because
  // hangAt can be negative.
  const int32_t firstLine = out->firstLineKind | static_cast<int32_t>(static_cast<uint32_t>(hangAt) << 8);
  return DocRead_MergeTabStops(reader, &out->tabs, &out->tabCount, pap, firstLine);
}

int32_t CpsProp_BuildRunRecord(DocReader* reader, DocRunRecord* out, const DocChp* chp) {
  if (!out || !chp) return VK_ERR_INVALID_PARAMETER;
  const int32_t fontCount = reader ? reader->fontCount : 0;
  int32_t font;
  // Complex-script text takes its language, font, size, bold and italic from a separate set of
  // fields. This test comes first, so the flag outweighs an East Asian hint of 1.
  if (chp->fComplexScripts == 1 || chp->idctHint == 2) {
    out->language = chp->lidBi;
    font = chp->ftcBi;
    out->size = chp->hpsBi;
    out->bold = chp->fBoldBi;
    out->italic = chp->fItalicBi;
  } else if (chp->idctHint == 1) {
    out->language = chp->rgLid1;
    font = chp->rgFtc1 == 0 && chp->rgFtc0 != 0 ? chp->rgFtc0 : chp->rgFtc1;
    out->size = chp->hps;
    out->bold = chp->fBold;
    out->italic = chp->fItalic;
    // The Japanese-named Gothic face is drawn with the table's next font.
    if (reader && font >= 0 && font < fontCount) {
      const DocFont& f = reader->fonts[font];
      // The step may go past the last font; the range check below then puts the default font in
      // its place.
      if (f.name && f.nameLength > 0 && (f.name[0] & 0xFF) == 0x2D && AltNameIsMsGothic(f)) ++font;
    }
  } else {
    out->language = chp->rgLid0;
    font = chp->rgFtc0;
    out->size = chp->hps;
    out->bold = chp->fBold;
    out->italic = chp->fItalic;
  }
  // Without given fonts the indices chosen above are ignored. A null reader makes fontCount 0, so
  // the font ends up as 0.
  if (!chp->fontsGiven || font < 0 || font >= fontCount) font = reader ? reader->defaultFont : 0;
  out->fontIndex = static_cast<int16_t>(font);
  const int32_t eastAsian = chp->rgFtc1;
  out->eastAsianLanguage = chp->rgLid1;
  out->eastAsianFontIndex =
      chp->fontsGiven && eastAsian >= 0 && eastAsian < fontCount ? static_cast<int16_t>(eastAsian) : out->fontIndex;
  // A given cv outranks the colour index. Its top byte marks automatic colour: 0xFF000000 gives
  // black with autoColour set. In the index form, 0 is automatic.
  if (chp->cvGiven) {
    const uint32_t cv = chp->cv;
    out->colour = 0xFF000000u | (cv & 0x00FFFFFFu);
    out->autoColour = (cv >> 24) == 0xFF;
  } else {
    uint32_t colour = 0xFF000000u;
    Doc_IcoToColor(chp->ico, &colour, 0xFF000000u);
    out->colour = colour | 0xFF000000u;
    out->autoColour = chp->ico == 0;
  }
  uint32_t complexColour = 0xFF000000u;
  Doc_IcoToColor(chp->icoBi, &complexColour, 0xFF000000u);
  out->complexColour = complexColour;
  out->highlighted = chp->highlight != 0;
  // The highlight colour is written only for a highlighted run, so test the flag before using it.
  if (out->highlighted) Doc_IcoToColor(chp->highlight, &out->highlightColour, 0xFF000000u);
  CpsProp_DecodeRunShading(&out->shading, chp);
  out->borderExtent = DecodeEitherBorder(&out->border, chp->border, static_cast<uint32_t>(chp->brc80));
  out->underline = chp->kul;
  out->underlineColour = 0xFF000000u | (chp->cvUl & 0x00FFFFFFu);
  out->strike = chp->fStrike;
  out->doubleStrike = chp->fDStrike;
  out->subSuper = chp->iss;
  out->imprint = chp->fImprint;
  out->shadow = chp->fShadow;
  out->outline = chp->fOutline;
  out->emphasis = chp->kcd;
  out->emboss = chp->fEmboss;
  out->smallCaps = chp->fSmallCaps;
  out->smallCapStretch = 0;
  out->allCaps = chp->fCaps;
  out->hidden = chp->fVanish;
  out->horizontalScale = static_cast<uint16_t>(chp->wCharScale);
  out->letterSpacing = chp->dxaSpace;
  out->kerning = chp->hpsKern;
  out->rightToLeft = chp->fBiDi;
  out->data = chp->fData;
  out->special = chp->fSpec;
  out->ole2 = chp->fOle2;
  out->specialVanish = chp->fSpecVanish;
  out->deleted = chp->fRMarkDel;
  out->inserted = chp->fRMarkIns;
  out->object = chp->fObj;
  out->scriptHint = chp->idctHint;
  out->complexScripts = chp->fComplexScripts;
  out->pictureLocation = chp->fcPic;
  out->symbol = chp->symbol;
  // Replaces the size of whichever script was chosen above, so it has to come after that choice.
  if (chp->sizeAndPosition[0]) out->size = chp->sizeAndPosition[0];
  // hpsPos counts half-points and a raise is negative: 6 is 3 points, 3 / 72 * 150 = 6.25, cut to
  // -6.
  if (chp->hpsPos != 0) out->baselineOffset = static_cast<int32_t>(-(chp->hpsPos * 0.5 / 72.0 * 150.0));
  return Doc_CallStatusCallback(reader ? reader->status : nullptr);
}

int32_t CpsProp_ClassifyChar(DocReader* reader, DocCharRecord* record, const DocPap* pap, int32_t cp) {
  if (!record || !pap) return VK_ERR_INVALID_PARAMETER;
  int32_t kind = kDocCharText;
  switch (record->ch) {
    case 0x0000: case 0x0003: case 0x0004: case 0x0005: case 0x0006: case 0x00F0: kind = kDocCharHidden; break;
    case 0x0001: kind = kDocCharPicture; break;
    case 0x0002: kind = kDocCharNoteReference; break;
    case 0x0007:
      kind = kDocCharCellMark;
      // Cell and row ends share this character; only the paragraph's fTtp tells them apart.
      if (pap->fTtp) record->rowEnd = 1;
      break;
    case 0x0008: kind = kDocCharObject; break;
    case 0x0009: kind = kDocCharTab; break;
    case 0x000A: case 0x000B: kind = kDocCharLineEnd; break;
    case 0x000C: kind = kDocCharPageBreak; break;
    case 0x000D:
      // The nesting depth is tested first: at depth 2 or more the inner marks decide, at table
      // level the mark belongs to the cell, and outside tables a nonzero position makes it a
      // frame's mark.
      if (pap->itap > 1)
        kind = pap->fInnerTtp || pap->fInnerTableCell ? kDocCharInnerCellEnd : kDocCharCellParaMark;
      else if (pap->fInTable)
        kind = kDocCharCellParaMark;
      else
        kind = pap->dxaAbs != 0 || pap->dyaAbs != 0 ? kDocCharFrameParaMark : kDocCharLineEnd;
      break;
    case 0x000E: kind = kDocCharColumnBreak; break;
    case 0x0013: case 0x0014: case 0x0015: kind = kDocCharField; break;
    case 0x0020: case 0x002D: case 0x2002: case 0x2003: kind = kDocCharBreakOpportunity; break;
    case 0x0028: kind = kDocCharOpenParen; break;
    // Only the characters the structured-document bookmarks mark are hidden, not every '<' and '>'.
    case 0x003C:
      // The lookup reads the table stream, so it runs only for this character. Without a reader
      // the character stays text.
      if (reader && IsBookmarkCp(reader, 138, cp)) kind = kDocCharHidden;
      break;
    case 0x003E:
      if (reader && IsBookmarkCp(reader, 139, cp)) kind = kDocCharHidden;
      break;
    default: break;
  }
  record->kind = kind;
  return VK_SUCCESS;
}

int32_t Doc_IsEastAsianChar(uint16_t c) {
  // Works on UTF-16 units. Either half of a surrogate pair counts, so characters beyond 0xFFFF are
  // treated as East Asian whatever their script.
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2F00 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE6F) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// Hides from *index up to the field's separator (0x14) or end (0x15), which stays visible, and
// leaves *index on the last hidden character so that a loop's own increment lands on the mark.
// Starting at 5 with the separator at 7, it hides 5 and 6 and returns 6. If nothing is hidden,
// *index ends one below its start.
int32_t CpsProp_HideFieldCode(DocStory* story, int32_t limit, int32_t* index, int32_t* nested) {
  if (!story || !index) return VK_ERR_INVALID_PARAMETER;
  if (limit > story->charCount) limit = story->charCount;
  const auto hide = [&](int32_t i) {
    DocCharRecord& r = story->chars[i];
    r.kind = kDocCharHidden;
    r.width = r.fineWidth = 0;
  };
  int32_t i = *index;
  while (i < limit) {
    const uint16_t c = story->chars[i].ch;
    if (c == 0x14 || c == 0x15) break;
    if (c == 0x13) {
      // Only ever set, so the caller must clear it beforehand. The inner field is hidden with its
      // result, through its end mark if that lies before the limit.
      if (nested) *nested = 1;
      while (i < limit && story->chars[i].ch != 0x15) hide(i++);
      if (i < limit) hide(i++);
      continue;
    }
    hide(i++);
  }
  *index = i - 1;
  return VK_SUCCESS;
}
