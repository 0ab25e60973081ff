// Resources of a page range (fonts and image XObjects, each listed once per
// document) and the document type: text, image only, or image with text.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdlib>
#include <cstring>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineObjects.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_resources_detail {

// Walks the resource dictionaries of pages to list fonts and image XObjects, and sorts pages into
// type codes 0, 1 or 2 from their images and text. Both jobs go through CollectResourceImages,
// which recurses into nested Resources and shares one sorted key set between pages, so an image is
// recorded for the page where it is first met. ClassifyPages compares those records with the page
// box and calls TextTest only when sizes and earlier results leave the question open. Functions
// that recurse raise library errors, and the public entry points turn them into statuses. Record
// arrays come from realloc and pass to the caller's list on success, while the key set uses the
// V_Local allocator.
int FilterNameCode(fz_context* ctx, pdf_obj* name, pdf_obj* parms) {
  const char* n = pdf_to_name(ctx, name);
  if (!strcmp(n, "CCITTFaxDecode") || !strcmp(n, "CCF")) {
    // A single filter name may still come with an array of parameters, so the first dictionary in
    // it is used. When the array holds no dictionary, parms becomes null and the lookup of K below
    // finds nothing, which gives CCITT_4.
    if (pdf_is_array(ctx, parms)) {
      pdf_obj* firstDict = nullptr;
      const int count = pdf_array_len(ctx, parms);
      for (int i = 0; i < count && !firstDict; ++i)
        if (pdf_is_dict(ctx, pdf_array_get(ctx, parms, i))) firstDict = pdf_array_get(ctx, parms, i);
      parms = firstDict;
    }
    pdf_obj* k = pdf_dict_get(ctx, parms, PDF_NAME(K));
    if (!k) return VK_PDF_IMAGE_CCITT_4;
    const int kv = pdf_to_int(ctx, k);
    if (kv == -1) return VK_PDF_IMAGE_CCITT_G4;
    if (kv == 1) return VK_PDF_IMAGE_CCITT_2D;
    // K values other than -1 and 1, such as 0 or 4, are decided by EndOfLine. Without that key the
    // answer is UNKNOWN, the one result that lets FilterTypeCode go on to the next filter of an
    // array.
    pdf_obj* eol = pdf_dict_get(ctx, parms, PDF_NAME(EndOfLine));
    if (!eol) return VK_PDF_IMAGE_UNKNOWN;
    return pdf_to_bool(ctx, eol) ? VK_PDF_IMAGE_CCITT_4 : VK_PDF_IMAGE_CCITT_3;
  }
  if (!strcmp(n, "DCTDecode") || !strcmp(n, "DCT")) return VK_PDF_IMAGE_DCT;
  if (!strcmp(n, "RunLengthDecode") || !strcmp(n, "RL")) return VK_PDF_IMAGE_RUNLENGTH;
  if (!strcmp(n, "JBIG2Decode")) return VK_PDF_IMAGE_JBIG2;
  if (!strcmp(n, "JPXDecode")) return VK_PDF_IMAGE_JPX;
  if (!strcmp(n, "LZWDecode") || !strcmp(n, "LZW")) return VK_PDF_IMAGE_LZW;
  if (!strcmp(n, "FlateDecode") || !strcmp(n, "Fl")) return VK_PDF_IMAGE_FLATE;
  return VK_PDF_IMAGE_OTHER;
}

