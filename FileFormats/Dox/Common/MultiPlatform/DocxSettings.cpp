/*
 * Loads a document's settings, web-page divisions and theme into the DocxDocument, and answers
 * later lookups from what was stored. Each loader walks a pugixml tree and writes fields of the
 * document, with defaults set first where a missing part must still leave usable values. Divisions
 * go into an array in document->reader ordered by id, which reading fills by binary search and
 * lookup searches the same way. Theme fonts and colours land in two tables of the document, so
 * DocxTheme_LoadForStyles has to run before the font and colour lookups can reflect the theme. An
 * absent part counts as success, not as an error.
 */
#include "DocxSettings.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxMath.h"
#include "DocxRead.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_settings_detail {

// Compared with what ReadDiv returns: this status and VK_ERR_NO_MEMORY end the walk over
// divisions, while with any other status the walk goes on to the next sibling.
constexpr int kCancelled = -100;

// Neither argument may be null. pugixml returns an empty string, not null, for the name or value
// of a missing node or attribute, so its results can be passed unchecked.
bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// In WordprocessingML an on/off element without w:val means on, so a missing attribute is passed
// as null, distinct from one that is present.
int32_t SettingIsOn(const pugi::xml_node& element) {
  const pugi::xml_attribute value = DocxXml_Val(element);
  return DocxRead_IsOn(value ? value.value() : nullptr, 1);
}

