/*
 * Carries one HTML file through conversion in steps that must run in order: Prepare, Run, Finish.
 * Prepare turns mail messages away and settles which file the converter reads, Run fills in
 * missing page sizes and margins and produces a temporary PDF, and Finish passes its path on. The
 * steps share two path buffers, where an empty string means no file, and a pending flag, which
 * tells the worker there is something to run. Failing steps delete the temporary file they were
 * writing and clear its path.
 */
#include "WKHtmlToPdfJob.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <cctype>
#include <algorithm>

#include "ApiUtils.h"
#include "HtmlPrepareTools.h"
#include "Tools.h"
#include "WKHtmlFunctions.h"
#include "WKHtmlToPdf.h"
#include "vkkrn.h"

namespace vkkwhtml {

namespace {

// Inches: what the browser's own print leaves around a page (1 cm).
constexpr double kBrowserPrintMargin = 0.4;

// Setting bit 0x20 folds ASCII letters to lower case, so "HTM" equals "htm". The final test
// compares the ends: "htm" against "html" is false.
bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return *a == *b;
}

// Refuses rather than truncates, leaving target untouched: 259 characters fit a room of 260, 260
// do not.
bool CopyBounded(char* target, size_t room, const char* source) {
  const size_t n = std::strlen(source);
  if (n >= room) return false;
  std::memcpy(target, source, n + 1);
  return true;
}

}  // namespace

namespace {

// The copy is read as HTML: an XHTML page (an XML declaration and no
// document type) would switch the browser into quirks mode, which lays
// margins out otherwise than the page's own XML reading. A document type
// after the declaration keeps standards mode.
int KeepStandardsMode(GrowBuffer* buffer) {
  const char* text = reinterpret_cast<const char*>(buffer->Bytes());
  const std::string page(text, static_cast<size_t>(buffer->length));
  // A UTF-8 byte order mark and white space may stand before the declaration.
  size_t at = page.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < page.size() && std::isspace(static_cast<unsigned char>(page[at]))) ++at;
  if (page.compare(at, 5, "<?xml") != 0) return 1;
  const size_t end = page.find("?>", at);
  if (end == std::string::npos) return 1;
  const size_t html = page.find("<html", end);
  // Only the stretch between the declaration and the html tag is searched; without such a tag find
  // gives npos and min limits the loop to the page's end.
  for (size_t i = end; i < std::min(html, page.size()); ++i)
    if (page[i] == '<' && i + 9 <= page.size() && strncasecmp(page.c_str() + i, "<!DOCTYPE", 9) == 0) return 1;
  // The document type goes in right behind the two characters of "?>", so the declaration stays
  // first.
  const std::string fixed = page.substr(0, end + 2) + "<!DOCTYPE html>" + page.substr(end + 2);
  buffer->length = 0;
  return buffer->AppendBytes(fixed.data(), fixed.size());
}

}  // namespace

WKHtmlToPdfJob::WKHtmlToPdfJob() {
  m_inputPath[0] = 0;
  m_outputPath[0] = 0;
}

void WKHtmlToPdfJob::SetOutputPath(const char* path) {
  if (!path || !CopyBounded(m_outputPath, sizeof m_outputPath, path)) m_outputPath[0] = 0;
}

int WKHtmlToPdfJob::Prepare(const char* fileName, const RenderSettings* settings, const HtmlLoadOptions* options,
                            PageSettingsNormaliser normaliser, VwktBlock* block) {
  if (!fileName || !block) return VK_ERR_INVALID_PARAMETER;
  // The pointers are kept, not copied: name, settings, options and block must stay valid until
  // Finish.
  m_sourceName = fileName;
  m_settings = settings;
  m_options = options;
  m_normaliser = normaliser;
  m_block = block;
  m_inputPath[0] = 0;
  m_outputPath[0] = 0;
  m_pending = 0;
  block->tag = VK_TAG_VWKT;

  // The spare byte keeps the list zero-terminated even when ImageHosts fills its whole size.
  char hosts[VK_HTML_HOSTLIST_SIZE + 1] = {0};
  if (options) std::memcpy(hosts, options->ImageHosts, VK_HTML_HOSTLIST_SIZE);

  const char* extension = Tools_LastExtension(fileName);
  if (extension && (SameNoCase(extension, "htm") || SameNoCase(extension, "html") || SameNoCase(extension, "xml"))) {
    // A name too long for the converter's path goes through a copy instead.
    if (Tools_IsNotRedirected(fileName) && !CopyBounded(m_inputPath, sizeof m_inputPath, fileName))
      m_inputPath[0] = 0;
  } else {
    extension = nullptr;
  }

  char* text = nullptr;
  uint64_t size = 0;
  // Read even when the source could go as it is, because the mail and image checks need its
  // contents.
  int st = Tools_ReadWholeFile(fileName, &text, &size);
  if (st != 1) return st;
  GrowBuffer buffer;
  st = buffer.AppendBytes(text, size);
  V_LocalFree(text, VK_SRC);
  if (st != 1) return st;
  if (HtmlPrep_IsMailMessage(reinterpret_cast<const char*>(buffer.Bytes()), buffer.length)) return 5;

  int changed = 0;
  int local = 0;
  st = GrowBuffer_Utf16ToUtf8(&buffer, &changed);
  if (st == 1) st = HtmlPrep_FilterImages(&buffer, hosts, &changed, &local);
  if (st != 1 && !m_inputPath[0]) return st;
  bool keepText = true;
  // An unchanged source with a usable path goes to the converter itself; a reported change clears
  // the path, so the altered text is written to a copy.
  if (st != 1 || m_inputPath[0]) {
    if (changed)
      m_inputPath[0] = 0;
    else
      keepText = false;
    if (st != 1) return st;
  }
  if (keepText) {
    st = HtmlPrep_PrepareReferences(fileName, &buffer, 0, &local);
    if (st == 1) st = KeepStandardsMode(&buffer);
    if (st != 1) return st;
    st = V_GetTempFileName3UTF8(m_inputPath, sizeof m_inputPath, "wkhtm", extension ? extension : "html");
    if (st != 1) {
      m_inputPath[0] = 0;
      return st;
    }
    st = ApiUtils_WriteFile(buffer.Bytes(), buffer.length, m_inputPath, 3);
    if (st != 1) {
      // The caller does not run Finish after a failed Prepare, so the copy has to go here.
      V_DeleteTempFileUTF8(m_inputPath);
      m_inputPath[0] = 0;
      return st;
    }
  }
  m_pending = 1;
  return 1;
}

