// Section properties: a letter-size portrait page by default, the section
// sprms and the column width and spacing slots.
#include <cstring>

#include "PropPars.h"
#include "PropParsWalk.h"

namespace {

using docprops::PlainRule;

// Applies section sprms to a DocSep: this table covers the plain values and raw border blocks, and
// PropPars_ApplySepSprms places column widths and spacings itself because they repeat.
// PropPars_InitSep supplies the page that stands where no sprm says otherwise, so it has to run
// before the sprms are applied.
const PlainRule kSepRules[] = {
    DOC_RULE(0x3000, 1, Set, DocSep, cnsPgn),
    DOC_RULE(0x3001, 1, Set, DocSep, iHeadingPgn),
    DOC_RULE(0x3005, 1, Set, DocSep, fEvenlySpaced),
    DOC_RULE(0x3006, 1, Set, DocSep, fProtected),
    DOC_RULE(0x5007, 2, Set, DocSep, dmBinFirst),
    DOC_RULE(0x5008, 2, Set, DocSep, dmBinOther),
    DOC_RULE(0x3009, 1, Set, DocSep, bkc),
    DOC_RULE(0x300A, 1, Set, DocSep, fTitlePage),
    DOC_RULE(0x500B, 2, Set, DocSep, ccolM1),
    DOC_RULE(0x900C, 2, Set, DocSep, dxaColumns),
    DOC_RULE(0x300E, 1, Set, DocSep, nfcPgn),
    DOC_RULE(0x3011, 1, Set, DocSep, fPgnRestart),
    DOC_RULE(0x3012, 1, Set, DocSep, fEndnote),
    DOC_RULE(0x3013, 1, Set, DocSep, lnc),
    DOC_RULE(0x5015, 2, Set, DocSep, nLnnMod),
    DOC_RULE(0x9016, 2, Set, DocSep, dxaLnn),
    DOC_RULE(0xB017, 2, Set, DocSep, dyaHdrTop),
    DOC_RULE(0xB018, 2, Set, DocSep, dyaHdrBottom),
    DOC_RULE(0x3019, 1, Set, DocSep, lBetween),
    DOC_RULE(0x301A, 1, Set, DocSep, vjc),
    DOC_RULE(0x501B, 2, Set, DocSep, lnnMin),
    DOC_RULE(0x501C, 2, Set, DocSep, pgnStart97),
    DOC_RULE(0x301D, 1, Set, DocSep, dmOrientPage),
    DOC_RULE(0xB01F, 2, Set, DocSep, xaPage),
    DOC_RULE(0xB020, 2, Set, DocSep, yaPage),
    DOC_RULE(0xB021, 2, Set, DocSep, dxaLeft),
    DOC_RULE(0xB022, 2, Set, DocSep, dxaRight),
    DOC_RULE(0x9023, 2, Set, DocSep, dyaTop),
    DOC_RULE(0x9024, 2, Set, DocSep, dyaBottom),
    DOC_RULE(0xB025, 2, Set, DocSep, dzaGutter),
    DOC_RULE(0x5026, 2, Set, DocSep, dmPaperReq),
    DOC_RULE(0x3228, 1, Set, DocSep, fBiDi),
    DOC_RULE(0x322A, 1, Set, DocSep, fRTLGutter),
    DOC_RULE(0x702B, 4, Set, DocSep, brcTop80),
    DOC_RULE(0x702C, 4, Set, DocSep, brcLeft80),
    DOC_RULE(0x702D, 4, Set, DocSep, brcBottom80),
    DOC_RULE(0x702E, 4, Set, DocSep, brcRight80),
    DOC_RULE(0x522F, 2, Set, DocSep, pgbProp),
    DOC_RULE(0x7030, 4, Set, DocSep, dxtCharSpace),
    DOC_RULE(0x9031, 2, Set, DocSep, dyaLinePitch),
    DOC_RULE(0x5032, 2, Set, DocSep, clm),
    DOC_RULE(0xD234, 9, Raw, DocSep, brcTop),
    DOC_RULE(0xD235, 9, Raw, DocSep, brcLeft),
    DOC_RULE(0xD236, 9, Raw, DocSep, brcBottom),
    DOC_RULE(0xD237, 9, Raw, DocSep, brcRight),
    DOC_RULE(0x3239, 1, Set, DocSep, wall),
    DOC_RULE(0x703A, 4, Set, DocSep, rsid),
    DOC_RULE(0x303B, 1, Set, DocSep, fpc),
    DOC_RULE(0x303C, 1, Set, DocSep, rncFtn),
    DOC_RULE(0x303E, 1, Set, DocSep, rncEdn),
    DOC_RULE(0x503F, 2, Set, DocSep, nFtn),
    DOC_RULE(0x5040, 2, Set, DocSep, nfcFtnRef),
    DOC_RULE(0x5041, 2, Set, DocSep, nEdn),
    DOC_RULE(0x5042, 2, Set, DocSep, nfcEdnRef),
    DOC_RULE(0xD243, 8, Raw, DocSep, revisionMark),
    DOC_RULE(0x7044, 4, Set, DocSep, pgnStart),
};

}  // namespace

