// Markup annotations of pages as fixed-layout items: common properties,
// a per-kind record, coordinates in the rotated page space unless the
// caller asks for the page's own.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "PdfAdaptations.h"
#include "PdfAnnotExtraction.h"
#include "PdfAnnotReaders.h"
#include "PdfAnnotSession.h"
#include "PdfEngineBitmap.h"
#include "PdfEngineFrame.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace annot_extraction_detail {

using pdfannot::AnnotMatrix;

// Private bit that AnnotationPageSpace adds to the caller's flags in PageSpace, and which reaches
// the free text reader through space.flags. It must not collide with a public annotation flag.
constexpr int kPageRotatedFlag = 0x20000000;
constexpr int kFirstCapacity = 100;

// How one page's coordinates are mapped. The matrix counts only when hasMatrix is set; Matrix()
// returns null otherwise, which is how the readers learn that there is no mapping. The rotation is
// filled in even when no matrix is used.
struct PageSpace {
  AnnotMatrix matrix;
  bool hasMatrix = false;
  int rotation = 0;
  int flags = 0;
  const AnnotMatrix* Matrix() const { return hasMatrix ? &matrix : nullptr; }
};

AnnotMatrix FromFz(fz_matrix m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }
fz_matrix ToFz(const AnnotMatrix& m) { return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f); }

// True for a pure rotation without scale or mirroring, but not for 0 or 180 degrees, because b and
// c must both be non-zero. (0, 1, -1, 0) passes; the identity and (-1, 0, 0, -1) do not.
bool MatrixIsRotation(const fz_matrix& m) {
  return m.b != 0 && m.c != 0 && std::fabs(m.b + m.c) < 0.01 && std::fabs(m.a - m.d) < 0.01 &&
         std::fabs(m.a * m.a + m.b * m.b - 1) < 0.01;
}

// The rotated page box moved to the origin; none for an unrotated page at (0, 0).
PageSpace AnnotationPageSpace(fz_context* ctx, pdf_page* page, int flags) {
  PageSpace space;
  space.flags = flags;
  space.rotation = pdfengine::GetPageRotation(ctx, page->obj);
  // The caller wants the page's own coordinates, so no matrix is set, yet the rotation is already
  // stored for the stamp code.
  if (flags & PDF_ENGINE_ANNOT_PAGE_SPACE) return space;
  fz_rect box;
  fz_matrix ignored;
  pdf_page_obj_transform(ctx, page->obj, &box, &ignored);
  // Rounds to the nearest quarter turn: 90 gives 135 / 90 = 1 and 270 gives 315 / 90 = 3.
  const int quarter = (space.rotation + 45) / 90;
  fz_matrix m = fz_identity;
  if (quarter % 4 != 0) {
    // PDF page rotation is clockwise, hence the negative angle. A 612 x 792 page turned by 90
    // lands on x 0..792, y -612..0, and the translation by (0, 612) brings it back to the origin.
    m = fz_rotate(-90.0f * quarter);
    const fz_rect turned = fz_transform_rect(box, m);
    m = fz_concat(m, fz_translate(-turned.x0, -turned.y0));
    space.flags |= kPageRotatedFlag;
  } else if (box.x0 != 0 || box.y0 != 0) {
    // An unrotated page with an offset box is only shifted, and kPageRotatedFlag stays clear.
    m = fz_translate(-box.x0, -box.y0);
  } else {
    return space;
  }
  space.matrix = FromFz(m);
  space.hasMatrix = true;
  return space;
}

// Maps the subtype to a kind, or -1 for subtypes that are not extracted. The index in names is
// returned as the kind itself, so the order of the table must follow the PDF_ENGINE_ANNOT_
// constants.
int KindOf(fz_context* ctx, pdf_obj* annot) {
  const char* subtype = pdf_dict_get_name(ctx, annot, PDF_NAME(Subtype));
  if (!subtype || !*subtype) return -1;
  static const char* const names[] = {"text",     "freetext", "line",    "square",    "circle",   "polyline", "polygon",
                                      "ink",      "highlight", "underline", "strikeout", "squiggly", "stamp"};
  for (int i = 0; i < 13; ++i) {
    if (strcasecmp(subtype, names[i])) continue;
    if (i == PDF_ENGINE_ANNOT_SQUARE) {
      const char* it = pdf_to_name(ctx, pdf_dict_gets(ctx, annot, "IT"));
      // A square with this intent is handled as a stamp from here on. Comparing 12 bytes includes
      // the terminator, so the match is exact, while the subtype above is matched without regard
      // to case.
      if (it && strlen(it) == 11 && !memcmp(it, "SquareImage", 12)) return PDF_ENGINE_ANNOT_STAMP;
    }
    return i;
  }
  return -1;
}

// Writes "number generation", such as "12 0", into a block the item owns. A direct object has no
// number and would give "0 0".
char* ReferenceText(fz_context* ctx, pdf_obj* obj) {
  auto* text = static_cast<char*>(V_LocalAllocInit(20, 1, VK_SRC));
  if (!text) fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for a reference");
  snprintf(text, 20, "%d %d", pdf_to_num(ctx, obj), pdf_to_gen(ctx, obj));
  return text;
}

// Throws instead of returning null. Callers store the result in item->kindInfo at once, so that
// ReleaseItem can find the record if a later reader throws.
template <typename T>
T* NewKindRecord(fz_context* ctx) {
  auto* record = static_cast<T*>(V_LocalAllocInit(1, sizeof(T), VK_SRC));
  if (!record) fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for an annotation record");
  return record;
}

