// Document editing: merging, rotation, annotation removal, linearised
// saves and images stamped onto pages, each written to a new file.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineOutput.h"
#include "PdfEngineSave.h"
#include "PdfEngineWriters.h"
#include "vkfil.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_editing_detail {

using pdfengine::EngineSaveOptions;

// Content streams are copied as they are: rewriting every page's content
// (the library's cleaning) costs five times the copy and changes nothing
// a reader shows.
EngineSaveOptions MergeOptions() {
  // Value initialisation leaves every other option at zero, so clean stays off for a merge;
  // V_PdfEngineAddImages starts from the same options and turns it on.
  EngineSaveOptions o{};
  o.compress = o.garbage = 1;
  return o;
}

// Two references to one object can be separate pdf_obj values, so the object numbers decide when
// the pointers differ. Direct objects have number 0 and match only by pointer. Both arguments must
// belong to the same document, because numbers mean nothing across files.
bool SameObject(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  if (a == b) return true;
  const int n = pdf_to_num(ctx, a);
  return n > 0 && n == pdf_to_num(ctx, b);
}

// Whether the field, or one of its Kids (depth and loops bounded), sits on the page.
bool field_is_on_page(fz_context* ctx, pdf_obj* page, pdf_obj* field, int depth, std::vector<int>* seen) {
  // The seen list is shared by the whole recursion, so a Kids entry that leads back to an ancestor
  // is answered with false instead of looping. Direct fields have no number to remember, and for
  // them the depth limit is what ends the descent.
  if (!pdf_is_dict(ctx, field) || depth > pdfengine::kMaxFieldChain || seen->size() > 100000) return false;
  const int num = pdf_to_num(ctx, field);
  if (num > 0) {
    for (int s : *seen)
      if (s == num) return false;
    seen->push_back(num);
  }
  pdf_obj* p = pdf_dict_get(ctx, field, PDF_NAME(P));
  // A P entry settles the question alone: neither the page's Annots nor the field's Kids are
  // looked at after it. The searches below serve fields without P, such as a parent whose widgets
  // are its Kids.
  if (p) return SameObject(ctx, p, page);
  pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i)
    if (SameObject(ctx, pdf_array_get(ctx, annots, i), field)) return true;
  pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
  for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
    pdf_obj* kid = pdf_array_get(ctx, kids, i);
    if (!SameObject(ctx, kid, field) && field_is_on_page(ctx, page, kid, depth + 1, seen)) return true;
  }
  return false;
}

// Returns the Fields array of the new document's form, creating the AcroForm and the array on
// first use. The result is borrowed from the document, so callers push into it and must not drop
// it.
pdf_obj* TargetFields(fz_context* ctx, pdf_document* target) {
  pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, target), "Root/AcroForm");
  if (!pdf_is_dict(ctx, form)) {
    pdf_obj* dict = pdf_add_new_dict(ctx, target, 1);
    fz_try(ctx) pdf_dict_putp(ctx, pdf_trailer(ctx, target), "Root/AcroForm", dict);
    // The trailer's tree holds its own reference after the put, so the local one is dropped
    // whether or not the put threw. The form is then looked up again, to go on with a borrowed
    // object.
    fz_always(ctx) pdf_drop_obj(ctx, dict);
    fz_catch(ctx) fz_rethrow(ctx);
    form = pdf_dict_getp(ctx, pdf_trailer(ctx, target), "Root/AcroForm");
  }
  pdf_obj* fields = pdf_dict_get(ctx, form, PDF_NAME(Fields));
  if (!pdf_is_array(ctx, fields)) fields = pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 8);
  return fields;
}

// Appends the page to the new document's one Pages node: inserting at the
// end through the library walks the whole Kids array for every page.
void AppendPage(fz_context* ctx, pdf_document* target, pdf_obj* page) {
  pdf_obj* pages = pdf_dict_getp(ctx, pdf_trailer(ctx, target), "Root/Pages");
  pdf_obj* kids = pdf_dict_get(ctx, pages, PDF_NAME(Kids));
  if (!pdf_is_array(ctx, kids)) {
    pdf_insert_page(ctx, target, -1, page);
    return;
  }
  pdf_array_push(ctx, kids, page);
  pdf_dict_put(ctx, page, PDF_NAME(Parent), pages);
  // The tree stays flat, with each page a direct child of the one Pages node, so the length of
  // Kids is the page count. With nested Pages nodes this would give a wrong Count.
  pdf_dict_put_int(ctx, pages, PDF_NAME(Count), pdf_array_len(ctx, kids));
}

