// Table-row words (group 5), cell-definition words (group 6) and border
// words (group 7) into their records.
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Returns 1 to 12, the position in the list plus one, so that 0 can mean "not a pattern word". For
// example, \trbgvert is second in its list and gives 2. The list passed in must have 12 entries.
int32_t PatternKind(int id, const int* words) {
  for (int i = 0; i < 12; ++i)
    if (words[i] == id) return i + 1;
  return 0;
}

// The position is the stored code, so this list and kCellPatterns must keep the same order for a
// patternKind to mean the same in rows and cells.
const int kRowPatterns[12] = {kRtfKw_trbghoriz,   kRtfKw_trbgvert,    kRtfKw_trbgfdiag,    kRtfKw_trbgbdiag,
                              kRtfKw_trbgcross,   kRtfKw_trbgdcross,  kRtfKw_trbgdkhor,    kRtfKw_trbgdkvert,
                              kRtfKw_trbgdkfdiag, kRtfKw_trbgdkbdiag, kRtfKw_trbgdkcross,  kRtfKw_trbgdkdcross};
const int kCellPatterns[12] = {kRtfKw_clbghoriz,   kRtfKw_clbgvert,    kRtfKw_clbgfdiag,   kRtfKw_clbgbdiag,
                               kRtfKw_clbgcross,   kRtfKw_clbgdcross,  kRtfKw_clbgdkhor,   kRtfKw_clbgdkvert,
                               kRtfKw_clbgdkfdiag, kRtfKw_clbgdkbdiag, kRtfKw_clbgdkcross, kRtfKw_clbgdkdcross};

// Border styles in the order of their codes.
const int kBorderStyles[] = {
    kRtfKw_brdrs,        kRtfKw_brdrth,         kRtfKw_brdrsh,         kRtfKw_brdrdb,         kRtfKw_brdrdot,
    kRtfKw_brdrdash,     kRtfKw_brdrhair,       kRtfKw_brdrdashsm,     kRtfKw_brdrdashd,      kRtfKw_brdrdashdd,
    kRtfKw_brdrdashdot,  kRtfKw_brdrdashdotdot, kRtfKw_brdrinset,      kRtfKw_brdrnone,       kRtfKw_brdroutset,
    kRtfKw_brdrtriple,   kRtfKw_brdrtnthsg,     kRtfKw_brdrthtnsg,     kRtfKw_brdrtnthtnsg,   kRtfKw_brdrtnthmg,
    kRtfKw_brdrthtnmg,   kRtfKw_brdrtnthtnmg,   kRtfKw_brdrtnthlg,     kRtfKw_brdrthtnlg,     kRtfKw_brdrtnthtnlg,
    kRtfKw_brdrwavy,     kRtfKw_brdrwavydb,     kRtfKw_brdrdashdotstr, kRtfKw_brdremboss,     kRtfKw_brdrengrave,
};

// Index of the word in the padding and spacing lists of the records.
int IndexOf(int id, const int* words, int count) {
  // Counts from 0, unlike PatternKind, because the result is used directly as an array index; a
  // miss is therefore -1.
  for (int i = 0; i < count; ++i)
    if (words[i] == id) return i;
  return -1;
}

// Each side takes two slots, the plain word first and its "f" word after it. The sides run bottom,
// left, right, top in the four row lists, so \trpaddl lands in padding[2] and \trpaddfl in
// padding[3].
const int kRowPadding[8] = {kRtfKw_trpaddb, kRtfKw_trpaddfb, kRtfKw_trpaddl, kRtfKw_trpaddfl,
                            kRtfKw_trpaddr, kRtfKw_trpaddfr, kRtfKw_trpaddt, kRtfKw_trpaddft};
const int kRowSpacing[8] = {kRtfKw_trspdb, kRtfKw_trspdfb, kRtfKw_trspdl, kRtfKw_trspdfl,
                            kRtfKw_trspdr, kRtfKw_trspdfr, kRtfKw_trspdt, kRtfKw_trspdft};
const int kRowOuterPadding[8] = {kRtfKw_trpadob, kRtfKw_trpadofb, kRtfKw_trpadol, kRtfKw_trpadofl,
                                 kRtfKw_trpador, kRtfKw_trpadofr, kRtfKw_trpadot, kRtfKw_trpadoft};