double Resolution(const DocxDocument* document) {
  return document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

// The on/off settings of w:compat, each held in one field of the document.
int32_t DocxDocument::*CompatSwitchNamed(const char* name) {
  // Pointers to members let ReadCompat set the chosen field through one assignment. A further
  // switch needs only a row here and an int32_t field in the document.
  struct Switch {
    const char* name;
    int32_t DocxDocument::*field;
  };
  static const Switch kSwitches[] = {{"w:balanceSingleByteDoubleByteWidth", &DocxDocument::widthBalance},
                                     {"w:useFELayout", &DocxDocument::eastAsianLayout},
                                     {"w:noTabHangInd", &DocxDocument::noTabHangingIndent},
                                     {"w:doNotUseHTMLParagraphAutoSpacing", &DocxDocument::autoSpacingCompat},
                                     {"w:alignTablesRowByRow", &DocxDocument::alignTablesRowByRow},
                                     {"w:adjustLineHeightInTable", &DocxDocument::adjustLineHeightInTable}};
  for (const Switch& entry : kSwitches)
    if (std::strcmp(entry.name, name) == 0) return entry.field;
  // Null tells ReadCompat that the element is not a plain switch, so it goes on to test for
  // w:compatSetting.
  return nullptr;
}

// The root element of a part, or null when it is absent or malformed.
pugi::xml_node OpenedRoot(DocxDocument* document, DocxPart* part, const char* path, const char* root) {
  // Every failure gives the same null node, on which pugixml lookups are harmless and yield null
  // again, so callers need one test only.
  if (!Docx_OpenPart(document, part, path) || !part->xmlPart || part->xmlPart->loadStatus != kDocxPartLoaded)
    return pugi::xml_node();
  return part->xmlPart->xml->child(root);
}

// The fields are reset before the children are read, so a child that is left out gives its default
// and nothing survives from an earlier w:endnotePr.
void ReadEndnoteProps(DocxDocument* document, const pugi::xml_node& endnotePr) {
  document->endnoteFormat = 2;
  document->endnoteRestart = 0;
  document->endnoteStart = 1;
  document->endnotePosition = document->notesAtSectionEnd = 0;
  for (pugi::xml_node child = endnotePr.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    const pugi::xml_attribute value = DocxXml_Val(child);
    if (Is(name, "w:numFmt")) {
      if (value) document->endnoteFormat = DocxParser_ParseNumberFormat(value);
    } else if (Is(name, "w:numRestart")) {
      // Stored as 0 for continuous, 1 for eachPage and 2 for any other text, so eachSect becomes
      // 2.
      document->endnoteRestart = Is(value.value(), "continuous") ? 0 : Is(value.value(), "eachPage") ? 1 : 2;
    } else if (Is(name, "w:numStart")) {
      document->endnoteStart = DocxRead_Int(value.value());
    } else if (Is(name, "w:pos")) {
      // Text other than docEnd or sectEnd leaves the position as it was; the copy below keeps both
      // fields equal in every case.
      if (Is(value.value(), "docEnd")) document->endnotePosition = 0;
      if (Is(value.value(), "sectEnd")) document->endnotePosition = 1;
      document->notesAtSectionEnd = document->endnotePosition;
    }
  }
}

void ReadCompat(DocxDocument* document, const pugi::xml_node& compat) {
  for (pugi::xml_node child = compat.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (int32_t DocxDocument::*flag = CompatSwitchNamed(name)) {
      document->*flag = SettingIsOn(child);
    } else if (Is(name, "w:compatSetting")) {
      // A w:compatSetting names its setting in an attribute, not in the element name, which is why
      // the switch table cannot serve it. A compatibilityMode without w:val keeps the 14 set by
      // DocxSettings_Load.
      const char* settingName = child.attribute("w:name").value();
      const pugi::xml_attribute value = DocxXml_Val(child);
      if (Is(settingName, "overrideTableStyleFontSizeAndJustification"))
        document->tableStyleOverride = DocxRead_IsOn(value ? value.value() : nullptr, 1);
      else if (Is(settingName, "compatibilityMode") && value)
        document->compatibilityMode = DocxRead_Int(value.value());
    }
  }
}

// The side counts as present even when it has no attributes. Attributes left out do not touch
// their fields, which ReadDiv has zeroed beforehand.
void ReadDivBorder(const pugi::xml_node& side, DocxBorderSide* out) {
  out->present = 1;
  if (const pugi::xml_attribute colour = side.attribute("w:color"))
    out->colour = DocxConv_ParseHexColor(colour.value(), 0xFF000000u);
  if (const pugi::xml_attribute style = DocxXml_Val(side)) out->style = DocxParser_ParseBorderStyle(style);
  if (const pugi::xml_attribute size = side.attribute("w:sz")) out->size = DocxRead_BorderSize(size.value());
  if (const pugi::xml_attribute space = side.attribute("w:space")) out->space = DocxRead_BorderSpace(space.value());
}

// First insertion of an id wins; the array stays ordered by id.
int InsertDiv(DocxDocument* document, const DocxWebDiv& div) {
  DocxReaderState& reader = document->reader;
  int32_t low = 0, high = reader.divCount;
  // Finds the first position whose id is not below div.id. With ids 5, 9, 12 stored, id 10 ends at
  // low = 2 and goes in before 12, while id 9 ends at low = 1, matches, and leaves the array
  // alone.
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (reader.divs[middle].id < div.id) low = middle + 1;
    else high = middle;
  }
  if (low < reader.divCount && reader.divs[low].id == div.id) return VK_SUCCESS;
  // A full array drops further divisions but reports success, so the load goes on without them.
  if (reader.divCount >= kDocxMaxDivs) return VK_SUCCESS;
  if (reader.divCount == reader.divCapacity) {
    const int32_t capacity = reader.divCapacity ? reader.divCapacity * 2 : 16;
    auto* grown = static_cast<DocxWebDiv*>(
        V_LocalRealloc(reader.divs, static_cast<size_t>(capacity) * sizeof(DocxWebDiv), VK_SRC));
    // The reader's pointer and capacity change only after this test, so the two keep describing
    // the same array when growing fails.
    if (!grown) return VK_ERR_NO_MEMORY;
    reader.divs = grown;
    reader.divCapacity = capacity;
  }
  // Source and destination overlap, hence memmove. When the new id is the largest, low equals
  // divCount and zero bytes are moved.
  std::memmove(reader.divs + low + 1, reader.divs + low, static_cast<size_t>(reader.divCount - low) * sizeof div);
  reader.divs[low] = div;
  ++reader.divCount;
  return VK_SUCCESS;
}

