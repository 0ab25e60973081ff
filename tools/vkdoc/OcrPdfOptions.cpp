/*
 * Handles the writer's PDF options behind a void pointer; OcrSession::Save sets image-over-text
 * after fetching the defaults, so that the fetch cannot overwrite it.
 */
#include <cstring>

#include "OcrCommand.h"
#include "vkdocwrt.h"

namespace vkdoc {

void PreparePdfOptions(void* record) {
  std::memset(record, 0, sizeof(DOCWRTPDFOPTIONS));
  static_cast<DOCWRTPDFOPTIONS*>(record)->Options.uStructSize = sizeof(DOCWRTPDFOPTIONS);
}

void SetPdfImageOverText(void* record) { static_cast<DOCWRTPDFOPTIONS*>(record)->bImageOverText = 1; }

void FreePdfOptions(void* record) { V_DocWriterFreeOptions(1, static_cast<DOCWRTOPTIONS*>(record)); }

}  // namespace vkdoc
