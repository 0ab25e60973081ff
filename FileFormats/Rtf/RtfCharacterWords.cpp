// Character words (group 2) into a character record: toggles, colours, the
// font with its character set's code page, associated fonts, underlines.
#include <cstring>

#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
struct CharsetPage {
  uint32_t charset;
  int16_t codePage;
};

// Character sets of fonts and the code page their text bytes are in; 0 for
// the document's page.
const CharsetPage kCharsets[] = {
    {0, 1252},    {1, 0},       {2, 42},      {77, 10000},  {78, 10001},  {79, 10003},  {80, 10008},
    {81, 10002},  {82, 10002},  {83, 10005},  {84, 10004},  {85, 10006},  {86, 10081},  {87, 10021},
    {88, 10029},  {89, 10007},  {128, 932},   {129, 949},   {130, 1361},  {134, 936},   {136, 950},
    {161, 1253},  {162, 1254},  {163, 1258},  {177, 1255},  {178, 1256},  {179, 1256},  {180, 1256},
    {181, 1256},  {186, 1257},  {204, 1251},  {222, 874},   {238, 1250},  {254, 437},   {255, 850},
};

// A bare word or parameter 1 switches the property on and any other parameter switches it off: \b
// and \b1 give 1, \b0 and \b2 give 0.
int32_t Toggle(const RtfToken* token) { return !token->hasParam || token->param == 1 ? 1 : 0; }

// Numbers the underline words from 1 to 17; 0 means the word is no underline word at all.
// UnderlineCode in the document-core output uses these numbers as indexes into its table, so a
// kind added or moved here has to be added or moved there too.
int32_t UnderlineKind(int id) {
  switch (id) {
    case kRtfKw_ul: return 1;
    case kRtfKw_ulw: return 2;
    case kRtfKw_uldb: return 3;
    case kRtfKw_uld: return 4;
    case kRtfKw_ulth: return 5;
    case kRtfKw_uldash: return 6;
    case kRtfKw_uldashd: return 7;
    case kRtfKw_uldashdd: return 8;
    case kRtfKw_ulwave: return 9;
    case kRtfKw_ulthd: return 10;
    case kRtfKw_ulthdash: return 11;
    case kRtfKw_ulthdashd: return 12;
    case kRtfKw_ulthdashdd: return 13;
    case kRtfKw_ulhwave: return 14;
    case kRtfKw_ulldash: return 15;
    case kRtfKw_ululdbwave: return 16;
    case kRtfKw_ulthldash: return 17;
    default: return 0;
  }
}

// The match is exact and case-sensitive, so "simsun" does not count.
bool IsEastAsianBodyFont(const char* name) {
  return std::strcmp(name, "SimSun") == 0 || std::strcmp(name, "MS Mincho") == 0 ||
         std::strcmp(name, "YU Mincho") == 0;
}
}  // namespace

// A character set that is not listed gives 0, the same answer as set 1, and callers then take the
// document's page. Set 204 gives 1251.
int16_t RtfFonts_CodePageOfCharset(uint32_t charset) {
  for (const CharsetPage& entry : kCharsets)
    if (entry.charset == charset) return entry.codePage;
  return 0;
}

// Walks the list from its head, so the first font wins when a number occurs twice. An empty list
// or an unknown number gives null, which callers must check.
const RtfFont* RtfFonts_Find(const RtfFont* fonts, uint32_t number) {
  for (const RtfFont* font = fonts; font; font = font->next)
    if (font->number == number) return font;
  return nullptr;
}

// Valid indexes run from 0 to colorCount - 1. Anything else, or a document without a colour table,
// gives the caller's fallback: opaque black for text and underline colours, 0xFFFFFFFF for
// backgrounds, patterns and highlight.
uint32_t RtfColors_Get(const RtfDocument* document, int32_t index, uint32_t fallback) {
  if (index < 0 || index >= document->colorCount || !document->colors) return fallback;
  return document->colors[index].rgba;
}

