// The inherited paragraph and run properties of slide text, and the two
// element readers that merge a pPr-like or rPr-like element into them.
#include "PptxTextStyles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Pptx.h"
#include "PptxFill.h"
#include "PptxPlaceholder.h"
#include "PptxShape.h"
#include "PptxTable.h"
#include "PptxText.h"
#include "PptxView.h"
#include "vkkrn_memory.h"

namespace {

// Replaces an owned text only once the element has given a new one, so an absent attribute keeps
// the inherited value. The old copy is freed here, which means *held must be null or a text this
// record owns.
void ReplaceText(char** held, pugi::xml_node element, const char* name) {
  char* text = Xml_GetText(element, name);
  if (!text) return;
  Pptx_FreeText(*held);
  *held = text;
}

// The level element (lvl1pPr .. lvl9pPr) of a list style for the view's
// level; none outside 1 to 9.
pugi::xml_node LevelOf(const PptxView* view, pugi::xml_node listStyle) {
  if (!listStyle || !view) return pugi::xml_node();
  const int32_t level = view->paragraphLevel;
  if (level < 1 || level > 9) return pugi::xml_node();
  char name[16];
  // Level 3 gives "lvl3pPr". The range check above also keeps the name at seven characters, well
  // inside the buffer.
  std::snprintf(name, sizeof name, "lvl%dpPr", static_cast<int>(level));
  return Xml_ChildByLocalName(listStyle, name);
}

// Null when there is no current slide or its index lies outside the master array. Callers take
// null as nothing to inherit.
const PptxPartRecord* MasterOf(const PptxView* view) {
  if (!view || !view->presentation || !view->currentSlide) return nullptr;
  const PptxPresentation* p = view->presentation;
  const int32_t i = view->currentSlide->masterIndex;
  return p->masters && i >= 0 && i < p->masterCount ? &p->masters[i] : nullptr;
}

const PptxPartRecord* LayoutOf(const PptxView* view) {
  if (!view || !view->presentation || !view->currentSlide) return nullptr;
  const PptxPresentation* p = view->presentation;
  const int32_t i = view->currentSlide->layoutIndex;
  return p->layouts && i >= 0 && i < p->layoutCount ? &p->layouts[i] : nullptr;
}

// The placeholder table of the master (source 1) or layout. A part whose
// placeholders were not collected gets the same table read from its tree
// into scratch (its list freed by the caller's ScratchTable).
struct ScratchTable {
  PptxPlaceholderTables table{};
  ~ScratchTable() { V_LocalFree(table.list, VK_SRC); }
};

// The master's collected table hangs on the master part, the layout's on the current slide. The
// result may point into scratch, so scratch has to outlive each use of it.
const PptxPlaceholderTables* TableOf(const PptxView* view, int32_t source, ScratchTable* scratch) {
  const PptxPartRecord* part = source == 1 ? MasterOf(view) : LayoutOf(view);
  const PptxPlaceholderTables* collected =
      source == 1 ? (part ? part->placeholders : nullptr) : (view && view->currentSlide ? view->currentSlide->placeholders : nullptr);
  if (collected || !part) return collected;
  PptxPlaceholderTables* t = &scratch->table;
  for (pugi::xml_node sp = part->spTree.first_child(); sp; sp = sp.next_sibling()) {
    if (!Pptx_EqualsNoCase(Xml_LocalName(sp.name()), "sp")) continue;
    const pugi::xml_node ph = PptxView_GetPlaceholderNode(sp);
    if (!ph) continue;
    const bool hasFrame = Xml_ChildByLocalName(Xml_ChildByLocalName(sp, "spPr"), "xfrm");
    const pugi::xml_attribute type = Xml_AttributeNoCase(ph, "type");
    PlaceholderSlot entry{};
    entry.hasFrame = hasFrame ? 1 : 0;
    entry.shape = sp;
    entry.ph = ph;
    // Placeholders without a frame or a type, and pictures, go into the list, where they are later
    // matched by idx. The others go to the slot named by their type; a type without a slot is
    // passed over. A failed append gives up the whole table, so the caller inherits nothing from
    // this part.
    if (!hasFrame || !type || Pptx_EqualsNoCase(type.value(), "pic")) {
      if (PptxPlaceholderTables_Append(t, entry) < 0) return nullptr;
      continue;
    }
    struct Named {
      const char* name;
      PlaceholderSlot* slot;
    } const slots[] = {{"ctrTitle", &t->ctrTitle}, {"title", &t->title}, {"subTitle", &t->subTitle},
                       {"body", &t->body},         {"sldNum", &t->sldNum}, {"dt", &t->dt},
                       {"ftr", &t->ftr},           {"hdr", &t->hdr}};
    // When two shapes have the same type, the later one in the tree takes the slot.
    for (const Named& n : slots)
      if (Pptx_EqualsNoCase(type.value(), n.name)) {
        *n.slot = entry;
        // A named slot is found by type alone, so its ph is dropped; the idx search reads only the
        // list entries.
        n.slot->ph = pugi::xml_node();
      }
  }
  return t;
}

pugi::xml_node DefaultTextStyle(const PptxView* view) {
  if (!view || !view->presentation || !view->presentation->document) return pugi::xml_node();
  const pugi::xml_node root = Xml_ChildByLocalName(*view->presentation->document, "presentation");
  return Xml_ChildByLocalName(root, "defaultTextStyle");
}

pugi::xml_node TxStyle(const PptxView* view, const char* name) {
  const PptxPartRecord* master = MasterOf(view);
  if (!master) return pugi::xml_node();
  return Xml_ChildByLocalName(Xml_ChildByLocalName(master->root, "txStyles"), name);
}

const char* TypeOf(const PptxView* view) { return view ? view->placeholderType : nullptr; }

pugi::xml_node ListStyleOf(pugi::xml_node shape) {
  return Xml_ChildByLocalName(Xml_ChildByLocalName(shape, "txBody"), "lstStyle");
}

// Finds the slot by an exact, case-sensitive match. "body" is left out on purpose of the caller,
// which treats it by BodyRule. A slot that was never filled is still returned, with an empty
// shape.
const PlaceholderSlot* NamedSlot(const PptxPlaceholderTables* table, const char* type) {
  if (!table || !type) return nullptr;
  struct Named {
    const char* name;
    const PlaceholderSlot* slot;
  } const slots[] = {{"title", &table->title}, {"ctrTitle", &table->ctrTitle}, {"subTitle", &table->subTitle},
                     {"dt", &table->dt},       {"hdr", &table->hdr},           {"ftr", &table->ftr},
                     {"sldNum", &table->sldNum}};
  for (const Named& n : slots)
    if (std::strcmp(type, n.name) == 0) return n.slot;
  return nullptr;
}

// The shape of the last list entry whose ph idx text equals the shape's.
pugi::xml_node ListEntryShape(const PptxPlaceholderTables* table, pugi::xml_node ph) {
  // A shape without an idx matches nothing. The comparison is between texts, so "1" and "01"
  // differ, and the loop runs on after a match so that the last duplicate wins.
  const pugi::xml_attribute own = Xml_AttributeNoCase(ph, "idx");
  if (!table || !own) return pugi::xml_node();
  pugi::xml_node found;
  for (int32_t i = 0; i < table->count; ++i) {
    const pugi::xml_attribute idx = Xml_AttributeNoCase(table->list[i].ph, "idx");
    if (idx && std::strcmp(idx.value(), own.value()) == 0) found = table->list[i].shape;
  }
  return found;
}

// How a body placeholder finds its list style.
enum BodyRule {
  kBodyParagraphMaster,  // FindPlaceholderListStyle, else the body slot's
  kBodyParagraphLayout,  // the same, the idx search for an empty slot
  kBodyRunMaster,        // the body slot's own, the idx search for an empty slot
  kBodyRunLayout,        // idx search for an empty slot, else FindPlaceholderListStyle, else the slot's
};

// The list style of the master's (source 1) or layout's placeholder that
// the slide shape inherits from.
pugi::xml_node PlaceholderListStyle(PptxView* view, pugi::xml_node shape, int32_t source, BodyRule rule) {
  // Declared first so that it lives as long as table, which may point into it. The node returned
  // is a handle into the loaded document and stays valid after the scratch list is freed.
  ScratchTable scratch;
  const PptxPlaceholderTables* table = TableOf(view, source, &scratch);
  if (!table) return pugi::xml_node();
  const pugi::xml_node ph = PptxView_GetPlaceholderNode(shape);
  const pugi::xml_attribute type = Xml_AttributeNoCase(ph, "type");
  // A placeholder without a type can be matched by idx only.
  if (!type) return ListStyleOf(ListEntryShape(table, ph));
  // A named slot ends the search even when its shape is empty; there is no second try by idx.
  if (const PlaceholderSlot* slot = NamedSlot(table, type.value())) return ListStyleOf(slot->shape);
  if (std::strcmp(type.value(), "body") != 0) return pugi::xml_node();
  const pugi::xml_node body = table->body.shape;
  // Tells a body slot that was never filled from one whose shape has no text body, because the
  // rules below treat the two differently.
  const bool hasBody = body && Xml_ChildByLocalName(body, "txBody");
  switch (rule) {
    // Without a text body in the master's slot, paragraphs inherit nothing from the master, not
    // even through the idx search.
    case kBodyParagraphMaster:
      if (!hasBody) return pugi::xml_node();
      break;
    case kBodyParagraphLayout:
      if (!body) return ListStyleOf(ListEntryShape(table, ph));
      if (!hasBody) return pugi::xml_node();
      break;
    case kBodyRunMaster:
      // Stops at the slot's own list style, so master run properties never go through
      // PptxView_FindPlaceholderListStyle.
      return body ? ListStyleOf(body) : ListStyleOf(ListEntryShape(table, ph));
    case kBodyRunLayout:
      if (!body) return ListStyleOf(ListEntryShape(table, ph));
      break;
  }
  // The search comes first and the body slot's list style is only the fallback when it finds
  // nothing.
  const pugi::xml_node found = PptxView_FindPlaceholderListStyle(view, shape, source);
  return found ? found : ListStyleOf(body);
}

void MergeRun(PptxView* view, pugi::xml_node level, RunProperties* p) {
  // An empty level is harmless: the reader returns at once on an empty element and leaves the
  // record as it was.
  PptxView_ReadRunProperties(view, Xml_ChildByLocalName(level, "defRPr"), p);
}

void SetPixelSize(RunProperties* p, double size) {
  p->font.height = size;
  // The logical height is the negated size rounded to the nearest integer: 21.33 pixels give -21,
  // 24 give -24. Both fields are set together so that they describe the same size.
  p->font.logHeight = -static_cast<int32_t>(size + 0.5);
}

// A boolean attribute: 1 set, 0 cleared, -1 absent.
int32_t BooleanOf(pugi::xml_node element, const char* name) {
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, name);
  if (!a) return -1;
  return Pptx_IsTrue(a.value()) ? 1 : 0;
}

}  // namespace

