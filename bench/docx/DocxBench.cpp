// 200 recognised pages through the OCR bridge and a 200-paragraph,
// 20-table document-core document through the DOCX builder, each against
// LibreOffice converting the same content (as HTML) to DOCX. Goal: our time
// at most a quarter of LibreOffice's. Exits 1 when a goal is missed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "vkdocwrt.h"
#include "vkdocwrt_builder.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

constexpr int kPages = 200;
constexpr int kLinesPerPage = 30;
constexpr int kWordsPerLine = 9;
constexpr int kParagraphs = 200;
// Should divide kParagraphs evenly, since a table follows every kParagraphs / kTables paragraphs.
// 200 / 20 puts one after every tenth; 30 would give a step of 6 and 33 tables, not the number
// printed.
constexpr int kTables = 20;
constexpr double kGoal = 0.25;

// Set by main before anything else runs. It goes unquoted into shell commands, so it must hold no
// spaces.
std::string g_dir;

// Wall time, because LibreOffice works in a child process whose effort this process's own CPU
// clock would not show.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Depends on its arguments alone, so the HTML can repeat exactly the words given to our side.
// Word(1, 2, 3) takes entry (7 + 6 + 3) % 16 = 0 and digit 5, "alpha5". Letters and digits need no
// escaping in HTML or JSON.
std::string Word(int page, int line, int index) {
  static const char* const kWords[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                                       "india", "juliet", "kilo", "lima", "mike", "november", "oscar", "papa"};
  return std::string(kWords[(page * 7 + line * 3 + index) % 16]) + std::to_string((line + index) % 10);
}

