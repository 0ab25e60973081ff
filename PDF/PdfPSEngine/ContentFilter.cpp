// Content streams rewritten through the library's buffer processor,
// optionally behind its filter processor; the walk over resources, forms,
// patterns, soft masks, Type3 glyph procedures and appearance streams is
// ours, with visit marks so cycles are filtered once.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <unordered_map>

#include "PdfAdaptations.h"
#include "PdfContentFilter.h"
#include "PdfPageContents.h"

namespace content_filter_detail {

// The library's options with our callbacks behind them.
struct FilterBridge {
  // The library receives the address of this member, and its opaque pointer leads back to the
  // whole bridge.
  pdf_filter_options lib;
  // Borrowed from the caller, who must keep it alive while the bridge is in use.
  VContentFilterOptions* ours;
};

// A nonzero answer from our callback removes the image, which the library is told by a null
// result. No null check is needed, since FillBridge installs the bridge functions only for
// callbacks that are set.
fz_image* BridgeImage(fz_context* ctx, void* opaque, fz_matrix ctm, const char* name, fz_image* image) {
  auto* b = static_cast<FilterBridge*>(opaque);
  if (b->ours->image_filter(ctx, b->ours->opaque, ctm, name, image)) return nullptr;
  // The filter processor does not drop what it is handed back.
  return image;
}

int BridgeText(fz_context* ctx, void* opaque, int* chars, int count, fz_matrix trm, fz_matrix ctm, fz_rect bbox) {
  auto* b = static_cast<FilterBridge*>(opaque);
  return b->ours->text_filter(ctx, b->ours->opaque, chars, count, trm, ctm, bbox);
}

void BridgeAfterText(fz_context* ctx, void* opaque, pdf_document* doc, pdf_processor* chain, fz_matrix ctm) {
  auto* b = static_cast<FilterBridge*>(opaque);
  b->ours->after_text_object(ctx, b->ours->opaque, doc, chain, ctm);
}

// The bridge stores its own address in lib.opaque, so it must not be copied or moved afterwards
// and must outlive the processor using it.
void FillBridge(FilterBridge* b, VContentFilterOptions* options) {
  b->lib = pdf_filter_options{};
  b->ours = options;
  b->lib.opaque = b;
  // An absent callback stays null instead of being bridged, so the library does its default work
  // for it.
  b->lib.image_filter = options->image_filter ? BridgeImage : nullptr;
  b->lib.text_filter = options->text_filter ? BridgeText : nullptr;
  b->lib.after_text_object = options->after_text_object ? BridgeAfterText : nullptr;
  // The end of the page is ours (content_filter_page), never the library's.
  b->lib.end_page = nullptr;
  // The library recurses only into instanced forms; the resource walk is ours.
  b->lib.recurse = options->instance_forms;
  b->lib.instance_forms = options->instance_forms;
  b->lib.sanitize = options->sanitize;
  b->lib.ascii = options->ascii;
}

// The library walks instanced forms itself: refuse chains deeper than the
// bound before it starts (the cycle list stops loops, not depth). Depth
// below each form is remembered, so shared forms are measured once.
// -1 when too deep. Only library calls raise here (no C++ object lives in
// these frames, so nothing is skipped when they do).
int FormDepth(fz_context* ctx, pdf_obj* resources, int depth, std::unordered_map<int, int>* seen) {
  // The result is the number of levels below these resources. If form A uses form B and B uses
  // none, B counts 1 and A counts 2.
  if (depth > kVContentFilterMaxDepth) return -1;
  int deepest = 0;
  const pdf_obj* keys[2] = {PDF_NAME(XObject), PDF_NAME(Pattern)};
  for (const pdf_obj* key : keys) {
    pdf_obj* dict = pdf_dict_get(ctx, resources, const_cast<pdf_obj*>(key));
    const int n = pdf_dict_len(ctx, dict);
    for (int i = 0; i < n; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, dict, i);
      // Shading patterns are plain dictionaries without content, so they add no depth.
      if (!pdf_is_stream(ctx, x)) continue;
      // Only XObjects are tested for the Form subtype; tiling patterns do not carry it and must
      // still be followed.
      if (key == PDF_NAME(XObject) && !pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form)))
        continue;
      // Direct objects have number 0 and cannot be told apart by it, so they are never remembered.
      const int num = pdf_to_num(ctx, x);
      int below = 0;
      auto it = num > 0 ? seen->find(num) : seen->end();
      if (it != seen->end()) {
        below = it->second;
      } else {
        if (pdf_mark_obj(ctx, x)) continue;  // a cycle: the library's list stops it
        fz_try(ctx) below = FormDepth(ctx, pdf_dict_get(ctx, x, PDF_NAME(Resources)), depth + 1, seen);
        // The mark comes off on success and on error alike; one left behind would make a later
        // walk take the form for a cycle.
        fz_always(ctx) pdf_unmark_obj(ctx, x);
        fz_catch(ctx) fz_rethrow(ctx);
        if (below < 0) return -1;
        // Counts the form itself on top of what lies below it.
        ++below;
        if (num > 0) (*seen)[num] = below;
      }
      // Needed for remembered forms too: one measured with 3 levels near the top may be reached
      // again 5 levels down, where the total is 8.
      if (depth + below > kVContentFilterMaxDepth) return -1;
      deepest = fz_maxi(deepest, below);
    }
  }
  return deepest;
}

