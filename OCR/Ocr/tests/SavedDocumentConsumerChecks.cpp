// Recognised pages saved as documents and read back by independent
// consumers: LibreOffice lays out our DOCX and RTF, poppler reads the text
// layer of our PDF and Chromium the text of our HTML; each must give our
// plain text back, line for line where the format lays lines out.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace unit_SavedDocumentConsumerChecks {

namespace {

bool Have(const char* program) {
  return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
  return s;
}

// Every run of white space one blank, ends trimmed.
std::string Squeeze(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Squeeze(line);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// Character error rate of result against reference (bytes of UTF-8).
double Cer(const std::string& reference, const std::string& result) {
  const std::string a = Squeeze(reference), b = Squeeze(result);
  if (a.empty()) return b.empty() ? 0 : 1;
  std::vector<size_t> previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j)
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1] ? 1 : 0)});
    previous.swap(current);
  }
  return static_cast<double>(previous[b.size()]) / a.size();
}

// Share of the reference's lines that the result has as whole lines.
double SameLines(const std::string& reference, const std::string& result) {
  const std::vector<std::string> want = Lines(reference);
  std::map<std::string, int> have;
  for (const std::string& l : Lines(result)) ++have[l];
  int found = 0;
  for (const std::string& l : want)
    if (have[l]-- > 0) ++found;
  return want.empty() ? 1.0 : static_cast<double>(found) / want.size();
}

// Share of the reference's words that the result has, in any order.
double SameWords(const std::string& reference, const std::string& result) {
  std::map<std::string, int> have;
  std::istringstream in(result), want(reference);
  std::string word;
  while (in >> word) ++have[word];
  int total = 0, found = 0;
  while (want >> word) {
    ++total;
    if (have[word]-- > 0) ++found;
  }
  return total ? static_cast<double>(found) / total : 1.0;
}

std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  for (const auto& e : entities)
    for (size_t at = s.find(e.first); at != std::string::npos; at = s.find(e.first, at + 1))
      s.replace(at, std::strlen(e.first), e.second);
  return s;
}

// The browser's innerText of each page, in one browser run: a script added
// at the end of each page puts its innerText in a <pre> of its own, and a
// page holding them all in frames copies those into the dumped document.
std::vector<std::string> BrowserTexts(const std::string& folder, const std::vector<std::string>& htmls) {
  std::string frames;
  for (size_t i = 0; i < htmls.size(); ++i) {
    const std::string& html = htmls[i];
    const std::string copy = folder + "/inner-" + html.substr(html.rfind('/') + 1);
    std::ofstream out(copy, std::ios::binary);
    out << ReadAll(html)
        << "<script>{const t=document.body.innerText;document.documentElement.innerHTML='';"
           "const p=document.createElement('pre');p.id='innertext';p.textContent=t;"
           "document.documentElement.appendChild(p);}</script>";
    frames += "<iframe id='frame-" + std::to_string(i) + "' src='file://" + copy + "'></iframe>";
  }
  const std::string all = folder + "/inner-all.html";
  {
    std::ofstream out(all, std::ios::binary);
    out << "<html><body>" << frames
        << "<script>window.onload=()=>{const texts=[];"
           "for(let i=0;i<" << htmls.size() << ";++i){"
           "const p=document.getElementById('frame-'+i).contentDocument.getElementById('innertext');"
           "texts.push(p?p.textContent:'');}"
           "document.body.innerHTML='';"
           "texts.forEach((t,i)=>{const p=document.createElement('pre');p.id='innertext-'+i;p.textContent=t;"
           "document.body.appendChild(p);});};</script></body></html>";
  }
  int code = 0;
  // A short temporary folder: the browser's socket path is limited.
  const std::string dom = RunCommand("TMPDIR=/tmp chromium --headless --no-sandbox --disable-gpu --allow-file-access-from-files "
                                     "--user-data-dir=" + folder + "/chromium --dump-dom file://" + all +
                                         " 2>/dev/null",
                                     &code);
  std::vector<std::string> texts;
  for (size_t i = 0; i < htmls.size(); ++i) {
    const std::string tag = "<pre id=\"innertext-" + std::to_string(i) + "\">";
    const size_t start = dom.find(tag);
    const size_t end = start == std::string::npos ? start : dom.find("</pre>", start);
    texts.push_back(end == std::string::npos ? std::string()
                                             : Unescape(dom.substr(start + tag.size(), end - start - tag.size())));
  }
  return texts;
}

struct ConsumerPage {
  const char* design;
  int seed;
};