// Index where the key is or belongs.
int SeenPosition(const pdfengine::SeenObjects* seen, uint64_t key, bool* found) {
  // Binary search for the first key not below the wanted one. With keys {5, 9} and key 7 it ends
  // at 1 with found false, so inserting there keeps the order. An empty set gives 0 and reads no
  // key.
  int lo = 0, hi = seen->count;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (seen->keys[mid] < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  *found = lo < seen->count && seen->keys[lo] == key;
  return lo;
}

// 1 when added, 0 when already there, -1 without memory.
int InsertSeen(pdfengine::SeenObjects* seen, int num, int gen) {
  // The object number fills the high 32 bits and the generation the low 32, so object 12
  // generation 0 becomes 12 << 32. Keys thus sort by number first, and two generations of one
  // number stay distinct.
  const uint64_t key = (uint64_t(uint32_t(num)) << 32) | uint32_t(gen);
  bool found = false;
  const int at = SeenPosition(seen, key, &found);
  if (found) return 0;
  if (seen->count == seen->capacity) {
    // Capacities run 0, 256, 768, 1792. The set's pointer and capacity change only after the
    // allocation succeeded.
    const int capacity = seen->capacity * 2 + 256;
    void* grown = V_LocalRealloc(seen->keys, size_t(capacity) * sizeof(uint64_t), VK_SRC);
    if (!grown) return VK_ERR_NO_MEMORY;
    seen->keys = static_cast<uint64_t*>(grown);
    seen->capacity = capacity;
  }
  // Opens a gap at the insertion point, which keeps the keys sorted as SeenPosition requires. The
  // ranges overlap, hence memmove; for a key that goes last, zero bytes are moved.
  memmove(seen->keys + at + 1, seen->keys + at, size_t(seen->count - at) * sizeof(uint64_t));
  seen->keys[at] = key;
  ++seen->count;
  return 1;
}

// Room for one more record: grown in steps of 1000 as images are found.
bool ReserveImage(pdfengine::ImageRecords* images) {
  // Growth happens one record early: with capacity 1000 the array grows when count is 999, so a
  // spare record remains after the one about to be filled.
  if (images->count + 1 < images->capacity) return true;
  const int capacity = images->capacity + 1000;
  void* grown = realloc(images->items, size_t(capacity) * sizeof(PdfEngineImageInfo));
  if (!grown) return false;
  images->items = static_cast<PdfEngineImageInfo*>(grown);
  // realloc leaves the added part undefined, so the records from the old capacity up to the new
  // one are cleared.
  memset(images->items + images->capacity, 0, size_t(capacity - images->capacity) * sizeof(PdfEngineImageInfo));
  images->capacity = capacity;
  return true;
}

// Fills one record from an image dictionary. Library errors from outside the colour space block
// pass to the caller, which has not yet counted the record.
void FillResourceImage(fz_context* ctx, pdf_document* doc, pdf_obj* x, int pageNumber, PdfEngineImageInfo* info) {
  memset(info, 0, sizeof *info);
  info->structSize = sizeof(PdfEngineImageInfo);
  pdfengine::FillImageReference(ctx, doc, x, info);
  info->page = pageNumber;
  int bpc = pdf_dict_get_int(ctx, x, PDF_NAME(BitsPerComponent));
  // A missing BitsPerComponent reads as 0 and is taken as 8, and so is a negative one.
  if (bpc <= 0) bpc = 8;
  info->bitsPerComponent = bpc;
  pdf_obj* csObj = pdf_dict_get(ctx, x, PDF_NAME(ColorSpace));
  if (csObj) {
    fz_colorspace* cs = nullptr;
    fz_var(cs);
    // The colour space has its own try block, so one that cannot be loaded does not end the
    // collection: the error's status is dropped and components keeps its earlier value.
    fz_try(ctx) {
      cs = pdf_load_colorspace(ctx, csObj);
      info->components = fz_colorspace_n(ctx, cs);
    }
    fz_always(ctx) fz_drop_colorspace(ctx, cs);
    fz_catch(ctx) v_pdf_status_from_error(ctx);
  }
  // Must follow the colour space step, since it uses its result: 3 components of 8 bits give 24.
  info->bitsPerPixel = info->components * bpc;
  // The abbreviated keys W and H serve when the full names are absent.
  info->width = pdf_to_int(ctx, pdf_dict_geta(ctx, x, PDF_NAME(Width), PDF_NAME(W)));
  info->height = pdf_to_int(ctx, pdf_dict_geta(ctx, x, PDF_NAME(Height), PDF_NAME(H)));
  info->typeCode = pdfengine::FilterTypeCode(ctx, x);
}

// --- fonts ---

struct FontRecords {
  // A realloc block. ExtractResources hands it to the caller's list on success and frees it on
  // failure.
  PdfEngineFontInfo* items = nullptr;
  int count = 0;
  int capacity = 0;
};

// Accepts a name or a string object and cuts the text to size - 1 bytes: with size 4, "Arial"
// becomes "Ari". strncpy writes no terminator when it cuts, so the last byte is set separately. A
// missing object gives an empty string.
void CopyName(char* out, size_t size, fz_context* ctx, pdf_obj* name) {
  const char* text = pdf_is_name(ctx, name) ? pdf_to_name(ctx, name) : pdf_to_str_buf(ctx, name);
  strncpy(out, text ? text : "", size - 1);
  out[size - 1] = 0;
}

// Adds style and embedding from the font descriptor; without a descriptor the record stays as it
// was. For a Type0 font it runs a second time on the descendant, whose descriptor then replaces
// the style.
void DescriptorFacts(fz_context* ctx, pdf_obj* font, const char* name, PdfEngineFontInfo* info) {
  pdf_obj* fd = pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor));
  if (!fd) return;
  const int flags = pdf_dict_get_int(ctx, fd, PDF_NAME(Flags));
  // The ForceBold flag gives 1 and the Italic flag 2, so flags 0x40040 give style 3.
  info->style = ((flags & 0x40000) ? 1 : 0) | ((flags & 0x40) ? 2 : 0);
  // An embedded font program of one of the three kinds gives 1, or 2 when the name carries a plus
  // sign as in "ABCDEF+Arial", the mark of a subset. Without a program, embedding is not touched.
  if (pdf_dict_get(ctx, fd, PDF_NAME(FontFile)) || pdf_dict_get(ctx, fd, PDF_NAME(FontFile2)) ||
      pdf_dict_get(ctx, fd, PDF_NAME(FontFile3)))
    info->embedding = strchr(name, '+') ? 2 : 1;
}