// Our own walk's depth, carried across the mutual recursion; entered
// before a fz_try and left in its fz_always (a destructor would be skipped
// by the library's error jump).
thread_local int t_walk_depth = 0;
void EnterWalk(fz_context* ctx) {
  // Throws before counting, so a caller whose EnterWalk failed must not decrement the depth.
  if (t_walk_depth >= kVContentFilterMaxDepth) fz_throw(ctx, FZ_ERROR_GENERIC, "forms nested too deeply");
  ++t_walk_depth;
}

void StoreStreamData(fz_context* ctx, pdf_document* doc, pdf_obj* stream, fz_buffer* buffer) {
  // The 0 says that the buffer holds uncompressed data, so the library drops the stream's old
  // filter entries.
  pdf_update_stream(ctx, doc, stream, buffer, 0);
}

// Runs one stream's content into a new buffer (and, sanitizing, behind the
// filter processor into new resources).
void FilterInto(fz_context* ctx, pdf_document* doc, pdf_obj* content, pdf_obj* old_res, pdf_obj* new_res,
                VContentFilterOptions* options, int struct_parents, fz_matrix transform, fz_buffer* buffer,
                bool glyph) {
  pdf_processor* out = nullptr;
  pdf_processor* filter = nullptr;
  FilterBridge bridge;
  FillBridge(&bridge, options);
  fz_var(out);
  fz_var(filter);
  fz_try(ctx) {
    out = pdf_new_buffer_processor(ctx, buffer, options->ascii);
    pdf_processor* top = out;
    // Without sanitizing, the operators go straight to the buffer processor; new_res,
    // struct_parents and transform then have no effect.
    if (options->sanitize) {
      filter = pdf_new_filter_processor(ctx, doc, out, old_res, new_res, struct_parents, transform, &bridge.lib);
      top = filter;
    }
    if (glyph) {
      // The library's glyph entry point takes a loaded buffer, not the stream object. The inner
      // try releases it before an error travels on.
      fz_buffer* code = pdf_load_stream(ctx, content);
      fz_try(ctx) pdf_process_glyph(ctx, top, doc, old_res, code);
      fz_always(ctx) fz_drop_buffer(ctx, code);
      fz_catch(ctx) fz_rethrow(ctx);
    } else {
      pdf_process_contents(ctx, top, doc, old_res, content, nullptr);
    }
    // The filter is closed first, because closing it can still send operators to out.
    if (filter) pdf_close_processor(ctx, filter);
    pdf_close_processor(ctx, out);
  }
  fz_always(ctx) {
    // Closing happens only on success, dropping on both paths. The filter goes before the
    // processor it writes to.
    pdf_drop_processor(ctx, filter);
    pdf_drop_processor(ctx, out);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// The filter processor does not carry over colour spaces that inline
// images name, so their data could no longer be read: the old entries
// the new resources lack are kept.
void KeepColorSpaces(fz_context* ctx, pdf_obj* old_res, pdf_obj* new_res) {
  pdf_obj* old_cs = pdf_dict_get(ctx, old_res, PDF_NAME(ColorSpace));
  const int n = pdf_dict_len(ctx, old_cs);
  // With no old colour spaces the new resources do not gain an empty ColorSpace dictionary.
  if (n == 0 || !pdf_is_dict(ctx, new_res)) return;
  pdf_obj* new_cs = pdf_dict_get(ctx, new_res, PDF_NAME(ColorSpace));
  if (!pdf_is_dict(ctx, new_cs)) new_cs = pdf_dict_put_dict(ctx, new_res, PDF_NAME(ColorSpace), n);
  for (int i = 0; i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, old_cs, i);
    // Entries the filter processor already wrote win; old ones only fill gaps.
    if (!pdf_dict_get(ctx, new_cs, key)) pdf_dict_put(ctx, new_cs, key, pdf_dict_get_val(ctx, old_cs, i));
  }
}

}  // namespace content_filter_detail

