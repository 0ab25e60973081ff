// Character properties: defaults and the character sprms.
#include <cstring>

#include "PropPars.h"
#include "PropParsWalk.h"

namespace {

using docprops::PlainRule;

// Applies character sprms to a DocChp in two ways: rows of this table cover fixed-size values,
// flags and raw byte blocks, while the switch in PropPars_ApplyChpSprms takes the records that own
// arrays. PropPars_InitChp has to run first, since toggles and first-one-wins records depend on
// what the set already holds. The width in each row follows the operand kind in the code: 0x4A43
// has 2 in bits 13-15 and takes 2 bytes, 0x6A03 has 3 there and takes 4.
const PlainRule kChpRules[] = {
    DOC_RULE(0x0800, 1, Toggle, DocChp, fRMarkDel),
    DOC_RULE(0x0801, 1, Toggle, DocChp, fRMarkIns),
    DOC_RULE(0x0802, 1, Toggle, DocChp, fFldVanish),
    DOC_RULE(0x6A03, 4, Set, DocChp, fcPic),
    DOC_RULE(0x4804, 2, Set, DocChp, ibstRMark),
    DOC_RULE(0x6805, 4, Set, DocChp, dttmRMark),
    DOC_RULE(0x0806, 1, Set, DocChp, fData),
    DOC_RULE(0x4807, 2, Set, DocChp, idslRMark),
    DOC_RULE(0x6A09, 4, Set, DocChp, symbol),
    DOC_RULE(0x080A, 1, Set, DocChp, fOle2),
    DOC_RULE(0x2A0C, 1, Set, DocChp, highlight),
    DOC_RULE(0x0811, 1, Toggle, DocChp, fWebHidden),
    DOC_RULE(0x6815, 4, Set, DocChp, rsidProp),
    DOC_RULE(0x6816, 4, Set, DocChp, rsidText),
    DOC_RULE(0x6817, 4, Set, DocChp, rsidRMDel),
    DOC_RULE(0x0818, 1, Toggle, DocChp, fSpecVanish),
    DOC_RULE(0xC81A, 3, Raw, DocChp, mathProperties),
    DOC_RULE(0x4A30, 2, Set, DocChp, istd),
    DOC_RULE(0x2A34, 1, Set, DocChp, kcd),
    DOC_RULE(0x0835, 1, Toggle, DocChp, fBold),
    DOC_RULE(0x0836, 1, Toggle, DocChp, fItalic),
    DOC_RULE(0x0837, 1, Toggle, DocChp, fStrike),
    DOC_RULE(0x0838, 1, Toggle, DocChp, fOutline),
    DOC_RULE(0x0839, 1, Toggle, DocChp, fShadow),
    DOC_RULE(0x083A, 1, Toggle, DocChp, fSmallCaps),
    DOC_RULE(0x083B, 1, Toggle, DocChp, fCaps),
    DOC_RULE(0x083C, 1, Toggle, DocChp, fVanish),
    DOC_RULE(0x2A3E, 1, Set, DocChp, kul),
    DOC_RULE(0x8840, 2, Set, DocChp, dxaSpace),
    DOC_RULE(0x2A42, 1, Set, DocChp, ico),
    DOC_RULE(0x4A43, 2, Set, DocChp, hps),
    DOC_RULE(0x4845, 2, Set, DocChp, hpsPos),
    DOC_RULE(0x2A48, 1, Set, DocChp, iss),
    // Kerning threshold and complex-script colour: the run attributes read
    // both, so they are applied (the 16-bit kerning value sign-extended).
    DOC_RULE(0x484B, 2, Set, DocChp, hpsKern),
    DOC_RULE(0x484E, 2, Set, DocChp, hresi),
    DOC_RULE(0x4A4F, 2, Set, DocChp, rgFtc0),
    DOC_RULE(0x4A50, 2, Set, DocChp, rgFtc1),
    DOC_RULE(0x4A51, 2, Set, DocChp, rgFtc2),
    DOC_RULE(0x4852, 2, Set, DocChp, wCharScale),
    DOC_RULE(0x2A53, 1, Toggle, DocChp, fDStrike),
    DOC_RULE(0x0854, 1, Toggle, DocChp, fImprint),
    DOC_RULE(0x0855, 1, Toggle, DocChp, fSpec),
    DOC_RULE(0x0856, 1, Set, DocChp, fObj),
    DOC_RULE(0xCA57, 8, Raw, DocChp, revisionMark90),
    DOC_RULE(0x0858, 1, Toggle, DocChp, fEmboss),
    DOC_RULE(0x2859, 1, Set, DocChp, sfxText),
    DOC_RULE(0x085A, 1, Toggle, DocChp, fBiDi),
    DOC_RULE(0x085C, 1, Toggle, DocChp, fBoldBi),
    DOC_RULE(0x085D, 1, Toggle, DocChp, fItalicBi),
    DOC_RULE(0x4A5E, 2, Set, DocChp, ftcBi),
    DOC_RULE(0x485F, 2, Set, DocChp, lidBi),
    DOC_RULE(0x4A60, 2, Set, DocChp, icoBi),
    DOC_RULE(0x4A61, 2, Set, DocChp, hpsBi),
    DOC_RULE(0x4863, 2, Set, DocChp, ibstRMarkDel),
    DOC_RULE(0x6864, 4, Set, DocChp, dttmRMarkDel),
    DOC_RULE(0x6865, 4, Set, DocChp, brc80),
    DOC_RULE(0x4866, 2, Set, DocChp, shd80),
    DOC_RULE(0x4867, 2, Set, DocChp, idslRMarkDel),
    DOC_RULE(0x0868, 1, Toggle, DocChp, fUsePgsuSettings),
    DOC_RULE(0x486D, 2, Set, DocChp, rgLid0_80),
    DOC_RULE(0x486E, 2, Set, DocChp, rgLid1_80),
    DOC_RULE(0x286F, 1, Set, DocChp, idctHint),
    DOC_RULE(0x6870, 4, Set, DocChp, cv),
    DOC_RULE(0xCA71, 11, Raw, DocChp, shading),
    DOC_RULE(0xCA72, 9, Raw, DocChp, border),
    DOC_RULE(0x4873, 2, Set, DocChp, rgLid0),
    DOC_RULE(0x4874, 2, Set, DocChp, rgLid1),
    DOC_RULE(0x0875, 1, Toggle, DocChp, fNoProof),
    DOC_RULE(0xCA76, 9, Raw, DocChp, fitText),
    DOC_RULE(0x6877, 4, Set, DocChp, cvUl),
    DOC_RULE(0xCA78, 7, Raw, DocChp, feLayout),
    DOC_RULE(0x2879, 1, Set, DocChp, lbcCRJ),
    DOC_RULE(0x0882, 1, Toggle, DocChp, fComplexScripts),
    DOC_RULE(0x2A83, 1, Set, DocChp, wall),
    DOC_RULE(0x2A86, 1, Set, DocChp, needFontFixup),
    DOC_RULE(0x6887, 4, Set, DocChp, pbiIBullet),
    DOC_RULE(0x4888, 2, Set, DocChp, pbiGrf),
    DOC_RULE(0xCA89, 8, Raw, DocChp, revisionMark),
    DOC_RULE(0x2A90, 1, Set, DocChp, fSdtVanish),
    DOC_RULE(0xEA3F, 3, Raw, DocChp, sizeAndPosition),
};

}  // namespace

