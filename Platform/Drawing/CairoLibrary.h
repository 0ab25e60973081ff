// Cairo, with the X11, XCB and pixman libraries it brings (about 1.3 ms
// to load), is opened by the first drawing, not with the drawing library:
// measuring text for a page count or a description never draws. Included
// after nothing else of cairo's by every source that calls it, in libvkdrw
// and libvksvg (each library keeps its own table).
#ifndef VKDRW_CAIRO_LIBRARY_H
#define VKDRW_CAIRO_LIBRARY_H

#include <cairo-ft.h>
#include <cairo.h>
#include <dlfcn.h>

#include <type_traits>

// Every cairo function the two libraries call.
#define VKCAIRO_ENTRIES(X) \
  X(cairo_append_path) X(cairo_clip) X(cairo_clip_preserve) X(cairo_close_path) X(cairo_copy_path) X(cairo_create) \
  X(cairo_curve_to) X(cairo_destroy) X(cairo_fill) X(cairo_font_face_destroy) \
  X(cairo_font_face_set_user_data) X(cairo_font_face_status) X(cairo_font_options_create) \
  X(cairo_font_options_destroy) X(cairo_font_options_set_antialias) X(cairo_font_options_set_hint_metrics) \
  X(cairo_font_options_set_hint_style) X(cairo_ft_font_face_create_for_ft_face) \
  X(cairo_ft_font_face_set_synthesize) X(cairo_get_source) X(cairo_glyph_path) X(cairo_identity_matrix) \
  X(cairo_image_surface_create) X(cairo_image_surface_create_for_data) \
  X(cairo_image_surface_create_from_png_stream) X(cairo_image_surface_get_data) \
  X(cairo_image_surface_get_height) X(cairo_image_surface_get_stride) X(cairo_image_surface_get_width) \
  X(cairo_line_to) X(cairo_matrix_init) X(cairo_matrix_init_translate) X(cairo_move_to) X(cairo_new_path) \
  X(cairo_paint) X(cairo_paint_with_alpha) X(cairo_path_destroy) X(cairo_pattern_add_color_stop_rgba) \
  X(cairo_pattern_create_for_surface) X(cairo_pattern_create_linear) X(cairo_pattern_destroy) \
  X(cairo_pattern_set_extend) X(cairo_pattern_set_filter) X(cairo_pattern_set_matrix) X(cairo_rectangle) \
  X(cairo_recording_surface_create) X(cairo_restore) X(cairo_save) X(cairo_scale) X(cairo_set_antialias) X(cairo_set_dash) \
  X(cairo_set_fill_rule) X(cairo_set_font_face) X(cairo_set_font_options) X(cairo_set_font_size) \
  X(cairo_set_line_cap) X(cairo_set_line_join) X(cairo_set_line_width) X(cairo_set_matrix) \
  X(cairo_set_miter_limit) X(cairo_set_operator) X(cairo_set_source) X(cairo_set_source_rgba) \
  X(cairo_set_source_surface) X(cairo_show_glyphs) X(cairo_status) X(cairo_stroke) X(cairo_surface_destroy) \
  X(cairo_surface_flush) X(cairo_surface_mark_dirty) X(cairo_surface_status) \
  X(cairo_surface_write_to_png_stream) X(cairo_translate)

namespace vkcairo {

// Turns each listed name into a function pointer member of the same name, typed from cairo's own
// declaration. The leading :: matters, because inside the struct the plain name would mean the
// member.
#define VKCAIRO_SLOT(name) decltype(&::name) name = nullptr;
// Either all pointers lead into cairo or all lead to stubs; `loaded` tells which. None is null
// once Table() has returned.
struct Library {
  VKCAIRO_ENTRIES(VKCAIRO_SLOT)
  bool loaded = false;
};
#undef VKCAIRO_SLOT

// What a call answers when cairo could not be loaded: zero, null or
// nothing. Entry points check Ready() first; this only keeps a path that
// forgot from calling through a null pointer.
template <class R, class... A>
R Missing(A...) {
  // Cairo's success status is zero, so the plain R{} below would report success for a call that
  // did nothing.
  if constexpr (std::is_same_v<R, cairo_status_t>)
    return CAIRO_STATUS_NO_MEMORY;  // so checked creations fail cleanly
  else if constexpr (!std::is_void_v<R>)
    return R{};
}
// Deduces the result and argument types from a pointer that is never called, so the stub has
// exactly the signature of its slot and needs no cast.
template <class R, class... A>
auto MissingFor(R (*)(A...)) -> R (*)(A...) {
  return &Missing<R, A...>;
}

// The table, loaded by the first call: all of cairo's entries or none.
inline const Library& Table() {
  // A local static is initialised once, even when several threads arrive together. The outcome
  // lasts as long as the process: a failed load is not tried again.
  static const Library table = [] {
    Library t;
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of drawing, and
    // RTLD_LOCAL keeps cairo's names from serving libraries loaded later. The handle stays open
    // because the table points into the library.
    void* handle = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    bool all = handle != nullptr;
// Once `all` is false the remaining lookups are skipped. That also keeps a null handle away from
// dlsym, which on glibc would search the global scope instead of failing.
#define VKCAIRO_TAKE(name) \
  if (all && !(t.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)))) all = false;
    // Expanded before the cairo_ names are redefined below, so #name yields the plain symbol name.
    VKCAIRO_ENTRIES(VKCAIRO_TAKE)
#undef VKCAIRO_TAKE
    if (!all) {
// Overwrites entries that were already found as well, so real functions and stubs are never mixed.
// The braces make a null pointer that serves only to carry the type.
#define VKCAIRO_STUB(name) t.name = MissingFor(decltype(&::name){});
      VKCAIRO_ENTRIES(VKCAIRO_STUB)
#undef VKCAIRO_STUB
    }
    t.loaded = all;
    return t;
  }();
  return table;
}