// Builds the record on the stack and appends it only if no equal one is listed. The texts are
// arrays inside the record, so releasing the items block releases them too.
int AddFontInfo(fz_context* ctx, pdf_obj* font, FontRecords* fonts) {
  PdfEngineFontInfo info = {};
  pdf_obj* base = pdf_dict_get(ctx, font, PDF_NAME(BaseFont));
  CopyName(info.name, sizeof info.name, ctx,
           base && !pdf_is_null(ctx, base) ? base : pdf_dict_get(ctx, font, PDF_NAME(Name)));
  // A font with neither a BaseFont nor a Name text is left out without failing the page.
  if (!info.name[0]) return VK_SUCCESS;
  CopyName(info.subtype, sizeof info.subtype, ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)));
  pdf_obj* encoding = pdf_dict_get(ctx, font, PDF_NAME(Encoding));
  // An encoding dictionary is represented by its BaseEncoding; if it has none, the encoding text
  // stays empty.
  if (pdf_is_dict(ctx, encoding)) encoding = pdf_dict_get(ctx, encoding, PDF_NAME(BaseEncoding));
  if (pdf_is_name(ctx, encoding)) CopyName(info.encoding, sizeof info.encoding, ctx, encoding);
  DescriptorFacts(ctx, font, info.name, &info);
  // A composite font keeps its descriptor on the descendant font, so the first descendant supplies
  // the subtype, style and embedding.
  if (pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type0))) {
    pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
    CopyName(info.descendantSubtype, sizeof info.descendantSubtype, ctx,
             pdf_dict_get(ctx, descendant, PDF_NAME(Subtype)));
    DescriptorFacts(ctx, descendant, info.name, &info);
  }
  // Name, subtype and encoding together identify a font. Style and embedding are not compared, so
  // the first record found keeps its values for later equal fonts.
  for (int i = 0; i < fonts->count; ++i) {
    const PdfEngineFontInfo& f = fonts->items[i];
    if (!strcmp(f.name, info.name) && !strcmp(f.subtype, info.subtype) && !strcmp(f.encoding, info.encoding))
      return VK_SUCCESS;
  }
  if (fonts->count == fonts->capacity) {
    const int capacity = fonts->capacity + 50;
    void* grown = realloc(fonts->items, size_t(capacity) * sizeof(PdfEngineFontInfo));
    if (!grown) {
      // The old block survives a failed realloc, so it is freed here and the records are reset.
      // ExtractResources frees fonts.items again on failure and must find null there.
      free(fonts->items);
      *fonts = FontRecords();
      return VK_ERR_NO_MEMORY;
    }
    fonts->items = static_cast<PdfEngineFontInfo*>(grown);
    memset(fonts->items + fonts->capacity, 0, size_t(capacity - fonts->capacity) * sizeof(PdfEngineFontInfo));
    fonts->capacity = capacity;
  }
  fonts->items[fonts->count++] = info;
  return VK_SUCCESS;
}