int WKHtmlToPdfJob::Run() {
  // Defaults are filled into a local copy, so the host's settings stay as they were.
  RenderSettings page{};
  if (m_settings) std::memcpy(&page, m_settings, sizeof page);
  page.uStructSize = VK_RENDERSETTINGS_SIZE;
  if (page.XResolution == 0) page.XResolution = 96;
  if (page.YResolution == 0) page.YResolution = 96;
  if (m_normaliser) {
    m_normaliser(1, &page, 1, 8.5, 11.0);
  } else {
    // Without the host's normaliser the settings are taken as inches.
    if (page.PageWidth <= 0) page.PageWidth = 8.5;
    if (page.PageHeight <= 0) page.PageHeight = 11.0;
  }
  // Chromium's own print margins when the request gives none.
  if (page.LeftMargin <= 0 && page.TopMargin <= 0 && page.RightMargin <= 0 && page.BottomMargin <= 0)
    page.LeftMargin = page.TopMargin = page.RightMargin = page.BottomMargin = kBrowserPrintMargin;
  int st = WKHtmlFunctions_InitLibrary();
  if (st != 1) {
    // The browser cannot run here: not available, with the library's reason.
    m_pending = 0;
    WKHtmlFunctions_NoteFailure(wkhtmltopdf_unavailable_reason());
    // Without a reason from the library the plain start status is returned.
    return WKHtmlFunctions_LastFailure()[0] ? VK_ERR_NOT_AVAILABLE : st;
  }
  {
    WKHtmlToPdf converter;
    st = converter.Init();
    if (st == 1) {
      const int javascript = !m_options || m_options->JavaScript != 0;
      converter.SetGlobalSetting("useCompression", "true");
      converter.EnableJavascript(javascript);
      converter.SetPageSize(page.PageWidth, page.PageHeight);
      converter.SetMargins(page.LeftMargin, page.TopMargin, page.RightMargin, page.BottomMargin);
      // A prepared copy refers into the source's folder; nothing else is read.
      if (m_sourceName && std::strcmp(m_sourceName, m_inputPath) != 0) converter.AllowFolderOf(m_sourceName);
      if (m_block) m_block->pdfKind = 3;
      st = V_GetTempFileName4UTF8(nullptr, m_outputPath, sizeof m_outputPath, 1, "wkhtm", "pdf");
      if (st != 1) {
        m_outputPath[0] = 0;
      } else {
        // With memory 0 and no block, the library writes the PDF straight to m_outputPath.
        st = converter.Convert(m_inputPath, m_outputPath, 3, 0, nullptr, nullptr, nullptr);
        // The browser gone since the library started (PATH, a limit).
        if (st != 1 && wkhtmltopdf_unavailable_reason()) {
          WKHtmlFunctions_NoteFailure(wkhtmltopdf_unavailable_reason());
          st = VK_ERR_NOT_AVAILABLE;
        }
        if (st != 1) {
          V_DeleteTempFileUTF8(m_outputPath);
          m_outputPath[0] = 0;
        }
      }
    }
  }
  m_pending = 0;
  return st;
}

int WKHtmlToPdfJob::Finish() {
  // An input path equal to the source name is the user's own file and must not be deleted.
  if (m_inputPath[0] && (!m_sourceName || std::strcmp(m_inputPath, m_sourceName) != 0))
    V_DeleteTempFileUTF8(m_inputPath);
  m_inputPath[0] = 0;
  if (m_outputPath[0] && m_block) {
    CopyBounded(m_block->pdfPath, sizeof m_block->pdfPath, m_outputPath);
    // In this mode the block is given a further copy and kind 2, and the first PDF is deleted;
    // otherwise the first PDF stays on disk as the one the block names.
    if (V_GetTempFileMode() == 3) {
      char copy[VK_JOB_PATH_SIZE] = {0};
      const int st = ApiUtils_CopyToTempFile4(m_outputPath, copy, "wkhtm", 0, 66, 0);
      if (st == 1) {
        CopyBounded(m_block->pdfPath, sizeof m_block->pdfPath, copy);
        m_block->pdfKind = 2;
      }
      V_DeleteTempFileUTF8(m_outputPath);
      m_outputPath[0] = 0;
      m_pending = 0;
      return st;
    }
  }
  m_pending = 0;
  return 1;
}

}  // namespace vkkwhtml
