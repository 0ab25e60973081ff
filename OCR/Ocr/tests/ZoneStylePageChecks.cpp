// Point sizes, bold, italic, underline, colours and paragraph ends of drawn
// pages whose truth carries them, read through the page API and saved as a
// DOCX document that python-docx opens. The scoring is the test-page tool's
// ("truth.py styles"); the figures are printed and held at today's floors.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace {

struct StyledPage {
  const char* design;
  int32_t dpi;
};

// The pages: two families at 300 dpi and one at 200 dpi, sizes 9 to 20 pt
// with headings, runs of bold, italic, bold italic, underlined and coloured words.
const StyledPage kPages[] = {
    {"{\"kind\":\"styled\",\"font\":\"liberation-serif\",\"dpi\":300,\"page_in\":[6.0,5.0],\"sizes\":[10,12,14]}", 300},
    {"{\"kind\":\"styled\",\"font\":\"liberation-sans\",\"dpi\":300,\"page_in\":[6.0,5.0],\"sizes\":[9,11,12]}", 300},
    {"{\"kind\":\"styled\",\"font\":\"carlito\",\"dpi\":200,\"page_in\":[6.0,5.0],\"sizes\":[11,12,14]}", 200},
};

std::string ZoneStyleToolDir() { return std::string(VK_OCR_TESTS_DIR) + "/../../../tools/ocrtruth"; }

// The page's characters as the tool's result JSON (colour as rrggbb).
bool WriteCharacters(VKOCRPAGE page, const std::string& path) {
  OcrPageCharactersRecord record = {sizeof(record), nullptr, 0};
  if (V_OcrPage_GetRecognizedCharacters(page, &record) != 1) return false;
  FILE* f = fopen(path.c_str(), "w");
  if (!f) {
    V_OcrPage_FreePageCharacters(&record);
    return false;
  }
  fprintf(f, "{\"zones\":[");
  for (uint32_t z = 0; z < record.Count; ++z) {
    OcrZoneRecord zone;
    memset(&zone, 0, sizeof(zone));
    zone.uStructSize = sizeof(zone);
    V_OcrPage_GetZoneAtA(page, static_cast<int32_t>(z), &zone);
    fprintf(f, "%s{\"bounds\":[%d,%d,%d,%d],\"type\":%d,\"characters\":[", z ? "," : "", zone.Bounds.left,
            zone.Bounds.top, zone.Bounds.right, zone.Bounds.bottom, zone.ZoneType);
    for (uint32_t i = 0; i < record.Zones[z].Count; ++i) {
      const OcrCharacterRecord& c = record.Zones[z].Characters[i];
      const uint32_t rgb = c.Color;
      fprintf(f, "%s{\"code\":%d,\"box\":[%d,%d,%d,%d],\"positions\":%u,\"size\":%.2f,\"styles\":%u,"
                 "\"color\":\"%02x%02x%02x\"}",
              i ? "," : "", c.Code, c.Bounds.left, c.Bounds.top, c.Bounds.right, c.Bounds.bottom, c.Positions,
              static_cast<double>(c.FontSize), c.FontStyles, rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
    }
    fprintf(f, "]}");
  }
  fprintf(f, "]}\n");
  V_OcrPage_FreePageCharacters(&record);
  return fclose(f) == 0;
}

// A number of the tool's JSON figures: "key": value at the first match after `after`.
double Figure(const std::string& json, const std::string& after, const std::string& key) {
  size_t at = json.find("\"" + after + "\"");
  if (at == std::string::npos) return -1;
  at = json.find("\"" + key + "\"", at);
  if (at == std::string::npos) return -1;
  at = json.find(':', at);
  const std::string rest = json.substr(at + 1, 32);
  if (rest.find("null") < rest.find_first_of("0123456789")) return -1;
  return atof(rest.c_str());
}

}  // namespace