// Builds a new page from selected keys of the source page and brings over the form fields that sit
// on it. The caller passes one graft map for all pages of a source, so a font or image used by
// several pages is copied once and the references to it stay shared.
void copy_page_to_document(fz_context* ctx, pdf_document* source, pdf_document* target, int index,
                           pdf_graft_map* map) {
  static pdf_obj* const kKeys[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                   PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                   PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit),
                                   PDF_NAME(Annots)};
  pdf_obj* sourcePage = pdf_lookup_page_obj(ctx, source, index);
  // Resources, MediaBox, CropBox and Rotate may be inherited from a parent Pages node. The new
  // page gets a different parent, so the values have to be on the page itself before the keys are
  // copied.
  pdf_flatten_inheritable_page_items(ctx, sourcePage);
  pdf_obj* page = pdf_new_dict(ctx, target, 4);
  pdf_obj* ref = nullptr;
  // ref changes inside the try and is read in the always block; without fz_var its value after a
  // longjmp would be undefined.
  fz_var(ref);
  fz_try(ctx) {
    pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : kKeys)
      if (pdf_obj* v = pdf_dict_get(ctx, sourcePage, key))
        pdf_dict_put_drop(ctx, page, key, pdf_graft_mapped_object(ctx, map, v));
    ref = pdf_add_object(ctx, target, page);
    AppendPage(ctx, target, ref);
    pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, source), "Root/AcroForm/Fields");
    for (int i = 0, n = pdf_array_len(ctx, fields); i < n; ++i) {
      pdf_obj* field = pdf_array_get(ctx, fields, i);
      std::vector<int> seen;
      // Direct fields are passed over: only an indirect one has an object number by which the
      // graft map can recognise it again.
      if (!pdf_is_indirect(ctx, field) || !field_is_on_page(ctx, sourcePage, field, 0, &seen)) continue;
      // Grafting through the page's own map makes the field and the widget already copied with
      // Annots the same object in the target, so a value set on the field still reaches what the
      // page shows.
      pdf_array_push_drop(ctx, TargetFields(ctx, target), pdf_graft_mapped_object(ctx, map, field));
    }
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, page);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Appends lower-case hexadecimal numbers to a name that an earlier field uses.
void MakeFieldNamesUnique(fz_context* ctx, pdf_document* target) {
  // Only the top-level fields are compared, as the names of Kids are qualified by their parent's.
  // Three fields called Name become Name, Name0 and Name1; the eleventh number tried is a, as the
  // suffix is hexadecimal.
  pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, target), "Root/AcroForm/Fields");
  const int n = pdf_array_len(ctx, fields);
  std::vector<std::string> names(size_t(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) {
    pdf_obj* t = pdf_dict_get(ctx, pdf_array_get(ctx, fields, i), PDF_NAME(T));
    if (!pdf_is_string(ctx, t)) continue;
    std::string name(pdf_to_str_buf(ctx, t), pdf_to_str_len(ctx, t));
    auto taken = [&](const std::string& candidate) {
      for (int k = 0; k < i; ++k)
        if (names[k] == candidate) return true;
      return false;
    };
    if (taken(name)) {
      for (int k = 0; k < 10000; ++k) {
        char suffix[16];
        snprintf(suffix, sizeof suffix, "%x", k);
        if (!taken(name + suffix)) {
          name += suffix;
          pdf_dict_put_drop(ctx, pdf_array_get(ctx, fields, i), PDF_NAME(T),
                            pdf_new_string(ctx, name.data(), name.size()));
          break;
        }
      }
    }
    // The final name is recorded, not the original, so a later field whose own name is Name0 also
    // collides with a generated Name0 and becomes Name00. Fields without a string T leave an empty
    // entry.
    names[i] = name;
  }
}

