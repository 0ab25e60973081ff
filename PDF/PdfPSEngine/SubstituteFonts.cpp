// The library's PDF output device writes a font flagged as a substitute as
// an unembedded stand-in, so the text comes out in another face. Here such
// fonts are written as the real fonts they are: their flag is cleared for
// the device run and restored afterwards.
#include <mupdf/fitz.h>

#include <new>
#include <vector>

#include "PdfAnnotFonts.h"

namespace substitute_fonts_detail {

// The base device has to stay the first member, because the callbacks cast the fz_device pointer
// to this type. The library allocates and frees the device as plain memory without running
// constructors or destructors, so the vector lives in the caller and is only pointed to.
struct SubstituteCollector {
  fz_device super;
  std::vector<fz_font*>* fonts;  // each holds a reference
  bool failed;
  VShownTextFn shown;  // told of filled and stroked text, may be null
  void* shownUser;
};

// Adds the text's fonts that are flagged as substitutes to the list, each font once however many
// spans use it.
void NoteFonts(fz_context* ctx, fz_device* dev, const fz_text* text) {
  auto* c = reinterpret_cast<SubstituteCollector*>(dev);
  for (const fz_text_span* span = text ? text->head : nullptr; span; span = span->next) {
    fz_font* font = span->font;
    fz_font_flags_t* flags = font ? fz_font_flags(font) : nullptr;
    if (!flags || !flags->ft_substitute) continue;
    bool known = false;
    for (fz_font* f : *c->fonts) known = known || f == font;
    if (known) continue;
    try {
      c->fonts->push_back(font);
    } catch (...) {
      // A C++ exception must not pass through the library's C code, so the failure is noted here
      // and thrown as a library error after the run.
      c->failed = true;
      continue;
    }
    // The reference is taken only after the font is in the list, so a failed insertion leaves none
    // behind.
    fz_keep_font(ctx, font);
    fz_warn(ctx, "VKPDF.pdf_dev_font: warning! using a substitute font");
  }
}

// Clipping and ignored text go straight to NoteFonts: their fonts count, but the callback is not
// told of them.
void CollectShown(fz_context* ctx, fz_device* dev, const fz_text* text) {
  auto* c = reinterpret_cast<SubstituteCollector*>(dev);
  if (c->shown) c->shown(ctx, c->shownUser, text);
  NoteFonts(ctx, dev, text);
}

void CollectFill(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace*, const float*, float,
                 fz_color_params) {
  CollectShown(ctx, dev, text);
}
void CollectStroke(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix,
                   fz_colorspace*, const float*, float, fz_color_params) {
  CollectShown(ctx, dev, text);
}
void CollectClip(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_rect) {
  NoteFonts(ctx, dev, text);
}
void CollectClipStroke(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix,
                       fz_rect) {
  NoteFonts(ctx, dev, text);
}
void CollectIgnore(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix) { NoteFonts(ctx, dev, text); }

void DropFonts(fz_context* ctx, std::vector<fz_font*>& fonts) {
  for (fz_font* f : fonts) fz_drop_font(ctx, f);
  fonts.clear();
}

}  // namespace substitute_fonts_detail

void v_pdf_run_list_embedding_substitutes(fz_context* ctx, fz_display_list* list, fz_device* dev, fz_matrix ctm) {
  v_pdf_run_list_embedding_substitutes_shown(ctx, list, dev, ctm, nullptr, nullptr);
}

// Runs the list twice: first into the collector, to find the fonts and report the shown text, then
// into the real device with the flags cleared. The callback has therefore seen all the text before
// the device gets its first call.
void v_pdf_run_list_embedding_substitutes_shown(fz_context* ctx, fz_display_list* list, fz_device* dev, fz_matrix ctm,
                                                VShownTextFn shown, void* user) {
  namespace sfd = substitute_fonts_detail;
  std::vector<fz_font*> fonts;
  sfd::SubstituteCollector* collector = nullptr;
  bool failed = false;
  fz_var(collector);
  fz_try(ctx) {
    collector = fz_new_derived_device(ctx, sfd::SubstituteCollector);
    collector->fonts = &fonts;
    collector->failed = false;
    collector->shown = shown;
    collector->shownUser = user;
    collector->super.fill_text = sfd::CollectFill;
    collector->super.stroke_text = sfd::CollectStroke;
    collector->super.clip_text = sfd::CollectClip;
    collector->super.clip_stroke_text = sfd::CollectClipStroke;
    collector->super.ignore_text = sfd::CollectIgnore;
    fz_run_display_list(ctx, list, &collector->super, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, &collector->super);
    failed = collector->failed;
  }
  fz_always(ctx) fz_drop_device(ctx, collector ? &collector->super : nullptr);
  fz_catch(ctx) {
    sfd::DropFonts(ctx, fonts);
    fz_rethrow(ctx);
  }
  // Stops before a flag is changed or anything is drawn, since an incomplete list would leave some
  // fonts unembedded.
  if (failed) {
    sfd::DropFonts(ctx, fonts);
    fz_throw(ctx, FZ_ERROR_MEMORY, "substitute fonts: out of memory");
  }
  // The flag sits in the font object itself, which others may share, so it has to be put back
  // however the run ends.
  for (fz_font* f : fonts) fz_font_flags(f)->ft_substitute = 0;
  fz_try(ctx) fz_run_display_list(ctx, list, dev, ctm, fz_infinite_rect, nullptr);
  fz_always(ctx) {
    // Only fonts with the flag set were collected, so 1 is the former value. It is restored before
    // the references are dropped, as a drop may free the font.
    for (fz_font* f : fonts) fz_font_flags(f)->ft_substitute = 1;
    sfd::DropFonts(ctx, fonts);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}