// Reads one division and, through recursion, those inside it. A division without w:id, or nested
// deeper than kDocxMaxDivNesting, is skipped together with everything below it.
int ReadDiv(DocxDocument* document, const pugi::xml_node& element, int32_t nested, int32_t parentId, int32_t depth) {
  const pugi::xml_attribute idAttribute = element.attribute("w:id");
  if (!idAttribute || depth > kDocxMaxDivNesting) return DocxCallStatusCallback(document->status);
  DocxWebDiv div;
  // Margins and borders are written only for elements that exist, so the zeroing supplies the
  // value of all the others.
  std::memset(&div, 0, sizeof div);
  div.id = DocxRead_Int(idAttribute.value());
  div.nested = nested;
  div.parentId = parentId;
  const double dpi = Resolution(document);
  struct Margin {
    const char* name;
    double* value;
  } const margins[] = {{"w:marLeft", &div.marginLeft},
                       {"w:marRight", &div.marginRight},
                       {"w:marTop", &div.marginTop},
                       {"w:marBottom", &div.marginBottom}};
  for (const Margin& margin : margins)
    if (const pugi::xml_node node = element.child(margin.name))
      *margin.value = Docx_ParseLength(DocxXml_Val(node).value(), dpi);
  if (const pugi::xml_node borders = element.child("w:divBdr")) {
    struct Side {
      const char* name;
      DocxBorderSide* side;
    } const sides[] = {{"w:top", &div.borderTop},
                       {"w:left", &div.borderLeft},
                       {"w:right", &div.borderRight},
                       {"w:bottom", &div.borderBottom}};
    for (const Side& side : sides)
      if (const pugi::xml_node node = borders.child(side.name)) ReadDivBorder(node, side.side);
  }
  // Nested divisions are inserted before the one that holds them. As the first insertion of an id
  // wins, a child that repeats its parent's id is the record that stays.
  for (pugi::xml_node children = element.child("w:divsChild"); children;
       children = children.next_sibling("w:divsChild"))
    for (pugi::xml_node inner = children.child("w:div"); inner; inner = inner.next_sibling("w:div")) {
      const int status = ReadDiv(document, inner, 1, div.id, depth + 1);
      if (status == kCancelled || status == VK_ERR_NO_MEMORY) return status;
    }
  const int inserted = InsertDiv(document, div);
  if (inserted != VK_SUCCESS) return inserted;
  return DocxCallStatusCallback(document->status);
}

// The bound is fixed, so each destination must have room for kDocxNameCapacity characters. Theme
// colour names and values are copied through here as well as font names.
void CopyFace(char* destination, const char* text) { DocxConv_CopyBounded(destination, kDocxNameCapacity, text); }

void ReadFontCollection(const pugi::xml_node& collection, char* latin, char* complexScript) {
  for (pugi::xml_node child = collection.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    const pugi::xml_attribute face = child.attribute("typeface");
    if (Is(name, "a:latin")) {
      if (face) CopyFace(latin, face.value());
    } else if (Is(name, "a:cs")) {
      if (face) CopyFace(complexScript, face.value());
    } else if (Is(name, "a:font")) {
      // The Arab script entry only fills a complex script name that is still empty. A name set
      // earlier is kept, and an a:cs with a typeface that comes later replaces it.
      if (Is(child.attribute("script").value(), "Arab") && !*complexScript) CopyFace(complexScript, face.value());
    }
  }
}

}  // namespace docx_settings_detail

// Defaults for tabs, compatibility mode and endnotes are set before the part is opened, so they
// hold for a document without settings. The elements are then taken in document order, and a
// repeated one overrides the earlier.
int DocxSettings_Load(DocxDocument* document) {
  using namespace docx_settings_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const double dpi = Resolution(document);
  // 720 twips are half an inch, which makes 48 pixels at 96 dpi.
  document->defaultTab = Docx_TwipsToPixels(720, dpi);
  document->compatibilityMode = 14;
  // Endnotes without w:endnotePr are numbered i, ii, iii from 1, as Word does.
  document->endnoteFormat = 2;
  document->endnoteStart = 1;
  DocxPart part;
  const pugi::xml_node settings = OpenedRoot(document, &part, "word/settings.xml", "w:settings");
  if (!settings) return VK_SUCCESS;
  DocxMath_FreeDefaults(document);  // each load starts from the math defaults
  for (pugi::xml_node child = settings.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (Is(name, "w:defaultTabStop")) {
      if (const pugi::xml_attribute value = DocxXml_Val(child)) {
        const double tab = Docx_ParseLength(value.value(), dpi);
        // A tab interval of 0 or less would never advance: keep the default.
        if (tab > 0) document->defaultTab = tab;
      }
    } else if (Is(name, "w:evenAndOddHeaders")) {
      document->evenAndOddHeaders = SettingIsOn(child);
    } else if (Is(name, "w:mirrorMargins")) {
      document->mirrorMargins = SettingIsOn(child);
    } else if (Is(name, "w:doNotShadeFormData")) {
      document->formShadingOff = SettingIsOn(child);
    } else if (Is(name, "w:doNotDisplayPageBoundaries")) {
      document->showPageBoundaries = 0;
    } else if (Is(name, "w:compat")) {
      ReadCompat(document, child);
    } else if (Is(name, "w:endnotePr")) {
      ReadEndnoteProps(document, child);
    } else if (Is(name, "w:clrSchemeMapping")) {
      // This keeps a handle into the parsed settings tree, not a copy, so it is usable only as
      // long as that tree exists.
      document->colourSchemeMapping = child.internal_object();
    } else if (Is(name, "m:mathPr")) {
      if (DocxMathDefaults* math = DocxMath_Defaults(document)) Omml_ReadMathPr(child.internal_object(), &math->parser);
    }
  }
  return DocxCallStatusCallback(document->status);
}