// Returns a zlib stream in a new buffer that the caller drops, or null when the input is too long
// or zlib fails. Only the allocation of the buffer can throw.
fz_buffer* compress_to_buffer(fz_context* ctx, const unsigned char* data, size_t length) {
  // zlib's uLong is 32 bits wide on some platforms, where a longer length would be cut off by the
  // casts below.
  if (length > 0xFFFFFFFFu) return nullptr;
  // bound goes in as the capacity, the worst case for this length, and compress2 replaces it with
  // the size really written, which then becomes the buffer's length.
  uLongf bound = compressBound(uLong(length));
  fz_buffer* out = fz_new_buffer(ctx, bound ? bound : 1);
  if (compress2(out->data, &bound, data, uLong(length), Z_DEFAULT_COMPRESSION) != Z_OK) {
    fz_drop_buffer(ctx, out);
    return nullptr;
  }
  out->len = bound;
  return out;
}

void DropBuffer(fz_context* ctx, fz_buffer* b) { fz_drop_buffer(ctx, b); }

// Loads page max(first, min(page - 1, last)) when it is not loaded yet.
pdf_page* SwitchPage(fz_context* ctx, pdf_document* doc, fz_page** loaded, int* loadedIndex, int page, int first,
                     int last) {
  // page counts from 1, while first and last are zero-based indexes. With first 0 and last 4, page
  // 3 gives index 2, page 9 gives 4 and page 0 gives 0: a number out of range is moved to the
  // nearest page, not refused.
  int index = page - 1 < last ? page - 1 : last;
  if (index < first) index = first;
  if (*loaded && *loadedIndex == index) return reinterpret_cast<pdf_page*>(*loaded);
  // The previous page is dropped here, so a pointer returned earlier is dead once another page is
  // asked for. The caller drops only the last one. A failed load sets the index to -1, and the
  // next call tries again.
  fz_drop_page(ctx, *loaded);
  *loaded = pdfengine::LoadPageWithFlags(ctx, doc, index, 0);
  *loadedIndex = *loaded ? index : -1;
  return reinterpret_cast<pdf_page*>(*loaded);
}

}  // namespace pdf_engine_editing_detail

namespace pdfengine {
// Declared ahead of its definition because the template below, in the other namespace, calls it by
// its qualified name.
int place_image_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, fz_image* image, const fz_rect* rect);
}

namespace pdf_engine_editing_detail {

// The image the loader makes, placed and dropped; -12 when it cannot be made.
template <typename Load>
int PlaceLoadedImage(fz_context* ctx, pdf_document* doc, pdf_page* page, const fz_rect* rect, Load load) {
  fz_image* image = nullptr;
  fz_var(image);
  fz_try(ctx) image = load();
  fz_catch(ctx) return VK_ERR_BAD_DESCRIPTOR;
  // place_image_on_page catches the library's errors itself and reports a status, so the drop that
  // follows is reached on failure too and needs no try of its own.
  const int status = pdfengine::place_image_on_page(ctx, doc, page, image, rect);
  fz_drop_image(ctx, image);
  return status;
}

}  // namespace pdf_engine_editing_detail

