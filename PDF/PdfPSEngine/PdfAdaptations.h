// The PDF library as the engine uses it: a library context whose large
// requests live in huge-memory blocks, the error mapping onto statuses, the
// byte routines over blocks, image XObjects and image decoding for
// redaction. Library types are forward-declared so including this stays
// cheap.
#ifndef VK_PDF_ADAPTATIONS_H
#define VK_PDF_ADAPTATIONS_H

#include <stddef.h>
#include <stdint.h>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_pixmap fz_pixmap;
typedef struct fz_image fz_image;
typedef struct fz_document fz_document;
typedef struct fz_colorspace fz_colorspace;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct fz_stream fz_stream;
typedef struct fz_output fz_output;
typedef struct fz_device fz_device;
typedef struct fz_font fz_font;
typedef struct x509_store_st X509_STORE;
typedef struct pkcs7_st PKCS7;
typedef struct bio_st BIO;
}
#include <string>

// Requests of at least this many bytes go to the huge-memory service.
constexpr size_t kVPdfHugeThreshold = size_t(1) << 20;

// Private error codes, above the library's own range: a refusal for the
// memory limit, and a kernel status carried beside the error.
// A damaged or overlong flate stream has a class of its own as well.
enum : int { V_FZ_ERROR_MEMORY_LIMIT = 100, V_FZ_ERROR_STATUS = 101, V_FZ_ERROR_DAMAGED_STREAM = 102 };
// The most bytes one flate stream may give (a setting per context); a flate
// stream over another may give no more than a single deflate pass can make
// of the raw bytes beneath them, past this allowance.
constexpr uint64_t kVPdfInflateLimit = uint64_t(1) << 30;
constexpr uint64_t kVPdfNestedInflateAllowance = uint64_t(64) << 20;

// A context over our allocator and locks, warnings discarded. Null with
// *status set when even that cannot be made. Drop clones first.
fz_context* v_pdf_new_context(size_t storeMax, int* status);
void v_pdf_drop_context(fz_context* ctx);
// Test and bench hook: requests from this size up go to huge memory.
void v_pdf_set_huge_threshold(fz_context* ctx, size_t bytes);

// The huge-memory block behind bytes the context handed out (a pixmap's
// samples), or null. Detach hands the block to the caller: the library's
// later free of those bytes then leaves it alone.
void* v_pdf_huge_block_of(fz_context* ctx, const void* bytes);
void* v_pdf_detach_huge_block(fz_context* ctx, const void* bytes);
int64_t v_pdf_live_huge_blocks(fz_context* ctx);
// The context keeps a few freed blocks for reuse; this gives them back.
void v_pdf_release_cached_blocks(fz_context* ctx);

// The flate decoder marks the context when it meets damaged data or stops a
// stream at its bound; entries clear the mark, run, and look.
void v_pdf_note_damaged_stream(fz_context* ctx);
int v_pdf_damaged_stream_seen(fz_context* ctx);
void v_pdf_clear_damaged_stream(fz_context* ctx);
// 0 restores kVPdfInflateLimit.
uint64_t v_pdf_inflate_limit(fz_context* ctx);
void v_pdf_set_inflate_limit(fz_context* ctx, uint64_t bytes);
// Raises a kernel status: VK_ERR_MEMORY_LIMIT as the limit code, others
// carried with V_FZ_ERROR_STATUS. Only inside fz_try.
[[noreturn]] void v_pdf_throw_status(fz_context* ctx, int status, const char* message);
// The status for the error just caught: carried status, -1 for memory
// (-1905 when the allocator was refused for the limit), -1905 for the limit
// code, -728 otherwise. Clears what it read.
int v_pdf_status_from_error(fz_context* ctx);