// Walks one resource dictionary and the ones nested in its fonts and XObjects. A dictionary
// reached twice is harmless to the list, because AddFontInfo drops repeats.
int CollectPageFonts(fz_context* ctx, pdf_obj* resources, FontRecords* fonts, int depth) {
  // The mark stops a dictionary that contains itself. It is tested last, so a return for the wrong
  // type or for depth leaves no mark behind, and an already marked dictionary keeps its mark for
  // the outer call that set it.
  if (!pdf_is_dict(ctx, resources) || depth > pdfengine::kMaxWalkDepth || pdf_mark_obj(ctx, resources))
    return VK_SUCCESS;
  int status = VK_SUCCESS;
  fz_var(status);
  fz_try(ctx) {
    pdf_obj* dict = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    const int n = pdf_dict_len(ctx, dict);
    for (int i = 0; i < n && status == VK_SUCCESS; ++i) {
      pdf_obj* font = pdf_dict_get_val(ctx, dict, i);
      status = AddFontInfo(ctx, font, fonts);
      pdf_obj* own = pdf_dict_get(ctx, font, PDF_NAME(Resources));
      // A font can carry its own Resources. One equal to the current dictionary is skipped, since
      // its fonts are already being read.
      if (status == VK_SUCCESS && own && pdf_objcmp(ctx, own, resources) != 0)
        status = CollectPageFonts(ctx, own, fonts, depth + 1);
    }
    // Fonts of Form XObjects are the page's fonts too.
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int m = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < m && status == VK_SUCCESS; ++i) {
      pdf_obj* own = pdf_dict_get(ctx, pdf_dict_get_val(ctx, xobjects, i), PDF_NAME(Resources));
      if (own && pdf_objcmp(ctx, own, resources) != 0) status = CollectPageFonts(ctx, own, fonts, depth + 1);
    }
  }
  // Runs on success and on error alike; a mark left set would make later pages that share this
  // dictionary look already visited.
  fz_always(ctx) pdf_unmark_obj(ctx, resources);
  fz_catch(ctx) fz_rethrow(ctx);
  return status;
}

// --- document type ---

struct TypeWalk {
  int a = 0;  // image-only pages
  int b = 0;  // image-with-text pages
};

// Scans the cross-reference table for an object of Type Font and stops at the first.
// GetDocumentType uses a negative answer to skip page classification altogether.
bool HasFontObject(fz_context* ctx, pdf_document* doc) {
  const int n = pdf_xref_len(ctx, doc);
  // Object 0 heads the list of free entries, so the scan starts at 1.
  for (int i = 1; i < n; ++i) {
    pdf_obj* obj = nullptr;
    bool font = false;
    // The try block is inside the loop so that an object that fails to load is passed over and the
    // scan goes on.
    fz_try(ctx) {
      pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, i);
      // 'n' marks an object stored directly in the file and 'o' one inside an object stream; other
      // entries have nothing to load.
      if (entry && (entry->type == 'n' || entry->type == 'o')) {
        obj = pdf_load_object(ctx, doc, i);
        font = pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(Font));
      }
    }
    fz_always(ctx) pdf_drop_obj(ctx, obj);
    fz_catch(ctx) v_pdf_status_from_error(ctx);
    if (font) return true;
  }
  return false;
}