namespace pdfengine {

namespace edd = pdf_engine_editing_detail;

// Adds the image to the page's resources and appends the operators that draw it to the page's last
// content stream. Library errors are turned into a status, so callers need no try around it. The
// image remains the caller's.
int place_image_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, fz_image* image, const fz_rect* rect) {
  if (!ctx || !doc || !page || !image || !rect) return VK_ERR_INVALID_PARAMETER;
  int status = VK_SUCCESS;
  fz_buffer* content = nullptr;
  fz_buffer* packed = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(content);
  fz_var(packed);
  fz_var(ref);
  fz_try(ctx) {
    fz_matrix ctm;
    pdf_page_transform(ctx, page, nullptr, &ctm);
    // The page transform leads from PDF space, with y upwards, to the library's page space, with y
    // downwards. rect is given in the latter, so its inverse is needed to find the place in the
    // file's coordinates.
    const fz_matrix toPdf = fz_invert_matrix(ctm);
    double w = std::fabs(rect->x1 - rect->x0), h = std::fabs(rect->y1 - rect->y0);
    const double iw = image->w, ih = image->h;
    // The image keeps its proportions. A rectangle with no extent uses the pixel size as units,
    // and one zero side is derived from the other. Otherwise the image is fitted inside: 200 by
    // 100 pixels in a 100 by 100 box give 100 by 50, and in a 300 by 100 box 200 by 100.
    if (w == 0 && h == 0) {
      w = iw, h = ih;
    } else if (w == 0) {
      w = iw * h / ih;
    } else if (h == 0) {
      h = ih * w / iw;
    } else if (iw / ih <= w / h) {
      w = iw * h / ih;
    } else {
      h = ih * w / iw;
    }
    // The corner x0, y1 is the lower left one as seen on the page, which is where the image's
    // origin goes; a fitted image therefore sits in that corner and is not centred. On an
    // unrotated page 792 high, the point 100, 300 becomes 100, 492.
    const fz_point anchor = fz_transform_point(fz_make_point(rect->x0, rect->y1), toPdf);
    pdf_obj* pageObj = page->obj;
    pdf_obj* contents = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
    pdf_obj* resources = pdf_dict_get_inheritable(ctx, pageObj, PDF_NAME(Resources));
    // A Resources dictionary inherited from a parent is extended in place. A new one on the page
    // would hide the inherited fonts and images from the existing content, so it is made only when
    // there is none.
    if (!pdf_is_dict(ctx, resources)) resources = pdf_dict_put_dict(ctx, pageObj, PDF_NAME(Resources), 2);
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    if (!pdf_is_dict(ctx, xobjects)) xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 2);
    ref = v_pdf_add_image(ctx, doc, image, 0);
    char name[100];
    // The name is a key in a dictionary that several pages may share, so it is built from the
    // sample count, the number of the Contents object and the anchor. A 200 by 100 image with 3
    // components, contents object 12 and anchor 100, 492 gives Image60000-12-100-492.
    snprintf(name, sizeof name, "Image%zu-%d-%g-%g", size_t(image->w) * size_t(image->h) * size_t(image->n),
             pdf_to_num(ctx, contents), anchor.x, anchor.y);
    pdf_dict_puts(ctx, xobjects, name, ref);
    // The streams of a Contents array are read as one, so text added to the last of them is drawn
    // over everything before it. An empty array yields no object here and takes the branch for a
    // page without content.
    if (pdf_is_array(ctx, contents)) contents = pdf_array_get(ctx, contents, pdf_array_len(ctx, contents) - 1);
    if (!pdf_is_stream(ctx, contents)) {
      // A page without content gets a stream of its own.
      fz_buffer* none = fz_new_buffer(ctx, 1);
      pdf_obj* fresh = nullptr;
      fz_try(ctx) fresh = pdf_add_stream(ctx, doc, none, nullptr, 0);
      fz_always(ctx) fz_drop_buffer(ctx, none);
      fz_catch(ctx) fz_rethrow(ctx);
      pdf_dict_put_drop(ctx, pageObj, PDF_NAME(Contents), fresh);
      contents = pdf_dict_get(ctx, pageObj, PDF_NAME(Contents));
    }
    // This is the decoded content. It is packed again below with Flate alone, so the Filter entry
    // must be replaced together with the data.
    content = pdf_load_stream(ctx, contents);
    // The cm operator scales the unit square in which an image is drawn to w by h and moves it to
    // the anchor; q and Q keep that matrix from later content. The leading space separates q from
    // the last token of the old stream.
    fz_append_printf(ctx, content, " q %g 0 0 %g %g %g cm /%s Do Q \n", w, h, anchor.x, anchor.y, name);
    // The zero byte is counted in the length and compressed with the rest; PDF treats it as white
    // space.
    fz_append_byte(ctx, content, 0);
    packed = edd::compress_to_buffer(ctx, content->data, content->len);
    if (!packed) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot compress content");
    // The old filter's parameters go with it: a predictor would garble the new data.
    pdf_dict_del(ctx, contents, PDF_NAME(DecodeParms));
    pdf_dict_del(ctx, contents, PDF_NAME(DP));
    pdf_dict_put(ctx, contents, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    // The final 1 says that the data is already compressed, so the library stores it as it is,
    // under the Filter set above.
    pdf_update_stream(ctx, doc, contents, packed, 1);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, ref);
    fz_drop_buffer(ctx, content);
    fz_drop_buffer(ctx, packed);
  }
  fz_catch(ctx) {
    status = fz_caught(ctx) == FZ_ERROR_MEMORY ? VK_ERR_NO_MEMORY : VK_ERR_BAD_DESCRIPTOR;
  }
  return status;
}

