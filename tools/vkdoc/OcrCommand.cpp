#include "OcrCommand.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CommandLine.h"
#include "vkbitmap.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace vkdoc {

namespace {

struct FormatName {
  const char* extension;
  int format;
};
// The document writer's format numbers (vkocr.h).
const FormatName kFormats[] = {{"pdf", 1},  {"rtf", 3},   {"html", 4},  {"htm", 4},  {"txt", 5},   {"docx", 8},
                               {"xls", 9},  {"epub", 10}, {"mobi", 11}, {"xml", 13}, {"alto", 13}, {"vkd", 0}};

// The engine directories: VKDOC_OCR_DATA, else the build's langdata folder
// (recognition data) and share/spell folder (the dictionaries the
// post-processing checks words with) beside the program's bin folder; empty
// for an installed vkdoc, whose library finds its own data.
std::string DataDirectory() {
  if (const char* set = std::getenv("VKDOC_OCR_DATA")) return set;
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "langdata";
  path[n] = '\0';
  std::string exe(path);
  const size_t slash = exe.rfind('/');
  std::string bin = slash == std::string::npos ? "." : exe.substr(0, slash);
  const size_t up = bin.rfind('/');
  const std::string root = up == std::string::npos ? std::string(".") : bin.substr(0, up);
  if (access((root + "/langdata").c_str(), F_OK) != 0) return std::string();
  return root + "/langdata:" + root + "/share/spell";
}

}  // namespace

int OcrFormatForOutput(const std::string& name) {
  const std::string ext = LowerExtension(name);
  for (const FormatName& f : kFormats)
    if (ext == f.extension) return f.format;
  return -1;
}

const char* OcrFormatList() { return "pdf, docx, rtf, txt, html (htm), xls, epub, mobi, xml, alto (ALTO XML) or vkd (intermediate OCR document)"; }

struct OcrSession::State {
  VKOCRENGINE engine = nullptr;
  VKOCRDOCUMENT document = nullptr;
};

OcrSession::~OcrSession() {
  if (!m_state) return;
  if (m_state->document) V_OcrDocument_Destroy(m_state->document);
  if (m_state->engine) {
    while (V_OcrEngine_IsStarted(m_state->engine) == 1) V_OcrEngine_Shutdown(m_state->engine);
    V_OcrEngine_Destroy(m_state->engine);
  }
  delete m_state;
}

int OcrSession::Start() {
  m_state = new State;
  int st = V_OcrEngineManager_CreateEngine(0, &m_state->engine);
  if (st != VK_SUCCESS) return st;
  const std::string data = DataDirectory();
  st = V_OcrEngine_StartupA(m_state->engine, nullptr, data.empty() ? nullptr : data.c_str());
  if (st != VK_SUCCESS) return st;
  VKOCRDOCUMENTMANAGER manager = nullptr;
  st = V_OcrEngine_GetDocumentManager(m_state->engine, &manager);
  if (st != VK_SUCCESS) return st;
  return V_OcrDocumentManager_CreateDocumentA(manager, &m_state->document, 1, nullptr);
}

namespace {

// Why a recognised page holds no text: its zones by kind; empty when it
// holds text or has no zones.
std::string NoTextReason(VKOCRPAGE page) {
  OcrRecognizeStatistics statistics{};
  statistics.uStructSize = sizeof statistics;
  uint32_t zones = 0;
  if (V_OcrPage_GetRecognizeStatistics(page, &statistics) != VK_SUCCESS || statistics.RecognizedCharacters > 0 ||
      statistics.RejectedCharacters > 0 || V_OcrPage_GetZoneCount(page, &zones) != VK_SUCCESS || zones == 0)
    return "";
  uint32_t pictures = 0, reading = 0, other = 0;
  for (uint32_t i = 0; i < zones; ++i) {
    OcrZoneRecord zone{};
    zone.uStructSize = sizeof zone;
    if (V_OcrPage_GetZoneAtA(page, static_cast<int32_t>(i), &zone) != VK_SUCCESS) continue;
    if (zone.ZoneType == OcrZoneType_Graphic) ++pictures;
    else if (zone.ZoneType == OcrZoneType_Text || zone.ZoneType == OcrZoneType_Table) ++reading;
    else ++other;
  }
  return "no text recognised: of its " + std::to_string(zones) + " zones " + std::to_string(pictures) +
         " were taken for pictures, " + std::to_string(reading) + " text or table zones read nothing" +
         (other ? ", " + std::to_string(other) + " are of other kinds" : "");
}

}  // namespace

int OcrSession::AddPage(const BITMAPHANDLE& bitmap, std::string* note) {
  if (note) note->clear();
  VKOCRPAGE page = nullptr;
  // Handed over: the page (and the document after it) owns the pixels, so
  // its processing bitmap reads them until a step writes it.
  BITMAPHANDLE handed = bitmap;
  int st = V_OcrPage_FromBitmap(m_state->engine, &page, &handed, 1, nullptr, nullptr);
  if (st != VK_SUCCESS) {
    V_FreeBitmap(&handed);  // a page not made leaves it ours
    return st;
  }
  st = V_OcrPage_Recognize(page, nullptr, nullptr);
  if (st == VK_SUCCESS && note) *note = NoTextReason(page);
  if (st == VK_SUCCESS) st = V_OcrDocument_AddPage(m_state->document, page);  // the document takes it
  if (st != VK_SUCCESS) V_OcrPage_Destroy(page);
  return st;
}

int OcrSession::Save(const std::string& path, int format) {
  if (format == 1) {
    // Searchable PDF: the page image over the recognised text.
    VKOCRDOCUMENTMANAGER manager = nullptr;
    V_OcrEngine_GetDocumentManager(m_state->engine, &manager);
    alignas(8) unsigned char options[512];
    PreparePdfOptions(options);
    int st = V_OcrDocumentManager_GetFormatOptions(manager, 1, options);
    if (st != VK_SUCCESS) return st;
    SetPdfImageOverText(options);
    st = V_OcrDocumentManager_SetFormatOptions(manager, 1, options);
    FreePdfOptions(options);
    if (st != VK_SUCCESS) return st;
  }
  return V_OcrDocument_SaveA(m_state->document, path.c_str(), format, nullptr, nullptr);
}

}  // namespace vkdoc