// The text test of a page: -1 leaves the code, else the new code.
int TextTest(fz_context* ctx, pdf_document* doc, int index, float pageW, float pageH, int code, TypeWalk* walk,
             int* status) {
  PdfEngineList objects = {sizeof(PdfEngineList), 0, nullptr};
  *status = pdfengine::ExtractObjectsOfPages(ctx, doc, index, index, &objects);
  if (*status != VK_SUCCESS) return code;
  auto* items = static_cast<PdfEngineObject*>(objects.items);
  const int n = objects.count;
  // A page without objects counts towards the image-only total and keeps the code it came with,
  // which is 1 when ClassifyPages asks.
  if (n == 0) {
    ++walk->a;
    return code;
  }
  int images = 0, marks = 0;
  bool anyText = false;
  for (int i = 0; i < n; ++i) {
    if (items[i].kind == 2) ++images;
    // Code 32 is the space character, so a page holding nothing but spaces does not count as text.
    if (items[i].kind == 0 && items[i].code != 32) {
      ++marks;
      anyText = true;
    }
  }
  bool text = anyText;
  // On a page of at most 50 objects, up to three characters beside an image are ignored: an image
  // with the page number "12" is still without text, while four characters make it text. Above 50
  // objects a single character is enough.
  if (n <= 50) {
    if (images > 0 && marks <= 3) text = false;
    if (images == 0) {
      pdfengine::FreeObjects(&objects);
      return code;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (items[i].kind != 2) continue;
    const double w = items[i].x1 - items[i].x0, h = items[i].y1 - items[i].y0;
    // The image must cover the page to within one unit both ways: on a 612 by 792 page, 611.5 by
    // 791.2 passes. With text this settles the page as 2 and ends the loop; without text the code
    // stays.
    if (w >= pageW - 1 && h >= pageH - 1) {
      if (text) {
        code = 2;
        ++walk->b;
        break;
      }
      ++walk->a;
    } else if (text) {
      // A smaller image on a page with text gives 0 for now; a page-sized image later in the loop
      // can still turn it into 2.
      code = 0;
    }
  }
  pdfengine::FreeObjects(&objects);
  return code;
}

// Writes one code per page from first to last, or, when whole is set, a single code in results[0]
// that may be settled before the last page. Page indexes are zero-based.
int ClassifyPages(fz_context* ctx, pdf_document* doc, int first, int last, bool whole, int32_t* results) {
  const int pageCount = pdf_count_pages(ctx, doc);
  pdfengine::ImageRecords images;
  pdfengine::SeenObjects seen;
  TypeWalk walk;
  int status = VK_SUCCESS;
  int written = 0;
  // Used until a page or its parent supplies a MediaBox. It is declared outside the loop, so the
  // last box found also serves later pages that supply none.
  fz_rect box = fz_make_rect(0, 0, 612, 792);
  // Gives the caller a defined value even if the loop ends before the first page is classified.
  if (whole) results[0] = 0;
  fz_var(status);
  for (int index = first; index <= last && status == VK_SUCCESS; ++index) {
    if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
    int code = 0;
    bool textTest = false;
    fz_var(code);
    fz_var(textTest);
    fz_try(ctx) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
      pdf_obj* media = pdf_dict_get(ctx, page, PDF_NAME(MediaBox));
      if (!pdf_is_array(ctx, media)) media = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Parent)), PDF_NAME(MediaBox));
      if (pdf_is_array(ctx, media)) box = pdf_to_rect(ctx, media);
      // The image list grows over the whole walk, so the entries from this index on belong to the
      // current page. Images already seen on earlier pages are not added again, and n leaves them
      // out.
      const int before = images.count;
      status = pdfengine::CollectResourceImages(ctx, doc, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)),
                                                index + 1, &images, &seen, 0);
      const int n = images.count - before;
      const float W = box.x1 - box.x0, H = box.y1 - box.y0;
      for (int k = images.count - 1; k >= before && status == VK_SUCCESS && !textTest; --k) {
        const PdfEngineImageInfo& im = images.items[k];
        // Pixel sizes are compared with the page size in its own units. Normally both sides must
        // reach it; with 20 or more new images one side is enough, so 20 strips of 1700 by 110 on
        // a 612 by 792 page each pass by their width.
        const bool pageSized =
            (im.width >= W && (im.height >= H || n > 19)) || (im.width < W && im.height >= H && n > 19);
        // The only new image of a page is considered whatever its size; among several, those that
        // are not page-sized are skipped.
        if (n != 1 && !pageSized) continue;
        code = 1;
        if (whole) {
          // In a document of several pages, a page with several new images adds to the image-only
          // total here, without its objects being extracted.
          if (pageCount > 1 && n > 1) {
            ++walk.a;
            continue;
          }
          textTest = true;
        } else {
          // From the third result on, the previous page's answer can stand in for the text test.
          // It is taken over when this image and the one before it in the list differ by at most 9
          // in width and height, such as 1700 by 2200 and 1704 by 2195.
          const int prev = written > 0 ? results[written - 1] : -1;
          if (images.count > 2 && k > 0 && written >= 2 && (prev == 1 || prev == 2)) {
            const PdfEngineImageInfo& p = images.items[k - 1];
            if (abs(p.width - im.width) <= 9 && abs(p.height - im.height) <= 9) {
              code = prev;
              break;
            }
          }
          // After a page coded 2, a candidate page gets 2 as well even when the sizes differ.
          // After other codes the text test decides.
          if (written >= 2 && prev == 2) {
            code = 2;
            break;
          }
          textTest = true;
        }
      }
    }
    fz_catch(ctx) {
      status = v_pdf_status_from_error(ctx);
    }
    if (status != VK_SUCCESS) break;
    if (textTest) {
      code = TextTest(ctx, doc, index, box.x1 - box.x0, box.y1 - box.y0, code, &walk, &status);
      if (status != VK_SUCCESS) break;
    }
    if (whole) {
      // Holds the latest page's code, which becomes the answer if the pages run out before a
      // threshold below is passed.
      results[0] = code;
      const double N = pageCount;
      // The larger total decides once it exceeds 0.3 of the page count: in ten pages, a = 4 and b
      // = 0 give 1 and stop the walk.
      if (walk.a < walk.b && walk.b / N > 0.3) {
        results[0] = 2;
        break;
      }
      if (walk.a > walk.b && walk.a / N > 0.3) {
        results[0] = 1;
        break;
      }
      // Limits the walk when neither total has won: with ten pages, index 4 gives 0.4 and goes on,
      // index 5 gives 0.5 and ends with 0.
      if (index / N > 0.4) {
        results[0] = 0;
        break;
      }
    } else {
      results[written++] = code;
    }
  }
  // The image records were working data for the size tests; nothing in results points to them.
  free(images.items);
  pdfengine::FreeSeenObjects(&seen);
  return status;
}

}  // namespace pdf_engine_resources_detail