int place_image_file_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, const char* path,
                             const fz_rect* rect) {
  if (!path) return VK_ERR_INVALID_PARAMETER;
  return edd::PlaceLoadedImage(ctx, doc, page, rect, [&] { return fz_new_image_from_file(ctx, path); });
}

int place_image_buffer_on_page(fz_context* ctx, pdf_document* doc, pdf_page* page, fz_buffer* buffer,
                               const fz_rect* rect) {
  if (!buffer) return VK_ERR_INVALID_PARAMETER;
  // The image takes its own reference to the buffer, so the caller keeps its reference and can use
  // the same buffer for the next placement.
  return edd::PlaceLoadedImage(ctx, doc, page, rect, [&] { return fz_new_image_from_buffer(ctx, buffer); });
}

}  // namespace pdfengine

namespace edd = pdf_engine_editing_detail;
using pdfengine::WriterEntry;

VK_API(int) V_PdfEngineMergeDocuments(PdfEngineMergeList* list, const PdfEngineMergeOutput* output, void*) {
  if (!list || !output) return VK_ERR_INVALID_PARAMETER;
  if (list->count <= 0) return VK_SUCCESS;
  if (!list->items) return VK_ERR_INVALID_PARAMETER;
  // Releases the files of the items not reached yet and clears their pointers, so the caller's
  // list holds no dangling ones. A failure at item i passes i + 1, because the open has already
  // taken over the file of item i.
  auto freeFrom = [&](int from) {
    for (int i = from; i < list->count; ++i) {
      V_PdfFileFreeFile(list->items[i].file);
      list->items[i].file = nullptr;
    }
  };
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = pdfengine::NewEngineContext(&status);
  if (!ctx) {
    freeFrom(0);
    return status;
  }
  pdf_document* target = nullptr;
  fz_try(ctx) target = pdf_create_document(ctx);
  fz_catch(ctx) target = nullptr;
  if (!target) {
    freeFrom(0);
    pdfengine::DropEngineContext(ctx);
    return VK_ERR_FILE_CREATE;
  }
  status = v_pdf_install_system_fonts(ctx);
  for (int i = 0; i < list->count && status == VK_SUCCESS; ++i) {
    PdfEngineMergeItem& item = list->items[i];
    pdf_document* source = nullptr;
    if (!item.file) {
      status = VK_ERR_INVALID_PARAMETER;
      freeFrom(i + 1);
      break;
    }
    status = pdfengine::OpenEngineDocument(ctx, item.file, item.password, item.passwordUser, &source,
                                           &item.firstPage, &item.lastPage, nullptr, 0);
    item.file = nullptr;  // the document or the failed open has it
    if (status != VK_SUCCESS) {
      freeFrom(i + 1);
      break;
    }
    pdf_graft_map* map = nullptr;
    fz_var(map);
    fz_try(ctx) {
      // Each source has its own map, since a map goes by the object numbers of one source. It
      // lives across all pages of the item, which is what keeps their common resources single.
      map = pdf_new_graft_map(ctx, target);
      for (int p = item.firstPage; p <= item.lastPage; ++p) edd::copy_page_to_document(ctx, source, target, p, map);
    }
    fz_always(ctx) pdf_drop_graft_map(ctx, map);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
    // The source can go as soon as its pages are grafted, since the target holds copies. Only one
    // source is open at a time, however long the list is.
    fz_drop_document(ctx, &source->super);
    if (status != VK_SUCCESS) freeFrom(i + 1);
  }
  if (status == VK_SUCCESS) {
    // This waits until all sources are in: equal field names come mostly from different files, and
    // readers treat fields of the same full name as one field with one value.
    fz_try(ctx) edd::MakeFieldNamesUnique(ctx, target);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  }
  // Without an output path the merge is still carried out and its status returned, but nothing is
  // written.
  if (status == VK_SUCCESS && output->path && *output->path) {
    const pdfengine::EngineSaveOptions options = edd::MergeOptions();
    status = pdfengine::SaveEngineDocument(ctx, target, output->path, &options);
  }
  fz_drop_document(ctx, &target->super);
  pdfengine::DropEngineContext(ctx);
  return status;
}

