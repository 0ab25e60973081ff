// Table-row properties: defaults, the table sprms and the per-cell slots.
#include <cstring>

#include "PropPars.h"
#include "PropParsWalk.h"

namespace {

using docprops::PlainRule;

const PlainRule kTapRules[] = {
    DOC_RULE(0x5400, 2, Set, DocTap, jc90),
    DOC_RULE(0x9601, 2, Set, DocTap, dxaLeft),
    DOC_RULE(0x9602, 2, Set, DocTap, dxaGapHalf),
    DOC_RULE(0x3403, 1, Set, DocTap, fCantSplit90),
    DOC_RULE(0x3404, 1, Set, DocTap, fTableHeader),
    DOC_RULE(0xD605, 25, Raw, DocTap, tableBorders80),
    DOC_RULE(0x9407, 2, Set, DocTap, dyaRowHeight),
    DOC_RULE(0x740A, 4, Set, DocTap, tlp),
    DOC_RULE(0x560B, 2, Set, DocTap, fBiDi),
    DOC_RULE(0x360D, 1, Set, DocTap, pc),
    DOC_RULE(0x940E, 2, Set, DocTap, dxaAbs),
    DOC_RULE(0x940F, 2, Set, DocTap, dyaAbs),
    DOC_RULE(0x9410, 2, Set, DocTap, dxaFromText),
    DOC_RULE(0x9411, 2, Set, DocTap, dyaFromText),
    DOC_RULE(0xD613, 49, Raw, DocTap, tableBorders),
    DOC_RULE(0xF614, 3, Raw, DocTap, tableWidth),
    DOC_RULE(0x3615, 1, Set, DocTap, fAutofit),
    DOC_RULE(0xF617, 3, Raw, DocTap, widthBefore),
    DOC_RULE(0xF618, 3, Raw, DocTap, widthAfter),
    DOC_RULE(0x3619, 1, Set, DocTap, fKeepFollow),
    DOC_RULE(0x941E, 2, Set, DocTap, dyaFromTextBottom),
    DOC_RULE(0x941F, 2, Set, DocTap, dxaFromTextRight),
    DOC_RULE(0xD620, 9, Raw, DocTap, setBrc80),
    DOC_RULE(0x5622, 2, Set, DocTap, ctcDeleted),
    DOC_RULE(0x5624, 2, Set, DocTap, merge),
    DOC_RULE(0x5625, 2, Set, DocTap, split),
    DOC_RULE(0x7629, 4, Set, DocTap, textFlow),
    DOC_RULE(0xD62B, 3, Raw, DocTap, vertMerge),
    DOC_RULE(0xD62C, 4, Raw, DocTap, vertAlign),
    DOC_RULE(0xD62D, 13, Raw, DocTap, setShd),
    DOC_RULE(0xD62E, 13, Raw, DocTap, setShdOdd),
    DOC_RULE(0xF636, 3, Raw, DocTap, width3),
    DOC_RULE(0xD639, 4, Raw, DocTap, cellNoWrap),
    DOC_RULE(0xD63E, 7, Raw, DocTap, cellPaddingStyle),
    DOC_RULE(0xD642, 4, Raw, DocTap, cellHideMark),
    DOC_RULE(0xD660, 11, Raw, DocTap, setShdTable),
    DOC_RULE(0xF661, 3, Raw, DocTap, widthIndent),
    DOC_RULE(0x5664, 2, Set, DocTap, fBiDi90),
    DOC_RULE(0x3465, 1, Set, DocTap, fNoAllowOverlap),
    DOC_RULE(0x3466, 1, Set, DocTap, fCantSplit),
    DOC_RULE(0xD667, 8, Raw, DocTap, revisionMark),
    DOC_RULE(0x3668, 1, Set, DocTap, wall),
    DOC_RULE(0x7469, 4, Set, DocTap, ipgp),
    DOC_RULE(0x7479, 4, Set, DocTap, rsid),
    DOC_RULE(0x347C, 1, Set, DocTap, cellVertAlignStyle),
    DOC_RULE(0x347D, 1, Set, DocTap, cellNoWrapStyle),
    DOC_RULE(0xD687, 11, Raw, DocTap, cellShdStyle),
    DOC_RULE(0x3488, 1, Set, DocTap, horzBands),
    DOC_RULE(0x3489, 1, Set, DocTap, vertBands),
    DOC_RULE(0x548A, 2, Set, DocTap, jc),
};

// Style cell borders: top (0xD47F), then bottom to TR-BL (0xD680-0xD686).
int StyleBorderIndex(uint16_t code) {
  if (code == 0xD47F) return 0;
  if (code >= 0xD680 && code <= 0xD686) return 1 + (code - 0xD680);
  return -1;
}

// A per-cell sprm fills the next slot of its array while one is left.
template <size_t Slots, size_t Bytes>
void FillSlot(uint8_t (&slots)[Slots][Bytes], int* used, const uint8_t* operand, uint32_t size) {
  if (size != Bytes || *used >= static_cast<int>(Slots)) return;
  std::memcpy(slots[*used], operand, Bytes);
  ++*used;
}

}  // namespace