void ParagraphProperties::Merge(pugi::xml_node element) {
  // Called from the most general source to the most specific, each call overriding what the
  // earlier ones set. Anything the element leaves out keeps its inherited value.
  if (!element) return;
  ReplaceText(&algn, element, "algn");
  ReplaceText(&defTabSz, element, "defTabSz");
  ReplaceText(&indent, element, "indent");
  ReplaceText(&marL, element, "marL");
  struct Held {
    const char* name;
    pugi::xml_node* node;
  } const held[] = {{"lnSpc", &lnSpc},     {"spcAft", &spcAft},   {"spcBef", &spcBef},     {"tabLst", &tabLst},
                    {"buChar", &buChar},   {"buFont", &buFont},   {"buFontTx", &buFontTx}, {"buClr", &buClr},
                    {"buClrTx", &buClrTx}, {"buSzPts", &buSzPts}, {"buSzPct", &buSzPct},   {"buAutoNum", &buAutoNum},
                    {"buBlip", &buBlip}};
  for (const Held& h : held) {
    const pugi::xml_node child = Xml_ChildByLocalName(element, h.name);
    // A child replaces the inherited one as a whole; a new tabLst, for instance, is not combined
    // with the tabs of an outer level.
    if (child) *h.node = child;
  }
  // buNone is tested first, so it wins over a bullet in the same element. An inherited buChar
  // stays in the record but HasBullet then gives 0. If a later element brings its own buChar,
  // buNone is cleared and the bullet shows again.
  const pugi::xml_node none = Xml_ChildByLocalName(element, "buNone");
  if (none) {
    buNone = none;
  } else if (buNone) {
    // A level that defines a bullet overrides an inherited no-bullet; sizes alone do not.
    for (const char* name : {"buChar", "buAutoNum", "buBlip", "buFont", "buFontTx", "buClr", "buClrTx"})
      if (Xml_ChildByLocalName(element, name)) {
        buNone = pugi::xml_node();
        break;
      }
  }
}

