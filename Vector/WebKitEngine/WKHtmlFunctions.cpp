#include "WKHtmlFunctions.h"

#include "PendingWkHtmlToX.h"
#include "vkstatus.h"

namespace {
// Conversions are serialised by the caller, so the flag needs no lock.
int g_libraryInitialised = 0;
}  // namespace

int WKHtmlFunctions_InitLibrary() {
  if (g_libraryInitialised) return 1;
  if (wkhtmltopdf_init(0) != 1) return 0;
  g_libraryInitialised = 1;
  return 1;
}

int WKHtmlFunctions_DeinitLibrary() {
  if (!g_libraryInitialised) return 1;
  try {
    const int st = wkhtmltopdf_deinit();
    g_libraryInitialised = 0;
    return st == 1 ? 1 : 0;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