VK_API(int) V_PdfEngineRotatePdfDocument(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                         void* passwordUser, const char* outputPath, int32_t firstPage,
                                         int32_t lastPage, const int32_t* rotations) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!rotations || !outputPath || !*outputPath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  int first = firstPage, last = lastPage;
  WriterEntry entry;
  // Open replaces first and last with the zero-based range that the loops use. The returns before
  // it free the file themselves, while those from here on leave it to the entry.
  int status = entry.Open(file, password, passwordUser, &first, &last);
  if (status != VK_SUCCESS) return status;
  status = entry.InstallFonts();
  if (status != VK_SUCCESS) return status;
  // A page turns by quarter turns only: any other angle writes a Rotate
  // that readers ignore or read differently.
  for (int index = first; index <= last; ++index)
    if (rotations[index - first] % 90 != 0) return VK_ERR_INVALID_PARAMETER;
  fz_context* ctx = entry.ctx;
  fz_try(ctx) {
    for (int index = first; index <= last; ++index) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, entry.doc, index);
      // Wide arithmetic: a huge rotation must not overflow.
      int64_t r = (int64_t(pdfengine::GetPageRotation(ctx, page)) + rotations[index - first]) % 360;
      // The remainder keeps the sign of the sum, and Rotate is written as 0 to 270. A page at 270
      // turned by 180 gives 450 and so 90; a page at 0 turned by -90 gives -90 and so 270.
      if (r < 0) r += 360;
      pdf_dict_put_int(ctx, page, PDF_NAME(Rotate), r);
    }
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (status != VK_SUCCESS) return status;
  return pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, nullptr);
}

VK_API(int) V_PdfEngineRemoveAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password,
                                         void* passwordUser, const char* outputPath, int32_t firstPage,
                                         int32_t lastPage) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!outputPath || !*outputPath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  int first = firstPage, last = lastPage;
  WriterEntry entry;
  int status = entry.Open(file, password, passwordUser, &first, &last);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  // Every annotation but the form's widgets (links and pop-ups included)
  // leaves the page's Annots.
  for (int index = first; index <= last; ++index) {
    fz_try(ctx) {
      pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, entry.doc, index), PDF_NAME(Annots));
      // Going backwards keeps the indexes still to be visited valid, as deleting an entry moves
      // only those behind it. A page without Annots has length 0 and is left alone.
      for (int i = pdf_array_len(ctx, annots) - 1; i >= 0; --i) {
        pdf_obj* subtype = pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype));
        if (!pdf_name_eq(ctx, subtype, PDF_NAME(Widget))) pdf_array_delete(ctx, annots, i);
      }
    }
    fz_catch(ctx) {
      // Any other error ends the work on this page only: the loop goes on with the next one and
      // the document is still saved.
      if (fz_caught(ctx) == FZ_ERROR_MEMORY) return VK_ERR_NO_MEMORY;
    }
  }
  return pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, nullptr);
}