// Prose in a serif and in a sans italic, and a page of headings, bold and
// italic runs, underlined and coloured words, numbers, dates and prices.
const ConsumerPage kPages[] = {
    {"{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":11,\"dpi\":300,\"page_in\":[8.5,5.5]}", 3},
    {"{\"kind\":\"prose\",\"font\":\"liberation-sans-italic\",\"size_pt\":11,\"dpi\":300,\"page_in\":[8.5,5.5]}", 5},
    {"{\"kind\":\"styled\",\"font\":\"liberation-sans\",\"dpi\":300,\"page_in\":[8.5,6.0]}", 4},
};

// A 300-dpi page image recognised and put in a document of its own.
void Recognise(OcrTestEngine& engine, const std::string& png, VKOCRDOCUMENT* document) {
  VKOCRDOCUMENTMANAGER manager = nullptr;
  ASSERT_EQ(V_OcrEngine_GetDocumentManager(engine.engine, &manager), 1);
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  ASSERT_EQ(V_LoadBitmapA(png.c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr), 1);
  bitmap.XResolution = bitmap.YResolution = 300;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);  // the page takes it
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrDocumentManager_CreateDocumentA(manager, document, 1, nullptr), 1);
  const int32_t added = V_OcrDocument_AddPage(*document, page);
  if (added != 1) V_OcrPage_Destroy(page);
  ASSERT_EQ(added, 1);
}

}  // namespace

