// Reading generated styles (2,000 styles in based-on chains three deep), settings,
// theme and font-table parts and a body of 200 sections, then applying every
// paragraph style to a fresh record, against pugixml parsing the same parts
// and walking each tree once, bare (every node and attribute, a letter of
// each name and value read): what any reader of the tree pays whatever it
// does with it, 2.7x the parse alone. Ours, parse included, may take at most
// 1.3 times as long as that floor (best of fifteen, order alternating); its
// ratio to the bare parse is printed beside. Exits non-zero on a miss.
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "DocxFont.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxStyle.h"
#include "DocxXml.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace docx_readers_bench {

constexpr int kRuns = 15;
constexpr double kGoal = 1.3;  // of parse and bare walk
// Namespace declarations for the root elements of the WordprocessingML parts; the theme part
// declares its own.
const char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// One generated part: the name it gets in the part cache and its XML text.
struct Part {
  const char* path;
  std::string xml;
};

// The order of the returned list is a contract: ReadWithOurs takes the theme from index 2 and the
// main document from index 4.
std::vector<Part> MakeParts() {
  std::string styles = std::string("<?xml version=\"1.0\"?><w:styles ") + kW +
                       "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/>"
                       "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\"/></w:pPr>"
                       "</w:pPrDefault></w:docDefaults>";
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "S" + std::to_string(i);
    // S7, S15 and so on are character styles, 250 of the 2,000. Group heads are multiples of 8 and
    // so are paragraph styles. S13, for example, is based on 13 - 13 % 8 = S8, which is based on
    // S0.
    const bool character = i % 8 == 7;
    styles += std::string("<w:style w:type=\"") + (character ? "character" : "paragraph") + "\" w:styleId=\"" + id +
              "\"" + (i == 0 ? " w:default=\"1\"" : "") + "><w:name w:val=\"style " + std::to_string(i) + "\"/>";
    // Chains as documents have them: a style on a group head, the head on S0.
    if (i % 8) styles += "<w:basedOn w:val=\"S" + std::to_string(i - i % 8) + "\"/>";
    else if (i) styles += "<w:basedOn w:val=\"S0\"/>";
    styles += "<w:qFormat/>";
    // Paragraph styles alone carry paragraph properties, with two tab stops each; ReadWithOurs
    // later counts the records in which tabs arrived.
    if (!character)
      styles += "<w:pPr><w:keepNext/><w:spacing w:before=\"" + std::to_string(i % 480) +
                "\" w:after=\"120\"/><w:ind w:left=\"" + std::to_string(i % 1440) +
                "\" w:hanging=\"360\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\" "
                "w:pos=\"9360\" w:leader=\"dot\"/></w:tabs><w:jc w:val=\"both\"/></w:pPr>";
    // Odd styles name a colour and even ones use auto. Sizes run from 16 to 55 half-points, that
    // is 8 to 27.5 points.
    styles += "<w:rPr><w:rFonts w:ascii=\"Liberation Sans\" w:hAnsi=\"Liberation Sans\"/><w:b/><w:color w:val=\"" +
              std::string(i % 2 ? "2F5496" : "auto") + "\"/><w:sz w:val=\"" + std::to_string(16 + i % 40) +
              "\"/></w:rPr></w:style>";
  }
  styles += "</w:styles>";
  std::string settings = std::string("<?xml version=\"1.0\"?><w:settings ") + kW +
                         "><w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/><w:evenAndOddHeaders/>"
                         "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:endnotePr><w:numFmt w:val=\"lowerRoman\"/>"
                         "</w:endnotePr><w:compat><w:useFELayout/><w:compatSetting w:name=\"compatibilityMode\" "
                         "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>";
  // Revision ids with eight digits, 00100000 to 00100199, add 200 small elements to the part.
  for (int i = 0; i < 200; ++i) settings += "<w:rsid w:val=\"00" + std::to_string(100000 + i) + "\"/>";
  settings += "</w:settings>";
  std::string theme =
      "<?xml version=\"1.0\"?><a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"t\">"
      "<a:themeElements><a:clrScheme name=\"c\">";
  // The twelve colour slots of a theme's scheme, all given the same value.
  for (const char* name : {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                           "hlink", "folHlink"})
    theme += std::string("<a:") + name + "><a:srgbClr val=\"4472C4\"/></a:" + name + ">";
  theme += "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Caladea\"/><a:ea typeface=\"\"/>"
           "<a:cs typeface=\"\"/>";
  for (int i = 0; i < 40; ++i) theme += "<a:font script=\"S" + std::to_string(i) + "\" typeface=\"Face\"/>";
  theme += "</a:majorFont><a:minorFont><a:latin typeface=\"Carlito\"/><a:cs typeface=\"\"/></a:minorFont></a:fontScheme>"
           "</a:themeElements></a:theme>";
  std::string fonts = std::string("<?xml version=\"1.0\"?><w:fonts ") + kW + ">";
  for (int i = 0; i < 40; ++i)
    fonts += "<w:font w:name=\"Face " + std::to_string(i) +
             "\"><w:panose1 w:val=\"020B0604020202020204\"/><w:charset w:val=\"00\"/><w:family w:val=\"swiss\"/>"
             "<w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E0002AFF\" w:usb1=\"C000247B\" w:usb2=\"00000009\" "
             "w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>";
  fonts += "</w:fonts>";
  std::string body = std::string("<?xml version=\"1.0\"?><w:document ") + kW + "><w:body>";
  // Each paragraph ends a section, and the properties vary by index. For i = 4: 4 % 3 = 1 gives
  // continuous, 4 % 2 = 0 gives the wide page of 15840 x 12240, and 1 + 4 % 3 gives two columns.
  for (int i = 0; i < 200; ++i)
    body += "<w:p><w:pPr><w:pStyle w:val=\"S" + std::to_string(i % 100) +
            "\"/><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId8\"/><w:type w:val=\"" +
            (i % 3 ? "continuous" : "nextPage") + "\"/><w:pgSz w:w=\"" + (i % 2 ? "12240\" w:h=\"15840" : "15840\" w:h=\"12240") +
            "\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
            "w:footer=\"720\" w:gutter=\"0\"/><w:cols w:num=\"" + std::to_string(1 + i % 3) +
            "\" w:space=\"720\"/><w:docGrid w:linePitch=\"360\"/></w:sectPr></w:pPr><w:r><w:t>Section " +
            std::to_string(i) + "</w:t></w:r></w:p>";
  // The last section's properties stand directly in the body, as the format requires, which brings
  // the count to 201.
  body += "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>";
  return {{"word/styles.xml", styles},
          {"word/settings.xml", settings},
          {"word/theme/theme1.xml", theme},
          {"word/fontTable.xml", fonts},
          {"word/document.xml", body}};
}