// Frees what the item owns but not the item, which lives inside the list's array. It must also
// cope with an item whose reading broke off half way, so fields that were never reached have to be
// null.
void ReleaseItem(PdfEngineAnnotation* item) {
  using pdfannot::release_block;
  using pdfannot::release_text;
  item->contents = release_text(item->contents);
  item->subject = release_text(item->subject);
  item->author = release_text(item->author);
  item->objectRef = release_text(item->objectRef);
  item->replyRef = release_text(item->replyRef);
  item->replyType = release_text(item->replyType);
  void* handle = item->appearanceHandle;
  item->appearanceHandle = nullptr;
  pdfengine::FreeAppearanceHandle(handle);
  void* info = item->kindInfo;
  // The record is detached before its parts are freed. It is null when reading failed before
  // ReadKindRecord made one.
  item->kindInfo = nullptr;
  if (!info) return;
  // The kind decides the cast, so item->kind must match the record that ReadKindRecord created for
  // it.
  switch (item->kind) {
    case PDF_ENGINE_ANNOT_TEXT: {
      auto* t = static_cast<PdfEngineTextAnnotInfo*>(info);
      t->state = release_text(t->state);
      t->stateModel = release_text(t->stateModel);
      break;
    }
    case PDF_ENGINE_ANNOT_FREETEXT:
      pdfannot::release_free_text_info_buffers(static_cast<PdfEngineFreeTextInfo*>(info));
      break;
    case PDF_ENGINE_ANNOT_LINE: {
      auto* l = static_cast<PdfEngineLineAnnotInfo*>(info);
      l->startLineEnding = release_text(l->startLineEnding);
      l->endLineEnding = release_text(l->endLineEnding);
      l->intent = release_text(l->intent);
      l->captionOffset = release_text(l->captionOffset);
      l->border.dashes = release_block(l->border.dashes);
      break;
    }
    case PDF_ENGINE_ANNOT_SQUARE:
      pdfannot::release_square_appearance_buffer(static_cast<PdfEngineSquareAnnotInfo*>(info));
      break;
    case PDF_ENGINE_ANNOT_CIRCLE:
      pdfannot::release_circle_appearance_buffer(static_cast<PdfEngineCircleAnnotInfo*>(info));
      break;
    case PDF_ENGINE_ANNOT_POLYLINE: {
      auto* p = static_cast<PdfEnginePolylineAnnotInfo*>(info);
      p->points = release_block(p->points);
      p->intent = release_text(p->intent);
      p->startLineEnding = release_text(p->startLineEnding);
      p->endLineEnding = release_text(p->endLineEnding);
      p->border.dashes = release_block(p->border.dashes);
      break;
    }
    case PDF_ENGINE_ANNOT_POLYGON: {
      auto* p = static_cast<PdfEnginePolygonAnnotInfo*>(info);
      p->points = release_block(p->points);
      p->intent = release_text(p->intent);
      p->border.dashes = release_block(p->border.dashes);
      break;
    }
    case PDF_ENGINE_ANNOT_INK: {
      auto* p = static_cast<PdfEngineInkAnnotInfo*>(info);
      p->points = release_block(p->points);
      p->strokeFlags = release_block(p->strokeFlags);
      p->border.dashes = release_block(p->border.dashes);
      break;
    }
    case PDF_ENGINE_ANNOT_HIGHLIGHT:
    case PDF_ENGINE_ANNOT_UNDERLINE:
    case PDF_ENGINE_ANNOT_STRIKEOUT:
    case PDF_ENGINE_ANNOT_SQUIGGLY: {
      auto* m = static_cast<PdfEngineMarkupAnnotInfo*>(info);
      m->points = release_block(m->points);
      break;
    }
    case PDF_ENGINE_ANNOT_STAMP:
      pdfannot::release_stamp_info_buffers(static_cast<PdfEngineStampAnnotInfo*>(info));
      break;
    default:
      break;
  }
  // The cases above free only the buffers inside the record; the record block itself goes here.
  V_LocalFree(info, VK_SRC);
}

// Square, circle and stamp appearances turned by their matrix: the
// rectangle becomes the un-rotated BBox size about the rectangle's centre.
void FitRotatedAppearance(fz_context* ctx, pdf_obj* ap, const fz_matrix& apMatrix, const PageSpace& space,
                          PdfEngineAnnotation* item) {
  fz_rect bbox = pdf_dict_get_rect(ctx, ap, PDF_NAME(BBox));
  if (space.hasMatrix) bbox = fz_transform_rect(bbox, ToFz(space.matrix));
  // Here w and h are the size of the box after turning, bw and bh the size before. A 100 x 50 BBox
  // under a 90 degree matrix has w = 50, h = 100, bw = 100, bh = 50.
  const fz_rect turned = fz_transform_rect(bbox, apMatrix);
  double w = turned.x1 - turned.x0, h = turned.y1 - turned.y0;
  double bw = std::fabs(bbox.x1 - bbox.x0), bh = std::fabs(bbox.y1 - bbox.y0);
  const double rw = item->rect[2] - item->rect[0], rh = item->rect[3] - item->rect[1];
  // The sizes may differ because the appearance is scaled into the rectangle. One common factor
  // taken from the widths is tried; the lower limits keep a degenerate box out of the division.
  if ((std::fabs(w - rw) > 1 || std::fabs(h - rh) > 1) && w > 0.1 && h > 0.1) {
    const double s = rw / w;
    if (std::fabs(rh) - h * s < 1) {
      w *= s;
      h *= s;
      bw *= s;
      bh *= s;
    }
  }
  // Only a turned box that now matches the rectangle within one unit on both sides changes it;
  // otherwise the rectangle is left as read. With the 100 x 50 BBox above, the rectangle 200 300
  // 250 400 becomes 175 325 275 375 about the same centre.
  if (std::fabs(w - rw) <= 1 && std::fabs(h - rh) <= 1) {
    // The centre is taken before rect[1] and rect[3] are overwritten.
    const double cy = (item->rect[1] + item->rect[3]) / 2;
    item->rect[0] += (rw - bw) / 2;
    item->rect[2] = item->rect[0] + bw;
    item->rect[1] = cy - bh / 2;
    item->rect[3] = cy + bh / 2;
  }
}