namespace pdfengine {

namespace rsd = pdf_engine_resources_detail;

// Gives one code for a filter that is a name or an array; no filter, or an empty array, means RAW.
int FilterTypeCode(fz_context* ctx, pdf_obj* dict) {
  pdf_obj* filter = pdf_dict_geta(ctx, dict, PDF_NAME(Filter), PDF_NAME(F));
  pdf_obj* parms = pdf_dict_geta(ctx, dict, PDF_NAME(DecodeParms), PDF_NAME(DP));
  if (pdf_is_name(ctx, filter)) return rsd::FilterNameCode(ctx, filter, parms);
  if (pdf_is_array(ctx, filter)) {
    const int n = pdf_array_len(ctx, filter);
    if (n == 0) return VK_PDF_IMAGE_RAW;
    for (int i = 0; i < n; ++i) {
      // An array of parameters is matched to the filters by position, while a single dictionary
      // serves for each of them.
      pdf_obj* p = pdf_is_array(ctx, parms) ? pdf_array_get(ctx, parms, i) : parms;
      const int code = rsd::FilterNameCode(ctx, pdf_array_get(ctx, filter, i), p);
      // The first filter with a definite code wins, so [FlateDecode DCTDecode] gives FLATE. The
      // loop moves on only past a CCITT filter whose parameters leave its kind open.
      if (code != VK_PDF_IMAGE_UNKNOWN) return code;
    }
    return VK_PDF_IMAGE_UNKNOWN;
  }
  return VK_PDF_IMAGE_RAW;
}

// The keys came from V_LocalRealloc in InsertSeen and must go back through V_LocalFree, not free.
// Resetting the set drops the stale pointer.
void FreeSeenObjects(SeenObjects* seen) {
  if (seen->keys) V_LocalFree(seen->keys, VK_SRC);
  *seen = SeenObjects();
}

// Records the images of one resource dictionary and of the dictionaries nested below it. The
// caller keeps images and seen across pages and releases both, also when this raises an error.
int CollectResourceImages(fz_context* ctx, pdf_document* doc, pdf_obj* resources, int pageNumber,
                          ImageRecords* images, SeenObjects* seen, int depth) {
  // As in the font walk, the mark is set last, so that the early returns have nothing to undo.
  if (!pdf_is_dict(ctx, resources) || depth > kMaxWalkDepth || pdf_mark_obj(ctx, resources)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  fz_var(status);
  fz_try(ctx) {
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n && status == VK_SUCCESS; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Image))) {
        // Added is 1 for a new object, 0 for one already recorded on this or an earlier page, and
        // negative without memory.
        const int added = rsd::InsertSeen(seen, pdf_to_num(ctx, x), pdf_to_gen(ctx, x));
        if (added < 0) {
          status = added;
        } else if (added == 1) {
          // Must come before the record's address is taken, because growing can move the array.
          if (!rsd::ReserveImage(images)) {
            status = VK_ERR_NO_MEMORY;
          } else {
            rsd::FillResourceImage(ctx, doc, x, pageNumber, &images->items[images->count]);
            // Counted only once filled, so an error raised while filling leaves no half-made
            // record in the list.
            ++images->count;
          }
        }
      }
      pdf_obj* own = pdf_dict_get(ctx, x, PDF_NAME(Resources));
      // Form XObjects bring their own Resources. One equal to the current dictionary is skipped,
      // as it is being walked already.
      if (status == VK_SUCCESS && own && pdf_objcmp(ctx, own, resources) != 0)
        status = CollectResourceImages(ctx, doc, own, pageNumber, images, seen, depth + 1);
    }
  }
  fz_always(ctx) pdf_unmark_obj(ctx, resources);
  fz_catch(ctx) fz_rethrow(ctx);
  return status;
}

