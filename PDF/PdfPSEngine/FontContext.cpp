// The font services a library context carries beside the library's own
// font context: the drawing engine made by an install of the system-font
// loaders and the platform font mapper made on first request. 1.21's
// install returns nothing and its font context has no room for them, so
// they live in a record reached through the context's user pointer.
#include <mupdf/fitz.h>

#include "CompatibleFonts.h"
#include "PdfAdaptations.h"
#include "PdfFontServices.h"
#include "vkdrw.h"
#include "vkstatus.h"

VK_API(int) CreateDrawingEngine(void** engine) {
  if (!engine) return VK_ERR_NULL_POINTER;
  *engine = nullptr;
  try {
    vkdrw::Engine* made = nullptr;
    const int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &made);
    if (status == 1) *engine = made;
    return status;
  } catch (...) {
    *engine = nullptr;
    return VK_ERR_PDF_DRAWING;
  }
}

VK_API(void) DestroyDrawingEngine(void* engine) {
  if (engine) V_Drw_Destroy(static_cast<vkdrw::Engine*>(engine));
}

int v_pdf_install_load_system_font_funcs(fz_context* ctx, fz_load_system_font_fn* font,
                                         fz_load_system_cjk_font_fn* cjk, fz_load_system_fallback_font_fn* fallback) {
  if (!ctx) return VK_ERR_INVALID_PARAMETER;
  fz_install_load_system_font_funcs(ctx, font, cjk, fallback);
  if (!font) return 1;
  VPdfFontServices* services = v_pdf_font_services(ctx);
  if (!services) return VK_ERR_NULL_POINTER;
  // An unpaired earlier install would otherwise leave its engine behind.
  v_pdf_drop_font_drawing_engine(ctx);
  return CreateDrawingEngine(&services->drawingEngine);
}

void v_pdf_drop_font_drawing_engine(fz_context* ctx) {
  VPdfFontServices* services = v_pdf_font_services(ctx);
  if (!services || !services->drawingEngine) return;
  DestroyDrawingEngine(services->drawingEngine);
  services->drawingEngine = nullptr;
}

void* v_pdf_font_drawing_engine(fz_context* ctx) {
  VPdfFontServices* services = v_pdf_font_services(ctx);
  return services ? services->drawingEngine : nullptr;
}

void* v_pdf_get_font_mapper(fz_context* ctx) {
  VPdfFontServices* services = v_pdf_font_services(ctx);
  if (!services) return nullptr;
  if (!services->fontMapper) {
    void* mapper = nullptr;
    if (FontMapperCreate(&mapper) != 1) {
      FontMapperDestroy(mapper);
      return nullptr;
    }
    services->fontMapper = mapper;
  }
  return services->fontMapper;
}

void v_pdf_release_font_services(VPdfFontServices* services) {
  if (!services) return;
  DestroyDrawingEngine(services->drawingEngine);
  services->drawingEngine = nullptr;
  FontMapperDestroy(services->fontMapper);
  services->fontMapper = nullptr;
}
