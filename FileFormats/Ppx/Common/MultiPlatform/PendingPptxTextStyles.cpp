// Weak forms of the text-style readers and the bullet run: no inheritance,
// no bullets, and a run's and paragraph's own properties read as given, so
// text bodies lay out until the style code is linked in.
#include "PendingPptxTextStyles.h"

#include <cstdlib>
#include <cstring>

#include "Pptx.h"
#include "PptxText.h"
#include "PptxView.h"

#define PPX_PENDING __attribute__((weak))

namespace {

// Takes over a text the element yields and frees the one held before; an element that yields none
// leaves the held text in place, which lets Merge layer one element over another.
void ReplaceText(char** held, pugi::xml_node element, const char* name) {
  char* text = Xml_GetText(element, name);
  if (!text) return;
  Pptx_FreeText(*held);
  *held = text;
}

}  // namespace

// Lays one element over what is already held: a property the element names replaces the earlier
// one, and a property it lacks stays. Merging the more general element first and the nearer one
// last therefore gives the nearer one the last word.
PPX_PENDING void ParagraphProperties::Merge(pugi::xml_node element) {
  if (!element) return;
  ReplaceText(&algn, element, "algn");
  ReplaceText(&defTabSz, element, "defTabSz");
  ReplaceText(&indent, element, "indent");
  ReplaceText(&marL, element, "marL");
  struct Held {
    const char* name;
    pugi::xml_node* node;
  } held[] = {{"lnSpc", &lnSpc},     {"spcAft", &spcAft},     {"spcBef", &spcBef},   {"tabLst", &tabLst},
              {"buChar", &buChar},   {"buFont", &buFont},     {"buFontTx", &buFontTx}, {"buClr", &buClr},
              {"buClrTx", &buClrTx}, {"buSzPts", &buSzPts},   {"buSzPct", &buSzPct}, {"buAutoNum", &buAutoNum},
              {"buBlip", &buBlip}};
  // The nodes are handles, not copies, so the document they come from must outlive these
  // properties.
  for (const Held& h : held) {
    const pugi::xml_node child = Xml_ChildByLocalName(element, h.name);
    if (child) *h.node = child;
  }
  // An earlier buNone holds until a later element names a bullet of its own. With buNone
  // inherited, an element with just marL stays without a bullet, while one with buChar clears
  // buNone and HasBullet answers 1.
  const pugi::xml_node none = Xml_ChildByLocalName(element, "buNone");
  if (none) {
    buNone = none;
  } else if (buNone) {
    for (const char* name : {"buChar", "buAutoNum", "buBlip", "buFont", "buFontTx", "buClr", "buClrTx"})
      if (Xml_ChildByLocalName(element, name)) {
        buNone = pugi::xml_node();
        break;
      }
  }
}

// A bullet font, colour or size alone makes no bullet; it takes a character, a numbering or a
// picture, and no buNone in force. Null properties answer 0.
PPX_PENDING int32_t ParagraphProperties::HasBullet(const ParagraphProperties* properties) {
  return properties && !properties->buNone && (properties->buChar || properties->buAutoNum || properties->buBlip);
}

// The four texts are the owned members; the node handles need no release. Each pointer is cleared
// so that a repeated call cannot free the same text twice.
PPX_PENDING void ParagraphProperties_Free(ParagraphProperties* properties) {
  if (!properties) return;
  for (char** text : {&properties->algn, &properties->defTabSz, &properties->indent, &properties->marL}) {
    Pptx_FreeText(*text);
    *text = nullptr;
  }
}

PPX_PENDING void PptxView_InheritParagraphProperties(PptxView*, pugi::xml_node, ParagraphProperties*) {}

PPX_PENDING void PptxView_InheritRunProperties(PptxView*, pugi::xml_node, RunProperties* properties) {
  std::memset(properties, 0, sizeof *properties);
}

// Writes over what the caller passed in, property by property, so it is meant to run after the
// record has been filled by PptxView_InheritRunProperties. A null element changes nothing.
PPX_PENDING void PptxView_ReadRunProperties(PptxView* view, pugi::xml_node element, RunProperties* p) {
  if (!element) return;
  p->outline.dashStyle = 0;
  p->outline.width = 1;
  p->font.charSet = 1;
  const pugi::xml_attribute sz = Xml_AttributeNoCase(element, "sz");
  if (sz) {
    // The self-comparison below turns away a NaN, which strtod can return for such text; a size
    // outside the range leaves the earlier height standing.
    const double value = std::strtod(sz.value(), nullptr);
    // Sizes beyond 4000 points are nothing a slide can show.
    if (value == value && value >= 0 && value <= 400000) {
      // The size comes in hundredths of a point: 1100 at 96 dpi is 11 * 96 / 72 = 14.67 pixels,
      // and logHeight becomes -15.
      p->font.height = value / 100.0 * view->yResolution / 72.0;
      p->font.logHeight = -static_cast<int32_t>(p->font.height + 0.5);
    }
  }
  const pugi::xml_attribute b = Xml_AttributeNoCase(element, "b"), i = Xml_AttributeNoCase(element, "i");
  if (b && std::strcmp(b.value(), "1") == 0) p->font.weight = 700;
  if (i && std::strcmp(i.value(), "1") == 0) p->font.italic = 1;
  const pugi::xml_attribute u = Xml_AttributeNoCase(element, "u"), strike = Xml_AttributeNoCase(element, "strike");
  if (u && !Pptx_EqualsNoCaseSafe(u.value(), "none")) p->font.underline = 1;
  if (strike && !Pptx_EqualsNoCaseSafe(strike.value(), "noStrike")) p->font.strikeout = 1;
  const pugi::xml_node ln = Xml_ChildByLocalName(element, "ln");
  if (ln) PptxView_ReadLine(view, ln, &p->outline);
  const pugi::xml_attribute cap = Xml_AttributeNoCase(element, "cap");
  if (cap && Pptx_EqualsNoCaseSafe(cap.value(), "all")) p->capsMode = 1;
  else if (cap && Pptx_EqualsNoCaseSafe(cap.value(), "small")) p->capsMode = 2;
  const pugi::xml_attribute spc = Xml_AttributeNoCase(element, "spc");
  if (spc) {
    const long value = std::strtol(spc.value(), nullptr, 10);
    // Clamped while still a long, so the cast to 32 bits cannot change the value.
    p->spacing = value > 400000 ? 400000 : value < -400000 ? -400000 : static_cast<int32_t>(value);
  }
  // Solid and gradient fills write to the same p->fill, in document order.
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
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
        // Zeroing first and copying at most one byte less than the array keeps the name
        // terminated; a longer name is cut.
        std::memset(p->symbolFace, 0, sizeof p->symbolFace);
        std::strncpy(p->symbolFace, face.value(), sizeof p->symbolFace - 1);
      }
    }
  }
}

PPX_PENDING void PptxView_MakeBulletRun(PptxView*, vkdrw::Engine*, const ParagraphProperties*, TextLine*, TextRun*,
                                        int32_t, double, const RunProperties*, double*) {}

PPX_PENDING int PptxView_CellTextDefaults(const void*, uint32_t*, int32_t*) { return 0; }