const int kRowOuterSpacing[8] = {kRtfKw_trspob, kRtfKw_trspofb, kRtfKw_trspol, kRtfKw_trspofl,
                                 kRtfKw_trspor, kRtfKw_trspofr, kRtfKw_trspot, kRtfKw_trspoft};
// The cell lists order their sides differently from the rows and from each other: top, left,
// bottom, right here, but left, top, bottom, right for spacing. The top padding is slot 0 in a
// cell and slot 6 in a row, so code reading these arrays needs the order of the matching list.
const int kCellPadding[8] = {kRtfKw_clpadt, kRtfKw_clpadft, kRtfKw_clpadl, kRtfKw_clpadfl,
                             kRtfKw_clpadb, kRtfKw_clpadfb, kRtfKw_clpadr, kRtfKw_clpadfr};
const int kCellSpacing[8] = {kRtfKw_clspl, kRtfKw_clspfl, kRtfKw_clspt, kRtfKw_clspft,
                             kRtfKw_clspb, kRtfKw_clspfb, kRtfKw_clspr, kRtfKw_clspfr};
}  // namespace

// Writes one word into the row record and reports success even for a word it does not know, which
// leaves the record as it was. The list lookups come first and return at once, so the switch sees
// only the remaining words. Flags are only ever set here; they go back to 0 when \trowd clears the
// record.
int RtfTranslator_RowWord(RtfDocument* document, RtfParserState* story, const RtfToken* token, RtfRowProps* r) {
  const int id = token->keyword.id;
  const int32_t v = token->param;
  const int16_t v16 = static_cast<int16_t>(v);
  int i;
  if ((i = IndexOf(id, kRowPadding, 8)) >= 0) { r->padding[i] = v16; return VK_SUCCESS; }
  if ((i = IndexOf(id, kRowSpacing, 8)) >= 0) { r->spacing[i] = v16; return VK_SUCCESS; }
  if ((i = IndexOf(id, kRowOuterPadding, 8)) >= 0) { r->outerPadding[i] = v16; return VK_SUCCESS; }
  if ((i = IndexOf(id, kRowOuterSpacing, 8)) >= 0) { r->outerSpacing[i] = v16; return VK_SUCCESS; }
  if (const int32_t kind = PatternKind(id, kRowPatterns)) { r->patternKind = kind; return VK_SUCCESS; }
  // Switches one side on and notes it in the story as the current border. Rows use targets 11 to
  // 16 and cells 5 to 8, so the single field can tell the borders of both records apart.
  auto border = [&](RtfBorder* b, int32_t target) {
    b->present = 1;
    story->borderTarget = target;
  };
  switch (id) {
    case kRtfKw_trgaph: r->gapHalf = v16; break;
    case kRtfKw_trkeep: r->keep = 1; break;
    case kRtfKw_taprtl: r->tableRtl = 1; break;
    case kRtfKw_rtlrow: r->rowRtl = 1; break;
    // Only noted here; \row and \nestrow read it when they close the row, to end the table.
    case kRtfKw_lastrow: r->lastRow = 1; break;
    case kRtfKw_trautofit: r->autofit = v16; break;
    case kRtfKw_trhdr: r->header = 1; break;
    case kRtfKw_trleft: r->left = v16; break;
    // Left is 0, the same as in a record just cleared by \trowd, so a row without an alignment
    // word is left aligned.
    case kRtfKw_trql: r->alignment = 0; break;
    case kRtfKw_trqc: r->alignment = 1; break;
    case kRtfKw_trqr: r->alignment = 2; break;
    case kRtfKw_trrh: r->height = v16; break;
    case kRtfKw_trwWidth: r->preferredWidth = v16; break;
    case kRtfKw_trftsWidth: r->preferredWidthUnit = v16; break;
    case kRtfKw_tblind: r->indent = v16; break;
    case kRtfKw_tblindtype: r->indentUnit = v16; break;
    case kRtfKw_trcbpat: r->patternBackground = RtfColors_Get(document, v, 0xFFFFFFFFu); break;
    case kRtfKw_trcfpat: r->patternColor = RtfColors_Get(document, v, 0xFFFFFFFFu); break;
    case kRtfKw_trpat: r->pattern = v16; break;
    case kRtfKw_trshdng: r->shading = v16; break;
    case kRtfKw_tdfrmtxtLeft: r->textDistLeft = v16; break;
    case kRtfKw_tdfrmtxtRight: r->textDistRight = v16; break;
    case kRtfKw_tdfrmtxtTop: r->textDistTop = v16; r->positioned = 1; break;
    case kRtfKw_tdfrmtxtBottom: r->textDistBottom = v16; r->positioned = 1; break;
    case kRtfKw_tabsnoovrlp: r->noOverlap = 1; break;
    // Code 0 is also what a cleared record holds, so the positioned flag is what separates an
    // explicit \tphcol from no placement word at all.
    case kRtfKw_tphcol: r->hRef = 0; r->positioned = 1; break;
    case kRtfKw_tphmrg: r->hRef = 1; r->positioned = 1; break;
    case kRtfKw_tphpg: r->hRef = 2; r->positioned = 1; break;
    case kRtfKw_tposnegx: r->negX = v16; r->positioned = 1; break;
    case kRtfKw_tposx: r->x = v16; r->positioned = 1; break;
    // Centre is 2 here and in the vertical codes below, while r->alignment uses 1 for it, so the
    // codes cannot be exchanged.
    case kRtfKw_tposxl: r->hAlign = 0; r->positioned = 1; break;
    case kRtfKw_tposxr: r->hAlign = 1; r->positioned = 1; break;
    case kRtfKw_tposxc: r->hAlign = 2; r->positioned = 1; break;
    case kRtfKw_tposxi: r->hAlign = 3; r->positioned = 1; break;
    case kRtfKw_tposxo: r->hAlign = 4; r->positioned = 1; break;
    case kRtfKw_tpvmrg: r->vRef = 0; r->positioned = 1; break;
    case kRtfKw_tpvpara: r->vRef = 1; r->positioned = 1; break;
    case kRtfKw_tpvpg: r->vRef = 2; r->positioned = 1; break;
    case kRtfKw_tposnegy: r->negY = v16; r->positioned = 1; break;
    case kRtfKw_tposy: r->y = v16; r->positioned = 1; break;
    case kRtfKw_tposyt: r->vAlign = 0; r->positioned = 1; break;
    case kRtfKw_tposyb: r->vAlign = 1; r->positioned = 1; break;
    case kRtfKw_tposyc: r->vAlign = 2; r->positioned = 1; break;
    case kRtfKw_tposyin: r->vAlign = 3; r->positioned = 1; break;
    case kRtfKw_tposyout: r->vAlign = 4; r->positioned = 1; break;
    case kRtfKw_tposyil: r->vAlign = 5; r->positioned = 1; break;
    case kRtfKw_trbrdrt: border(&r->borderTop, 13); break;
    case kRtfKw_trbrdrb: border(&r->borderBottom, 14); break;
    case kRtfKw_trbrdrl: border(&r->borderLeft, 11); break;
    case kRtfKw_trbrdrr: border(&r->borderRight, 12); break;
    case kRtfKw_trbrdrh: border(&r->borderInsideH, 15); break;
    case kRtfKw_trbrdrv: border(&r->borderInsideV, 16); break;
    default: break;
  }
  return VK_SUCCESS;
}