void ReadAppearance(fz_context* ctx, pdf_annot* annot, int kind, const PageSpace& space, int flags,
                    pdfengine::PdfAppearanceSession* session, PdfEngineAnnotation* item) {
  pdf_obj* ap = pdf_annot_ap(ctx, annot);
  // Without an appearance stream the item keeps its flag clear and gets neither a matrix nor a
  // handle.
  if (!pdf_is_stream(ctx, ap)) return;
  // ReadKindRecord tests this bit before it renders a stamp, so the appearance must be read before
  // the kind record.
  item->appearanceFlags |= 1;
  fz_matrix m = pdf_dict_get_matrix(ctx, ap, PDF_NAME(Matrix));
  if (MatrixIsRotation(m) &&
      (kind == PDF_ENGINE_ANNOT_SQUARE || kind == PDF_ENGINE_ANNOT_CIRCLE || kind == PDF_ENGINE_ANNOT_STAMP))
    FitRotatedAppearance(ctx, ap, m, space, item);
  // On a quarter-turned page the appearance turns with the page; the
  // BBox's lower-left corner stays where the old matrix put it.
  const bool handles = (flags & PDF_ENGINE_ANNOT_APPEARANCE_HANDLES) != 0;
  if (handles && space.hasMatrix && MatrixIsRotation(ToFz(space.matrix)) && pdf_dict_get(ctx, ap, PDF_NAME(BBox))) {
    const fz_rect bbox = pdf_dict_get_rect(ctx, ap, PDF_NAME(BBox));
    // fz_concat applies its left operand first: the appearance's own matrix, then the page's.
    fz_matrix turned = fz_concat(m, ToFz(space.matrix));
    const fz_rect before = fz_transform_rect(bbox, m);
    const fz_rect after = fz_transform_rect(bbox, turned);
    // Cancels the shift the page matrix brought in. For BBox 0 0 100 50, an identity matrix and a
    // 612 x 792 page turned by 90, the box lands on 0 512 50 612; f drops from 612 to 100 and the
    // box becomes 0 0 50 100.
    turned.e += before.x0 - after.x0;
    turned.f += before.y0 - after.y0;
    m = turned;
    // The open document (kept by the handles) carries the turned appearance.
    if (session) pdf_dict_put_matrix(ctx, ap, PDF_NAME(Matrix), m);
  }
  // The record stores b and c in swapped places compared with fz_matrix, so a reader of
  // appearanceMatrix must not copy it straight into one.
  const double values[6] = {m.a, m.c, m.b, m.d, m.e, m.f};
  memcpy(item->appearanceMatrix, values, sizeof values);
  if (handles && session) {
    // The handle covers the whole AP dictionary, not just the stream examined above.
    item->appearanceHandle = pdfengine::NewAppearanceHandle(pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(AP)),
                                                            session);
    if (!item->appearanceHandle) fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for an appearance handle");
  }
}