namespace cfd = content_filter_detail;

// -1 stands for a missing or non-numeric entry, since 0 is a valid key.
int content_struct_parents(fz_context* ctx, pdf_obj* obj) {
  pdf_obj* sp = pdf_dict_get(ctx, obj, PDF_NAME(StructParents));
  return pdf_is_number(ctx, sp) ? pdf_to_int(ctx, sp) : -1;
}

// Filters into a new buffer and new resources and leaves storing them to the caller. The outputs
// are written only on success, and the caller then owns one reference to each.
void content_filter_stream(fz_context* ctx, pdf_document* doc, pdf_obj* content, pdf_obj* resources,
                           VContentFilterOptions* options, int struct_parents, const float transform[6],
                           fz_buffer** buffer_out, pdf_obj** resources_out) {
  fz_buffer* buffer = nullptr;
  pdf_obj* new_res = nullptr;
  fz_var(buffer);
  fz_var(new_res);
  const fz_matrix m = fz_make_matrix(transform[0], transform[1], transform[2], transform[3], transform[4],
                                     transform[5]);
  // Only here does the library descend into forms by itself. In the other modes EnterWalk bounds
  // the depth as our own walk goes down.
  if (options->sanitize && options->instance_forms) {
    // The map is gone before any error leaves this frame.
    int depth = 0;
    bool raised = false;
    {
      std::unordered_map<int, int> seen;
      fz_try(ctx) depth = cfd::FormDepth(ctx, resources, 0, &seen);
      fz_catch(ctx) raised = true;
    }
    // The error is still held by the context, so it can be raised again once the map's scope has
    // closed.
    if (raised) fz_rethrow(ctx);
    if (depth < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "forms nested too deeply");
  }
  fz_try(ctx) {
    buffer = fz_new_buffer(ctx, 1024);
    // When not sanitizing, this is the old dictionary with one more reference, so the caller can
    // drop it the same way in both cases.
    new_res = options->sanitize ? pdf_new_dict(ctx, doc, 1) : pdf_keep_obj(ctx, resources);
    cfd::FilterInto(ctx, doc, content, resources, new_res, options, struct_parents, m, buffer, false);
    if (options->sanitize) cfd::KeepColorSpaces(ctx, resources, new_res);
    // The walk covers new_res, so after sanitizing it reaches only what the filtered content still
    // uses, plus the kept colour spaces. The old resources are passed along for forms that have
    // none of their own.
    if (options->recurse) content_filter_resources(ctx, doc, resources, new_res, options);
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, new_res);
    fz_rethrow(ctx);
  }
  *buffer_out = buffer;
  *resources_out = new_res;
}

