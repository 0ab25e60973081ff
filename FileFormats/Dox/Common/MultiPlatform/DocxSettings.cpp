#include "DocxSettings.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxXml.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_settings_detail {

bool SettingIsOn(const pugi::xml_node& element) {
  const pugi::xml_attribute value = element.attribute("w:val");
  return DocxConv_IsOnValue(value ? value.value() : nullptr) != 0;
}

// The on/off settings, each held in one field of the document.
int32_t DocxDocument::*SwitchNamed(const char* name) {
  struct Switch {
    const char* name;
    int32_t DocxDocument::*field;
  };
  static const Switch kSwitches[] = {{"w:evenAndOddHeaders", &DocxDocument::evenAndOddHeaders},
                                     {"w:doNotShadeFormData", &DocxDocument::formShadingOff},
                                     {"w:balanceSingleByteDoubleByteWidth", &DocxDocument::widthBalance},
                                     {"w:useFELayout", &DocxDocument::eastAsianLayout},
                                     {"w:doNotUseHTMLParagraphAutoSpacing", &DocxDocument::autoSpacingCompat},
                                     {"w:alignTablesRowByRow", &DocxDocument::alignTablesRowByRow},
                                     {"w:adjustLineHeightInTable", &DocxDocument::adjustLineHeightInTable},
                                     {"w:noTabHangInd", &DocxDocument::noTabHangingIndent}};
  for (const Switch& entry : kSwitches)
    if (std::strcmp(entry.name, name) == 0) return entry.field;
  return nullptr;
}

// The root element of a part, or null when it is absent or malformed.
pugi::xml_node OpenedRoot(DocxDocument* document, DocxPart* part, const char* path, const char* root) {
  if (!Docx_OpenPart(document, part, path) || !part->xmlPart || part->xmlPart->loadStatus != kDocxPartLoaded)
    return pugi::xml_node();
  return part->xmlPart->xml->child(root);
}

void ReadEndnoteProps(DocxDocument* document, const pugi::xml_node& endnotePr) {
  document->endnoteFormat = 2;
  document->endnoteStart = 1;
  for (pugi::xml_node child = endnotePr.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    const char* value = child.attribute("w:val").value();
    if (std::strcmp(name, "w:numRestart") == 0)
      document->endnoteRestart = std::strcmp(value, "continuous") == 0 ? 0 : std::strcmp(value, "eachPage") == 0 ? 1 : 2;
    else if (std::strcmp(name, "w:numStart") == 0)
      document->endnoteStart = child.attribute("w:val").as_int(1);
    else if (std::strcmp(name, "w:pos") == 0)
      document->notesAtSectionEnd = document->endnotePosition = std::strcmp(value, "sectEnd") == 0;
  }
}

// The run properties the layout reads of a w:rPr today: size, faces, weight,
// slant and colour.
void ReadRunDefaults(const pugi::xml_node& rPr, DocxRunProps* run) {
  for (pugi::xml_node child = rPr.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:sz") == 0) {
      const int32_t size = child.attribute("w:val").as_int(0);
      if (size > 0 && size <= 3276) run->size = size;
    } else if (std::strcmp(name, "w:szCs") == 0) {
      const int32_t size = child.attribute("w:val").as_int(0);
      if (size > 0 && size <= 3276) run->sizeCs = size;
    } else if (std::strcmp(name, "w:rFonts") == 0) {
      struct Slot {
        const char* attribute;
        char* face;
      } slots[] = {{"w:ascii", run->asciiFont}, {"w:hAnsi", run->hAnsiFont}, {"w:eastAsia", run->eastAsiaFont},
                   {"w:cs", run->csFont}};
      for (const Slot& slot : slots)
        if (const pugi::xml_attribute face = child.attribute(slot.attribute)) {
          std::strncpy(slot.face, face.value(), kDocxFontNameCapacity - 1);
          slot.face[kDocxFontNameCapacity - 1] = 0;
        }
    } else if (std::strcmp(name, "w:b") == 0) {
      run->bold = SettingIsOn(child);
    } else if (std::strcmp(name, "w:i") == 0) {
      run->italic = SettingIsOn(child);
    } else if (std::strcmp(name, "w:bCs") == 0) {
      run->boldCs = SettingIsOn(child);
    } else if (std::strcmp(name, "w:iCs") == 0) {
      run->italicCs = SettingIsOn(child);
    } else if (std::strcmp(name, "w:color") == 0) {
      const char* value = child.attribute("w:val").value();
      run->colourAuto = std::strcmp(value, "auto") == 0 || !*value;
      run->colour = run->colourAuto ? 0xFF000000u : DocxConv_ParseHexColor(value, 0xFF000000u);
    }
  }
}

}  // namespace docx_settings_detail