// The bitmap of a stamp's appearance at twice its size (plain stamps are left alone).
void RenderAnnotationBitmap(fz_context* ctx, pdf_page* page, pdf_annot* annot, const PageSpace& space,
                            PdfEngineAnnotation* item) {
  // Needs item->kindInfo to hold the stamp record already. The annotation, its appearance and the
  // page are edited for the rendering and put back afterwards.
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  pdfannot::StampDefinition spare;
  const pdfannot::StampDefinition* definition = pdfannot::find_stamp_definition(ctx, obj, &spare);
  // When the definition was built in spare, its name is a separate allocation. Only the style is
  // read after this, so the name can go at once.
  if (definition == &spare) fz_free(ctx, const_cast<char*>(spare.name));
  const bool fromDefinition = definition && definition->style != 0;
  if (definition && definition->style == 0) return;
  const bool turnPage = (space.flags & PDF_ENGINE_ANNOT_PAGE_SPACE) || fromDefinition;
  pdf_obj* ap = pdf_annot_ap(ctx, annot);
  // The old values are kept by reference, since the puts below would otherwise drop them. A null
  // here means the key was absent, and restoring then deletes it.
  pdf_obj* oldRect = pdf_keep_obj(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Rect)));
  pdf_obj* oldMatrix = pdf_keep_obj(ctx, pdf_dict_get(ctx, ap, PDF_NAME(Matrix)));
  pdf_obj* oldRotate = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Rotate)));
  const fz_rect bbox = pdf_dict_get_rect(ctx, ap, PDF_NAME(BBox));
  const bool normalise = !fz_is_empty_rect(bbox);
  fz_pixmap* pix = nullptr;
  fz_var(pix);
  fz_try(ctx) {
    // With Rect equal to BBox and an identity Matrix, the appearance is drawn unscaled and
    // unturned. An empty BBox gives no usable rectangle, so the annotation is then rendered as it
    // stands.
    if (normalise) {
      pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), bbox);
      pdf_dict_put_matrix(ctx, ap, PDF_NAME(Matrix), fz_identity);
    }
    // A page rotation would turn the bitmap as well, so it is suspended for the rendering.
    if (turnPage && space.rotation != 0) pdf_dict_put_int(ctx, page->obj, PDF_NAME(Rotate), 0);
    // Two pixels per unit with an alpha channel: a 100 x 50 BBox gives about 200 x 100 pixels.
    pix = pdf_new_pixmap_from_annot(ctx, annot, fz_scale(2, 2), fz_device_rgb(ctx), nullptr, 1);
  }
  // The restore has to run on failure too, because the document stays open in the session and its
  // handles would otherwise see the edited dictionaries. The Matrix put back may be the one
  // ReadAppearance has just turned.
  fz_always(ctx) {
    auto restore = [&](pdf_obj* dict, pdf_obj* key, pdf_obj* old) {
      if (old)
        pdf_dict_put(ctx, dict, key, old);
      else
        pdf_dict_del(ctx, dict, key);
    };
    if (normalise) {
      restore(obj, PDF_NAME(Rect), oldRect);
      restore(ap, PDF_NAME(Matrix), oldMatrix);
    }
    // The condition must mirror the one in the try block, or Rotate would be changed where it was
    // never replaced.
    if (turnPage && space.rotation != 0) restore(page->obj, PDF_NAME(Rotate), oldRotate);
    pdf_drop_obj(ctx, oldRect);
    pdf_drop_obj(ctx, oldMatrix);
    pdf_drop_obj(ctx, oldRotate);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
  auto* stamp = static_cast<PdfEngineStampAnnotInfo*>(item->kindInfo);
  BITMAPHANDLE* bitmap = nullptr;
  const int status = pdfengine::PixmapToBitmapHandle(ctx, pix, &bitmap);
  // The pixmap is dropped before the status is checked, so that the throw below does not lose it.
  fz_drop_pixmap(ctx, pix);
  if (status < 1) v_pdf_throw_status(ctx, status, "PixmapToBitmapHandle failed");
  stamp->bitmap = bitmap;
  // A rendered stamp carries no contents text. ReadItem reads Contents before the kind record,
  // which is why it can be cleared here.
  item->contents = pdfannot::release_text(item->contents);
  // Only 90 and 270 exchange width and height; for 180 the quotient is even and the rectangle
  // stays.
  if (fromDefinition && !(space.flags & PDF_ENGINE_ANNOT_PAGE_SPACE) && space.rotation != 0 &&
      (space.rotation / 90) % 2 == 1) {
    // The text rectangle is used when it has a width, the item's own rectangle otherwise.
    void* field = stamp->text.rect[0] != stamp->text.rect[2] ? static_cast<void*>(stamp->text.rect)
                                                              : static_cast<void*>(item->rect);
    double r[4];
    memcpy(r, field, sizeof r);
    const double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
    const double w = r[2] - r[0], h = r[3] - r[1];
    // Swaps the sides about the centre: 0 0 100 50 becomes 25 -25 75 75.
    const double turned[4] = {cx - h / 2, cy - w / 2, cx + h / 2, cy + w / 2};
    memcpy(field, turned, sizeof turned);
  }
}

// Readers into fields of the packed records go through aligned locals.
int Points(fz_context* ctx, pdf_obj* obj, const char* key, int32_t* count, void* points, void* flags,
           const AnnotMatrix* pm) {
  PdfEnginePoint* p = nullptr;
  int32_t* f = nullptr;
  int32_t n = 0;
  int status = 1;
  pdfannot::read_point_arrays(ctx, obj, key, &n, &p, flags ? &f : nullptr, &status, pm);
  // The pointers are stored whatever the status is, so ReleaseItem also frees what a failed read
  // had allocated.
  memcpy(points, &p, sizeof p);
  if (flags) memcpy(flags, &f, sizeof f);
  *count = n;
  return status;
}

// The targets are void* because the char* fields lie in a packed record and may be misaligned;
// memcpy writes them safely on every platform.
void Endings(fz_context* ctx, pdf_obj* obj, void* startField, void* endField) {
  char *start = nullptr, *end = nullptr;
  pdfannot::read_line_endings(ctx, obj, &start, &end);
  memcpy(startField, &start, sizeof start);
  memcpy(endField, &end, sizeof end);
}

char* Intent(fz_context* ctx, pdf_obj* obj) {
  char* text = nullptr;
  pdfannot::read_intent(ctx, obj, &text);
  return text;
}