// Takes a raw node handle and starts the nesting count at 0, whatever the value of nested.
int DocxWebSettings_ReadDiv(DocxDocument* document, DocxNode div, int32_t nested, int32_t parentId) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  return docx_settings_detail::ReadDiv(document, pugi::xml_node(div), nested, parentId, 0);
}

int DocxWebSettings_Load(DocxDocument* document) {
  using namespace docx_settings_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  // The old divisions go first. Otherwise, since the first insertion of an id wins, those of an
  // earlier load would hide the new ones.
  DocxWebSettings_Free(document);
  DocxPart part;
  const pugi::xml_node root = OpenedRoot(document, &part, "word/webSettings.xml", "w:webSettings");
  const pugi::xml_node first = root.first_child();
  // A null root has a null first child, so this one test covers both a missing part and an empty
  // root.
  if (!first) return VK_SUCCESS;
  for (pugi::xml_node div = first.child("w:div"); div; div = div.next_sibling("w:div")) {
    const int status = ReadDiv(document, div, 0, 0, 0);
    if (status == kCancelled || status == VK_ERR_NO_MEMORY) return status;
  }
  return DocxCallStatusCallback(document->status);
}

// Relies on the id order that InsertDiv keeps. The result points into the reader's array, so do
// not hold it across a further insertion, which may move the array, or across
// DocxWebSettings_Free.
const DocxWebDiv* DocxWebSettings_FindDiv(const DocxDocument* document, int32_t id) {
  if (!document) return nullptr;
  const DocxReaderState& reader = document->reader;
  int32_t low = 0, high = reader.divCount;
  while (low < high) {
    const int32_t middle = (low + high) / 2;
    if (reader.divs[middle].id < id) low = middle + 1;
    else high = middle;
  }
  return low < reader.divCount && reader.divs[low].id == id ? &reader.divs[low] : nullptr;
}

void DocxWebSettings_Free(DocxDocument* document) {
  if (!document) return;
  V_LocalFree(document->reader.divs, VK_SRC);
  // Pointer, count and capacity are cleared together, so a lookup finds nothing and the next
  // insertion allocates afresh.
  document->reader.divs = nullptr;
  document->reader.divCount = document->reader.divCapacity = 0;
}

const char* Docx_FindThemePart(DocxDocument* document, const DocxPart* part) {
  // The relationship type has one spelling in transitional documents and another in strict ones;
  // either is accepted.
  static const char* const kThemeTypes[] = {
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme",
      "http://purl.oclc.org/ooxml/officeDocument/relationships/theme"};
  if (!document || !part || !part->relsPath[0]) return nullptr;
  const DocxXmlPart* rels = part->relsPart ? part->relsPart : Docx_GetPart(document, part->relsPath);
  if (!rels || rels->loadStatus != kDocxPartLoaded) return nullptr;
  for (pugi::xml_node entry = rels->xml->child("Relationships").child("Relationship"); entry;
       entry = entry.next_sibling("Relationship")) {
    const char* type = entry.attribute("Type").value();
    if (std::strcmp(type, kThemeTypes[0]) != 0 && std::strcmp(type, kThemeTypes[1]) != 0) continue;
    const pugi::xml_attribute id = entry.attribute("Id");
    // The first theme relationship decides, even if it has no Id. The string belongs to the
    // relationships tree, so the caller must not free it.
    return id ? id.value() : nullptr;
  }
  return nullptr;
}

void DocxTheme_LoadFonts(DocxDocument* document, const DocxPart* theme) {
  if (!document || !theme || !theme->root) return;
  const pugi::xml_node scheme = pugi::xml_node(theme->root).child("a:themeElements").child("a:fontScheme");
  if (!scheme) return;
  // Slots 0 and 1 hold the major Latin and complex script fonts, slots 2 and 3 the minor ones.
  // DocxTheme_FontName depends on this order.
  docx_settings_detail::ReadFontCollection(scheme.child("a:majorFont"), document->themeFonts[0],
                                           document->themeFonts[1]);
  docx_settings_detail::ReadFontCollection(scheme.child("a:minorFont"), document->themeFonts[2],
                                           document->themeFonts[3]);
}

