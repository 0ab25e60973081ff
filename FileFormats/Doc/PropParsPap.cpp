// Paragraph properties: defaults, the paragraph sprms, the style-change stop,
// the indent locks of list paragraphs and the foreign-group marker.
#include <cstring>

#include "PropPars.h"
#include "PropParsWalk.h"

namespace {

using docprops::PlainRule;

// Applies paragraph sprms to a DocPap, trying the indent rules first, then the special cases in
// ApplyOne, then this table. A style change ends the walk early and leaves the offset to resume
// from, so the caller and PropPars_ApplyPapSprms take turns on one grpprl. Locks, the style flag
// and the indent sources live in the DocPap itself and carry over from one call to the next.
const PlainRule kPapRules[] = {
    DOC_RULE(0x2602, 1, Set, DocPap, incLvl),
    DOC_RULE(0x2403, 1, Set, DocPap, jc80),
    DOC_RULE(0x2405, 1, Set, DocPap, fKeep),
    DOC_RULE(0x2406, 1, Set, DocPap, fKeepFollow),
    DOC_RULE(0x2407, 1, Set, DocPap, fPageBreakBefore),
    DOC_RULE(0x260A, 1, Set, DocPap, ilvl),
    DOC_RULE(0x460B, 2, Set, DocPap, ilfo),
    DOC_RULE(0x240C, 1, Set, DocPap, fNoLineNumb),
    DOC_RULE(0x4610, 2, Set, DocPap, dxaNest80),
    DOC_RULE(0xA413, 2, Set, DocPap, dyaBefore),
    DOC_RULE(0xA414, 2, Set, DocPap, dyaAfter),
    DOC_RULE(0x2416, 1, Set, DocPap, fInTable),
    DOC_RULE(0x2417, 1, Set, DocPap, fTtp),
    DOC_RULE(0x8418, 2, Set, DocPap, dxaAbs),
    DOC_RULE(0x8419, 2, Set, DocPap, dyaAbs),
    DOC_RULE(0x841A, 2, Set, DocPap, dxaWidth),
    DOC_RULE(0x261B, 1, Set, DocPap, pc),
    DOC_RULE(0x2423, 1, Set, DocPap, wr),
    DOC_RULE(0x6424, 4, Set, DocPap, brcTop80),
    DOC_RULE(0x6425, 4, Set, DocPap, brcLeft80),
    DOC_RULE(0x6426, 4, Set, DocPap, brcBottom80),
    DOC_RULE(0x6427, 4, Set, DocPap, brcRight80),
    DOC_RULE(0x6428, 4, Set, DocPap, brcBetween80),
    DOC_RULE(0x6629, 4, Set, DocPap, brcBar80),
    DOC_RULE(0x242A, 1, Set, DocPap, fNoAutoHyph),
    DOC_RULE(0x442B, 2, Set, DocPap, wHeightAbs),
    DOC_RULE(0x442C, 2, Set, DocPap, dcs),
    DOC_RULE(0x442D, 2, Set, DocPap, shd80),
    DOC_RULE(0x842E, 2, Set, DocPap, dyaFromText),
    DOC_RULE(0x842F, 2, Set, DocPap, dxaFromText),
    DOC_RULE(0x2430, 1, Set, DocPap, fLocked),
    DOC_RULE(0x2431, 1, Set, DocPap, fWidowControl),
    DOC_RULE(0x2433, 1, Set, DocPap, fKinsoku),
    DOC_RULE(0x2434, 1, Set, DocPap, fWordWrap),
    DOC_RULE(0x2435, 1, Set, DocPap, fOverflowPunct),
    DOC_RULE(0x2436, 1, Set, DocPap, fTopLinePunct),
    DOC_RULE(0x2437, 1, Set, DocPap, fAutoSpaceDE),
    DOC_RULE(0x2438, 1, Set, DocPap, fAutoSpaceDN),
    DOC_RULE(0x4439, 2, Set, DocPap, wAlignFont),
    DOC_RULE(0x443A, 2, Set, DocPap, fFrameTextFlow),
    DOC_RULE(0x2640, 1, Set, DocPap, outLvl),
    DOC_RULE(0x2441, 1, Set, DocPap, fBiDi),
    DOC_RULE(0x2443, 1, Set, DocPap, fNumRMIns),
    DOC_RULE(0xC645, 83, Raw, DocPap, listRevision),
    DOC_RULE(0x6646, 4, Set, DocPap, hugePapxOffset),
    DOC_RULE(0x2447, 1, Set, DocPap, fUsePgsuSettings),
    DOC_RULE(0x2448, 1, Set, DocPap, fAdjustRight),
    DOC_RULE(0x6649, 4, Set, DocPap, itap),
    DOC_RULE(0x664A, 4, Set, DocPap, dtap),
    DOC_RULE(0x244B, 1, Set, DocPap, fInnerTableCell),
    DOC_RULE(0x244C, 1, Set, DocPap, fInnerTtp),
    DOC_RULE(0xC64D, 11, Raw, DocPap, shading),
    DOC_RULE(0xC64E, 9, Raw, DocPap, brcTop),
    DOC_RULE(0xC64F, 9, Raw, DocPap, brcLeft),
    DOC_RULE(0xC650, 9, Raw, DocPap, brcBottom),
    DOC_RULE(0xC651, 9, Raw, DocPap, brcRight),
    DOC_RULE(0xC652, 9, Raw, DocPap, brcBetween),
    DOC_RULE(0xC653, 9, Raw, DocPap, brcBar),
    DOC_RULE(0x4455, 2, Set, DocPap, dxcRight),
    DOC_RULE(0x4456, 2, Set, DocPap, dxcLeft),
    DOC_RULE(0x4457, 2, Set, DocPap, dxcLeft1),
    DOC_RULE(0x4458, 2, Set, DocPap, dylBefore),
    DOC_RULE(0x4459, 2, Set, DocPap, dylAfter),
    DOC_RULE(0x245A, 1, Set, DocPap, fOpenTch),
    DOC_RULE(0x245B, 1, Set, DocPap, fDyaBeforeAuto),
    DOC_RULE(0x245C, 1, Set, DocPap, fDyaAfterAuto),
    DOC_RULE(0x465F, 2, Set, DocPap, dxaNest),
    DOC_RULE(0x2461, 1, Set, DocPap, jc),
    DOC_RULE(0x2462, 1, Set, DocPap, fNoAllowOverlap),
    DOC_RULE(0x2664, 1, Set, DocPap, wall),
    DOC_RULE(0x6465, 4, Set, DocPap, ipgp),
    DOC_RULE(0x6467, 4, Set, DocPap, rsid),
    DOC_RULE(0x646B, 4, Set, DocPap, tablePropsOffset),
    DOC_RULE(0xC66C, 17, Raw, DocPap, tableStyleInfo),
    DOC_RULE(0x246D, 1, Set, DocPap, fContextualSpacing),
    DOC_RULE(0xC66F, 8, Raw, DocPap, revisionMark),
    DOC_RULE(0x2470, 1, Set, DocPap, fMirrorIndents),
    DOC_RULE(0x2471, 1, Set, DocPap, fTtwo),
};

// The six indent sprms: value, lock and the source they set.
struct IndentRule {
  uint16_t code;
  int16_t DocPap::*value;
  // Nonzero freezes the value for the rest of the set's life; each of the six indents has its own
  // lock.
  int32_t DocPap::*lock;
  // Shared by the two rules for the same side, so it names the one stored last.
  int16_t DocPap::*source;
  int16_t sourceValue;
};

// Both forms of an indent keep their own value. With 0x840F giving 720 and then 0x845E giving 360,
// dxaLeft80 is 720, dxaLeft is 360 and leftIndentSource is 1, so the layout should read dxaLeft.
const IndentRule kIndentRules[] = {
    {0x840E, &DocPap::dxaRight80, &DocPap::lockDxaRight80, &DocPap::rightIndentSource, 2},
    {0x840F, &DocPap::dxaLeft80, &DocPap::lockDxaLeft80, &DocPap::leftIndentSource, 2},
    {0x8411, &DocPap::dxaLeft1_80, &DocPap::lockDxaLeft1_80, &DocPap::firstLineSource, 2},
    {0x845D, &DocPap::dxaRight, &DocPap::lockDxaRight, &DocPap::rightIndentSource, 1},
    {0x845E, &DocPap::dxaLeft, &DocPap::lockDxaLeft, &DocPap::leftIndentSource, 1},
    {0x8460, &DocPap::dxaLeft1, &DocPap::lockDxaLeft1, &DocPap::firstLineSource, 1},
};

// Null means the code is not an indent and ApplyOne goes on to its other cases.
const IndentRule* FindIndent(uint16_t code) {
  for (const IndentRule& r : kIndentRules)
    if (r.code == code) return &r;
  return nullptr;
}

// Applies one sprm; false when the table does not list it.
bool ApplyOne(const uint8_t* grpprl, uint32_t length, const DocSprm& sprm, uint32_t at, DocPap* pap) {
  const uint8_t* operand = grpprl + at;
  const uint32_t size = sprm.operandSize;
  if (const IndentRule* indent = FindIndent(sprm.sprm)) {
    // The lock is tested before it is taken, so the first indent after ilfo becomes positive is
    // still stored. With ilfo 3, 0x845E giving 720 stores 720 and locks; a second one giving 360
    // is ignored. Indents that come before the ilfo sprm take no lock.
    if (pap->*(indent->lock) == 0 && size == 2) {
      // The cast restores the sign: 0xFE98 becomes -360, a hanging first line when the field is
      // dxaLeft1.
      pap->*(indent->value) = static_cast<int16_t>(docprops::ReadU16(operand));
      pap->*(indent->source) = indent->sourceValue;
    }
    // In a list paragraph the first value given for each indent stays.
    if (pap->ilfo > 0) pap->*(indent->lock) = 1;
    // A locked indent still counts as handled, so it is not mistaken for an unlisted sprm.
    return true;
  }
  switch (sprm.sprm) {
    case 0xC601: PropPars_DecodeIstdPermute(grpprl, at, length, &pap->istdPermute); return true;
    case 0xC666: PropPars_DecodeCnf(grpprl, at, length, &pap->cnf); return true;
    // Uses the same decoder as 0xC601 but a separate record, so the first of each kind is kept
    // independently.
    case 0xC669: PropPars_DecodeIstdPermute(grpprl, at, length, &pap->istdListPermute); return true;
    case kSprmPChgTabsPapx: PropPars_DecodeChgTabsPapx(grpprl, at, length, &pap->chgTabsPapx); return true;
    case kSprmPChgTabs: PropPars_DecodeChgTabs(grpprl, at, length, &pap->chgTabs); return true;
    // One operand fills two fields, which a table row cannot express. The bytes F0 00 01 00 give
    // dyaLine 240 and fMultLinespace 1, the same as the defaults.
    case 0x6412:
      if (size == 4) {
        pap->dyaLine = static_cast<int16_t>(docprops::ReadU16(operand));
        pap->fMultLinespace = static_cast<int16_t>(docprops::ReadU16(operand + 2));
      }
      return true;
    default: break;
  }
  const PlainRule* rule = docprops::FindRule(kPapRules, sizeof kPapRules / sizeof kPapRules[0], sprm.sprm);
  // The only way to return false; a listed sprm whose operand was not applied still returns true
  // below.
  if (!rule) return false;
  if (docprops::ApplyPlain(*rule, operand, size, reinterpret_cast<uint8_t*>(pap))) {
    // The offset alone cannot show that it was given, since PropPars_InitPap leaves it 0; the flag
    // does. tableProps does the same for 0x646B.
    if (sprm.sprm == 0x6646) pap->hugePapx = 1;
    if (sprm.sprm == 0x646B) pap->tableProps = 1;
  }
  return true;
}

}  // namespace