VK_API(int) V_PdfEngineLinearizeDocument(PdfEngineFileObject* file, const char* outputPath,
                                         PdfEnginePasswordCallback password, void* passwordUser,
                                         const PdfEngineDocumentProperties* properties, int32_t version) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!outputPath || !*outputPath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  WriterEntry entry;
  int status = entry.OpenWithProperties(file, password, passwordUser, properties);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdfengine::ApplyVersionArgument(entry.doc, version);
  pdfengine::EngineSaveOptions options{};
  options.linearize = options.compress = options.continueOnError = 1;
  // Object streams came with PDF 1.5, which the document holds as 15. The version argument is
  // applied first, so that this test sees the version that will be written.
  options.objectStreams = entry.doc->version > 14;
  status = pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, &options);
  // Lack of memory, a file that cannot be created and an unavailable feature keep their own codes;
  // every other negative status is reported as the one general code.
  if (status < 0 && status != VK_ERR_NO_MEMORY && status != VK_ERR_FILE_CREATE && status != VK_ERR_NOT_AVAILABLE)
    status = VK_ERR_DUMP_CHUNKS;
  return status;
}

VK_API(int) V_PdfEngineAddImages(PdfEngineFileObject* file, const char* outputPath,
                                 PdfEnginePasswordCallback password, void* passwordUser,
                                 const PdfEngineImageList* images, const PdfEngineDocumentProperties* properties,
                                 int32_t version) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!outputPath || !*outputPath || !images || images->count < 0 || (images->count > 0 && !images->items)) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  // These are only the request handed to Open; SwitchPage later clamps to the values that Open
  // leaves in them.
  int first = 1, last = -1;
  WriterEntry entry;
  int status = entry.Open(file, password, passwordUser, &first, &last);
  if (status != VK_SUCCESS) return status;
  status = entry.InstallFonts();
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  fz_page* loaded = nullptr;
  int loadedIndex = -1;
  int itemStatus = VK_SUCCESS;
  // The first item that fails ends the call unsaved: a later success must
  // not hide an image that was never placed.
  for (int i = 0; i < images->count && itemStatus == VK_SUCCESS; ++i) {
    const PdfEngineImageItem& item = images->items[i];
    void* handle = nullptr;
    uint64_t size = 0;
    itemStatus = item.bitmap ? V_SaveBitmapMemoryA(&handle, static_cast<BITMAPHANDLE*>(item.bitmap), 75, 24, 0, &size)
                             : VK_ERR_INVALID_PARAMETER;
    if (itemStatus != VK_SUCCESS) {
      // The save may have allocated the block before it failed, so the handle is released on this
      // path as well.
      if (handle) V_GlobalFree(handle);
      break;
    }
    fz_buffer* buffer = pdfengine::buffer_from_bytes(ctx, handle, size_t(size));
    // The encoded block is released at once, while the buffer lives on through all placements of
    // the item. Each placement makes its own image from it, and an item without placements is
    // encoded but drawn nowhere.
    V_GlobalFree(handle);
    if (!buffer) {
      itemStatus = VK_ERR_NO_MEMORY;
      break;
    }
    for (int k = 0; k < item.placementCount && item.placements && itemStatus == VK_SUCCESS; ++k) {
      const PdfEngineImagePlacement& at = item.placements[k];
      pdf_page* page = edd::SwitchPage(ctx, entry.doc, &loaded, &loadedIndex, at.page, first, last);
      if (!page) {
        itemStatus = VK_ERR_PDF_PAGE;
        break;
      }
      const fz_rect r = fz_make_rect(float(at.x0), float(at.y0), float(at.x1), float(at.y1));
      itemStatus = pdfengine::place_image_buffer_on_page(ctx, entry.doc, page, buffer, &r);
    }
    edd::DropBuffer(ctx, buffer);
  }
  // SwitchPage drops a page only when it moves to another, so the last one is still held here. It
  // goes before the status is looked at, which covers the failing path too.
  fz_drop_page(ctx, loaded);
  if (itemStatus != VK_SUCCESS) return itemStatus;
  fz_try(ctx) pdfengine::WriteDocumentProperties(ctx, entry.doc, properties);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (status != VK_SUCCESS) return status;
  pdfengine::ApplyVersionArgument(entry.doc, version);
  pdfengine::EngineSaveOptions options = edd::MergeOptions();
  options.clean = 1;
  return pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, &options);
}
