// vkdoc ocr: pages recognised by the OCR library and saved through its
// document writer in the format OUT's extension names.
#pragma once

#include <string>

#include "vkbitmap_handle.h"

namespace vkdoc {

// The OCR document writer's format for OUT's extension; -1 when none.
int OcrFormatForOutput(const std::string& name);
const char* OcrFormatList();

class OcrSession {
 public:
  OcrSession() = default;
  ~OcrSession();
  OcrSession(const OcrSession&) = delete;
  OcrSession& operator=(const OcrSession&) = delete;

  // Starts an engine over the language data; a status.
  int Start();
  // Recognises one page; takes the bitmap over (the page made of it frees
  // it with the document, or AddPage when no page is made). A status.
  // A page whose zones read no text at all gets the reason in *note (its
  // zones by kind); a page without zones (blank) gets none.
  int AddPage(const BITMAPHANDLE& bitmap, std::string* note = nullptr);
  // Writes every page added so far to path (a file name to create); a status.
  int Save(const std::string& path, int format);

 private:
  struct State;
  State* m_state = nullptr;
};

// The PDF options of the OCR document writer with the page image drawn over
// the text (kept in its own unit: the writer's header and the OCR header
// declare the same record names). record holds at least 512 bytes.
void PreparePdfOptions(void* record);
void SetPdfImageOverText(void* record);
void FreePdfOptions(void* record);

}  // namespace vkdoc