// The table has internal linkage, so other files reach it only through this call. count is written
// unconditionally and must point to real storage.
const docprops::PlainRule* docprops::ChpRules(size_t* count) {
  *count = sizeof kChpRules / sizeof kChpRules[0];
  return kChpRules;
}

// Clears the whole set, array pointers included, without releasing anything. Use it on a new set
// or after PropPars_FreeChp, or the arrays of the old records are lost.
void PropPars_InitChp(DocChp* chp) {
  if (!chp) return;
  std::memset(chp, 0, sizeof *chp);
  // Offset 0 could be a real position, so -1 marks a run without a picture.
  chp->fcPic = -1;
  chp->istd = 10;
  // Sizes are in half-points: 20 is 10 points, and the 24 of hpsBi below is 12 points.
  chp->hps = 20;
  chp->wCharScale = 100;
  chp->lidBi = 0x0400;
  chp->hpsBi = 24;
  chp->fUsePgsuSettings = 0xFF;
  chp->rgLid0_80 = chp->rgLid1_80 = 0x0400;
  chp->rgLid0 = chp->rgLid1 = 0x0400;
}

// Changes the set in place, so several grpprls can be layered by calling this in order: a later
// plain value replaces an earlier one, while the variable records keep the first. A missing set
// also gives VK_SUCCESS.
int32_t PropPars_ApplyChpSprms(const uint8_t* grpprl, uint32_t length, DocChp* chp) {
  if (!chp) return VK_SUCCESS;
  // Every path of the callback returns true, so no character sprm ends the walk early; only the
  // paragraph version needs the next offset.
  docprops::Walk(grpprl, length, [&](const DocSprm& sprm, uint32_t at, uint32_t) {
    const uint8_t* operand = grpprl + at;
    const uint32_t size = sprm.operandSize;
    // These operands fill records with their own arrays, which a plain table row cannot do. The
    // decoders get the offset and the full length instead of a pointer, so they can check each
    // field against the end of grpprl.
    switch (sprm.sprm) {
      case 0xCA31: PropPars_DecodeIstdPermute(grpprl, at, length, &chp->istdPermute); return true;
      case 0xCA47: PropPars_DecodeBytes(grpprl, at, length, &chp->majority); return true;
      case 0xCA62: PropPars_DecodeDispFldRMark(grpprl, at, length, &chp->dispFldRMark); return true;
      case 0xCA85: PropPars_DecodeCnf(grpprl, at, length, &chp->cnf); return true;
      default: break;
    }
    const PlainRule* rule = docprops::FindRule(kChpRules, sizeof kChpRules / sizeof kChpRules[0], sprm.sprm);
    // An unlisted sprm, or one ApplyPlain did not apply, skips the switch below, so the flags
    // there change only along with a stored value.
    if (!rule || !docprops::ApplyPlain(*rule, operand, size, reinterpret_cast<uint8_t*>(chp))) return true;
    switch (sprm.sprm) {
      case 0x6A03:  // a picture or a symbol is a special character
      case 0x6A09: chp->fSpec = 1; break;
      // ico and cv are both kept, and cvGiven tells which came last. After 0x6870 and then 0x2A42,
      // cv still holds the old colour but cvGiven is 0, so check the flag before using cv.
      case 0x2A42: chp->cvGiven = 0; break;
      case 0x6870: chp->cvGiven = 1; break;
      case 0x4A4F:
      case 0x4A50:
      case 0x4A51:
      // Set by any of the four font sprms and not cleared again during the walk; only
      // PropPars_InitChp puts it back to 0.
      case 0x4A5E: chp->fontsGiven = 1; break;
      default: break;
    }
    return true;
  });
  return VK_SUCCESS;
}
