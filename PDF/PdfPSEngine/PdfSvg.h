// SVG output of PDF pages: a recording of a page's device calls (the
// library's display list keeps its nodes private), the pass that turns drawn
// underlines and strike lines into glyph decorations, the link pass, and an
// SVG writer with the resolution header, links and mapped font names. Both
// devices sit on the library's public device interface.
#ifndef VK_PDF_SVG_H
#define VK_PDF_SVG_H

#include <stddef.h>
#include <stdint.h>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_device fz_device;
typedef struct fz_output fz_output;
typedef struct fz_document fz_document;
typedef struct fz_link fz_link;
}

// Recording flags: bit 1 collects decoration items for the decoration pass.
enum : int { kVSvgCollectDecorations = 2 };

// Node commands of the recording that the passes add.
enum : uint8_t { kVSvgBeginLink = 24, kVSvgEndLink = 25, kVSvgNotDrawn = 26 };

// Glyph decoration byte: bits 0-3 underline, bits 4-5 line-through kind.
enum : uint8_t { kVSvgUnderline = 0x01, kVSvgLineThroughMask = 0x30, kVSvgLineThroughShift = 4 };

struct VSvgRecording;

// A recording over the media box (device space); null and *status on failure.
VSvgRecording* v_svg_recording_new(fz_context* ctx, float x0, float y0, float x1, float y1, int flags, int* status);
void v_svg_recording_drop(fz_context* ctx, VSvgRecording* list);
// A device recording into the list (kept references). Raises on failure.
fz_device* v_new_recording_device(fz_context* ctx, VSvgRecording* list);
// Plays the recording into dev. Link nodes reach only the SVG writer; nodes
// marked not drawn are skipped. Raises what dev raises.
void v_svg_recording_run(fz_context* ctx, VSvgRecording* list, fz_device* dev);

// Read-only views for tests and callers that inspect the passes.
size_t v_svg_recording_node_count(const VSvgRecording* list);
int v_svg_recording_node_command(const VSvgRecording* list, size_t index);
size_t v_svg_recording_item_count(const VSvgRecording* list);
// Decorations of the glyphs of text node index (all spans in order): the
// number of glyphs, bytes copied up to capacity.
size_t v_svg_recording_decorations(const VSvgRecording* list, size_t index, uint8_t* bytes, size_t capacity);

// The decoration pass: drawn lines under or through text become glyph
// decorations and their nodes are marked not drawn. Raises on failure.
void svg_merge_text_spans(fz_context* ctx, VSvgRecording* list);
// The link pass: wraps content lying mostly inside each external link in
// link nodes, then drops the links (also on failure, which is raised).
void svg_apply_page_links(fz_context* ctx, VSvgRecording* list, fz_link* links);

// The SVG writer: writes the header at once (resolution as DpiX and DpiY,
// width and height in pixels) and raises when that fails. Text is written
// as text elements with a tspan per run of equal decoration; reserved and
// textFormat are kept for the callers' argument order.
fz_device* v_new_svg_device(fz_context* ctx, fz_output* out, int reserved, int textFormat, int dpi, int reuseImages,
                            float width, float height);
// The same with the two resolutions of the header apart (DpiX, DpiY).
fz_device* v_new_svg_device_xy(fz_context* ctx, fz_output* out, int reserved, int textFormat, int xdpi, int ydpi,
                               int reuseImages, float width, float height);

// Font family of a font name: prefix dropped, alias groups, the context's
// font mapper when given, style suffix cut. Both buffers hold 100 bytes.
// *status: 0 alias or unchanged, 1 substituted, 2 no substitute known.
void svg_map_font_name(char* mapped, char* family, const char* fontName, void* fontMapper, int* status);
// The installed face whose PostScript name is the font's own (prefix
// dropped): its family as the font configuration names it back to that very
// face (100 bytes), bold and italic. False when no installed face has it.
bool svg_installed_face(const char* fontName, char* family, int* bold, int* italic);
int svg_font_is_scaled_family(const char* name);
// The font-size factor of the writer for a font.
float v_svg_font_size_factor(const char* fontName, const char* mappedName, int embedded, float size);

// Page (0-based) to SVG at dpi into out: recording, the decoration pass when
// flags has kVSvgCollectDecorations, the link pass, the writer. 1 or a status.
int v_pdf_page_to_svg(fz_context* ctx, fz_document* doc, int page, int dpi, int flags, int reuseImages,
                      fz_output* out);

#endif