TEST(SavedDocumentConsumers, LibreOfficePopplerAndChromiumReadOurText) {
  if (system("/usr/bin/python3 -c 'import PIL, numpy' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the page generator needs python3-pil and python3-numpy";
  char pattern[] = "/tmp/savedconsumers-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string folder = pattern;
  OcrTestEngine engine;
  std::vector<std::string> bases;
  for (const ConsumerPage& p : kPages) {
    SCOPED_TRACE(p.design);
    const std::string base = folder + "/page-" + std::to_string(bases.size());
    int code = 0;
    const std::string made =
        DrawTruthPage("--seed " + std::to_string(p.seed) + " --design '" + p.design + "'", base, &code);
    ASSERT_EQ(code, 0) << made;
    VKOCRDOCUMENT document = nullptr;
    ASSERT_NO_FATAL_FAILURE(Recognise(engine, base + ".png", &document));
    // The RTF gets a name of its own: LibreOffice names its PDF after it.
    const std::pair<std::string, int32_t> formats[] = {
        {".txt", 5}, {".docx", 8}, {"-rtf.rtf", 3}, {".html", 4}, {".pdf", 1}};
    for (const auto& f : formats)
      EXPECT_EQ(V_OcrDocument_SaveA(document, (base + f.first).c_str(), f.second, nullptr, nullptr), 1) << f.first;
    V_OcrDocument_Destroy(document);
    bases.push_back(base);
  }

  bool anyConsumer = false;
  if (Have("soffice")) {
    anyConsumer = true;
    std::string files;
    for (const std::string& b : bases) files += " " + b + ".docx " + b + "-rtf.rtf";
    int code = 0;
    RunCommand("soffice -env:UserInstallation=file://" + folder + "/profile --headless --norestore --convert-to pdf "
               "--outdir " + folder + "/lo" + files,
               &code);
  }
  std::vector<std::string> browserTexts;
  if (Have("chromium")) {
    std::vector<std::string> htmls;
    for (const std::string& base : bases) htmls.push_back(base + ".html");
    browserTexts = BrowserTexts(folder, htmls);
  }
  for (size_t b = 0; b < bases.size(); ++b) {
    const std::string& base = bases[b];
    SCOPED_TRACE(base);
    const std::string txt = ReadAll(base + ".txt");
    ASSERT_GT(Lines(txt).size(), 8u) << "the page was read";
    const std::string name = base.substr(base.rfind('/') + 1);
    int code = 0;
    if (Have("soffice") && Have("pdftotext")) {
      for (const std::string& laidOut : {name, name + "-rtf"}) {
        SCOPED_TRACE(laidOut);
        const std::string text =
            RunCommand("pdftotext -layout " + folder + "/lo/" + laidOut + ".pdf - 2>/dev/null", &code);
        const double cer = Cer(txt, text), lines = SameLines(txt, text);
        printf("%s through LibreOffice: CER %.4f, lines as on the page %.3f\n", laidOut.c_str(), cer, lines);
        EXPECT_LE(cer, 0.005) << text;
        EXPECT_GE(lines, 0.95) << text;
      }
    }
    if (Have("pdftotext")) {
      // The text layer lies under the page image in our zones' order; its
      // words must be ours, none run together and none parted.
      anyConsumer = true;
      const std::string text = RunCommand("pdftotext -raw " + base + ".pdf - 2>/dev/null", &code);
      const double found = SameWords(txt, text), extra = SameWords(text, txt);
      printf("%s.pdf text layer: words found %.4f, words of ours %.4f\n", name.c_str(), found, extra);
      EXPECT_GE(found, 0.995) << text;
      EXPECT_GE(extra, 0.995) << text;
    }
    if (Have("chromium")) {
      anyConsumer = true;
      const std::string& text = browserTexts[b];
      const double cer = Cer(txt, text), lines = SameLines(txt, text);
      printf("%s.html innerText: CER %.4f, lines %.3f\n", name.c_str(), cer, lines);
      EXPECT_LE(cer, 0.005) << text;
      EXPECT_GE(lines, 0.95) << text;
    }
  }
  int code = 0;
  // SAVED_CONSUMERS_KEEP=1 keeps the pages and documents for a look.
  if (!getenv("SAVED_CONSUMERS_KEEP")) RunCommand("rm -rf " + folder, &code);
  else printf("kept in %s\n", folder.c_str());
  if (!anyConsumer) GTEST_SKIP() << "no consumer (LibreOffice, poppler, Chromium) is installed";
}

namespace {

// Left edges of the lines LibreOffice laid out, in points, from poppler's
// word boxes.
std::vector<double> LineLefts(const std::string& pdf) {
  int code = 0;
  const std::string boxes = RunCommand("pdftotext -bbox-layout " + pdf + " - 2>/dev/null", &code);
  std::vector<double> lefts;
  for (size_t at = boxes.find("<line xMin=\""); at != std::string::npos; at = boxes.find("<line xMin=\"", at + 1))
    lefts.push_back(atof(boxes.c_str() + at + 12));
  return lefts;
}

// Two paragraphs of a serif at 11 pt, 300 dpi, whose first lines start half
// an inch right of the others.
const char kIndentedPage[] =
    "from PIL import Image, ImageDraw, ImageFont\n"
    "import sys\n"
    "im = Image.new('L', (2550, 1100), 255)\n"
    "d = ImageDraw.Draw(im)\n"
    "f = ImageFont.truetype('/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf', 46)\n"
    "paras = [['The harbour office counted the cargo of every ship that came in,',\n"
    "          'and the clerks wrote the figures into ledgers bound in red cloth',\n"
    "          'until the autumn storms closed the port for the winter.'],\n"
    "         ['In the spring the ships returned with timber, grain and salt,',\n"
    "          'and the office opened its doors again to the merchants.']]\n"
    "y = 150\n"
    "for p in paras:\n"
    "    for i, line in enumerate(p):\n"
    "        d.text((300 + (150 if i == 0 else 0), y), line, font=f, fill=0)\n"
    "        y += 62\n"
    "    y += 60\n"
    "im.save(sys.argv[1], dpi=(300, 300))\n";

}  // namespace

TEST(SavedDocumentConsumers, IndentedFirstLinesStayIndentedInLibreOffice) {
  if (!Have("soffice") || !Have("pdftotext")) GTEST_SKIP() << "LibreOffice or poppler is not installed";
  if (access("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", R_OK) != 0 ||
      system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "the page needs python3-pil and fonts-liberation2";
  char pattern[] = "/tmp/savedindents-XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string folder = pattern;
  {
    std::ofstream script(folder + "/page.py");
    script << kIndentedPage;
  }
  int code = 0;
  const std::string made = RunCommand("/usr/bin/python3 " + folder + "/page.py " + folder + "/page.png", &code);
  ASSERT_EQ(code, 0) << made;
  OcrTestEngine engine;
  VKOCRDOCUMENT document = nullptr;
  ASSERT_NO_FATAL_FAILURE(Recognise(engine, folder + "/page.png", &document));
  EXPECT_EQ(V_OcrDocument_SaveA(document, (folder + "/page.docx").c_str(), 8, nullptr, nullptr), 1);
  EXPECT_EQ(V_OcrDocument_SaveA(document, (folder + "/page-rtf.rtf").c_str(), 3, nullptr, nullptr), 1);
  V_OcrDocument_Destroy(document);
  RunCommand("soffice -env:UserInstallation=file://" + folder + "/profile --headless --norestore --convert-to pdf "
             "--outdir " + folder + " " + folder + "/page.docx " + folder + "/page-rtf.rtf",
             &code);
  for (const char* laidOut : {"page", "page-rtf"}) {
    SCOPED_TRACE(laidOut);
    const std::vector<double> lefts = LineLefts(folder + "/" + laidOut + ".pdf");
    ASSERT_EQ(lefts.size(), 5u);
    // Half an inch is 36 pt; the other lines share the text's left edge.
    for (size_t first : {size_t{0}, size_t{3}}) EXPECT_NEAR(lefts[first] - lefts[first + 1], 36, 6);
    EXPECT_NEAR(lefts[2], lefts[1], 4);
    EXPECT_NEAR(lefts[4], lefts[1], 4);
  }
  if (!getenv("SAVED_CONSUMERS_KEEP")) RunCommand("rm -rf " + folder, &code);
}

}  // namespace unit_SavedDocumentConsumerChecks