int32_t ParagraphProperties::HasBullet(const ParagraphProperties* properties) {
  // A font or colour alone makes no bullet. It can, however, bring back an inherited character,
  // since Merge clears buNone for it.
  return properties && !properties->buNone && (properties->buChar || properties->buAutoNum || properties->buBlip);
}

void ParagraphProperties_Free(ParagraphProperties* properties) {
  if (!properties) return;
  // The pointers are nulled after freeing, so the record can be merged into again without freeing
  // a text twice.
  for (char** text : {&properties->algn, &properties->defTabSz, &properties->indent, &properties->marL}) {
    Pptx_FreeText(*text);
    *text = nullptr;
  }
}

void PptxView_InheritParagraphProperties(PptxView* view, pugi::xml_node shape, ParagraphProperties* properties) {
  // The record is not cleared here, so the caller hands in one that is zeroed or holds owned
  // texts. The order runs from presentation defaults through txStyles and the master's placeholder
  // to the layout's, the last one winning. The shape's own list style is not merged, unlike in
  // PptxView_InheritRunProperties.
  if (!view || !properties) return;
  const char* type = TypeOf(view);
  const bool placeholder = view->placeholderFlag != 0;
  // Slide numbers take the presentation defaults although they are placeholders, because no
  // txStyles entry is chosen for them below.
  if (!placeholder || Pptx_EqualsNoCaseSafe(type, "sldNum"))
    properties->Merge(LevelOf(view, DefaultTextStyle(view)));
  if (placeholder) {
    // A placeholder without a type counts as body text. Types such as dt or ftr leave the name
    // null and skip the txStyles.
    const char* styleName = nullptr;
    if (Pptx_EqualsNoCaseSafe(type, "title") || Pptx_EqualsNoCaseSafe(type, "ctrTitle")) styleName = "titleStyle";
    else if (!type || Pptx_EqualsNoCaseSafe(type, "body") || Pptx_EqualsNoCaseSafe(type, "subTitle"))
      styleName = "bodyStyle";
    if (styleName) properties->Merge(LevelOf(view, TxStyle(view, styleName)));
  }
  // The master's placeholder is consulted only for a flag of exactly 1, the layout's for any
  // nonzero flag.
  if (view->placeholderFlag == 1)
    properties->Merge(LevelOf(view, PlaceholderListStyle(view, shape, 1, kBodyParagraphMaster)));
  if (placeholder) properties->Merge(LevelOf(view, PlaceholderListStyle(view, shape, 0, kBodyParagraphLayout)));
}