// A row holds at most this many cell definitions (more than any table has).
constexpr int32_t kMaxCellDefinitions = 4096;

// Fills the definition c, which stays open until \cellx closes it, so a cell's properties come
// before its \cellx. In \clvmgf\cellx1000\cellx2000 the merge start belongs to the first cell,
// with edge 1000, and the count ends at 2 if it began at 0.
int RtfTranslator_CellWord(RtfDocument* document, RtfParserState* story, const RtfToken* token, RtfCellProps* c,
                           int32_t* cellCount) {
  const int id = token->keyword.id;
  const int32_t v = token->param;
  const int16_t v16 = static_cast<int16_t>(v);
  int i;
  if ((i = IndexOf(id, kCellPadding, 8)) >= 0) { c->padding[i] = v16; return VK_SUCCESS; }
  if ((i = IndexOf(id, kCellSpacing, 8)) >= 0) { c->spacing[i] = v16; return VK_SUCCESS; }
  if (const int32_t kind = PatternKind(id, kCellPatterns)) { c->patternKind = kind; return VK_SUCCESS; }
  auto border = [&](RtfBorder* b, int32_t target) {
    b->present = 1;
    story->borderTarget = target;
  };
  switch (id) {
    case kRtfKw_cellx:
      c->right = v16;
      // At the limit the count stands still, so it never goes above 4096 here.
      if (*cellCount < kMaxCellDefinitions) ++*cellCount;
      break;
    case kRtfKw_clhidemark: c->hideMark = 1; break;
    // The span counts the starting row itself: a cleared definition goes to 1, and each continuing
    // row below adds one when it is closed.
    case kRtfKw_clvmgf: c->vMergeFirst = 1; ++c->vMergeSpan; break;
    // Whether a start exists above is not known yet; that is settled when the row ends, and the
    // flag is dropped there if none is found.
    case kRtfKw_clvmrg: c->vMerged = 1; break;
    case kRtfKw_clmgf: c->mergeFirst = 1; break;
    case kRtfKw_clmrg: c->merged = 1; break;
    case kRtfKw_clwWidth: c->preferredWidth = v16; break;
    case kRtfKw_clftsWidth: c->preferredWidthUnit = v16; break;
    case kRtfKw_clshdrawnil: c->noShading = 1; break;
    case kRtfKw_clcbpat: c->patternBackground = RtfColors_Get(document, v, 0xFFFFFFFFu); break;
    case kRtfKw_clcfpat: c->patternColor = RtfColors_Get(document, v, 0xFFFFFFFFu); break;
    case kRtfKw_clshdng: c->shading = v; break;
    case kRtfKw_clbrdrt: border(&c->borderTop, 7); break;
    case kRtfKw_clbrdrb: border(&c->borderBottom, 8); break;
    case kRtfKw_clbrdrl: border(&c->borderLeft, 5); break;
    case kRtfKw_clbrdrr: border(&c->borderRight, 6); break;
    // Here centre is 1 and bottom 2, the reverse of the vAlign codes in the row record.
    case kRtfKw_clvertalt: c->vAlign = 0; break;
    case kRtfKw_clvertalc: c->vAlign = 1; break;
    case kRtfKw_clvertalb: c->vAlign = 2; break;
    case kRtfKw_cltxlrtb: c->textFlow = 0; break;
    case kRtfKw_cltxtbrl: c->textFlow = 1; break;
    case kRtfKw_cltxbtlr: c->textFlow = 2; break;
    case kRtfKw_cltxlrtbv: c->textFlow = 3; break;
    case kRtfKw_cltxtbrlv: c->textFlow = 4; break;
    default: break;
  }
  return VK_SUCCESS;
}

// Works on the border the caller has picked and never touches its present flag, which the side
// words set. A style is stored as its index in kBorderStyles: \brdrs gives 0 and \brdrnone gives
// 13, so "none" is a style of its own and a border carrying it can still be present.
int RtfTranslator_BorderWord(RtfDocument* document, RtfParserState*, const RtfToken* token, RtfBorder* border) {
  const int id = token->keyword.id;
  // The bound comes from the array, so a style added at the end is found without further change,
  // while one inserted earlier would shift the codes after it.
  for (int i = 0; i < static_cast<int>(sizeof kBorderStyles / sizeof kBorderStyles[0]); ++i) {
    if (kBorderStyles[i] == id) {
      border->style = i;
      return VK_SUCCESS;
    }
  }
  // Width, spacing and colour build up on the same border over several words; an unknown word
  // changes nothing and still returns success.
  if (id == kRtfKw_brdrw) border->width = static_cast<int16_t>(token->param);
  else if (id == kRtfKw_brsp) border->spacing = static_cast<int16_t>(token->param);
  else if (id == kRtfKw_brdrcf) border->color = RtfColors_Get(document, token->param, 0xFF000000u);
  return VK_SUCCESS;
}