// Every node and attribute of the tree once, in document order, without
// recursion; a letter of each name and value read, as a reader compares.
size_t WalkTree(const pugi::xml_node& root) {
  // The letters are summed and returned so that the reads have a visible result. Nodes without a
  // name, such as text, yield an empty string, whose first character is the terminator 0.
  size_t letters = 0;
  pugi::xml_node node = root.first_child();
  while (node) {
    letters += static_cast<unsigned char>(node.name()[0]);
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
      letters += static_cast<unsigned char>(a.name()[0]) + static_cast<unsigned char>(a.value()[0]);
    // Children come before siblings, which gives document order. A leaf falls through to the climb
    // below, which goes up until a node has a next sibling or the root is reached.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != root) node = node.parent();
    // Arriving back at the root means the whole tree has been visited. A root without children
    // never enters the loop, and the sum is 0.
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return letters;
}

// pugixml alone: each part parsed from a fresh copy, as ours parses in place;
// with `walk`, each tree then walked once bare.
size_t ParseWithPugixml(const std::vector<Part>& parts, bool walk = false) {
  // Despite its name this holds the letter sums when walk is set, and otherwise one for each part
  // that has a first child. It serves as a value for the caller's sink.
  size_t nodes = 0;
  for (const Part& part : parts) {
    // The copy is made inside the timed call, so the anchor pays for it in both modes. It is
    // declared before the document so that it outlives the tree pointing into it.
    std::vector<char> copy(part.xml.begin(), part.xml.end());
    pugi::xml_document xml;
    xml.load_buffer_inplace(copy.data(), copy.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    nodes += walk ? WalkTree(xml) : xml.first_child() ? 1 : 0;
  }
  return nodes;
}

// One complete pass: build a context and document, register the parts, run the loaders, apply the
// styles and tear it all down. Creation and teardown therefore count in our time. The engine is
// borrowed and must outlive the call.
int ReadWithOurs(const std::vector<Part>& parts, vkdrw::Engine* engine) {
  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument* document = DocxDocument::New();
  // The section list lives on the stack and is lent to the document through a pointer, which has
  // to be cleared again before the document is deleted.
  DocxSectionList sections{};
  document->resolution = 150;
  document->MakePropertyRecords();
  document->UseLoadContext(context);
  document->measureEngine = engine;
  document->sections = &sections;
  // Holds the cache record of each part under the same index as in parts, so the list may not have
  // more than five entries.
  DocxXmlPart* records[5] = {};
  for (size_t i = 0; i < parts.size(); ++i)
    records[i] = DocxPartCache_AddBytes(&context->partCache, parts[i].path,
                                        reinterpret_cast<const uint8_t*>(parts[i].xml.data()), parts[i].xml.size());
  // Counts the paragraph styles whose resolved record ends up with at least one tab stop.
  int applied = 0;
  // The settings, style and font-table loaders are given the document alone, so the parts must
  // already be in the cache that the context supplies.
  DocxSettings_Load(document);
  DocxStyle_LoadStyles(document);
  // The theme loaders take a part record instead, so one is filled by hand from the cached part,
  // with the a:theme element as its root.
  DocxPart theme{};
  theme.xmlPart = records[2];
  theme.root = records[2]->xml->child("a:theme").internal_object();
  DocxTheme_LoadFonts(document, &theme);
  DocxTheme_Load(document, &theme);
  DocxFont_LoadFontTable(document);
  // The section loader works from the context's main part, so its root has to be set to the
  // w:document element before the call.
  context->mainPart.root = records[4]->xml->child("w:document").internal_object();
  DocxSection_LoadSections(document, context);
  // Runs after the style part is loaded, since it needs the style list, the style count and the
  // base run record.
  for (const DocxStyleEntry* style = document->firstStyle; style; style = style->next) {
    if (style->type != kDocxParagraphStyle) continue;
    DocxParaProps para;
    // Both records are made anew for each style, so nothing set by one style carries over to the
    // next. The paragraph record is sized by the style count, and the run record starts as a copy
    // of the document's base run.
    DocxParaProps::Init(&para, document->reader.styleCount);
    DocxRunProps run;
    std::memcpy(&run, document->baseRun, sizeof run);
    DocxStyle_ApplyStyle(document, style->styleId, nullptr, &para, &run);
    applied += para.tabCount > 0;
  }
  // The list is emptied here, then both borrowed pointers are cleared before the document is
  // deleted: the list is a local, and the engine belongs to main, which uses it again in the next
  // round. The context goes last because the document was using it.
  DocxSection_FreeList(&sections);
  document->sections = nullptr;
  document->measureEngine = nullptr;
  DocxDocument::Delete(VK_SRC, document);
  DocxLoadContext::Release(context);
  return applied;
}

}  // namespace docx_readers_bench

int main() {
  using namespace docx_readers_bench;
  const std::vector<Part> parts = MakeParts();
  size_t bytes = 0;
  for (const Part& part : parts) bytes += part.xml.size();
  vkdrw::Engine* engine = nullptr;
  // One engine serves all rounds and is created outside the timed calls, so its set-up does not
  // count in our time.
  V_Drw_Create(V_Drw_GetDefaultEngine(), &engine);
  volatile int sink = ReadWithOurs(parts, engine);  // warm the font cache
  double ours = 1e9, anchor = 1e9, walked = 1e9;
  for (int round = 0; round < kRuns; ++round) {
    auto runOurs = [&] { sink = sink + ReadWithOurs(parts, engine); };
    auto runAnchor = [&] { sink = sink + static_cast<int>(ParseWithPugixml(parts)); };
    auto runWalk = [&] { sink = sink + static_cast<int>(ParseWithPugixml(parts, true)); };
    // Ours and the bare parse swap places each round, so neither always runs first; the parse with
    // walk comes last in each round. The lowest time of each over the fifteen rounds is kept.
    if (round % 2) {
      ours = std::min(ours, vkbench::Best(1, runOurs));
      anchor = std::min(anchor, vkbench::Best(1, runAnchor));
    } else {
      anchor = std::min(anchor, vkbench::Best(1, runAnchor));
      ours = std::min(ours, vkbench::Best(1, runOurs));
    }
    walked = std::min(walked, vkbench::Best(1, runWalk));
  }
  if (engine) V_Drw_Destroy(engine);
  // The goal is judged against parse plus walk. The bare parse time is used in the second printed
  // line and does not affect the exit code.
  const double ratio = ours / walked;
  std::printf("docx readers: %.1f KB of parts, ours %.2f ms, pugixml parse and one bare walk of each tree %.2f ms, "
              "ratio %.2f (goal <= %.1f)\n",
              bytes / 1024.0, ours * 1e3, walked * 1e3, ratio, kGoal);
  std::printf("  pugixml parse alone %.2f ms: ours %.2fx, the bare walk %.2fx\n", anchor * 1e3, ours / anchor,
              walked / anchor);
  return ratio <= kGoal ? 0 : 1;
}