void ReadParaDefaults(const pugi::xml_node& pPr, DocxParaProps* para, double dpi) {
  for (pugi::xml_node child = pPr.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:spacing") == 0) {
      if (const pugi::xml_attribute line = child.attribute("w:line")) para->line = line.as_int(240);
      if (const pugi::xml_attribute rule = child.attribute("w:lineRule"))
        para->lineRule = std::strcmp(rule.value(), "exact") == 0 ? 1 : std::strcmp(rule.value(), "atLeast") == 0 ? 2 : 0;
      if (const pugi::xml_attribute before = child.attribute("w:before")) para->spacingBefore = before.as_int(0);
      if (const pugi::xml_attribute after = child.attribute("w:after")) para->spacingAfter = after.as_int(0);
    } else if (std::strcmp(name, "w:widowControl") == 0) {
      para->widowControl = docx_settings_detail::SettingIsOn(child);
    } else if (std::strcmp(name, "w:ind") == 0) {
      para->indentLeft = Docx_ParseLength(child.attribute("w:left").value(), dpi);
      para->indentRight = Docx_ParseLength(child.attribute("w:right").value(), dpi);
      para->indentFirst = Docx_ParseLength(child.attribute("w:firstLine").value(), dpi) -
                          Docx_ParseLength(child.attribute("w:hanging").value(), dpi);
    }
  }
}

int DocxSettings_Load(DocxDocument* document) {
  using namespace docx_settings_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const double dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  document->defaultTab = Docx_TwipsToPixels(720, dpi);
  document->compatibilityMode = 14;
  DocxPart part;
  const pugi::xml_node settings = OpenedRoot(document, &part, "word/settings.xml", "w:settings");
  for (pugi::xml_node child = settings.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:defaultTabStop") == 0) {
      const double tab = Docx_ParseLength(child.attribute("w:val").value(), dpi);
      if (tab > 0) document->defaultTab = tab;
    } else if (std::strcmp(name, "w:doNotDisplayPageBoundaries") == 0) {
      document->showPageBoundaries = 0;
    } else if (int32_t DocxDocument::*flag = SwitchNamed(name)) {
      document->*flag = SettingIsOn(child);
    } else if (std::strcmp(name, "w:endnotePr") == 0) {
      ReadEndnoteProps(document, child);
    } else if (std::strcmp(name, "w:clrSchemeMapping") == 0) {
      document->colourSchemeMapping = child.internal_object();
    } else if (std::strcmp(name, "w:compat") == 0) {
      for (pugi::xml_node setting = child.child("w:compatSetting"); setting;
           setting = setting.next_sibling("w:compatSetting")) {
        const char* settingName = setting.attribute("w:name").value();
        if (std::strcmp(settingName, "compatibilityMode") == 0)
          document->compatibilityMode = setting.attribute("w:val").as_int(14);
        else if (std::strcmp(settingName, "overrideTableStyleFontSizeAndJustification") == 0)
          document->tableStyleOverride = setting.attribute("w:val").as_int(0) != 0;
      }
    }
  }
  return DocxCallStatusCallback(document->status);
}

int DocxStyle_LoadStyles(DocxDocument* document) {
  using namespace docx_settings_detail;
  if (!document || !document->defaultRun || !document->defaultPara || !document->baseRun || !document->basePara)
    return VK_ERR_INVALID_PARAMETER;
  const double dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  const pugi::xml_node styles = OpenedRoot(document, &document->stylesPart, "word/styles.xml", "w:styles");
  int32_t styleCount = 0;
  for (pugi::xml_node style = styles.child("w:style"); style; style = style.next_sibling("w:style")) ++styleCount;
  DocxParaProps* paras[] = {document->defaultPara, document->basePara, document->savedDefaultPara,
                            document->savedBasePara};
  DocxRunProps* runs[] = {document->defaultRun, document->baseRun, document->savedDefaultRun, document->savedBaseRun};
  for (DocxParaProps* para : paras) DocxParaProps::Init(para, styleCount);
  for (DocxRunProps* run : runs) DocxRunProps::Init(run);
  int answer = DocxCallStatusCallback(document->status);
  if (answer != VK_SUCCESS) return answer;
  if (const pugi::xml_node defaults = styles.child("w:docDefaults")) {
    if (const pugi::xml_node pPr = defaults.child("w:pPrDefault").child("w:pPr")) {
      ReadParaDefaults(pPr, document->defaultPara, dpi);
      document->paraDefaultsPresent = 1;
    }
    ReadRunDefaults(defaults.child("w:rPrDefault").child("w:rPr"), document->defaultRun);
  }
  DocxParaProps::CopyFrom(document->basePara, document->defaultPara);
  DocxRunProps::CopyFrom(document->baseRun, document->defaultRun, 1);
  // Default styles add their own properties only, not their based-on chain.
  for (pugi::xml_node style = styles.child("w:style"); style; style = style.next_sibling("w:style")) {
    const char* flag = style.attribute("w:default").value();
    if (!(std::strcmp(flag, "1") == 0 || std::strcmp(flag, "true") == 0 || std::strcmp(flag, "on") == 0)) continue;
    ReadParaDefaults(style.child("w:pPr"), document->defaultPara, dpi);
    ReadRunDefaults(style.child("w:rPr"), document->defaultRun);
  }
  return DocxCallStatusCallback(document->status);
}