void DocxTheme_Load(DocxDocument* document, const DocxPart* theme) {
  if (!document || !theme || !theme->root) return;
  const pugi::xml_node scheme = pugi::xml_node(theme->root).child("a:themeElements").child("a:clrScheme");
  if (!scheme) return;
  static const char* const kNames[] = {"accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                                       "dk1",     "dk2",     "lt1",     "lt2",     "hlink",   "folHlink"};
  // Clearing comes after the checks above, so a theme without a colour scheme leaves the table as
  // it was. Cleared entries have an empty name, which Docx_GetThemeColor skips.
  std::memset(document->themeColours, 0, sizeof document->themeColours);
  int32_t next = 0;
  for (const char* name : kNames) {
    // Holds the prefix, a name of up to 13 characters and the terminator. The longest, folHlink,
    // takes 11 bytes in all.
    char qualified[16] = "a:";
    std::strcat(qualified, name);
    const pugi::xml_node element = scheme.child(qualified);
    // A missing colour takes no entry: without accent1, accent2 is stored at index 0. Entries must
    // therefore be found by name, not by position.
    if (!element) continue;
    DocxThemeColor& entry = document->themeColours[next++];
    docx_settings_detail::CopyFace(entry.name, name);
    const char* colour = nullptr;
    if (const pugi::xml_node srgb = element.child("a:srgbClr")) colour = srgb.attribute("val").value();
    else if (const pugi::xml_node system = element.child("a:sysClr")) colour = system.attribute("lastClr").value();
    // Reached with null only when the element holds neither colour form handled above; the two
    // light colours then become white and the rest black.
    if (!colour) colour = std::strcmp(name, "lt1") == 0 || std::strcmp(name, "lt2") == 0 ? "FFFFFF" : "000000";
    docx_settings_detail::CopyFace(entry.value, colour);
  }
}

int DocxTheme_LoadForStyles(DocxDocument* document) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  static const char* const kDefaults[] = {"Times New Roman", "Times New Roman", "Arial", "Arial"};
  // The defaults are copied before anything can return early, so a document without a readable
  // theme still has four font names.
  for (int i = 0; i < 4; ++i) docx_settings_detail::CopyFace(document->themeFonts[i], kDefaults[i]);
  const DocxPart* main = document->mainPart;
  const char* id = main ? Docx_FindThemePart(document, main) : nullptr;
  if (!id) return VK_SUCCESS;
  DocxPart theme;
  std::memset(&theme, 0, sizeof theme);
  if (Docx_OpenRelatedPart(document, main, id, &theme) != VK_SUCCESS || !theme.xmlPart ||
      theme.xmlPart->loadStatus != kDocxPartLoaded)
    return VK_SUCCESS;
  // Both loaders below start from theme.root and do nothing while it is null, so it has to be set
  // first.
  theme.root = theme.xmlPart->xml->child("a:theme").internal_object();
  if (!theme.root) return VK_SUCCESS;
  DocxTheme_LoadFonts(document, &theme);
  DocxTheme_Load(document, &theme);
  return DocxCallStatusCallback(document->status);
}

const char* DocxTheme_FontName(const DocxDocument* document, int32_t code, const char* fallback) {
  if (!document) return fallback;
  // Several codes share a slot: 1, 2 and 6 all give the major complex script font, while 5 alone
  // gives the minor one. Any other code returns the caller's fallback.
  switch (code) {
    case 0:
    case 3: return document->themeFonts[0];
    case 1:
    case 2:
    case 6: return document->themeFonts[1];
    case 4:
    case 7: return document->themeFonts[2];
    case 5: return document->themeFonts[3];
    default: return fallback;
  }
}

// Never returns null: an unknown or null name gives a single space. A stored value is returned in
// place, so the next DocxTheme_Load overwrites it.
const char* Docx_GetThemeColor(const DocxDocument* document, const char* name) {
  if (!name) return " ";
  if (document)
    for (const DocxThemeColor& entry : document->themeColours)
      if (entry.name[0] && std::strcmp(entry.name, name) == 0) return entry.value;
  // DocxTheme_Load stores no entry called black, tx1 or bg1, so these names get their fixed
  // colours here.
  if (std::strcmp(name, "black") == 0 || std::strcmp(name, "tx1") == 0) return "000000";
  if (std::strcmp(name, "bg1") == 0) return "FFFFFF";
  return " ";
}