// The column sprms 0xF203 and 0xF204 are not in the table, so a caller searching it will not find
// them.
const docprops::PlainRule* docprops::SepRules(size_t* count) {
  *count = sizeof kSepRules / sizeof kSepRules[0];
  return kSepRules;
}

// DocSep owns no arrays, so a used set can be reset at any time without releasing anything.
void PropPars_InitSep(DocSep* sep) {
  if (!sep) return;
  std::memset(sep, 0, sizeof *sep);
  sep->fEvenlySpaced = 1;
  sep->bkc = 2;
  sep->dxaColumns = 720;
  sep->fEndnote = 1;
  sep->dyaHdrTop = 720;
  sep->dyaHdrBottom = 720;
  sep->dmOrientPage = 1;
  // Lengths are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches. The side margins
  // of 1800 are 1.25 inches each and leave 8640, or 6 inches, for text.
  sep->xaPage = 12240;
  sep->yaPage = 15840;
  sep->dxaLeft = 1800;
  sep->dxaRight = 1800;
  sep->dyaTop = 1440;
  sep->dyaBottom = 1440;
}

// Values are written over what the set already holds, and sprms that are not listed are ignored.
// The result is VK_SUCCESS in every case, a missing set included.
int32_t PropPars_ApplySepSprms(const uint8_t* grpprl, uint32_t length, DocSep* sep) {
  if (!sep) return VK_SUCCESS;
  // The counters belong to one call, not to the set: a second grpprl starts again at slot 0 and
  // overwrites the columns of the first.
  int widths = 0, spacings = 0;
  docprops::Walk(grpprl, length, [&](const DocSprm& sprm, uint32_t at, uint32_t) {
    const uint8_t* operand = grpprl + at;
    const uint32_t size = sprm.operandSize;
    // The k-th of each kind goes to slot k whatever column its operand names;
    // past the last slot they are dropped.
    if (sprm.sprm == 0xF203 || sprm.sprm == 0xF204) {
      // Widths and spacings are counted apart, so the two kinds may alternate or come in separate
      // runs and still pair up by slot.
      int& used = sprm.sprm == 0xF203 ? widths : spacings;
      uint8_t (*slots)[3] = sprm.sprm == 0xF203 ? sep->colWidths : sep->colSpacings;
      // The size is tested before the counter moves, so an operand of another size uses no slot.
      // With 43 slots, the 43rd width lands in slot 42 and a 44th is dropped. The three bytes are
      // stored undecoded, column number included.
      if (size == 3 && used < kDocMaxColumnSlots) std::memcpy(slots[used++], operand, 3);
      return true;
    }
    // The result of ApplyPlain is not needed here, since no section flag depends on whether a
    // value was stored.
    if (const PlainRule* rule = docprops::FindRule(kSepRules, sizeof kSepRules / sizeof kSepRules[0], sprm.sprm))
      docprops::ApplyPlain(*rule, operand, size, reinterpret_cast<uint8_t*>(sep));
    return true;
  });
  return VK_SUCCESS;
}