// False when cairo cannot be loaded: drawing answers VK_ERR_NOT_AVAILABLE.
inline bool Ready() { return Table().loaded; }

}  // namespace vkcairo

// The leading :: lets this work inside any namespace. Whichever call comes first triggers the
// load; later ones pay for a check of the static and an indirect call.
#define VKCAIRO_CALL(name) (::vkcairo::Table().name)
// The macros from here on must follow the cairo headers and the table, whose uses of these names
// they would otherwise rewrite. A macro is not expanded again within its own expansion, so the
// inner name stays the member's.
#define cairo_append_path VKCAIRO_CALL(cairo_append_path)
#define cairo_clip VKCAIRO_CALL(cairo_clip)
#define cairo_clip_preserve VKCAIRO_CALL(cairo_clip_preserve)
#define cairo_close_path VKCAIRO_CALL(cairo_close_path)
#define cairo_copy_path VKCAIRO_CALL(cairo_copy_path)
#define cairo_create VKCAIRO_CALL(cairo_create)
#define cairo_curve_to VKCAIRO_CALL(cairo_curve_to)
// Passing a redefined name bare, for instance as a destroy callback, gives the function pointer;
// putting & before it gives the address of the table's slot instead.
#define cairo_destroy VKCAIRO_CALL(cairo_destroy)
#define cairo_fill VKCAIRO_CALL(cairo_fill)
#define cairo_font_face_destroy VKCAIRO_CALL(cairo_font_face_destroy)
#define cairo_font_face_set_user_data VKCAIRO_CALL(cairo_font_face_set_user_data)
#define cairo_font_face_status VKCAIRO_CALL(cairo_font_face_status)
#define cairo_font_options_create VKCAIRO_CALL(cairo_font_options_create)
#define cairo_font_options_destroy VKCAIRO_CALL(cairo_font_options_destroy)
#define cairo_font_options_set_antialias VKCAIRO_CALL(cairo_font_options_set_antialias)
#define cairo_font_options_set_hint_metrics VKCAIRO_CALL(cairo_font_options_set_hint_metrics)
#define cairo_font_options_set_hint_style VKCAIRO_CALL(cairo_font_options_set_hint_style)
// Comes from cairo-ft.h. A cairo built without FreeType support lacks this symbol, and by the
// all-or-none rule that turns the whole table into stubs.
#define cairo_ft_font_face_create_for_ft_face VKCAIRO_CALL(cairo_ft_font_face_create_for_ft_face)
#define cairo_ft_font_face_set_synthesize VKCAIRO_CALL(cairo_ft_font_face_set_synthesize)
#define cairo_get_source VKCAIRO_CALL(cairo_get_source)
#define cairo_glyph_path VKCAIRO_CALL(cairo_glyph_path)
#define cairo_identity_matrix VKCAIRO_CALL(cairo_identity_matrix)
#define cairo_image_surface_create VKCAIRO_CALL(cairo_image_surface_create)
#define cairo_image_surface_create_for_data VKCAIRO_CALL(cairo_image_surface_create_for_data)
#define cairo_image_surface_create_from_png_stream VKCAIRO_CALL(cairo_image_surface_create_from_png_stream)
// The stub answers null, and the stride's stub answers 0, so code that writes pixels directly
// depends on Ready() having been checked.
#define cairo_image_surface_get_data VKCAIRO_CALL(cairo_image_surface_get_data)
#define cairo_image_surface_get_height VKCAIRO_CALL(cairo_image_surface_get_height)
#define cairo_image_surface_get_stride VKCAIRO_CALL(cairo_image_surface_get_stride)
#define cairo_image_surface_get_width VKCAIRO_CALL(cairo_image_surface_get_width)
#define cairo_line_to VKCAIRO_CALL(cairo_line_to)
// As a stub this leaves the caller's matrix unwritten, since a void stub does nothing with its
// arguments.
#define cairo_matrix_init VKCAIRO_CALL(cairo_matrix_init)
#define cairo_matrix_init_translate VKCAIRO_CALL(cairo_matrix_init_translate)
#define cairo_move_to VKCAIRO_CALL(cairo_move_to)
#define cairo_new_path VKCAIRO_CALL(cairo_new_path)
#define cairo_paint VKCAIRO_CALL(cairo_paint)
#define cairo_paint_with_alpha VKCAIRO_CALL(cairo_paint_with_alpha)
#define cairo_path_destroy VKCAIRO_CALL(cairo_path_destroy)
#define cairo_pattern_add_color_stop_rgba VKCAIRO_CALL(cairo_pattern_add_color_stop_rgba)
#define cairo_pattern_create_for_surface VKCAIRO_CALL(cairo_pattern_create_for_surface)
#define cairo_pattern_create_linear VKCAIRO_CALL(cairo_pattern_create_linear)
#define cairo_pattern_destroy VKCAIRO_CALL(cairo_pattern_destroy)
#define cairo_pattern_set_extend VKCAIRO_CALL(cairo_pattern_set_extend)
#define cairo_pattern_set_filter VKCAIRO_CALL(cairo_pattern_set_filter)
#define cairo_pattern_set_matrix VKCAIRO_CALL(cairo_pattern_set_matrix)
#define cairo_rectangle VKCAIRO_CALL(cairo_rectangle)
#define cairo_recording_surface_create VKCAIRO_CALL(cairo_recording_surface_create)
#define cairo_restore VKCAIRO_CALL(cairo_restore)
#define cairo_save VKCAIRO_CALL(cairo_save)
#define cairo_scale VKCAIRO_CALL(cairo_scale)
#define cairo_set_antialias VKCAIRO_CALL(cairo_set_antialias)
#define cairo_set_dash VKCAIRO_CALL(cairo_set_dash)
#define cairo_set_fill_rule VKCAIRO_CALL(cairo_set_fill_rule)
#define cairo_set_font_face VKCAIRO_CALL(cairo_set_font_face)
#define cairo_set_font_options VKCAIRO_CALL(cairo_set_font_options)
#define cairo_set_font_size VKCAIRO_CALL(cairo_set_font_size)
#define cairo_set_line_cap VKCAIRO_CALL(cairo_set_line_cap)
#define cairo_set_line_join VKCAIRO_CALL(cairo_set_line_join)
#define cairo_set_line_width VKCAIRO_CALL(cairo_set_line_width)
#define cairo_set_matrix VKCAIRO_CALL(cairo_set_matrix)
#define cairo_set_miter_limit VKCAIRO_CALL(cairo_set_miter_limit)
#define cairo_set_operator VKCAIRO_CALL(cairo_set_operator)
#define cairo_set_source VKCAIRO_CALL(cairo_set_source)
#define cairo_set_source_rgba VKCAIRO_CALL(cairo_set_source_rgba)
#define cairo_set_source_surface VKCAIRO_CALL(cairo_set_source_surface)
#define cairo_show_glyphs VKCAIRO_CALL(cairo_show_glyphs)
// With stubs in place this reports CAIRO_STATUS_NO_MEMORY, so a check after drawing still notices
// that nothing was drawn.
#define cairo_status VKCAIRO_CALL(cairo_status)
#define cairo_stroke VKCAIRO_CALL(cairo_stroke)
#define cairo_surface_destroy VKCAIRO_CALL(cairo_surface_destroy)
#define cairo_surface_flush VKCAIRO_CALL(cairo_surface_flush)
#define cairo_surface_mark_dirty VKCAIRO_CALL(cairo_surface_mark_dirty)
#define cairo_surface_status VKCAIRO_CALL(cairo_surface_status)
#define cairo_surface_write_to_png_stream VKCAIRO_CALL(cairo_surface_write_to_png_stream)
// A further cairo function needs a line here and an entry in VKCAIRO_ENTRIES. Without the entry
// its use does not compile; without the line the call bypasses the table and needs cairo at link
// time.
#define cairo_translate VKCAIRO_CALL(cairo_translate)

#endif
