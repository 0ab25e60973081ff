// libvfhtm: checks that a file is HTML and that the request asks for a mode
// the engine serves, then hands each entry point to the HTML-to-PDF engine
// plug-in bound at run time. It converts nothing itself.
#include "HtmlEngineBinding.h"
#include "HtmlLoadOptions.h"
#include "HtmlPrepareTools.h"
#include "vkexport.h"

namespace {

// Modes 0 (pages) and 2 (memory target) only.
bool ModeServed(const HtmlLoadOptions* options) { return !options || options->Mode == 0 || options->Mode == 2; }

}  // namespace

extern "C" VK_EXPORT int fltInfo(FilterInfoRecord* record) {
  try {
    if (!record || record->File == -1) return VK_ERR_INVALID_PARAMETER;
    int st = HtmlPrep_SniffHtml(static_cast<VKRHANDLE>(record->File));
    if (st != 1) return st;
    if (!ModeServed(record->HtmlOptions)) return VK_ERR_NOT_AVAILABLE;
    return HtmlEngine_fltInfo(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltLoad(FilterLoadRecord* record) {
  try {
    if (!record) return VK_ERR_INVALID_PARAMETER;
    if (!ModeServed(record->HtmlOptions)) return VK_ERR_NOT_AVAILABLE;
    return HtmlEngine_fltLoad(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

extern "C" VK_EXPORT int fltFreeData(void* block, int32_t flag) {
  try {
    if (!block) return 1;
    return HtmlEngine_fltFreeData(block, flag);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