// Creates the record for the kind, attaches it to the item and fills it. A result below 1 makes
// ExtractPageAnnotations give up the page. It relies on the rectangle, opacity, contents and
// appearance flag that ReadItem has set, and some kinds change these again.
int ReadKindRecord(fz_context* ctx, pdf_document* doc, pdf_page* page, pdf_annot* annot, int kind,
                   const PageSpace& space, int flags, PdfEngineAnnotation* item) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  const AnnotMatrix* pm = space.Matrix();
  int status = 1;
  switch (kind) {
    case PDF_ENGINE_ANNOT_TEXT: {
      auto* t = NewKindRecord<PdfEngineTextAnnotInfo>(ctx);
      item->kindInfo = t;
      t->structSize = sizeof *t;
      pdf_obj* open = pdf_dict_get(ctx, obj, PDF_NAME(Open));
      // An absent Open entry counts as open.
      t->open = open ? pdf_to_bool(ctx, open) : 1;
      const fz_rect r = pdf_to_rect(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Rect)));
      if (!pm) {
        t->anchorX = (r.x0 + r.x1) / 2;
        t->anchorY = (r.y0 + r.y1) / 2;
      } else {
        // On a mapped page the icon keeps its upright size, so only the upper left corner is
        // transformed and half the size is added afterwards. Rect 100 700 120 720 on a 612 x 792
        // page turned by 90 has its corner at (720, 512) and its anchor at (730, 502).
        const fz_point corner = fz_transform_point(fz_make_point(r.x0, r.y1), ToFz(*pm));
        t->anchorX = corner.x + (r.x1 - r.x0) / 2;
        t->anchorY = corner.y - (r.y1 - r.y0) / 2;
      }
      t->state = pdfannot::pdf_text_copy(ctx, pdf_dict_gets(ctx, obj, "State"));
      t->stateModel = pdfannot::pdf_text_copy(ctx, pdf_dict_gets(ctx, obj, "StateModel"));
      t->iconIndex = pdfannot::text_annot_icon_index(ctx, obj);
      pdfannot::read_annot_color(ctx, obj, &t->color, &status);
      break;
    }
    case PDF_ENGINE_ANNOT_FREETEXT: {
      auto* f = NewKindRecord<PdfEngineFreeTextInfo>(ctx);
      item->kindInfo = f;
      // The reader works on aligned copies. Its opacity starts at 1.0 and replaces the one
      // ReadItem took from the annotation.
      double opacity = 1.0, rect[4];
      memcpy(rect, item->rect, sizeof rect);
      pdfannot::read_free_text_properties(ctx, doc, obj, f, pm, space.rotation, space.flags, &status, nullptr,
                                          &opacity, rect);
      item->opacity = opacity;
      // Text taken from the rich text wins over Contents, so the copy made by ReadItem must be
      // released first.
      if (char* plain = pdfannot::rich_text_plain_text(ctx, obj)) {
        item->contents = pdfannot::release_text(item->contents);
        item->contents = plain;
      }
      break;
    }
    case PDF_ENGINE_ANNOT_LINE: {
      auto* l = NewKindRecord<PdfEngineLineAnnotInfo>(ctx);
      item->kindInfo = l;
      l->structSize = sizeof *l;
      pdf_obj* points = pdf_dict_get(ctx, obj, PDF_NAME(L));
      // Both end points need four numbers; with a shorter array they keep their initial values.
      if (pdf_array_len(ctx, points) > 3) {
        PdfEnginePoint ends[2] = {{pdf_array_get_real(ctx, points, 0), pdf_array_get_real(ctx, points, 1)},
                                  {pdf_array_get_real(ctx, points, 2), pdf_array_get_real(ctx, points, 3)}};
        pdfannot::transform_double_points(pm, ends, 2);
        l->start = ends[0];
        l->end = ends[1];
      }
      l->border.structSize = sizeof l->border;
      pdfannot::read_border_style(ctx, obj, &l->border, &status, kind);
      Endings(ctx, obj, &l->startLineEnding, &l->endLineEnding);
      l->intent = Intent(ctx, obj);
      if (pdf_obj* co = pdf_dict_gets(ctx, obj, "CO")) {
        char* text = nullptr;
        pdfannot::name_to_text(ctx, co, &text);
        l->captionOffset = text;
      }
      // The leader values pass through pdf_to_int, so fractions in the document are not preserved.
      l->leaderLength = pdf_to_int(ctx, pdf_dict_gets(ctx, obj, "LL"));
      l->leaderExtension = pdf_to_int(ctx, pdf_dict_gets(ctx, obj, "LLE"));
      l->leaderOffset = pdf_to_int(ctx, pdf_dict_gets(ctx, obj, "LLO"));
      pdf_obj* cap = pdf_dict_gets(ctx, obj, "Cap");
      // Anything but a real boolean leaves the caption field untouched.
      if (pdf_is_bool(ctx, cap)) l->caption = pdf_to_bool(ctx, cap);
      pdfannot::read_interior_color(ctx, obj, &l->interior, &status);
      break;
    }
    case PDF_ENGINE_ANNOT_SQUARE: {
      auto* s = NewKindRecord<PdfEngineSquareAnnotInfo>(ctx);
      item->kindInfo = s;
      double box[4];
      // Starts from the item's rectangle, already mapped to page space and perhaps refitted by
      // FitRotatedAppearance. The RD insets change only the copy, so item->rect remains the outer
      // rectangle.
      memcpy(box, item->rect, sizeof box);
      pdfannot::apply_annot_rd(ctx, obj, box, pm);
      memcpy(s->rect, box, sizeof box);
      pdfannot::read_square_annot_properties(ctx, obj, s, &status);
      break;
    }
    case PDF_ENGINE_ANNOT_CIRCLE: {
      auto* c = NewKindRecord<PdfEngineCircleAnnotInfo>(ctx);
      item->kindInfo = c;
      pdfannot::read_circle_annot_properties(ctx, obj, c, &status, pm);
      break;
    }
    case PDF_ENGINE_ANNOT_POLYLINE: {
      auto* p = NewKindRecord<PdfEnginePolylineAnnotInfo>(ctx);
      item->kindInfo = p;
      p->structSize = sizeof *p;
      status = Points(ctx, obj, "Vertices", &p->pointCount, &p->points, nullptr, pm);
      // An early return leaks nothing, as the record already hangs on the item.
      if (status < 1) return status;
      p->intent = Intent(ctx, obj);
      Endings(ctx, obj, &p->startLineEnding, &p->endLineEnding);
      pdfannot::read_border_style(ctx, obj, &p->border, &status, kind);
      pdfannot::read_interior_color(ctx, obj, &p->interior, &status);
      break;
    }
    case PDF_ENGINE_ANNOT_POLYGON: {
      auto* p = NewKindRecord<PdfEnginePolygonAnnotInfo>(ctx);
      item->kindInfo = p;
      p->structSize = sizeof *p;
      status = Points(ctx, obj, "Vertices", &p->pointCount, &p->points, nullptr, pm);
      if (status < 1) return status;
      p->intent = Intent(ctx, obj);
      pdfannot::read_border_effect(ctx, obj, &p->cloudy, &p->cloudIntensity);
      pdfannot::read_border_style(ctx, obj, &p->border, &status, kind);
      pdfannot::read_interior_color(ctx, obj, &p->interior, &status);
      break;
    }
    case PDF_ENGINE_ANNOT_INK: {
      auto* p = NewKindRecord<PdfEngineInkAnnotInfo>(ctx);
      item->kindInfo = p;
      p->structSize = sizeof *p;
      const char* it = pdf_to_name(ctx, pdf_dict_gets(ctx, obj, "IT"));
      // Highlighter ink with full opacity would hide what lies under it, so it is shown at one
      // half. A lower opacity from the document is respected.
      if (it && !strcmp(it, "InkHighlight") && item->opacity == 1.0) item->opacity = 0.5;
      status = Points(ctx, obj, "InkList", &p->pointCount, &p->points, &p->strokeFlags, pm);
      if (status < 1) return status;
      pdfannot::read_border_style(ctx, obj, &p->border, &status, kind);
      break;
    }
    case PDF_ENGINE_ANNOT_HIGHLIGHT:
    case PDF_ENGINE_ANNOT_UNDERLINE:
    case PDF_ENGINE_ANNOT_STRIKEOUT:
    case PDF_ENGINE_ANNOT_SQUIGGLY: {
      auto* m = NewKindRecord<PdfEngineMarkupAnnotInfo>(ctx);
      item->kindInfo = m;
      m->structSize = sizeof *m;
      status = Points(ctx, obj, "QuadPoints", &m->pointCount, &m->points, nullptr, pm);
      if (status < 1) return status;
      pdfannot::read_annot_color(ctx, obj, &m->color, &status);
      // A colour that cannot be read does not fail a highlight, while for the other three markup
      // kinds its status is returned.
      if (kind == PDF_ENGINE_ANNOT_HIGHLIGHT) status = 1;
      break;
    }
    case PDF_ENGINE_ANNOT_STAMP: {
      auto* s = NewKindRecord<PdfEngineStampAnnotInfo>(ctx);
      item->kindInfo = s;
      s->text.structSize = sizeof *s;
      // With neither BS nor Border a stamp has no border, which differs from the usual PDF default
      // of a solid line one unit wide.
      if (!pdf_dict_get(ctx, obj, PDF_NAME(BS)) && !pdf_dict_get(ctx, obj, PDF_NAME(Border)))
        s->text.border.style = PDF_ENGINE_BORDER_NONE;
      s->text.backgroundAbsent = 1;
      s->text.rotation = pdf_dict_get_int(ctx, obj, PDF_NAME(Rotate));
      // In the rotated page space the angle is relative to the page: a stamp with Rotate 90 on a
      // page turned by 90 gets 0, and one with Rotate 0 gets -90.
      if (!(space.flags & PDF_ENGINE_ANNOT_PAGE_SPACE)) s->text.rotation -= space.rotation;
      size_t length = 0;
      pdf_obj* name = pdf_dict_get(ctx, obj, PDF_NAME(Name));
      // Name is accepted as a string too, although PDF defines it as a name.
      if (pdf_is_name(ctx, name)) s->name = pdfannot::copy_kernel_text(pdf_to_name(ctx, name));
      else if (pdf_is_string(ctx, name)) s->name = pdfannot::pdf_text_copy(ctx, name);
      (void)length;
      s->verticalAlignment = 4;
      // Comes last because the rendering fills the record's bitmap and may clear the contents or
      // turn a rectangle.
      if ((flags & PDF_ENGINE_ANNOT_RENDER_STAMPS) && (item->appearanceFlags & 1))
        RenderAnnotationBitmap(ctx, page, annot, space, item);
      break;
    }
    default:
      break;
  }
  return status;
}

