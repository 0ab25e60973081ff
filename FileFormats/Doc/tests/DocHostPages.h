// Pages of a DOC file loaded through the file host, set beside another
// renderer's: the words drawn into a recording engine, the page bitmap
// written for the similarity script, and the comparisons.
#ifndef VK_DOC_TESTS_HOST_PAGES_H
#define VK_DOC_TESTS_HOST_PAGES_H

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FilterData.h"
#include "VkFixtureCache.h"
#include "RecordingEngine.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_host_pages {

// The folder of make_doc_table_fixtures.py's DOC files, made once per test
// program ("" when they cannot be made).
const std::string& TableFixtureFolder();

// A fixture script's folder under the temporary folder, made once for
// every test program and kept while the script and the scripts it imports
// (`imports`, of the same folder) stay as they are, or "" when the script or
// python is missing or the making fails.
inline std::string ScriptFixtures(const char* name, const char* script,
                                  std::initializer_list<const char*> imports = {}) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  if (!scripts || !python) return std::string();
  const std::string path = std::string(scripts) + "/" + script;
  uint64_t key = vk_fixture_cache::HashFile(path);
  for (const char* also : imports) key = vk_fixture_cache::HashFile(std::string(scripts) + "/" + also, key);
  const std::string dir = vk_fixture_cache::KeyedFolder(name, key);
  const bool made = vk_fixture_cache::MakeOnceByCommand(
      dir, "made", std::string(python) + " '" + path + "' '" + dir + "' >/dev/null 2>&1");
  return made ? dir : std::string();
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes the document core of the DOC file at path to out as JSON through
// the file host: VK_SUCCESS, or the open's or the load's status.
inline int32_t WriteDocCore(const std::string& path, const std::string& out) {
  VkFileHostDocument* document = nullptr;
  int32_t status = V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document);
  if (status != VK_SUCCESS) return status;
  DocCoreOutputRecord output{};
  output.uStructSize = sizeof output;
  output.OutputFile = out.c_str();
  status = V_FileHostLoadDocCore(document, &output);
  V_FileHostClose(document);
  return status;
}

// A word of a page as pdftotext -bbox gives it (points), from a fixture's
// NAME-N.words file: xMin yMin xMax yMax word, one a line.
struct PdfWord {
  double xMin, yMin, xMax, yMax;
  std::string text;
};

// What a shell command writes to its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  pclose(pipe);
  return out;
}

// A page's words as pdftotext -bbox gives them, in reading order (points).
inline std::vector<PdfWord> LibreOfficeBoxes(const std::string& pdf, int32_t page) {
  std::vector<PdfWord> words;
  const std::string n = std::to_string(page);
  std::istringstream in(CommandOutput("pdftotext -bbox -f " + n + " -l " + n + " '" + pdf + "' - 2>/dev/null"));
  for (std::string line; std::getline(in, line);) {
    PdfWord w{};
    char text[256] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &w.xMin,
                    &w.yMin, &w.xMax, &w.yMax, text) == 5) {
      w.text = text;
      words.push_back(w);
    }
  }
  return words;
}

inline std::vector<PdfWord> PdfWords(const std::string& path) {
  std::vector<PdfWord> words;
  std::istringstream in(Read(path));
  for (PdfWord w; in >> w.xMin >> w.yMin >> w.xMax >> w.yMax >> w.text;) words.push_back(w);
  return words;
}

inline std::multiset<std::string> Words(const std::string& text) {
  std::multiset<std::string> words;
  std::string w;
  for (const char ch : text + " ") {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (std::isalnum(u) || u >= 0x80 || ch == '&') {
      w += ch;
    } else if (!w.empty()) {
      words.insert(w);
      w.clear();
    }
  }
  return words;
}

inline double F1(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
  if (a.empty() && b.empty()) return 1;
  std::map<std::string, int> count;
  for (const auto& w : b) ++count[w];
  size_t common = 0;
  for (const auto& w : a)
    if (count[w]-- > 0) ++common;
  return a.size() + b.size() == 0 ? 1 : 2.0 * common / (a.size() + b.size());
}

// The text of every string the page drew into the engine.
inline std::string DrawnText(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& c : calls) {
    if (c.compare(0, 6, "text '") != 0) continue;
    const size_t end = c.rfind("' ");
    if (end == std::string::npos || end < 6) continue;
    text += c.substr(6, end - 6) + " ";
  }
  return text;
}

inline RenderSettings AtDpi(int dpi) {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = dpi;
  return s;
}

inline RenderSettings At96() { return AtDpi(96); }

struct HostPage {
  int status = 0;
  std::string text;
  std::vector<std::string> calls;  // the recording engine's
};