// Applies one word to the record `c`. State that later words depend on goes elsewhere: the
// associated-font mode into the story's group, the border target into the story, the body-font
// flag into the document. A word that no case knows changes nothing and still succeeds.
int RtfTranslator_CharacterWord(RtfDocument* document, RtfParserState* story, const RtfToken* token,
                                RtfCharProps* c) {
  const int32_t p = token->param;
  // Numbers stored in the record are cut to 16 bits, so 70000 would be kept as 4464. Colour and
  // font table lookups use the uncut `p`.
  const int16_t p16 = static_cast<int16_t>(p);
  RtfGroupState& g = story->group;
  const int id = token->keyword.id;
  // Inside a table of contents a hyperlink's own style does not colour or
  // underline the entries: its values of that style are not applied.
  const RtfTocLinkStyle* toc = story->tocHyperlinkStyle && document->layout ? &document->layout->tocLink : nullptr;
  // The test reads the style already in the record, so \cs has to come before the colour and
  // underline words it should filter.
  if (toc && toc->style != c->charStyle) toc = nullptr;
  switch (id) {
    case kRtfKw_cs: c->charStyle = p16; break;
    case kRtfKw_animtext: c->animText = p16; break;
    case kRtfKw_accnone: c->accent = 0; break;
    case kRtfKw_accdot: c->accent = 1; break;
    case kRtfKw_acccomma: c->accent = 2; break;
    case kRtfKw_acccircle: c->accent = 3; break;
    case kRtfKw_accunderdot: c->accent = 4; break;
    case kRtfKw_cchs: c->charsetHint = p16; break;
    case kRtfKw_charscalex: c->scaleX = p16; break;
    case kRtfKw_kerning: c->kerning = p16; break;
    case kRtfKw_langfe: c->langFE = p16; break;
    case kRtfKw_langfenp: c->langFENP = p16; break;
    case kRtfKw_lang: c->lang = p16; break;
    case kRtfKw_langnp: c->langNP = p16; break;
    // Modes 4 and 5 match no branch of \af or \afs, so after \ltrch or \rtlch those words set no
    // associated font or size until \loch, \hich or \dbch picks a slot.
    case kRtfKw_ltrch: c->ltr = 1; c->rtl = 0; g.assocMode = 5; break;
    case kRtfKw_rtlch: c->ltr = 0; c->rtl = 1; g.assocMode = 4; break;
    // Modes 1, 2 and 3 choose the slot that the next \af fills: low, high or East Asian font. \afs
    // knows only the first two.
    case kRtfKw_loch: g.assocMode = 1; break;
    case kRtfKw_hich: g.assocMode = 2; break;
    case kRtfKw_dbch: g.assocMode = 3; break;
    case kRtfKw_noproof: c->noProof = 1; break;
    case kRtfKw_nosectexpand: c->noSectExpand = 1; break;
    case kRtfKw_expnd: c->expand = p16; break;
    case kRtfKw_expndtw: c->expandTwips = p16; break;
    case kRtfKw_fittext: c->fitText = 1; break;
    case kRtfKw_nosupersub: c->noSuperSub = 1; break;
    case kRtfKw_sub: c->subscript = 1; break;
    case kRtfKw_super: c->superscript = 1; break;
    case kRtfKw_up: c->up = p16; break;
    case kRtfKw_dn: c->down = p16; break;
    case kRtfKw_fs: c->fontSize = p16; break;
    case kRtfKw_i: c->italic = Toggle(token); break;
    case kRtfKw_b: c->bold = Toggle(token); break;
    case kRtfKw_caps: c->caps = Toggle(token); break;
    case kRtfKw_scaps: c->smallCaps = Toggle(token); break;
    case kRtfKw_strike: c->strike = Toggle(token); break;
    case kRtfKw_striked: c->doubleStrike = Toggle(token); break;
    // Toggles whose parameter 0 turns them off again (\v0 ends hidden text).
    case kRtfKw_outl: c->outline = Toggle(token); break;
    case kRtfKw_shad: c->shadow = Toggle(token); break;
    case kRtfKw_embo: c->emboss = Toggle(token); break;
    case kRtfKw_impr: c->engrave = Toggle(token); break;
    case kRtfKw_v: c->hidden = Toggle(token); break;
    case kRtfKw_webhidden: c->webHidden = 1; break;
    case kRtfKw_cpg: c->codePage = p16; break;
    // A colour equal to the link style's own is dropped and the record keeps the colour it had; a
    // different colour is direct formatting and goes through.
    case kRtfKw_cf: {
      const uint32_t color = RtfColors_Get(document, p, 0xFF000000u);
      if (!toc || color != toc->color) c->color = color;
      break;
    }
    case kRtfKw_cb: c->background = RtfColors_Get(document, p, 0xFFFFFFFFu); break;
    case kRtfKw_ulc: {
      const uint32_t color = RtfColors_Get(document, p, 0xFF000000u);
      if (!toc || color != toc->underlineColor) c->underlineColor = color;
      break;
    }
    case kRtfKw_chcfpat: c->patternColor = RtfColors_Get(document, p, 0xFFFFFFFFu); break;
    case kRtfKw_chcbpat: c->patternBackground = RtfColors_Get(document, p, 0xFFFFFFFFu); break;
    case kRtfKw_highlight: c->highlight = RtfColors_Get(document, p, 0xFFFFFFFFu); break;
    case kRtfKw_chshdng: c->shading = p16; break;
    // The on flag and the kind are separate fields, so both are cleared; a kind left behind would
    // return with the next word that only switches the flag.
    case kRtfKw_ulnone: c->underline = 0; c->underlineKind = 0; break;
    case kRtfKw_chbrdr:
      c->border.present = 1;
      story->borderTarget = 17;
      break;
    // Selecting a font also selects the code page of the text that follows, and it ends any
    // associated-font choice: the mode goes to 0 and both slots to -1.
    case kRtfKw_f: {
      c->font = p16;
      const RtfFont* font = RtfFonts_Find(document->fonts, static_cast<uint32_t>(p));
      // A font of set 204 gives page 1251. Set 1 or an unlisted set gives 0, which the next line
      // replaces with the document's page. An unknown font number leaves the page already in the
      // record.
      if (font) c->codePage = RtfFonts_CodePageOfCharset(font->charset);
      if (c->codePage == 0) c->codePage = document->codePage;
      g.assocMode = 0;
      g.lowFont = g.highFont = -1;
      break;
    }
    case kRtfKw_af:
      if (g.assocMode == 1) g.lowFont = p16;
      else if (g.assocMode == 2) g.highFont = p16;
      else if (g.assocMode == 3) c->eastAsianFontSet = 1, c->eastAsianFont = p16;
      // Inside the default character properties the font number also decides a document-wide flag.
      // The flag is only ever set here, so a later \af with another font does not clear it.
      if (story->inDefChp) {
        const RtfFont* font = RtfFonts_Find(document->fonts, static_cast<uint32_t>(p));
        if (font && IsEastAsianBodyFont(font->name)) document->eastAsianBodyFont = 1;
      }
      break;
    case kRtfKw_afs:
      if (g.assocMode == 1) g.lowFontSize = p16;
      else if (g.assocMode == 2) g.highFontSize = p16;
      break;
    default: {
      const int32_t kind = UnderlineKind(id);
      if (kind) {
        const int32_t on = Toggle(token);
        if (!toc || on != toc->underline) c->underline = on;
        if (!toc || kind != toc->underlineKind) c->underlineKind = kind;
      }
      break;
    }
  }
  return VK_SUCCESS;
}