// ModDate is preferred and M is the fallback; 0 means that neither is a string.
int64_t ModificationTime(fz_context* ctx, pdf_obj* obj) {
  pdf_obj* date = pdf_dict_get(ctx, obj, PDF_NAME(ModDate));
  if (!pdf_is_string(ctx, date)) date = pdf_dict_get(ctx, obj, PDF_NAME(M));
  if (!pdf_is_string(ctx, date)) return 0;
  // Two bytes are skipped for the usual "D:" prefix, without checking that they are one. The
  // length test keeps the pointer inside the string.
  const char* text = pdf_to_str_buf(ctx, date);
  // The date's own zone counts, as for the document's dates.
  return strlen(text) >= 2 ? pdfengine::PdfDateToTime(text + 2) : 0;
}

// The order matters: the rectangle is set before ReadAppearance may refit it, and both are
// finished before ReadKindRecord copies from the item. The kind is stored early so that
// ReleaseItem can choose the right cast after a throw.
void ReadItem(fz_context* ctx, pdf_document* doc, pdf_page* page, pdf_annot* annot, int kind, int pageNumber,
              const PageSpace& space, int flags, pdfengine::PdfAppearanceSession* session, PdfEngineAnnotation* item,
              int* status) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  fz_rect rect = pdf_to_rect(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Rect)));
  if (space.hasMatrix) rect = fz_transform_rect(rect, ToFz(space.matrix));
  item->kind = kind;
  item->pageNumber = pageNumber;
  item->rect[0] = rect.x0;
  item->rect[1] = rect.y0;
  item->rect[2] = rect.x1;
  item->rect[3] = rect.y1;
  // CA is preferred to FillOpacity. A missing value, or one that is not a number, means fully
  // opaque.
  pdf_obj* ca = pdf_dict_get(ctx, obj, PDF_NAME(CA));
  if (!ca) ca = pdf_dict_gets(ctx, obj, "FillOpacity");
  item->opacity = pdf_is_number(ctx, ca) ? pdf_to_real(ctx, ca) : 1.0;
  item->flags = pdf_dict_get_int(ctx, obj, PDF_NAME(F));
  item->modTime = ModificationTime(ctx, obj);
  ReadAppearance(ctx, annot, kind, space, flags, session, item);
  // Only a text annotation without any Contents entry gets the default "Note"; an entry that is
  // present is copied as it is.
  pdf_obj* contents = pdf_dict_get(ctx, obj, PDF_NAME(Contents));
  if (contents)
    item->contents = pdfannot::pdf_text_copy(ctx, contents);
  else if (kind == PDF_ENGINE_ANNOT_TEXT)
    item->contents = pdfannot::copy_kernel_text("Note");
  item->author = pdfannot::pdf_text_copy(ctx, pdf_dict_get(ctx, obj, PDF_NAME(T)));
  item->subject = pdfannot::pdf_text_copy(ctx, pdf_dict_gets(ctx, obj, "Subj"));
  pdf_obj* rt = pdf_dict_gets(ctx, obj, "RT");
  if (pdf_is_name(ctx, rt)) item->replyType = pdfannot::copy_kernel_text(pdf_to_name(ctx, rt));
  item->objectRef = ReferenceText(ctx, obj);
  pdf_obj* irt = pdf_dict_get(ctx, obj, PDF_NAME(IRT));
  // Only an indirect IRT can be named by number, so a missing or direct one leaves replyRef unset.
  if (pdf_to_num(ctx, irt) > 0) item->replyRef = ReferenceText(ctx, irt);
  *status = ReadKindRecord(ctx, doc, page, annot, kind, space, flags, item);
}