// The indents, line spacing, tab changes, style index and array records are handled in code and
// are absent here, so a code missing from this table may still be supported.
const docprops::PlainRule* docprops::PapRules(size_t* count) {
  *count = sizeof kPapRules / sizeof kPapRules[0];
  return kPapRules;
}

// Also clears the locks, styleChanged and the array pointers, so release a used set with
// PropPars_FreePap first.
void PropPars_InitPap(DocPap* pap) {
  if (!pap) return;
  std::memset(pap, 0, sizeof *pap);
  // Differs from the 0 a sprm can set, so a paragraph without 0x2403 stays recognisable.
  pap->jc80 = 255;
  // With fMultLinespace 1 the value counts 240ths of a line: 240 is single spacing, 360 would be
  // one and a half.
  pap->dyaLine = 240;
  pap->fMultLinespace = 1;
  pap->fWidowControl = 1;
  // Levels 0 to 8 are headings; 9 is body text.
  pap->outLvl = 9;
}

// Returns VK_SUCCESS whether or not the walk reached the end, so the caller must look at
// styleChanged to learn that sprms remain.
int32_t PropPars_ApplyPapSprms(const uint8_t* grpprl, uint32_t length, DocPap* pap) {
  if (!pap) return VK_SUCCESS;
  docprops::Walk(grpprl, length, [&](const DocSprm& sprm, uint32_t at, uint32_t next) {
    if (sprm.sprm == kSprmPIstd) {
      // The caller reloads the style's properties, then applies the rest.
      if (sprm.operandSize == 2) {
        pap->istd = static_cast<int16_t>(docprops::ReadU16(grpprl + at));
        pap->styleChanged = 1;
        // Relative to the start of this grpprl. A style sprm at offset 0 has a 2-byte code and a
        // 2-byte operand, so the rest begins at 4.
        pap->resumeOffset = static_cast<int32_t>(next);
        return false;
      }
    } else if (!ApplyOne(grpprl, length, sprm, at, pap) && sprm.sgc != 1) {
      // Records that a sprm of another kind sits among the paragraph ones: 0xD608 has 5 in bits
      // 10-12 and leaves 5 here. The last such sprm wins, and unlisted paragraph sprms are passed
      // over silently.
      pap->foreignGroup = sprm.sgc;
    }
    // If styleChanged is still set on entry, one sprm is applied and the walk stops again, with
    // resumeOffset just past it. Clear the flag to apply the rest in one call.
    if (pap->styleChanged) {
      pap->resumeOffset = static_cast<int32_t>(next);
      return false;
    }
    return true;
  });
  return VK_SUCCESS;
}
