// The drawing engine and font mapper of a library context (made by
// v_pdf_new_context, whose user pointer leads to them).
#ifndef VK_PDF_FONT_SERVICES_H
#define VK_PDF_FONT_SERVICES_H

#include <mupdf/fitz/context.h>
#include <mupdf/fitz/font.h>

#include "vkexport.h"

struct VPdfFontServices {
  void* drawingEngine = nullptr;
  void* fontMapper = nullptr;
};

// The engine's drawing engine: 1, VK_ERR_NULL_POINTER for a null out
// argument, VK_ERR_PDF_DRAWING when the drawing library throws, else its
// status (*engine then null).
VK_API(int) CreateDrawingEngine(void** engine);
VK_API(void) DestroyDrawingEngine(void* engine);

// Null for a context not made by v_pdf_new_context.
VPdfFontServices* v_pdf_font_services(fz_context* ctx);
// Stores the loaders in the library; with a system-font loader also makes
// the context's drawing engine (an engine still held is destroyed first):
// 1, or CreateDrawingEngine's status. Pair each with the drop below.
int v_pdf_install_load_system_font_funcs(fz_context* ctx, fz_load_system_font_fn* font,
                                         fz_load_system_cjk_font_fn* cjk, fz_load_system_fallback_font_fn* fallback);
void v_pdf_drop_font_drawing_engine(fz_context* ctx);
void* v_pdf_font_drawing_engine(fz_context* ctx);
// Made on first request and kept; null (tried again next time) when the
// platform has none.
void* v_pdf_get_font_mapper(fz_context* ctx);
// Both handles released; v_pdf_drop_context calls it.
void v_pdf_release_font_services(VPdfFontServices* services);

#endif