TEST(ZoneStylePages, SizesStylesParagraphsAndDocxThroughThePageApi) {
  char pattern[] = "/tmp/zonestyle-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string folder = pattern;
  OcrTestEngine engine;
  VKOCRDOCUMENTMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetDocumentManager(engine.engine, &manager), 1);
  std::string files;
  int n = 0;
  for (const StyledPage& p : kPages) {
    SCOPED_TRACE(p.design);
    const std::string base = folder + "/page-" + std::to_string(n++);
    int code = 0;
    const std::string made =
        DrawTruthPage("--seed " + std::to_string(40 + n) + " --design '" + p.design + "'", base, &code);
    ASSERT_EQ(code, 0) << made;
    BITMAPHANDLE bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    ASSERT_EQ(V_LoadBitmapA((base + ".png").c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr), 1);
    bitmap.XResolution = bitmap.YResolution = p.dpi;
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);  // the page takes it
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    ASSERT_TRUE(WriteCharacters(page, base + ".result.json"));
    // One document a page, saved as DOCX; the document takes the page.
    VKOCRDOCUMENT document = nullptr;
    ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager, &document, 1, nullptr), 1);
    const int32_t added = V_OcrDocument_AddPage(document, page);
    if (added != 1) V_OcrPage_Destroy(page);
    ASSERT_EQ(added, 1);
    const int32_t saved = V_OcrDocument_SaveA(document, (base + ".docx").c_str(), 8, nullptr, nullptr);
    V_OcrDocument_Destroy(document);
    ASSERT_EQ(saved, 1);
    files += " " + base + ".json " + base + ".result.json " + base + ".docx";
  }
  int code = 0;
  // The report and its JSON form from one run of the tool's interpreter.
  const char kSplit[] = "--- the report as JSON ---";
  const std::string both = RunCommand(
      "/usr/bin/python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import truth; f = sys.argv[3:]; "
      "truth.main([\"styles\"] + f); print(sys.argv[2], flush=True); truth.main([\"styles\", \"--json\"] + f)' " +
          ZoneStyleToolDir() + " '" + kSplit + "'" + files + " 2>&1",
      &code);
  const size_t split = both.find(std::string(kSplit) + "\n");
  EXPECT_NE(split, std::string::npos) << both;
  const std::string report = both.substr(0, split);
  const std::string json = split == std::string::npos ? std::string() : both.substr(split + sizeof(kSplit));
  // ZONE_STYLE_PAGES_KEEP=1 keeps the pages, results and documents for a look.
  if (!getenv("ZONE_STYLE_PAGES_KEEP")) RunCommand("rm -rf " + folder, &code);
  else printf("pages kept in %s\n", folder.c_str());
  printf("%s", report.c_str());
  const double matched = Figure(json, "rates", "matched"), size = Figure(json, "rates", "size_within_1pt"),
               bold = Figure(json, "rates", "bold"), italic = Figure(json, "rates", "italic"),
               underlined = Figure(json, "rates", "underlined"), paragraphs = Figure(json, "rates", "paragraph_recall"),
               underlinedFound = Figure(json, "rates", "underlined_recall");
  // Floors at today's figures (see the notes); the goals are the tool's.
  EXPECT_GE(size, 0.95) << json;  // proportional words are fitted with the proportional face
  EXPECT_GE(matched, 0.9) << json;
  EXPECT_GE(bold, 0.9) << json;
  EXPECT_GE(italic, 0.85) << json;
  EXPECT_GE(underlined, 0.9) << json;
  EXPECT_GE(underlinedFound, 0.7) << json;  // from the rules layout erased from the text
  EXPECT_GE(paragraphs, 0.95) << json;
  // Every page's paragraphs are found in its DOCX, one document paragraph
  // each, in the page's order.
  EXPECT_EQ(json.find("\"in_order\": false"), std::string::npos) << report;
  int pagesChecked = 0;
  for (size_t at = json.find("\"document_paragraphs\""); at != std::string::npos;
       at = json.find("\"document_paragraphs\"", at + 1)) {
    const size_t start = json.rfind("\"paragraphs\"", at);
    ASSERT_NE(start, std::string::npos) << json;
    const double truth = Figure(json.substr(start), "paragraphs", "paragraphs");
    EXPECT_EQ(Figure(json.substr(start), "paragraphs", "found"), truth) << report;
    EXPECT_EQ(Figure(json.substr(start), "paragraphs", "document_paragraphs"), truth) << report;
    ++pagesChecked;
  }
  EXPECT_EQ(pagesChecked, 3) << json;
}

// A page set wholly in one italic face at one size (12 pt body; the
// headings a size of their own): the words come out italic, and the body's
// words keep one size rather than jumping between neighbouring half points.
TEST(ZoneStylePages, AWhollyItalicPageAtOneSize) {
  char pattern[] = "/tmp/zonestyle-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string base = std::string(pattern) + "/italic";
  int code = 0;
  const std::string made = DrawTruthPage(
      "--seed 7 --design '{\"kind\":\"styled\",\"font\":\"liberation-serif\",\"dpi\":300,"
      "\"page_in\":[6.0,5.0],\"sizes\":[12],\"runs\":{\"italic\":2.5,\"bold\":0,\"bold_italic\":0,"
      "\"underline\":0,\"color\":0}}'",
      base, &code);
  ASSERT_EQ(code, 0) << made;
  OcrTestEngine engine;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  ASSERT_EQ(V_LoadBitmapA((base + ".png").c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr), 1);
  bitmap.XResolution = bitmap.YResolution = 300;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  ASSERT_TRUE(WriteCharacters(page, base + ".result.json"));
  V_OcrPage_Destroy(page);
  const std::string json = RunCommand("/usr/bin/python3 " + ZoneStyleToolDir() + "/truth.py styles --json " + base +
                                          ".json " + base + ".result.json - 2>&1",
                                      &code);
  const std::string report =
      RunCommand("/usr/bin/python3 " + ZoneStyleToolDir() + "/truth.py styles " + base + ".json " + base +
                     ".result.json - 2>&1",
                 &code);
  printf("%s", report.c_str());
  if (!getenv("ZONE_STYLE_PAGES_KEEP")) RunCommand(std::string("rm -rf ") + pattern, &code);
  // Floors at today's figures: every word italic (90 % before paragraphs
  // voted), sizes steady within the paragraph; the body reads as 11 pt.
  EXPECT_GE(Figure(json, "rates", "italic"), 0.98) << json;
  EXPECT_GE(Figure(json, "rates", "size_steady"), 0.98) << json;
  EXPECT_GE(Figure(json, "rates", "size_within_1pt"), 0.95) << json;
}