// Returns the command's exit code, or -1 when it did not exit normally, such as when a signal
// ended it.
int RunCommand(const std::string& command) {
  int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// LibreOffice's time to convert an HTML file to DOCX, its profile made beforehand.
double LibreOfficeSeconds(const std::string& html, std::string* command) {
  const std::string profile = "file://" + g_dir + "/lo-profile";
  *command = "soffice -env:UserInstallation=" + profile + " --headless --convert-to docx --outdir " + g_dir + "/lo " +
             html;
  auto start = std::chrono::steady_clock::now();
  // The command is stored before it runs, so the caller can print it after a failure as well. A
  // run cut off at 600 s makes timeout exit with a nonzero code and is reported as -1 like any
  // other failure.
  if (RunCommand("timeout 600 " + *command + " >/dev/null 2>&1") != 0) return -1;
  return Seconds(start);
}

// Prints our time, the anchor's and their ratio; true when the goal is met.
bool Report(const std::string& what, double ours, const std::string& html) {
  std::string command;
  double anchor = LibreOfficeSeconds(html, &command);
  // Covers the -1 of a failed conversion and keeps the division below from meeting a zero.
  if (anchor <= 0) {
    std::printf("anchor failed: %s\n", command.c_str());
    return false;
  }
  double ratio = ours / anchor;
  std::printf("%s: %.3f s\n", what.c_str(), ours);
  std::printf("anchor: %s: %.3f s\nratio %.3f (goal <= %.2f) %s\n", command.c_str(), anchor, ratio, kGoal,
              ratio <= kGoal ? "ok" : "MISSED");
  // The goal is inclusive: 1 s against 4 s gives 0.25 and passes.
  return ratio <= kGoal;
}

// ---- recognised pages ----

struct Page {
  // The record points into the other members of the same object, so a filled Page must stay where
  // it is: a copy's record would still point at the original.
  std::vector<LdCharacterRecord> chars;
  LdZoneItem zone;
  LdCharacterList list;
  std::vector<uint32_t> fonts;
  LdPageRecord record;
};

// Expects a fresh Page, because characters are appended without clearing the vector first.
void MakePage(int page, Page* p) {
  std::memset(&p->zone, 0, sizeof p->zone);
  std::memset(&p->record, 0, sizeof p->record);
  int y = 300;
  for (int line = 0; line < kLinesPerPage; ++line, y += 90) {
    int x = 300;
    for (int w = 0; w < kWordsPerLine; ++w) {
      std::string word = Word(page, line, w);
      // Characters advance by 26 with boxes 22 wide, and one further advance after each word
      // leaves the gap. No space character is stored. The widest line, 50 letters and 9 digits,
      // ends near x = 2040, inside the zone's right edge of 2450.
      for (size_t c = 0; c < word.size(); ++c, x += 26) {
        LdCharacterRecord ch;
        std::memset(&ch, 0, sizeof ch);
        ch.uStructSize = 180;
        ch.Code = static_cast<unsigned char>(word[c]);
        ch.Bounds = {x, y, x + 22, y + 50};
        ch.FontSize = 12;
        ch.FontStyles = 0x20;
        // Only a word's last character gets a value: 4, or 5 when the word also ends the line. The
        // page's very last character has 8 added after the loops, making 13.
        if (c + 1 == word.size()) ch.Positions = 4 | (w + 1 == kWordsPerLine ? 1 : 0);
        p->chars.push_back(ch);
      }
      x += 26;
    }
  }
  p->chars.back().Positions |= 8;
  p->zone.Zone.uStructSize = 400;
  p->zone.Zone.Bounds = {290, 290, 2450, y + 10};
  p->zone.Zone.BackColor = 0xFFFFFF;
  p->zone.Zone.ViewPerspective = 1;
  p->list.Count = static_cast<uint32_t>(p->chars.size());
  // Taken only once all characters are in, because a growing vector moves its storage and would
  // leave this pointer dangling.
  p->list.Characters = p->chars.data();
  // Twelve slots of fixed length, zeroed first so that each shorter name copied in is followed by
  // zeros.
  p->fonts.assign(12 * LD_FONTNAME_CHARS, 0);
  for (int f = 0; f < 12; ++f) {
    const char* name = "Times New Roman";
    for (size_t k = 0; name[k]; ++k) p->fonts[f * LD_FONTNAME_CHARS + k] = static_cast<uint32_t>(name[k]);
  }
  LdPageRecord& r = p->record;
  // 2550 x 3300 at 300 dpi is 8.5 x 11 in; the image callback returns a bitmap of the same size
  // and resolution.
  r.Info = {28, 0, LD_ENTRY_OCRPAGE, 2550, 3300, 300, 300};
  r.bRecognized = 1;
  r.nZoneCount = 1;
  r.pZones = &p->zone;
  r.nCharListCount = 1;
  r.pCharLists = &p->list;
  r.nFontCount = 12;
  r.pFontNames = p->fonts.data();
  // The block sizes must follow the counts above. Each element adds 4 bytes to its uStructSize,
  // 404 for the 400 of the zone and 184 for the 180 of a character, so 1000 characters make 4 + 4
  // + 184000.
  r.uZoneBlockBytes = 4 + 404;
  r.uCharBlockBytes = 4 + 4 + 184 * p->list.Count;
  r.uFontBlockBytes = 4 + 512 * 12;
  r.nMarginLeft = r.nMarginTop = r.nMarginRight = r.nMarginBottom = 100;
  r.BackgroundColor = 0xFFFFFF;
}

// Runs inside the timed conversion. It leaves an allocated bitmap in the caller's hands, and 0
// means failure.
int LoadPageImage(void*, int, int, BITMAPHANDLE* bitmap) {
  std::memset(bitmap, 0, sizeof *bitmap);
  if (V_InitBitmap(bitmap, sizeof *bitmap, 2550, 3300, 1) != VK_SUCCESS) return 0;
  bitmap->XResolution = bitmap->YResolution = 300;
  return V_AllocateBitmap(bitmap, VK_MEMORY_CONVENTIONAL);
}

// The recognised pages are written to the LD file before the clock starts, so only the conversion
// to DOCX is timed.
bool BenchPages() {
  const std::string ld = g_dir + "/pages.ld", out = g_dir + "/pages.docx", html = g_dir + "/pages.html";
  DocumentWriterLD* doc = nullptr;
  if (V_DocWriter_CreateLDObject(&doc) != VK_SUCCESS || doc->Open(ld.c_str(), 0, 0) != VK_SUCCESS) return false;
  std::ofstream h(html);
  h << "<html><body>";
  for (int p = 0; p < kPages; ++p) {
    // Lives for one iteration only, so its buffers are gone once the page has been written and the
    // loop moves on.
    Page page;
    MakePage(p, &page);
    if (doc->WritePage(&page.record) != VK_SUCCESS) return false;
    for (int line = 0; line < kLinesPerPage; ++line) {
      // The first line of each page but the first forces a break, so LibreOffice also lays out 200
      // pages.
      h << (line == 0 && p > 0 ? "<p style=\"page-break-before:always\">" : "<p>");
      for (int w = 0; w < kWordsPerLine; ++w) h << Word(p, line, w) << ' ';
      h << "</p>\n";
    }
  }
  h << "</body></html>";
  // LibreOffice reads this file from another process, so the buffered text has to reach the disk
  // first.
  h.close();
  DOCWRTOCRCALLBACKS callbacks = {nullptr, LoadPageImage};
  auto start = std::chrono::steady_clock::now();
  int rc = V_DocWriterFromOcr(doc, nullptr, 0, &callbacks, out.c_str(), DOCUMENTFORMAT_DOCX, nullptr, nullptr,
                              nullptr, nullptr);
  double ours = Seconds(start);
  V_DocWriter_DestroyLDObject(doc);
  if (rc != VK_SUCCESS) {
    std::printf("V_DocWriterFromOcr failed: %d\n", rc);
    return false;
  }
  return Report(std::to_string(kPages) + " recognised pages, V_DocWriterFromOcr to DOCX", ours, html);
}

// ---- document-core document ----

std::string Attr(const char* type, const char* key, const std::string& value) {
  // Inserts its arguments without escaping, and the value is quoted whatever its type: a font size
  // of 11 is written as the string "11".
  return std::string("{\"type\":\"") + type + "\",\"key\":\"" + key + "\",\"value\":\"" + value + "\"}";
}

std::string Paragraph(const std::string& text, bool bold) {
  std::string attributes = Attr("uint32", "fontSize", "11") + (bold ? "," + Attr("boolean", "bold", "true") : "");
  return "{\"type\":1,\"blockType\":0,\"attributes\":[" + Attr("double", "lineSpacing", "1.15") +
         "],\"stops\":[],\"content\":[{\"type\":0,\"text\":\"" + text + "\",\"attributes\":[" + attributes + "]}]}";
}

// The JSON and the HTML grow in the same loop from the same words, so both converters get the same
// paragraphs and tables in the same order.
bool BenchBuilder() {
  const std::string json = g_dir + "/doc.json", out = g_dir + "/doc.docx", html = g_dir + "/doc.html";
  std::string blocks, page;
  page = "<html><body>";
  for (int i = 0; i < kParagraphs; ++i) {
    std::string text;
    for (int w = 0; w < 40; ++w) text += Word(i, w, 1) + " ";
    if (!blocks.empty()) blocks += ",";
    blocks += Paragraph(text, i % 10 == 0);
    page += (i % 10 == 0 ? "<p><b>" : "<p>") + text + (i % 10 == 0 ? "</b></p>\n" : "</p>\n");
    // True for i = 9, 19 and so on up to 199, so a table also closes the document.
    if (i % (kParagraphs / kTables) == kParagraphs / kTables - 1) {
      std::string cells;
      page += "<table border=\"1\">";
      for (int r = 0; r < 6; ++r) {
        page += "<tr>";
        for (int c = 0; c < 4; ++c) {
          std::string cellText = Word(i, r, c) + " " + Word(r, c, i);
          if (!cells.empty()) cells += ",";
          cells += "{\"point\":{\"column\":" + std::to_string(c) + ",\"row\":" + std::to_string(r) +
                   "},\"colSpan\":1,\"rowSpan\":1,\"status\":0,\"attributes\":[" + Attr("double", "width", "1.5") +
                   "],\"content\":[" + Paragraph(cellText, false) + "]}";
          page += "<td>" + cellText + "</td>";
        }
        page += "</tr>";
      }
      page += "</table>\n";
      // The leading comma is always right, since this iteration has just appended a paragraph.
      blocks += ",{\"type\":1,\"blockType\":2,\"rows\":6,\"columns\":4,\"cells\":[" + cells + "]}";
    }
  }
  page += "</body></html>";
  std::string section = "{\"type\":1,\"blockType\":1,\"attributes\":[" + Attr("double", "width", "8.5") + "," +
                        Attr("double", "height", "11") + "," + Attr("double", "marginTop", "1") + "," +
                        Attr("double", "marginLeft", "1") + "," + Attr("uint32", "activeMarginal", "0") +
                        "],\"marginals\":[],\"content\":[" + blocks + "]}";
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // builder opens it.
  std::ofstream(json) << "{\"version\":\"1.0\",\"lists\":[],\"main\":[" << section << "]}";
  std::ofstream(html) << page;
  DocumentBuilder* builder = nullptr;
  auto start = std::chrono::steady_clock::now();
  int rc = V_DocumentBuilder_CreateA(&builder, json.c_str(), out.c_str(), DOCUMENTBUILDER_DOCX);
  double ours = Seconds(start);
  // The time is already taken, so releasing the builder is not counted; it is released even when
  // the call reported an error.
  if (builder) V_DocumentBuilder_Destroy(builder);
  if (rc != VK_SUCCESS) {
    std::printf("V_DocumentBuilder_CreateA failed: %d\n", rc);
    return false;
  }
  return Report(std::to_string(kParagraphs) + " paragraphs and " + std::to_string(kTables) +
                    " tables, V_DocumentBuilder_CreateA to DOCX",
                ours, html);
}

}  // namespace

int main() {
  char dir[] = "/tmp/bench-docx-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  g_dir = dir;
  // LibreOffice's first start builds its profile; that is not conversion time.
  std::ofstream(g_dir + "/warm.html") << "<html><body><p>warm</p></body></html>";
  std::string command;
  // The result is ignored: this run is only there to create the profile that the measured runs
  // reuse.
  LibreOfficeSeconds(g_dir + "/warm.html", &command);
  bool ok = BenchPages();
  // The call comes before && ok so that the builder is measured even when the pages missed their
  // goal.
  ok = BenchBuilder() && ok;
  RunCommand("rm -rf " + g_dir);
  return ok ? 0 : 1;
}