// The calling thread's stop check (null: none). Page loops ask it between
// pages; drawing asks it now and then inside steps that repeat without
// bound (a tiling of tiny step), which then raise VK_ERR_USER_ABORT.
typedef int (*VPdfStopPoll)(void* user);
void v_pdf_set_stop_poll(VPdfStopPoll poll, void* user);
// 1 to go on, else the check's answer (asked now).
int v_pdf_stop_status(void);
// Marks drawing on this thread with ctx and its cookie's abort word, so a
// stop inside it can be raised: the word is then set and stopped holds the
// status.
struct VPdfStoppableDraw {
  VPdfStoppableDraw(fz_context* ctx, int* abortWord);
  ~VPdfStoppableDraw();
  VPdfStoppableDraw(const VPdfStoppableDraw&) = delete;
  VPdfStoppableDraw& operator=(const VPdfStoppableDraw&) = delete;
  fz_context* ctx;
  int* abortWord;
  int stopped = 1;
  VPdfStoppableDraw* previous;
};

// Byte routines over a block (they walk sample windows).
void huge_memory_copy_out(void* destination, void* block, uint64_t count);
void huge_memory_copy_in(void* block, uint64_t offset, const void* source, uint64_t count);
void huge_memory_fill(void* block, uint64_t offset, int byte, uint64_t count);
// A new block holding the first bytes of the old one; the old one is
// released only when the copy succeeded. Null with *status on failure, the
// old block then untouched.
void* huge_memory_resize(void* block, uint64_t oldSize, uint64_t newSize, int* status);
// As huge_memory_resize; a new size of 0 gives null and -13, block kept.
void* fz_resize_samples_ptr(fz_context* ctx, void* block, uint64_t oldSize, uint64_t newSize, int* status);

// Straight alpha: colour bytes times 65280 / alpha, shifted down by 8
// (0 where alpha is 0). The library has no such call.
void fz_unmultiply_pixmap(fz_context* ctx, fz_pixmap* pix);

// Image XObject for an image (mask flag: write it as an ImageMask).
pdf_obj* v_pdf_add_image(fz_context* ctx, pdf_document* doc, fz_image* image, int mask);

// Full-size pixmap of an image for the caller. keepMaskBits set: an image
// mask keeps its stored bits (painted samples get alpha 0).
fz_pixmap* v_decode_image_pixmap(fz_context* ctx, fz_image* image, int keepMaskBits);

// The render route: page (0-based) at dpi into a new pixmap of the colour
// space (null: RGB), cleared as the engine clears it. 1 or a status.
int v_render_page(fz_context* ctx, fz_document* doc, int page, float dpi, fz_colorspace* colorspace,
                  int alpha, fz_pixmap** out);
// The same in bands of bandHeight rows (0: one pass), each drawn as a band
// pixmap of its own over the page pixmap's bytes.
int v_render_page_in_bands(fz_context* ctx, fz_document* doc, int page, float dpi, fz_colorspace* colorspace,
                           int alpha, int bandHeight, fz_pixmap** out);

// Tolerant loading, run once after opening: objects whose offset lies
// outside the file become null, and (unless the file is encrypted) stream
// Lengths that do not end at "endstream" are corrected in the dictionaries.
// Raises only a "try later" error.
void v_pdf_tolerate_xref(fz_context* ctx, pdf_document* doc);
// Opens a PDF over the stream (which the caller keeps and drops after the
// document) and runs the pass above. Null with *status on failure.
pdf_document* v_pdf_open_tolerant(fz_context* ctx, fz_stream* stream, int* status);

// A read stream over a redirected PDF file handle (V_PdfFileRedirected*);
// read and seek failures raise errors carrying the handle's status. With
// ownsHandle set, dropping the stream closes the handle.
fz_stream* v_pdf_open_redirected_stream(fz_context* ctx, intptr_t handle, int ownsHandle);
// An output over a redirected handle: write, seek, tell, and reopening as a
// stream from the start. With ownsHandle set, closing (or dropping) the output
// closes the handle; otherwise the caller closes it after the drop.
fz_output* v_pdf_new_redirected_output(fz_context* ctx, intptr_t handle, int ownsHandle);

