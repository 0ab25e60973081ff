/*
 * Turns one HTML source into a PDF by driving the wkhtmltopdf C library. Init creates the settings
 * and the converter, the typed helpers turn page sizes, margins and folders into the library's
 * named text settings, and Convert adds the page and runs it. Init must come first, since without
 * its objects the setters return 0 and Convert returns an error. Errors and stop requests pass
 * through callbacks that use the process-wide conversion state.
 */
#include "WKHtmlToPdf.h"

#include <cstdio>
#include <cstring>

#include "ApiUtils.h"
#include "WKHtmlFunctions.h"
#include "vkkrn.h"

namespace vkkwhtml {

namespace {

// One conversion runs at a time in the process: the callbacks need no
// converter of their own.
void NoteError(wkhtmltopdf_converter*, const char* text) { WKHtmlFunctions_NoteFailure(text); }
int StopAsked(wkhtmltopdf_converter*) { return WKHtmlFunctions_StopRequested(); }

}  // namespace

// Six significant digits are kept: 8.267716 with "in" gives "8.26772in".
std::string WKHtmlConverter::FormatLength(double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  std::string out = text;
  const size_t point = out.find('.');
  // Text with an exponent is left alone: trimming zeros would turn "1.5e+10" into "1.5e+1".
  if (point != std::string::npos && out.find('e') == std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out + (unit ? unit : "");
}

int WKHtmlConverter::SetPageSize(double width, double height) {
  int st = SetGlobalSetting("size.width", FormatLength(width, "in").c_str());
  if (st == 1) st = SetGlobalSetting("size.height", FormatLength(height, "in").c_str());
  return st;
}

int WKHtmlConverter::SetMargins(double left, double top, double right, double bottom) {
  const char* const names[] = {"margin.left", "margin.top", "margin.right", "margin.bottom"};
  const double values[] = {left, top, right, bottom};
  int st = 1;
  for (int i = 0; i < 4 && st == 1; ++i) st = SetGlobalSetting(names[i], FormatLength(values[i], "in").c_str());
  return st;
}

int WKHtmlConverter::EnableJavascript(int flag) {
  return SetObjectSetting("web.enableJavascript", flag ? "true" : "false");
}

int WKHtmlConverter::AllowFolderOf(const char* path) {
  if (!path || !path[0]) return 1;
  const char* slash = std::strrchr(path, '/');
  if (!slash) return 1;
  // The slash stays in: "/tmp/a/page.html" allows "/tmp/a/".
  const std::string folder(path, static_cast<size_t>(slash - path) + 1);
  return SetObjectSetting("load.allow", folder.c_str());
}

// The converter goes first, as it was created from the global settings. The null tests cover an
// Init that stopped halfway.
WKHtmlToPdf::~WKHtmlToPdf() {
  if (m_converter) wkhtmltopdf_destroy_converter(m_converter);
  if (m_object) wkhtmltopdf_destroy_object_settings(m_object);
  if (m_global) wkhtmltopdf_destroy_global_settings(m_global);
}

int WKHtmlToPdf::Init() {
  m_global = wkhtmltopdf_create_global_settings();
  if (!m_global) return VK_ERR_NO_MEMORY;
  m_object = wkhtmltopdf_create_object_settings();
  if (!m_object) return VK_ERR_NO_MEMORY;
  m_converter = wkhtmltopdf_create_converter(m_global);
  if (!m_converter) return VK_ERR_NO_MEMORY;
  wkhtmltopdf_set_error_callback(m_converter, NoteError);
  wkhtmltopdf_set_cancel_callback(m_converter, StopAsked);
  int st = SetObjectSetting("useExternalLinks", "true");
  if (st == 1) st = SetObjectSetting("useLocalLinks", "true");
  return st;
}

int WKHtmlToPdf::SetGlobalSetting(const char* name, const char* value) {
  return m_global && wkhtmltopdf_set_global_setting(m_global, name, value) == 1 ? 1 : 0;
}

int WKHtmlToPdf::SetObjectSetting(const char* name, const char* value) {
  return m_object && wkhtmltopdf_set_object_setting(m_object, name, value) == 1 ? 1 : 0;
}

int WKHtmlToPdf::Convert(const char* inputPath, const char* outputPath, int32_t outputKind, int32_t memory,
                         const char* htmlText, void** outputBlock, uint64_t* outputLength) {
  const bool hasInput = inputPath && inputPath[0];
  if ((!hasInput && !htmlText) || (!(outputPath && outputPath[0]) && !outputBlock)) return VK_ERR_NO_MEMORY;
  if (!m_converter) return VK_ERR_NO_MEMORY;
  // A caller wanting a block gets the in-memory road even with memory 0; "out" then stays unset
  // and the library keeps the PDF in its own buffer.
  if (!memory && outputBlock) memory = 1;
  int st;
  if (!memory && (st = SetGlobalSetting("out", outputPath)) != 1) return st;
  if (hasInput && (st = SetObjectSetting("page", inputPath)) != 1) return st;
  // A page reads no local file outside the folders allowed for it.
  if ((st = SetObjectSetting("load.blockLocalFileAccess", "true")) != 1) return st;
  // With local access blocked, the page's own folder has to be allowed, or images and styles
  // beside it would not load.
  if (hasInput && (st = AllowFolderOf(inputPath)) != 1) return st;
  wkhtmltopdf_add_object(m_converter, m_object, hasInput ? nullptr : htmlText);
  if (wkhtmltopdf_convert(m_converter) != 1) return 0;
  if (!memory) return 1;
  const unsigned char* data = nullptr;
  // The bytes belong to the converter and vanish with it, so they are copied into a block or
  // written to a file before returning.
  const long length = wkhtmltopdf_get_output(m_converter, &data);
  if (length <= 0 || !data) return 0;
  if (outputBlock) {
    void* block = V_GlobalAlloc(0, static_cast<size_t>(length));
    if (!block) return VK_ERR_NO_MEMORY;
    std::memcpy(block, data, static_cast<size_t>(length));
    *outputBlock = block;
    if (outputLength) *outputLength = static_cast<uint64_t>(length);
    return 1;
  }
  return ApiUtils_WriteFileA(data, static_cast<uint64_t>(length), outputPath, outputKind);
}

}  // namespace vkkwhtml