void content_filter_page(fz_context* ctx, pdf_document* doc, pdf_page* page, VContentFilterOptions* options) {
  static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
  fz_buffer* buffer = nullptr;
  pdf_obj* new_res = nullptr;
  pdf_obj* fresh = nullptr;
  fz_var(buffer);
  fz_var(new_res);
  fz_var(fresh);
  fz_try(ctx) {
    const int sp = content_struct_parents(ctx, page->obj);
    pdf_obj* contents = pdf_page_contents(ctx, page);
    // Contents no lexer can use filter as empty ones: the page draws nothing of them.
    const bool runnable = v_pdf_page_contents_runnable(ctx, page);
    if (!runnable) v_pdf_note_damaged_stream(ctx);
    pdf_obj* resources = pdf_page_resources(ctx, page);
    content_filter_stream(ctx, doc, runnable ? contents : nullptr, resources, options, sp, kIdentity, &buffer, &new_res);
    // Runs before the buffer is stored, so whatever the callback adds to it becomes part of the
    // page.
    if (options->end_page) options->end_page(ctx, buffer, options->opaque, options);
    pdf_obj* target = contents;
    // An array (or nothing) becomes one new stream.
    if (!pdf_is_stream(ctx, contents)) {
      fresh = pdf_add_new_dict(ctx, doc, 1);
      pdf_dict_put(ctx, page->obj, PDF_NAME(Contents), fresh);
      target = fresh;
    }
    cfd::StoreStreamData(ctx, doc, target, buffer);
    // Set on the page object itself, so resources inherited from a parent node are overridden for
    // this page alone.
    pdf_dict_put(ctx, page->obj, PDF_NAME(Resources), new_res);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, new_res);
    pdf_drop_obj(ctx, fresh);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// new_res says what to visit, while old_res serves as the fallback for children without Resources.
// The fallback must be the old one, because a child may use names that the parent's filtered
// content no longer does.
void content_filter_resources(fz_context* ctx, pdf_document* doc, pdf_obj* old_res, pdf_obj* new_res,
                              VContentFilterOptions* options) {
  pdf_obj* gstates = pdf_dict_get(ctx, new_res, PDF_NAME(ExtGState));
  for (int i = 0, n = pdf_dict_len(ctx, gstates); i < n; ++i) {
    // SMask may also be a name such as None; the path lookup then finds no stream and the entry is
    // skipped.
    pdf_obj* group = pdf_dict_getp(ctx, pdf_dict_get_val(ctx, gstates, i), "SMask/G");
    if (pdf_is_stream(ctx, group)) content_filter_form(ctx, doc, group, old_res, options);
  }
  pdf_obj* patterns = pdf_dict_get(ctx, new_res, PDF_NAME(Pattern));
  for (int i = 0, n = pdf_dict_len(ctx, patterns); i < n; ++i) {
    pdf_obj* pat = pdf_dict_get_val(ctx, patterns, i);
    // Pattern type 1 is a tiling pattern, which has a content stream like a form. Shading patterns
    // have nothing to filter.
    if (pdf_dict_get_int(ctx, pat, PDF_NAME(PatternType)) == 1 && pdf_is_stream(ctx, pat))
      content_filter_form(ctx, doc, pat, old_res, options);
  }
  // With instanced forms the library has already filtered them while processing the content, so
  // walking them here would do the work twice.
  if (!options->instance_forms) {
    pdf_obj* xobjects = pdf_dict_get(ctx, new_res, PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form)) && pdf_is_stream(ctx, x))
        content_filter_form(ctx, doc, x, old_res, options);
    }
  }
  pdf_obj* fonts = pdf_dict_get(ctx, new_res, PDF_NAME(Font));
  for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
    pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
      content_filter_type3_font(ctx, doc, font, old_res, options);
  }
}