// A device that passes everything to target but leaves out text characters
// already drawn with the same code on the same line within half a unit of x.
fz_device* v_pdf_new_duplicate_filter_device(fz_context* ctx, fz_device* target);
// UTF-8 text of a page (0-based) through the filter above into the library's
// text extraction: 1 and *text (NUL-terminated, the caller frees it with
// fz_free), or a status and null.
int v_pdf_page_text(fz_context* ctx, fz_document* doc, int pageIndex, char** text);

// Form field values, stored on the head of the field group (the nearest of
// the field and its ancestors with a name). These raise library errors.
// Toggle: turns a check box or radio button off (AS and V Off, unless a
// radio button with NoToggleToOff) or on (its first "on" appearance state,
// siblings off; V becomes that state).
void v_pdf_toggle_widget(fz_context* ctx, pdf_document* doc, pdf_obj* widget);
// Sets V from UTF-8 text (null: empty): a name for buttons, else a text
// string (UTF-16BE behind FE FF unless all ASCII); marks the field's widgets
// for appearance regeneration.
void v_pdf_set_field_value(fz_context* ctx, pdf_document* doc, pdf_obj* field, const char* text);
// A choice field's selected options: V a string for one, an array for
// others; I removed; widgets marked for regeneration. Null widget: nothing.
void v_pdf_choice_widget_set_value(fz_context* ctx, pdf_document* doc, pdf_obj* widget, int n, const char* options[]);

