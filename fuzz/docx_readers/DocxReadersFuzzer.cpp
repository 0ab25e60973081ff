// The document-level readers of the DOCX layout on arbitrary parts: the
// first byte chooses the part (styles, settings, web settings, theme, font
// table, a body with w:sectPr, a w:pPr or a w:rPr fragment), the rest is
// its XML. Styles are then applied to fresh records, each in turn.
#include <pugixml.hpp>

#include <cstdint>
#include <cstring>

#include "../FontWarmUp.h"
#include "DocxFont.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxXml.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace docx_readers_fuzz {

const char* const kPaths[] = {"word/styles.xml", "word/settings.xml", "word/webSettings.xml", "word/theme/theme1.xml",
                              "word/fontTable.xml", "word/document.xml", "word/fragment.xml", "word/fragment.xml"};

void ApplyEveryStyle(DocxDocument* document) {
  for (const DocxStyleEntry* style = document->firstStyle; style; style = style->next) {
    DocxParaProps para;
    DocxParaProps::Init(&para, 0);
    DocxRunProps run;
    std::memset(&run, 0, sizeof run);
    DocxRunProps::Init(&run);
    DocxTableStyleConditions table{};
    DocxStyle_ApplyStyle(document, style->styleId, &table, &para, &run);
    DocxStyle_NumIdOfStyle(document, style->styleId);
  }
}

}  // namespace docx_readers_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace docx_readers_fuzz;
  if (size < 1 || size > (1u << 20)) return 0;
  const int kind = data[0] % 8;
  static vkdrw::Engine* engine = [] {
    vkdrw::Engine* made = nullptr;
    V_Drw_Create(V_Drw_GetDefaultEngine(), &made);
    return made;
  }();  // kept for the process, like the fonts it caches
  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument* document = DocxDocument::New();
  if (!context || !document) {
    DocxDocument::Delete(VK_SRC, document);
    DocxLoadContext::Release(context);
    return 0;
  }
  DocxSectionList sections{};
  document->resolution = 150;
  document->MakePropertyRecords();
  document->UseLoadContext(context);
  document->measureEngine = engine;
  document->sections = &sections;
  DocxXmlPart* part = DocxPartCache_AddBytes(&context->partCache, kPaths[kind], data + 1, size - 1);
  if (part && part->loadStatus == kDocxPartLoaded) {
    const pugi::xml_node root = part->xml->first_child();
    switch (kind) {
      case 0:
        DocxStyle_LoadStyles(document);
        ApplyEveryStyle(document);
        break;
      case 1: DocxSettings_Load(document); break;
      case 2: DocxWebSettings_Load(document); break;
      case 3: {
        DocxPart theme{};
        theme.xmlPart = part;
        theme.root = part->xml->child("a:theme").internal_object();
        DocxTheme_LoadFonts(document, &theme);
        DocxTheme_Load(document, &theme);
        break;
      }
      case 4: DocxFont_LoadFontTable(document); break;
      case 5:
        context->mainPart.root = part->xml->child("w:document").internal_object();
        DocxSection_LoadSections(document, context);
        break;
      case 6: {
        DocxParaProps para;
        DocxParaProps::Init(&para, 0);
        DocxParser_ParseParaProps(document, root.first_child().internal_object(), &para, nullptr, data[0] >> 7, 0);
        break;
      }
      default: {
        DocxRunProps run;
        std::memset(&run, 0, sizeof run);
        DocxRunProps::Init(&run);
        DocxParser_ParseRunProps(document, root.first_child().internal_object(), &run, data[0] >> 7, nullptr);
        break;
      }
    }
  }
  DocxSection_FreeList(&sections);
  document->sections = nullptr;
  document->measureEngine = nullptr;
  DocxDocument::Delete(VK_SRC, document);
  DocxLoadContext::Release(context);
  return 0;
}