void PptxView_InheritRunProperties(PptxView* view, pugi::xml_node shape, RunProperties* properties) {
  if (!properties) return;
  // Cleared before the view is tested, so the caller gets a zeroed record even without a view.
  std::memset(properties, 0, sizeof *properties);
  if (!view) return;
  const char* type = TypeOf(view);
  const bool placeholder = view->placeholderFlag != 0;
  if (!placeholder) {
    MergeRun(view, LevelOf(view, DefaultTextStyle(view)), properties);
  } else if (Pptx_EqualsNoCaseSafe(type, "subtitle")) {
    // A starting size in pixels, not points, and independent of the resolution. Any sz read
    // further down the chain replaces it.
    SetPixelSize(properties, 32);
  } else if (Pptx_EqualsNoCaseSafe(type, "sldNum")) {
    SetPixelSize(properties, 16);
  }
  const char* styleName = nullptr;
  if (placeholder) {
    if (Pptx_EqualsNoCaseSafe(type, "title") || Pptx_EqualsNoCaseSafe(type, "ctrTitle")) styleName = "titleStyle";
    else if (!type || Pptx_EqualsNoCaseSafe(type, "body") || Pptx_EqualsNoCaseSafe(type, "subtitle"))
      styleName = "bodyStyle";
  }
  // Text in table cells uses otherStyle unless a title or body style was already chosen.
  if (!styleName && view->tableText == 1) styleName = "otherStyle";
  if (styleName) MergeRun(view, LevelOf(view, TxStyle(view, styleName)), properties);
  // From here the sources get closer to the shape: master placeholder, layout placeholder, then
  // the shape's own list style.
  if (view->placeholderFlag == 1) MergeRun(view, LevelOf(view, PlaceholderListStyle(view, shape, 1, kBodyRunMaster)), properties);
  if (placeholder) {
    const pugi::xml_node level = LevelOf(view, PlaceholderListStyle(view, shape, 0, kBodyRunLayout));
    const pugi::xml_node defRPr = Xml_ChildByLocalName(level, "defRPr");
    // The quarter-size slide number below is handled only when the layout's level has a defRPr.
    // Its values are set after that element is read, so they override it.
    if (defRPr) {
      PptxView_ReadRunProperties(view, defRPr, properties);
      const pugi::xml_node ph = PptxView_GetPlaceholderNode(shape);
      const pugi::xml_attribute sz = Xml_AttributeNoCase(ph, "sz");
      if (type && std::strcmp(type, "sldNum") == 0 && sz && Pptx_EqualsNoCaseSafe(sz.value(), "quarter")) {
        SetPixelSize(properties, 18);
        properties->outline.color = 0xFFFFFFFFu;
        // Opaque black holds unless the scheme lookup below finds a colour for tx1.
        properties->fill.color = 0xFF000000u;
        // An integer division: a bold weight of 700 becomes 175, and 0 stays 0.
        properties->font.weight /= 4;
        const PptxPartRecord* master = MasterOf(view);
        const pugi::xml_node scheme = view->currentSlide ? view->currentSlide->clrScheme : pugi::xml_node();
        if (master && master->colorMap && scheme) {
          // The master's colour map turns tx1 into the name of a scheme entry, commonly dk1, and
          // that entry gives the colour. The mapped name is an owned text and is freed here.
          char* mapped = PptxView_MapSchemeName("tx1", pugi::xml_node(), master->colorMap);
          if (mapped) {
            const pugi::xml_node entry = Xml_ChildByLocalName(scheme, mapped);
            if (entry) properties->fill.color = PptxView_SchemeEntryColor(view, entry);
            Pptx_FreeText(mapped);
          }
        }
      }
    }
  }
  // Merged last, so the shape's own list style overrides everything inherited, including the
  // quarter-size values.
  MergeRun(view, LevelOf(view, ListStyleOf(shape)), properties);
}