// Our own mark for widgets whose appearance must be made again, kept beside
// the document (the library's dirty flags are left alone). Forget a
// document's marks before dropping it.
void v_pdf_mark_for_regeneration(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
int v_pdf_needs_regeneration(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
void v_pdf_clear_regeneration(fz_context* ctx, pdf_document* doc, pdf_obj* obj);
void v_pdf_forget_regeneration_marks(pdf_document* doc);
// Makes the document's drop forget its marks and its annotation-font links.
void v_pdf_forget_marks_on_drop(pdf_document* doc);

// Fonts named but not embedded, from the installed fonts (fontconfig): the
// family or a metric-compatible stand-in fontconfig holds for it, else null
// so the library's own substitutes serve. The CJK and fallback loaders
// installed beside it give null. Install: 1, or VK_ERR_INVALID_PARAMETER.
fz_font* engine_load_system_font(fz_context* ctx, const char* name, int bold, int italic, int needsExactMetrics);
fz_font* engine_load_system_cjk_font(fz_context* ctx, const char* name, int ordering, int serif);
fz_font* engine_load_system_fallback_font(fz_context* ctx, int script, int language, int serif, int bold, int italic);
int v_pdf_install_system_fonts(fz_context* ctx);
// The serif class of a face from its OS/2 family class: 0 sans-serif,
// 1 serif, 2 unknown; symbolic and script faces flagged.
int v_font_serif_class(fz_context* ctx, fz_font* font, int* symbolic, int* script);

// The search for an installed face that covers a character: the wanted
// style (bits 0-1 serif preference 0 sans, 1 serif, 2 any; 4 bold; 8
// italic) and the best font so far, which the request owns.
struct VCompatibleFontRequest {
  fz_context* ctx;
  uint8_t style;
  fz_font* best;
  int bestScore;
};
// Scores one candidate (8 bold matches, 4 italic matches, 2 serif class
// matches or any wanted, else 1 for an unknown class) and keeps the best:
// 2 to stop at 13 or more, 1 to go on, VK_ERR_NULL_POINTER for a null
// request or path, a status when the file is no font.
int compatible_font_found(void* request, const char* faceName, const char* path, int faceIndex);
// The installed faces covering the character, best first by fontconfig,
// each handed to found until it answers other than 1 (at most 64): its last
// answer, or a status. The drawing engine is not used here.
int EnumCompatibleFontData(void* drawingEngine, uint32_t codePoint, int bold, int italic, int serif,
                           int (*found)(void*, const char*, const char*, int), void* request);
// The best installed font for the character and style (caller owns), or null.
fz_font* load_compatible_font(fz_context* ctx, uint32_t codePoint, int bold, int italic, int serif);

// A shaped glyph: id, flags (4: advance and offsets stored, 8: extents
// stored), the character (0 when shaped), the font, and positions and
// extents in units of the font size.
enum : uint8_t { kVGlyphSpace = 1, kVGlyphRightToLeft = 2, kVGlyphHasPosition = 4, kVGlyphHasExtents = 8 };
struct VGlyphEntry {
  uint16_t glyph;
  uint8_t flags;
  uint32_t character;
  fz_font* font;
  float advanceX, advanceY, offsetX, offsetY;
  float bearingX, bearingY, width, height;
  uint32_t cluster;  // byte offset of the shaped glyph's cluster in the run
};
// A growable array of glyph entries: 16 entries first (twice the first
// request when larger), then the larger of 3/2 the capacity and the need.
struct VGlyphArray {
  VGlyphEntry* entries;
  size_t count;
  size_t capacity;
};
void glyph_array_reserve(fz_context* ctx, VGlyphArray* array, size_t needed);
void glyph_array_free(fz_context* ctx, VGlyphArray* array);
// Shapes a UTF-8 run (length bytes) in the font and appends its glyphs;
// right-to-left forces that direction. The number appended; raises when the
// array cannot grow (its count then unchanged).
uint32_t v_convert_utf8_to_glyphs(fz_context* ctx, fz_font* font, const char* text, size_t length, VGlyphArray* array,
                                  int rightToLeft);

// One signature's verdict details: the signer certificate (version 1-3,
// hexadecimal serial, DER names and SHA-1 fingerprint, key, key usage in
// the engine's bits: digitalSignature 2 ... decipherOnly 0x200, validity in
// seconds since 1970 UTC). Strings are malloc'd; the record owns them.
// How a signature check failed (PdfSignatureResult::failureKind).
constexpr int kFailureCrypto = 2;     // the crypto library failed
constexpr int kFailureDigest = 3;     // the signed bytes' digest is not the signed one
constexpr int kFailureSignature = 4;  // the signature over the signed attributes is wrong
// What the byte range covers (PdfSignatureResult::coverage).
constexpr int kCoversDocument = 0;     // the whole file but the Contents string
constexpr int kCoversPart = 1;         // less than that, or ranges outside the file
constexpr int kCoversEarlierRevision = 2;  // a revision that later updates follow
struct PdfSignatureResult {
  int version;
  int detailsPresent;
  int failureKind;  // 0: nothing failed, or only the chain did not verify; else kFailure*
  int coverage;     // kCovers*
  char* issuerName;
  char* subjectName;
  char* serialNumber;
  char* issuerNameBytes;
  char* subjectNameBytes;
  char* fingerprint;
  char* publicKey;
  int keyBits;
  int keyUsage;
  int64_t validFrom;
  int64_t validTo;
};
// Frees the strings and clears the details-present flag.
void v_pdf_clear_signature_details(PdfSignatureResult* result);
// "\xHH" escapes of a one-line name turned into bytes.
std::string decode_dn_hex_escapes(const char* text);

// Verifies every signer of p7 over signedData against store (libcrypto bound
// at run time): 1 when all verify, else 0 with the reason in error.
int pkcs7_verify_signers(X509_STORE* store, PKCS7* p7, BIO* signedData, char* error, size_t errorSize,
                         PdfSignatureResult* result);
// A detached DER signature over data, its own certificates making the store
// (an integrity check: who signed is in the result, for the caller to judge):
// 1, 0, VK_ERR_NO_CRYPTO or VK_ERR_INVALID_PARAMETER.
int v_pkcs7_check_detached(const uint8_t* signature, size_t signatureLength, const uint8_t* data, size_t dataLength,
                           char* error, size_t errorSize, PdfSignatureResult* result);
// The same for a signature field of a document, over its ByteRange.
int v_pdf_check_signature(fz_context* ctx, pdf_document* doc, pdf_obj* signature, char* error, size_t errorSize,
                          PdfSignatureResult* result);

#endif