// Either list may be null, and that kind is then not collected. On success the caller owns the
// items and releases them with FreeFontOrImageList.
int ExtractResources(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                     PdfEngineList* imageList, PdfEngineList* fontList, int first, int last, int32_t* reserved) {
  if (reserved) *reserved = 0;
  if (!file) return VK_ERR_NULL_POINTER;
  // Cleared before opening, so that a failure at a later step leaves both lists empty.
  if (imageList) imageList->count = 0, imageList->items = nullptr;
  if (fontList) fontList->count = 0, fontList->items = nullptr;
  EntryDocument entry;
  int status = entry.Open(file, password, user, &first, &last);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  rsd::FontRecords fonts;
  ImageRecords images;
  SeenObjects seen;
  fz_var(status);
  fz_try(ctx) {
    for (int index = first; index <= last && status == VK_SUCCESS; ++index) {
      // Asked before each page, so a stop request takes effect between pages and its status is
      // returned.
      if ((status = v_pdf_stop_status()) != VK_SUCCESS) break;
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
      pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
      if (fontList) status = rsd::CollectPageFonts(ctx, resources, &fonts, 0);
      if (imageList && status == VK_SUCCESS)
        status = CollectResourceImages(ctx, doc, resources, index + 1, &images, &seen, 0);
    }
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (status == VK_SUCCESS) {
    // Ownership of the arrays moves to the caller here and only on success; the other branch frees
    // what was gathered up to the failure.
    if (fontList) fontList->count = fonts.count, fontList->items = fonts.items;
    if (imageList) imageList->count = images.count, imageList->items = images.items;
  } else {
    free(fonts.items);
    free(images.items);
  }
  // A kind that was not requested was not collected, so its pointer is still null and free does
  // nothing.
  if (!fontList) free(fonts.items);
  if (!imageList) free(images.items);
  FreeSeenObjects(&seen);
  return status;
}

// With first and last both zero or less, results receives one code for the whole document;
// otherwise it needs room for one code per page of the range.
int GetDocumentType(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user, int first,
                    int last, int32_t* results) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!results) {
    // Open is not reached on this path, so the file object is released here.
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  const bool whole = first <= 0 && last <= 0;
  // A whole-document request opens with the placeholder range 1 to 1; the real range, 0 to pages -
  // 1, is set once the page count is known.
  if (whole) first = last = 1;
  EntryDocument entry;
  int status = entry.Open(file, password, user, &first, &last);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdf_document* doc = entry.doc;
  int pages = 0;
  fz_var(pages);
  fz_try(ctx) pages = pdf_count_pages(ctx, doc);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (whole) first = 0, last = pages - 1;
  if (status == VK_SUCCESS) {
    // Without a font object the answer is 1 throughout, and no page is examined.
    if (!rsd::HasFontObject(ctx, doc)) {
      if (whole)
        results[0] = 1;
      else
        for (int i = first; i <= last; ++i) results[i - first] = 1;
    } else {
      status = rsd::ClassifyPages(ctx, doc, first, last, whole, results);
    }
  }
  return status;
}

// Matches the realloc calls behind both kinds of list. The list structure itself stays with the
// caller, and a second call finds null.
void FreeFontOrImageList(PdfEngineList* list) {
  if (!list) return;
  free(list->items);
  list->items = nullptr;
  list->count = 0;
}

}  // namespace pdfengine