// Grows the page's item array by doubling, new part zeroed.
bool GrowItems(PdfEngineAnnotation** items, int* capacity) {
  const size_t old = size_t(*capacity) * sizeof(PdfEngineAnnotation);
  void* grown = V_LocalReallocInit(*items, old, old * 2, VK_SRC);
  // On failure neither *items nor *capacity is changed, so the caller's cleanup still works on the
  // old array.
  if (!grown) return false;
  *items = static_cast<PdfEngineAnnotation*>(grown);
  *capacity *= 2;
  return true;
}

// Reads one page into pageList, all or nothing: 1 on success, even with no items, and otherwise an
// error with the list already emptied.
int ExtractPageAnnotations(fz_context* ctx, pdf_document* doc, pdf_page* page, int pageNumber, int flags,
                           pdfengine::PdfAppearanceSession* session, PdfEngineAnnotationList* pageList) {
  int capacity = kFirstCapacity;
  auto* items = static_cast<PdfEngineAnnotation*>(V_LocalAllocInit(capacity, sizeof(PdfEngineAnnotation), VK_SRC));
  if (!items) return VK_ERR_NO_MEMORY;
  pageList->items = items;
  pageList->count = 0;
  int status = 1;
  // All three are changed inside fz_try and read in fz_catch.
  fz_var(status);
  fz_var(items);
  fz_var(capacity);
  fz_try(ctx) {
    const PageSpace space = AnnotationPageSpace(ctx, page, flags);
    for (pdf_annot* annot = pdf_first_annot(ctx, page); annot; annot = pdf_next_annot(ctx, annot)) {
      const int kind = KindOf(ctx, pdf_annot_obj(ctx, annot));
      if (kind < 0) continue;
      int itemStatus = 1;
      // The item is built in place in the first free slot; the count still excludes it, which the
      // catch block takes into account.
      ReadItem(ctx, doc, page, annot, kind, pageNumber, space, flags, session, &items[pageList->count], &itemStatus);
      // Counted before its status is checked, so an item that failed without a throw is released
      // with the others.
      pageList->count++;
      if (itemStatus < 1) {
        status = itemStatus;
        break;
      }
      // Grows one slot early: with 100 slots the array doubles once 99 are used. A free slot
      // therefore exists for the next item.
      if (pageList->count >= capacity - 1) {
        if (!GrowItems(&items, &capacity)) fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for annotation items");
        pageList->items = items;
      }
    }
  }
  fz_catch(ctx) {
    status = v_pdf_status_from_error(ctx);
    // The item being read when the error came is released too.
    pageList->items = items;
    // If the fifth item throws, count is 4 and becomes 5. When the error came outside an item, the
    // extra slot is an untouched one, which is why unused slots must be zeroed.
    pageList->count = pageList->count < capacity ? pageList->count + 1 : capacity;
  }
  if (status < 1) {
    pdfengine::FreeAnnotations(pageList);
    return status;
  }
  return 1;
}

}  // namespace annot_extraction_detail