// Rewrites the form in place, so each user of the stream sees the result; content_filter_form_copy
// leaves the original alone.
void content_filter_form(fz_context* ctx, pdf_document* doc, pdf_obj* stream, pdf_obj* parent_res,
                         VContentFilterOptions* options) {
  static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
  const int sp = content_struct_parents(ctx, stream);
  pdf_obj* resources = pdf_dict_get(ctx, stream, PDF_NAME(Resources));
  if (!resources) resources = parent_res;
  // A nonzero answer leaves the form untouched. Asking before the mark is set means there is
  // nothing to undo on this return.
  if (options->form_filter && options->form_filter(ctx, options->opaque, stream)) return;
  // An already marked form is being filtered further up the call chain, so returning here breaks
  // the cycle.
  if (pdf_mark_obj(ctx, stream)) return;
  fz_buffer* buffer = nullptr;
  pdf_obj* new_res = nullptr;
  fz_var(buffer);
  fz_var(new_res);
  // Has its own try because a failure here must remove the mark but not lower the depth, which the
  // fz_always below does.
  fz_try(ctx) cfd::EnterWalk(ctx);
  fz_catch(ctx) {
    pdf_unmark_obj(ctx, stream);
    fz_rethrow(ctx);
  }
  fz_try(ctx) {
    content_filter_stream(ctx, doc, stream, resources, options, sp, kIdentity, &buffer, &new_res);
    cfd::StoreStreamData(ctx, doc, stream, buffer);
    // The form gets its own Resources even if it had been borrowing its parent's, whose filtered
    // version may lack names used here.
    pdf_dict_put(ctx, stream, PDF_NAME(Resources), new_res);
  }
  fz_always(ctx) {
    --cfd::t_walk_depth;
    pdf_unmark_obj(ctx, stream);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, new_res);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// The glyph procedures share the font's one resource dictionary, so they are filtered one after
// another into the same new_res, which gathers what any of them uses.
void content_filter_type3_font(fz_context* ctx, pdf_document* doc, pdf_obj* font, pdf_obj* parent_res,
                               VContentFilterOptions* options) {
  if (pdf_mark_obj(ctx, font)) return;
  pdf_obj* new_res = nullptr;
  fz_buffer* buffer = nullptr;
  fz_var(new_res);
  fz_var(buffer);
  fz_try(ctx) cfd::EnterWalk(ctx);
  fz_catch(ctx) {
    pdf_unmark_obj(ctx, font);
    fz_rethrow(ctx);
  }
  fz_try(ctx) {
    pdf_obj* resources = pdf_dict_get(ctx, font, PDF_NAME(Resources));
    if (!resources) resources = parent_res;
    new_res = options->sanitize ? pdf_new_dict(ctx, doc, 1) : pdf_keep_obj(ctx, resources);
    pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
    for (int i = 0, n = pdf_dict_len(ctx, procs); i < n; ++i) {
      pdf_obj* proc = pdf_dict_get_val(ctx, procs, i);
      if (!pdf_is_stream(ctx, proc)) continue;
      buffer = fz_new_buffer(ctx, 1024);
      // Glyph procedures have no StructParents entry of their own, hence -1.
      cfd::FilterInto(ctx, doc, proc, resources, new_res, options, -1, fz_identity, buffer, true);
      cfd::StoreStreamData(ctx, doc, proc, buffer);
      fz_drop_buffer(ctx, buffer);
      // Cleared so that fz_always does not drop the same buffer again when a later glyph fails.
      buffer = nullptr;
    }
    if (options->recurse) content_filter_resources(ctx, doc, resources, new_res, options);
    // Stored only after the last glyph, because each one is still read against the old resources.
    // Without sanitizing, the font's entry stays as it was.
    if (options->sanitize) pdf_dict_put(ctx, font, PDF_NAME(Resources), new_res);
  }
  fz_always(ctx) {
    --cfd::t_walk_depth;
    pdf_unmark_obj(ctx, font);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, new_res);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Returns a reference the caller must drop: usually to a new object, or to the form itself when it
// is already being filtered further up.
pdf_obj* content_filter_form_copy(fz_context* ctx, pdf_obj* form, pdf_obj* parent_res, VContentFilterOptions* options,
                                  fz_matrix transform) {
  const int sp = content_struct_parents(ctx, form);
  pdf_obj* resources = pdf_dict_get(ctx, form, PDF_NAME(Resources));
  if (!resources) resources = parent_res;
  if (pdf_mark_obj(ctx, form)) return pdf_keep_obj(ctx, form);
  pdf_document* doc = pdf_get_bound_document(ctx, form);
  pdf_obj* copy = nullptr;
  pdf_obj* dict = nullptr;
  fz_buffer* buffer = nullptr;
  pdf_obj* new_res = nullptr;
  fz_var(copy);
  fz_var(dict);
  fz_var(buffer);
  fz_var(new_res);
  fz_try(ctx) cfd::EnterWalk(ctx);
  fz_catch(ctx) {
    pdf_unmark_obj(ctx, form);
    fz_rethrow(ctx);
  }
  fz_try(ctx) {
    // The transform reaches the content through the filter processor, so it acts only when
    // sanitizing.
    const float m[6] = {transform.a, transform.b, transform.c, transform.d, transform.e, transform.f};
    // The copy takes over the form's other entries, such as BBox and Matrix; its content and
    // Resources are replaced below.
    dict = pdf_copy_dict(ctx, form);
    copy = pdf_add_object(ctx, doc, dict);
    content_filter_stream(ctx, doc, form, resources, options, sp, m, &buffer, &new_res);
    cfd::StoreStreamData(ctx, doc, copy, buffer);
    pdf_dict_put(ctx, copy, PDF_NAME(Resources), new_res);
  }
  fz_always(ctx) {
    --cfd::t_walk_depth;
    pdf_unmark_obj(ctx, form);
    pdf_drop_obj(ctx, dict);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, new_res);
  }
  fz_catch(ctx) {
    // On success this reference passes to the caller, so copy is dropped here and not in
    // fz_always.
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

void content_filter_annot_appearances(fz_context* ctx, pdf_document* doc, pdf_annot* annot,
                                      VContentFilterOptions* options) {
  pdf_obj* ap = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(AP));
  if (!pdf_is_dict(ctx, ap)) return;
  for (int i = 0, n = pdf_dict_len(ctx, ap); i < n; ++i) {
    pdf_obj* v = pdf_dict_get_val(ctx, ap, i);
    // No parent resources are given, so an appearance without its own Resources has nothing to
    // fall back on.
    if (pdf_is_stream(ctx, v)) content_filter_form(ctx, doc, v, nullptr, options);
  }
}