// Loads a page at 96 dpi (or dpi); with an engine, drawn into it (the bitmap
// is dropped), else into the bitmap (freed by the caller) when one is given.
inline int LoadPage(VkFileHostDocument* document, int32_t page, vkdrw::Engine* engine, BITMAPHANDLE* keep = nullptr,
                    int dpi = 96) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = page;
  request.BitsPerPixel = 24;
  request.Settings = AtDpi(dpi);
  request.Engine = engine;
  BITMAPHANDLE bitmap{};
  const int status = V_FileHostLoadPage(document, &request, keep ? keep : &bitmap);
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status;
}

// Text baselines stand on the device's pixel rows: tests that read the
// layout's places to a fraction of a point draw at 1440 dpi, where that
// rounding is a twip.
constexpr int kTwipDpi = 1440;

inline HostPage DrawIntoEngine(VkFileHostDocument* document, int32_t page, int dpi = 96) {
  HostPage out;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS) return out;
  {
    RecordingEngine engine(real);
    out.status = LoadPage(document, page, &engine, nullptr, dpi);
    out.text = DrawnText(engine.calls);
    out.calls = engine.calls;
  }
  V_Drw_Destroy(real);
  return out;
}

// A document opened through the file host with its page count (0 when the
// file host cannot count them; no document when it cannot open it).
struct OpenedDocument {
  VkFileHostDocument* document = nullptr;
  int32_t pages = 0;
};

inline OpenedDocument OpenDocument(const std::string& path) {
  OpenedDocument o;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &o.document) != VK_SUCCESS) return o;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  if (V_FileHostGetInfo(o.document, &info, VK_FILEINFO_SIZE) == VK_SUCCESS) o.pages = info.TotalPages;
  return o;
}

// A document opened as OpenDocument opens it, closed however the test ends
// (an ASSERT returns past a close by hand). Users that check the close's
// status keep OpenedDocument.
struct ScopedDocument : OpenedDocument {
  explicit ScopedDocument(const std::string& path) : OpenedDocument(OpenDocument(path)) {}
  ~ScopedDocument() {
    if (document) V_FileHostClose(document);
  }
  ScopedDocument(const ScopedDocument&) = delete;
  ScopedDocument& operator=(const ScopedDocument&) = delete;
};

// The file's page drawn into a recording engine, the file opened and closed
// around it; a fatal failure when it does not open or draw.
inline void DrawPage(const std::string& path, int32_t page, HostPage* drawn, int dpi = 96) {
  OpenedDocument opened = OpenDocument(path);
  ASSERT_NE(opened.document, nullptr) << path << ": " << V_FileHostLastError();
  *drawn = DrawIntoEngine(opened.document, page, dpi);
  EXPECT_EQ(V_FileHostClose(opened.document), VK_SUCCESS) << path;
  ASSERT_EQ(drawn->status, VK_SUCCESS) << path << ": " << V_FileHostLastError();
}

// The strings drawn with their place on the page (the engine's units).
struct DrawnString {
  std::string text;
  double x = 0, y = 0;
  double width = -1, height = -1;  // -1 when the engine was given a point only
};

inline std::vector<DrawnString> DrawnStrings(const std::vector<std::string>& calls) {
  std::vector<DrawnString> out;
  for (const std::string& c : calls) {
    if (c.compare(0, 6, "text '") != 0) continue;
    const size_t end = c.rfind("' ");
    if (end == std::string::npos || end < 6) continue;
    DrawnString s;
    s.text = c.substr(6, end - 6);
    const size_t at = c.find_first_of("0123456789-", end + 2);
    double w = 0, h = 0;
    const int got = at == std::string::npos ? 0 : std::sscanf(c.c_str() + at, "%lf,%lf %lfx%lf", &s.x, &s.y, &w, &h);
    if (got < 2) continue;
    if (got == 4) {
      s.width = w;
      s.height = h;
    }
    out.push_back(s);
  }
  return out;
}

// Writes the page as a binary PPM for the similarity script.
inline bool WritePpm(const BITMAPHANDLE& bitmap, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", bitmap.Width, bitmap.Height);
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine)), rgb(static_cast<size_t>(bitmap.Width) * 3);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(const_cast<BITMAPHANDLE*>(&bitmap), row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      rgb[3 * x] = row[3 * x + 2];
      rgb[3 * x + 1] = row[3 * x + 1];
      rgb[3 * x + 2] = row[3 * x];
    }
    std::fwrite(rgb.data(), 1, rgb.size(), f);
  }
  return std::fclose(f) == 0;
}

inline std::vector<double> Similarities(const std::vector<std::string>& pairs) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  std::string command = std::string(python) + " '" + scripts + "/page_ssim.py'";
  for (const std::string& p : pairs) command += " '" + p + "'";
  std::vector<double> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[64];
  while (std::fgets(line, sizeof line, pipe)) out.push_back(std::atof(line));
  pclose(pipe);
  return out;
}

}  // namespace doc_host_pages

#endif