namespace pdfengine {

namespace aed = annot_extraction_detail;

// Releases the items and their array but not the list structure. The reset at the end makes a
// second call harmless.
void FreeAnnotations(PdfEngineAnnotationList* list) {
  if (!list) return;
  if (list->items) {
    for (int i = 0; i < list->count; ++i) aed::ReleaseItem(&list->items[i]);
    V_LocalFree(list->items, VK_SRC);
  }
  list->count = 0;
  list->items = nullptr;
}

// Merges one page into the list. On failure the list keeps what it had, and the new page's items
// are gone.
int AppendPageAnnotations(fz_context* ctx, pdf_document* doc, fz_page* page, int pageNumber,
                          PdfEngineAnnotationList* list, int flags, PdfAppearanceSession* session) {
  PdfEngineAnnotationList pageList = {16, 0, nullptr};
  const int status = aed::ExtractPageAnnotations(ctx, doc, reinterpret_cast<pdf_page*>(page), pageNumber, flags,
                                                 session, &pageList);
  // A page without items also holds an allocated array, so it is freed here although the status
  // may be 1.
  if (status != 1 || pageList.count == 0) {
    FreeAnnotations(&pageList);
    return status;
  }
  // The first page with items hands over its whole array, spare slots included.
  if (!list->items) {
    list->items = pageList.items;
    list->count = pageList.count;
    return 1;
  }
  const size_t total = size_t(list->count) + size_t(pageList.count);
  // The new size is the exact item count, so with 3 + 2 items an array of 100 slots shrinks to 5.
  void* grown = V_LocalRealloc(list->items, total * sizeof(PdfEngineAnnotation), VK_SRC);
  if (!grown) {
    FreeAnnotations(&pageList);
    return VK_ERR_NO_MEMORY;
  }
  list->items = static_cast<PdfEngineAnnotation*>(grown);
  memcpy(list->items + list->count, pageList.items, size_t(pageList.count) * sizeof(PdfEngineAnnotation));
  list->count = int32_t(total);
  // The copied items now own the texts and records, so only the array block may be freed here.
  // FreeAnnotations would leave the list with dangling pointers.
  V_LocalFree(pageList.items, VK_SRC);
  return 1;
}

// Takes over the file object, freeing it even when the arguments are rejected. Page indexes run
// from zero, while items carry page numbers from one.
int ExtractAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                       PdfEngineAnnotationList* list, int firstPage, int lastPage, int flags) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!list) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NULL_POINTER;
  }
  // The list is overwritten without being released, so a list still holding items must be freed by
  // the caller first.
  list->structSize = 0;
  list->count = 0;
  list->items = nullptr;
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = NewEngineContext(&status);
  if (!ctx) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NO_MEMORY;
  }
  pdf_document* doc = nullptr;
  // Copies of the range, because OpenEngineDocument receives their addresses and can adjust them.
  int first = firstPage, last = lastPage;
  status = OpenEngineDocument(ctx, file, password, passwordUser, &doc, &first, &last, nullptr, 1);
  if (status != VK_SUCCESS) return status;
  // The session owns context and document from here; handles in the items
  // keep it alive after this call.
  PdfAppearanceSession* session = NewAppearanceSession(ctx, doc);
  // Without a session nobody else owns the two, so they are dropped by hand, the document before
  // its context.
  if (!session) {
    fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
    DropEngineContext(ctx);
    return VK_ERR_NO_MEMORY;
  }
  // Appearance handles are always requested, whatever the caller passed, and other flags are
  // masked out. Page loading below still gets the full set.
  const int pageFlags = (flags & PDF_ENGINE_ANNOT_RENDER_STAMPS) | PDF_ENGINE_ANNOT_APPEARANCE_HANDLES |
                        (flags & PDF_ENGINE_ANNOT_PAGE_SPACE);
  for (int i = first; i <= last && status > 0; ++i) {
    // Checked before each page, so a stop request ends the run at a page boundary.
    if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
    fz_page* page = LoadPageWithFlags(ctx, doc, i, flags);
    // A page that cannot be loaded is skipped. Running out of memory is different: the negative
    // status ends the loop at its next test.
    if (!page) {
      if (fz_caught(ctx) == FZ_ERROR_MEMORY) status = VK_ERR_NO_MEMORY;
      continue;
    }
    status = AppendPageAnnotations(ctx, doc, page, i + 1, list, pageFlags, session);
    fz_drop_page(ctx, page);
  }
  // Gives up this function's hold on the session; context and document live on while item handles
  // need them.
  ReleaseAppearanceSession(session);
  // After an error the list still holds the items of earlier pages, and the caller has to free
  // them.
  return status > 0 ? VK_SUCCESS : status;
}

}  // namespace pdfengine
