// Paragraph words (group 1) into a paragraph record: indents, spacing,
// alignment, tab stops, borders, frames, lists and styles.
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// The stop the next \tx or \tb completes; null when it cannot be made.
RtfTabStop* PendingStop(RtfDocument* document, RtfParaProps* p) {
  if (RtfArray_GrowTabStops(&p->tabs.stops, p->tabs.count, &p->tabs.capacity, &document->memoryCounter) !=
      VK_SUCCESS)
    return nullptr;
  return &p->tabs.stops[p->tabs.count];
}

// A paragraph keeps at most this many tab stops; more say nothing new.
constexpr int32_t kMaxTabStops = 4096;
}  // namespace

int RtfTranslator_ParagraphWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                                RtfParaProps* p) {
  const int32_t v = token->param;
  const int16_t v16 = static_cast<int16_t>(v);
  const int id = token->keyword.id;
  switch (id) {
    case kRtfKw_hyphpar: p->hyphenate = v; break;
    case kRtfKw_keep: p->keep = 1; break;
    case kRtfKw_keepn: p->keepNext = 1; break;
    case kRtfKw_level: p->level = v16; break;
    case kRtfKw_noline: p->noLineNumbers = 1; break;
    case kRtfKw_nowidctlpar: p->noWidowControl = 1; p->widowControl = 0; break;
    case kRtfKw_widctlpar: p->noWidowControl = 0; p->widowControl = 1; break;
    case kRtfKw_outlinelevel: p->outlineLevel = v16; break;
    case kRtfKw_pagebb: p->pageBreakBefore = 1; break;
    case kRtfKw_sbys: p->sideBySide = 1; break;
    case kRtfKw_s: p->style = v16; break;
    case kRtfKw_qc: p->alignment = 0; break;
    case kRtfKw_qj: p->alignment = 1; break;
    case kRtfKw_ql: p->alignment = 2; break;
    case kRtfKw_qr: p->alignment = 3; break;
    case kRtfKw_qd: p->alignment = 4; break;
    case kRtfKw_qt: p->thaiDistribute = 1; break;
    case kRtfKw_qk: p->kashida = v16; break;
    case kRtfKw_faauto: p->fontAlignment = 0; break;
    case kRtfKw_fahang: p->fontAlignment = 1; break;
    case kRtfKw_facenter: p->fontAlignment = 2; break;
    case kRtfKw_faroman: p->fontAlignment = 3; break;
    case kRtfKw_favar: p->fontAlignment = 4; break;
    case kRtfKw_fafixed: p->fontAlignment = 5; break;
    case kRtfKw_fi: p->firstIndent = v16; break;
    case kRtfKw_cufi: p->firstIndentChars = v16; break;
    case kRtfKw_li: p->leftIndent = v16; break;
    case kRtfKw_lin: p->leftIndentLogical = v16; break;
    case kRtfKw_culi: p->leftIndentChars = v16; break;
    case kRtfKw_ri: p->rightIndent = v16; break;
    case kRtfKw_rin: p->rightIndentLogical = v16; break;
    case kRtfKw_curi: p->rightIndentChars = v16; break;
    case kRtfKw_adjustright: p->adjustRight = 1; break;
    case kRtfKw_indmirror: p->mirrorIndents = 1; break;
    case kRtfKw_sb: p->spaceBefore = v16; break;
    case kRtfKw_sa: p->spaceAfter = v16; break;
    case kRtfKw_sbauto: p->spaceBeforeAuto = token->hasParam && v == 1 ? 1 : 0; break;
    case kRtfKw_saauto: p->spaceAfterAuto = token->hasParam && v == 1 ? 1 : 0; break;
    case kRtfKw_lisb: p->spaceBeforeLines = v16; break;
    case kRtfKw_lisa: p->spaceAfterLines = v16; break;
    case kRtfKw_sl: p->lineSpacing = v16; break;
    case kRtfKw_slmult: p->lineSpacingMultiple = v16; break;
    case kRtfKw_nosnaplinegrid: p->noSnapLineGrid = 1; break;
    case kRtfKw_contextualspace: p->contextualSpace = 1; break;
    case kRtfKw_rtlpar: p->rtl = 1; break;
    case kRtfKw_ltrpar: p->rtl = 0; break;
    case kRtfKw_txbxtwno: p->textboxWrap[0] = 1; break;
    case kRtfKw_txbxtwalways: p->textboxWrap[1] = 1; break;
    case kRtfKw_txbxtwfirstlast: p->textboxWrap[2] = 1; break;
    case kRtfKw_tx:
    case kRtfKw_tb: {
      if (p->tabs.count >= kMaxTabStops) break;
      RtfTabStop* stop = PendingStop(document, p);
      if (!stop) break;
      if (id == kRtfKw_tx) stop->position = v16;
      else stop->barPosition = v16;
      ++p->tabs.count;
      break;
    }
    case kRtfKw_tqr: case kRtfKw_tqc: case kRtfKw_tqdec:
    case kRtfKw_tldot: case kRtfKw_tlmdot: case kRtfKw_tlhyph: case kRtfKw_tlul: case kRtfKw_tlth: case kRtfKw_tleq: {
      if (p->tabs.count >= kMaxTabStops) break;
      RtfTabStop* stop = PendingStop(document, p);
      if (!stop) break;
      if (id == kRtfKw_tqr) stop->alignment = 1;
      else if (id == kRtfKw_tqc) stop->alignment = 2;
      else if (id == kRtfKw_tqdec) stop->alignment = 3;
      else if (id == kRtfKw_tldot) stop->leader = 1;
      else if (id == kRtfKw_tlmdot) stop->leader = 2;
      else if (id == kRtfKw_tlhyph) stop->leader = 3;
      else if (id == kRtfKw_tlul) stop->leader = 4;
      else if (id == kRtfKw_tlth) stop->leader = 5;
      else stop->leader = 6;
      break;
    }
    case kRtfKw_brdrt: p->borderTop.present = 1; story->borderTarget = 3; break;
    case kRtfKw_brdrb: p->borderBottom.present = 1; story->borderTarget = 4; break;
    case kRtfKw_brdrl: p->borderLeft.present = 1; story->borderTarget = 1; break;
    case kRtfKw_brdrr: p->borderRight.present = 1; story->borderTarget = 2; break;
    case kRtfKw_box:
      // One border for all four sides: the border words that follow go to each.
      p->borderTop.present = p->borderBottom.present = p->borderLeft.present = p->borderRight.present = 1;
      story->borderTarget = kRtfBorderTargetBox;
      break;
    case kRtfKw_shading: p->shading = v16; break;
    case kRtfKw_cfpat: p->patternColor = RtfColors_Get(document, v, 0xFFFFFFFFu); break;
    case kRtfKw_cbpat: p->patternBackground = RtfColors_Get(document, v, 0xFFFFFFFFu); break;
    case kRtfKw_absw: p->frameWidth = v16; p->framed = 1; break;
    case kRtfKw_absh: p->frameHeight = v16; p->framed = 1; break;
    case kRtfKw_phmrg: p->frameHRef = 0; break;
    case kRtfKw_phpg: p->frameHRef = 1; break;
    case kRtfKw_phcol: p->frameHRef = 2; break;
    case kRtfKw_posx: p->frameX = v; p->framed = 1; break;
    case kRtfKw_posnegx: p->frameNegX = v16; p->framed = 1; break;
    case kRtfKw_posxc: p->frameHAlign = 0; break;
    case kRtfKw_posxi: p->frameHAlign = 1; break;
    case kRtfKw_posxo: p->frameHAlign = 2; break;
    case kRtfKw_posxr: p->frameHAlign = 3; break;
    case kRtfKw_posxl: p->frameHAlign = 4; break;
    case kRtfKw_pvmrg: p->frameVRef = 0; break;
    case kRtfKw_pvpg: p->frameVRef = 1; break;
    case kRtfKw_pvpara: p->frameVRef = 2; break;
    case kRtfKw_posy: p->frameY = v; p->framed = 1; break;
    case kRtfKw_posnegy: p->frameNegY = v16; p->framed = 1; break;
    case kRtfKw_posyil: p->frameVAlign = 0; break;
    case kRtfKw_posyt: p->frameVAlign = 1; break;
    case kRtfKw_posyc: p->frameVAlign = 2; break;
    case kRtfKw_posyb: p->frameVAlign = 3; break;
    case kRtfKw_posyin: p->frameVAlign = 4; break;
    case kRtfKw_posyout: p->frameVAlign = 5; break;
    case kRtfKw_nowrap: p->frameNoWrap = 1; break;
    case kRtfKw_dxfrtext: p->frameTextDist = v16; break;
    case kRtfKw_dfrmtxtx: p->frameTextDistX = v16; break;
    case kRtfKw_dfrmtxty: p->frameTextDistY = v16; break;
    case kRtfKw_overlay: p->frameOverlay = 1; break;
    case kRtfKw_wrapdefault: p->frameWrap = 1; break;
    case kRtfKw_wraparound: p->frameWrap = 2; break;
    case kRtfKw_wraptight: p->frameWrap = 3; break;
    case kRtfKw_wrapthrough: p->frameWrap = 4; break;
    case kRtfKw_dropcapli: p->dropCapLines = v16; p->framed = 1; break;
    case kRtfKw_dropcapt: p->dropCapKind = v16; p->framed = 1; break;
    case kRtfKw_absnoovrlp: p->frameNoOverlap = 1; break;
    case kRtfKw_frmtxlrtb: p->frameTextFlow = 0; break;
    case kRtfKw_frmtxtbrl: p->frameTextFlow = 1; break;
    case kRtfKw_frmtxbtlr: p->frameTextFlow = 2; break;
    case kRtfKw_frmtxlrtbv: p->frameTextFlow = 3; break;
    case kRtfKw_frmtxtbrlv: p->frameTextFlow = 4; break;
    case kRtfKw_ls: p->hasList = 1; p->listOverride = v16; break;
    case kRtfKw_ilvl: p->listLevel = v16; break;
    default: break;
  }
  return VK_SUCCESS;
}