void PptxView_ReadRunProperties(PptxView* view, pugi::xml_node element, RunProperties* p) {
  if (!element || !view || !p) return;
  // These three are set anew by every merge and so are not inherited from an earlier element; an
  // ln child may change the outline again below. Most other fields are touched only when the
  // element mentions them.
  p->outline.dashStyle = 0;
  p->outline.width = 1;
  p->font.charSet = 1;
  const pugi::xml_attribute sz = Xml_AttributeNoCase(element, "sz");
  if (sz) {
    // sz is in hundredths of a point: 1800 at 96 dpi is 18 * 96 / 72 = 24 pixels. A value out of
    // range leaves the inherited size.
    const double value = std::strtod(sz.value(), nullptr);
    // Sizes beyond 4000 points are nothing a slide can show.
    if (std::isfinite(value) && value >= 0 && value <= 400000) SetPixelSize(p, value / 100.0 * view->yResolution / 72.0);
  }
  // False values clear what a style set, so b="0" undoes an inherited bold.
  if (const int32_t b = BooleanOf(element, "b"); b >= 0) p->font.weight = b ? 700 : 0;
  if (const int32_t i = BooleanOf(element, "i"); i >= 0) p->font.italic = static_cast<uint8_t>(i);
  // Any value but "none" turns on the one underline flag, so double or wavy kinds are not told
  // apart.
  if (const pugi::xml_attribute u = Xml_AttributeNoCase(element, "u"))
    p->font.underline = Pptx_EqualsNoCaseSafe(u.value(), "none") ? 0 : 1;
  // Single and double strikes both set the same flag.
  if (const pugi::xml_attribute strike = Xml_AttributeNoCase(element, "strike"))
    p->font.strikeout = Pptx_EqualsNoCaseSafe(strike.value(), "noStrike") ? 0 : 1;
  const pugi::xml_node ln = Xml_ChildByLocalName(element, "ln");
  if (ln) PptxView_ReadLine(view, ln, &p->outline);
  // An unknown value changes nothing, so the inherited caps mode stays.
  if (const pugi::xml_attribute cap = Xml_AttributeNoCase(element, "cap")) {
    if (Pptx_EqualsNoCaseSafe(cap.value(), "all")) p->capsMode = 1;
    else if (Pptx_EqualsNoCaseSafe(cap.value(), "small")) p->capsMode = 2;
    else if (Pptx_EqualsNoCaseSafe(cap.value(), "none")) p->capsMode = 0;
  }
  if (const pugi::xml_attribute spc = Xml_AttributeNoCase(element, "spc")) {
    // Clamped before the cast so that a huge number cannot overflow the 32-bit field. spc="-50" is
    // kept as -50, half a point tighter.
    const long value = std::strtol(spc.value(), nullptr, 10);
    p->spacing = value > 400000 ? 400000 : value < -400000 ? -400000 : static_cast<int32_t>(value);
  }
  // Only noted in the loop and applied after it, so the link colour wins over a solidFill wherever
  // the two stand among the children.
  bool hyperlink = false;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    // Passes over comments and text between the elements.
    if (child.type() != pugi::node_element) continue;
    const char* name = Xml_LocalName(child.name());
    if (std::strcmp(name, "latin") == 0) {
      const pugi::xml_attribute face = Xml_AttributeNoCase(child, "typeface");
      if (face) PptxView_SetRunFace(view, view->measuringEngine, face.value(), &p->font);
    } else if (Pptx_EqualsNoCase(name, "solidFill")) {
      PptxView_ReadSolidFill(view, child, view->placeholder, &p->fill);
    } else if (Pptx_EqualsNoCase(name, "gradFill")) {
      PptxView_ReadGradientFill(view, child, view->placeholder, &p->fill);
    } else if (Pptx_EqualsNoCase(name, "highlight")) {
      p->highlightColour = PptxView_ColorOfHolder(view, child);
      p->hasHighlight = 1;
    } else if (Pptx_EqualsNoCase(name, "sym")) {
      const pugi::xml_attribute face = Xml_AttributeNoCase(child, "typeface");
      if (face) {
        // The field is zeroed and at most 31 characters are copied, so a longer name is cut but
        // always terminated.
        std::memset(p->symbolFace, 0, sizeof p->symbolFace);
        std::strncpy(p->symbolFace, face.value(), sizeof p->symbolFace - 1);
      }
    } else if (Pptx_EqualsNoCase(name, "hlinkClick")) {
      hyperlink = true;
    }
  }
  const pugi::xml_node scheme = view->currentSlide ? view->currentSlide->clrScheme : pugi::xml_node();
  const pugi::xml_node hlink = hyperlink ? Xml_ChildByLocalName(scheme, "hlink") : pugi::xml_node();
  // A theme without an hlink entry leaves both underline and fill as read above. Otherwise the
  // fill is made solid in full, so that an inherited gradient does not show through.
  if (hlink) {
    p->font.underline = 1;
    p->fill.kind = kPptxFillSolid;
    p->fill.isGradient = 0;
    p->fill.color = PptxView_SchemeEntryColor(view, hlink);
  }
}

// Here rather than with the table drawer, so text bodies need not pull it in.
int PptxView_CellTextDefaults(const void* cell, uint32_t* colour, int32_t* bold) {
  if (!cell) return 0;
  // The cast is unchecked: the caller must pass a TableCellRecord. Either output may be null when
  // it is not wanted.
  const TableCellRecord* record = static_cast<const TableCellRecord*>(cell);
  if (colour) *colour = record->textColor;
  if (bold) *bold = record->bold;
  return 1;
}