const docprops::PlainRule* docprops::TapRules(size_t* count) {
  *count = sizeof kTapRules / sizeof kTapRules[0];
  return kTapRules;
}

void PropPars_InitTap(DocTap* tap) {
  if (!tap) return;
  std::memset(tap, 0, sizeof *tap);
  tap->jc90 = 255;
}

int32_t PropPars_ApplyTapSprms(const uint8_t* grpprl, uint32_t length, DocTap* tap) {
  if (!tap) return VK_SUCCESS;
  int widths = 0, borders = 0, padding = 0, spacing = 0, preferred = 0;
  int flows = tap->textFlowCount;  // counted across calls
  int paddingDefault = tap->cellPaddingDefaultCount;  // counted across calls
  docprops::Walk(grpprl, length, [&](const DocSprm& sprm, uint32_t at, uint32_t) {
    const uint8_t* operand = grpprl + at;
    const uint32_t size = sprm.operandSize;
    switch (sprm.sprm) {
      case kSprmTDefTable: PropPars_DecodeTDefTable(grpprl, at, length, &tap->defTable); return true;
      case 0xD609: PropPars_DecodeShd80Array(grpprl, at, length, &tap->shd80); return true;
      case 0xD60C: PropPars_DecodeShdArray(grpprl, at, length, &tap->shd3rd); return true;
      case 0xD612: PropPars_DecodeShdArray(grpprl, at, length, &tap->shd); return true;
      case 0xD616: PropPars_DecodeShdArray(grpprl, at, length, &tap->shd2nd); return true;
      case 0xD670: PropPars_DecodeShdArray(grpprl, at, length, &tap->shdRaw); return true;
      case 0xD671: PropPars_DecodeShdArray(grpprl, at, length, &tap->shdRaw2nd); return true;
      case 0xD672: PropPars_DecodeShdArray(grpprl, at, length, &tap->shdRaw3rd); return true;
      case 0xD61A: PropPars_DecodeCvArray(grpprl, at, length, &tap->brcTopCv); return true;
      case 0xD61B: PropPars_DecodeCvArray(grpprl, at, length, &tap->brcLeftCv); return true;
      case 0xD61C: PropPars_DecodeCvArray(grpprl, at, length, &tap->brcBottomCv); return true;
      case 0xD61D: PropPars_DecodeCvArray(grpprl, at, length, &tap->brcRightCv); return true;
      case 0xD662: PropPars_DecodeBytes(grpprl, at, length, &tap->cellBrcType); return true;
      case 0xD66A: PropPars_DecodeCnf(grpprl, at, length, &tap->cnf); return true;
      case 0x7623: FillSlot(tap->cellWidths, &widths, operand, size); return true;
      case 0xD62F: FillSlot(tap->cellBorders, &borders, operand, size); return true;
      case 0xD632: FillSlot(tap->cellPadding, &padding, operand, size); return true;
      case 0xD633: FillSlot(tap->cellSpacingDefault, &spacing, operand, size); return true;
      case 0xD634: FillSlot(tap->cellPaddingDefault, &paddingDefault, operand, size); return true;
      case 0xD635: FillSlot(tap->cellWidth, &preferred, operand, size); return true;
      case 0x7629: FillSlot(tap->textFlows, &flows, operand, size); break;  // and set below
      default: break;
    }
    const int styleBorder = StyleBorderIndex(sprm.sprm);
    if (styleBorder >= 0) {
      if (size == sizeof tap->cellBrcStyle[0]) std::memcpy(tap->cellBrcStyle[styleBorder], operand, size);
      return true;
    }
    if (const PlainRule* rule = docprops::FindRule(kTapRules, sizeof kTapRules / sizeof kTapRules[0], sprm.sprm))
      docprops::ApplyPlain(*rule, operand, size, reinterpret_cast<uint8_t*>(tap));
    return true;
  });
  if (paddingDefault != 0) tap->cellPaddingDefaultCount = paddingDefault;
  tap->textFlowCount = flows;
  return VK_SUCCESS;
}
