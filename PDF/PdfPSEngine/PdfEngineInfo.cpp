// What a PDF is before it is rendered: one page's size and the depth a
// faithful rendering needs, and the document's texts, boxes and flags.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineInfo.h"
#include "PdfEngineRender.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_info_detail {

// The root of a name tree is level 0; nodes deeper than level 32 add nothing to the count.
constexpr int kNameTreeDepth = 32;
// Kept as an array, not a pointer, because IsPdfA takes the length from sizeof.
constexpr char kPdfaNamespace[] = "http://www.aiim.org/pdfa/ns/id/";

// Up to 256 colours, compared without each component's lowest bit.
struct PageColourSet {
  // The first count entries are sorted by their masked value and no two share one. A count of 257
  // means that there were more than 256 colours.
  uint32_t colours[256];
  int count = 0;

  void Add(uint32_t rgb) {
    if (count > 256) return;
    // Clearing the lowest bits makes near neighbours equal: 0x010101 has the same key as 0x000000,
    // so only the first of them to arrive is stored.
    const uint32_t key = rgb & 0xfefefe;
    int lo = 0, hi = count;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      const uint32_t m = colours[mid] & 0xfefefe;
      if (m == key) return;
      if (m < key)
        lo = mid + 1;
      else
        hi = mid;
    }
    // The array is full and this colour is new. Only the count moves on, as a lasting sign of
    // overflow; Add then ignores further colours.
    if (count == 256) {
      count = 257;
      return;
    }
    // The search ended at the place that keeps the order, so the larger entries move up by one to
    // make room.
    memmove(colours + lo + 1, colours + lo, (count - lo) * sizeof colours[0]);
    colours[lo] = rgb;
    ++count;
  }
  void AddGreyRamp(int bits) {
    // Depths outside 1 to 8 are treated as 8, which also keeps the shift and the division below in
    // range.
    if (bits < 1 || bits > 8) bits = 8;
    const int top = (1 << bits) - 1;
    for (int i = 0; i <= top && count <= 256; ++i) {
      // Spreads the levels evenly over 0 to 255: 2 bits give 0, 85, 170 and 255. With 8 bits there
      // are 256 levels, but neighbours share a key in Add, so 128 entries are stored.
      const uint32_t g = static_cast<uint32_t>(i * 255 / top);
      Add(g << 16 | g << 8 | g);
    }
  }
};

int CountNameTree(fz_context* ctx, pdf_obj* node, int depth) {
  // The mark stops a tree whose kids lead back to a node above them; such a node counts as 0.
  if (!node || depth > kNameTreeDepth || pdf_mark_obj(ctx, node)) return 0;
  int n = 0;
  fz_var(n);
  fz_try(ctx) {
    // Names holds a key and its value in turn, so an array of six elements means three files. A
    // node without Names gives 0 and only its kids count.
    n = pdf_array_len(ctx, pdf_dict_get(ctx, node, PDF_NAME(Names))) / 2;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(ctx, kids); ++i) n += CountNameTree(ctx, pdf_array_get(ctx, kids, i), depth + 1);
  }
  fz_always(ctx) { pdf_unmark_obj(ctx, node); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return n;
}

void EmbeddedFiles(fz_context* ctx, pdf_document* doc, int* count, int* portfolio) {
  int n = 0;
  fz_var(n);
  // A damaged tree reads as no files instead of failing the call, so callers may use this outside
  // fz_try.
  fz_try(ctx) { n = CountNameTree(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Names/EmbeddedFiles"), 0); }
  fz_catch(ctx) { n = 0; }
  if (count) *count = n;
  if (portfolio) {
    int p = 0;
    fz_var(p);
    // The document counts as a portfolio only if its Collection has a Schema dictionary; a
    // Collection alone is not enough.
    fz_try(ctx) { p = pdf_is_dict(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Collection/Schema")) ? 1 : 0; }
    fz_catch(ctx) { p = 0; }
    *portfolio = p;
  }
}

// The RGB entries of an indexed space's lookup (a string or a stream), at
// most 256; empty when it cannot be read.
std::vector<uint32_t> ReadPalette(fz_context* ctx, pdf_obj* lookup, int entries) {
  std::vector<uint32_t> colours;
  fz_buffer* buffer = nullptr;
  fz_var(buffer);
  fz_try(ctx) {
    const unsigned char* bytes = nullptr;
    size_t length = 0;
    if (pdf_is_string(ctx, lookup)) {
      // The bytes of a string belong to the object and are not freed here; only a lookup held in a
      // stream is loaded into a buffer, which is dropped below.
      bytes = reinterpret_cast<const unsigned char*>(pdf_to_str_buf(ctx, lookup));
      length = pdf_to_str_len(ctx, lookup);
    } else if (pdf_is_stream(ctx, lookup)) {
      buffer = pdf_load_stream(ctx, lookup);
      length = fz_buffer_storage(ctx, buffer, const_cast<unsigned char**>(&bytes));
    }
    // Only whole triples are taken: 8 bytes give two colours, since the third would need byte 8. A
    // lookup shorter than the space promises therefore gives a shorter palette.
    for (int i = 0; i < entries && i < 256 && size_t(i) * 3 + 2 < length; ++i)
      colours.push_back(uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2]);
  }
  fz_always(ctx) { fz_drop_buffer(ctx, buffer); }
  fz_catch(ctx) { colours.clear(); }
  return colours;
}

bool AllGrey(const std::vector<uint32_t>& colours) {
  for (uint32_t c : colours)
    if ((c >> 16 & 255) != (c >> 8 & 255) || (c >> 8 & 255) != (c & 255)) return false;
  // An empty list is not grey, so a palette that could not be read never marks the page as grey.
  return !colours.empty();
}

int PageHasAppearanceAnnotations(fz_context* ctx, pdf_obj* page) {
  int found = 0;
  fz_var(found);
  fz_try(ctx) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    // One annotation with an appearance is enough and ends the loop; an error while looking counts
    // as none.
    for (int i = 0; i < pdf_array_len(ctx, annots) && !found; ++i)
      if (pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(AP))) found = 1;
  }
  fz_catch(ctx) { found = 0; }
  return found;
}

// The depth estimate of step 3 for one page; raises library errors.
int EstimateDepth(fz_context* ctx, pdf_obj* page, int minimum, int* grey) {
  pdf_obj* resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
  pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
  // Text settles the matter at once: any font in the resources gives 24 bits, and the grey flag
  // keeps the caller's value.
  if (pdf_is_dict(ctx, fonts) && pdf_dict_len(ctx, fonts) > 0) return 24;
  int v = minimum;
  PageColourSet set;
  bool nonGreySeen = false;
  // Images are looked at only when no minimum depth was asked for; with one, the colour set stays
  // empty and only annotations can raise the result.
  if (minimum == 0) {
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int n = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < n && v < 24; ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      // Images inside forms are not followed; just the page's own image XObjects count.
      if (!pdf_is_stream(ctx, x) || !pdf_name_eq(ctx, pdf_dict_get(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Image)))
        continue;
      const int bpc = pdf_to_int(ctx, pdf_dict_get(ctx, x, PDF_NAME(BitsPerComponent)));
      pdf_obj* csObj = pdf_dict_get(ctx, x, PDF_NAME(ColorSpace));
      if (!csObj) csObj = pdf_dict_get(ctx, x, PDF_NAME(CS));
      // Without a colour space or a bit depth nothing can be concluded from the image, so the full
      // depth is used.
      if (!csObj || bpc <= 0) return 24;
      fz_colorspace* cs = nullptr;
      int depth = v;
      fz_var(cs);
      fz_var(depth);
      fz_try(ctx) {
        cs = pdf_load_colorspace(ctx, csObj);
        if (fz_colorspace_is_indexed(ctx, cs)) {
          fz_colorspace* base = cs->u.indexed.base;
          const int entries = cs->u.indexed.high + 1;
          // An indexed space is the array [/Indexed base hival lookup], so the table is its fourth
          // element.
          pdf_obj* lookup = pdf_array_get(ctx, csObj, 3);
          const bool baseGrey = fz_colorspace_is_gray(ctx, base);
          const bool baseRgb = fz_colorspace_is_rgb(ctx, base);
          // The table is read as RGB triples and so only for an RGB base; with another base the
          // palette stays empty and adds no colours.
          const std::vector<uint32_t> palette = baseRgb ? ReadPalette(ctx, lookup, entries) : std::vector<uint32_t>();
          if (!nonGreySeen && (baseGrey || (baseRgb && AllGrey(palette)))) *grey = 1;
          if (baseGrey && set.count < 257) set.AddGreyRamp(bpc);
          for (uint32_t c : palette) set.Add(c);
          // The depth follows the index size, rounded up to the next of 1, 4, 8 and 24; 2-bit
          // indexes need 4.
          depth = bpc == 1 ? 1 : bpc <= 4 ? 4 : bpc <= 8 ? 8 : 24;
        } else {
          const bool isGrey = fz_colorspace_is_gray(ctx, cs);
          // One image in colour clears the grey flag for good; grey images after it do not set it
          // again.
          if (!isGrey || nonGreySeen) {
            *grey = 0;
            nonGreySeen = true;
          } else {
            *grey = 1;
          }
          // Bits for a whole pixel: 8-bit RGB gives 24. A total of 2 to 7 leaves the depth as it
          // was and lets the colour count below decide.
          const int d = bpc * fz_colorspace_n(ctx, cs);
          if (d == 1)
            depth = strcmp(fz_colorspace_name(ctx, cs), "ICCBased-Gray") == 0 ? 24 : 1;
          else if (d == 8)
            depth = 8;
          else if (d > 8)
            depth = 24;
          if (isGrey) set.AddGreyRamp(d);
        }
      }
      fz_always(ctx) { fz_drop_colorspace(ctx, cs); }
      fz_catch(ctx) { fz_rethrow(ctx); }
      // The page needs the deepest of its images, so the value only rises; at 24 the loop stops
      // early.
      v = std::max(v, depth);
    }
  }
  if (v > 24) v = 24;
  if (v < 24) {
    // An appearance is drawn on top of the page and its colours were not examined, so the full
    // depth is taken.
    if (PageHasAppearanceAnnotations(ctx, page)) {
      v = 24;
    } else if (v < 31 && (1 << std::max(v, 0)) < set.count) {
      // Raises a depth that cannot hold the colours found. A single 4-bit grey image arrives with
      // v at 0 and 16 colours: 1 is less than 16, so v becomes 4. A set that overflowed, with
      // count 257, ends at 24.
      if (v <= 3 && set.count <= 16)
        v = 4;
      else if (v <= 7 && set.count <= 256)
        v = 8;
      else
        v = 24;
    }
  }
  // Still below 1 means that nothing on the page gave a depth, as with a page of line art alone;
  // it gets 24.
  return v < 1 ? 24 : v;
}

// MediaBox and CropBox come down the page tree; the other boxes do not.
void ReadBox(fz_context* ctx, pdf_obj* page, pdf_obj* key, void* out) {
  const bool inherited = pdf_name_eq(ctx, key, PDF_NAME(MediaBox)) || pdf_name_eq(ctx, key, PDF_NAME(CropBox));
  pdf_obj* box = inherited ? pdf_dict_get_inheritable(ctx, page, key) : pdf_dict_get(ctx, page, key);
  double values[4];
  // A missing box gives four zeros. The numbers are passed on as written in the file, neither
  // sorted nor clipped to each other.
  for (int i = 0; i < 4; ++i) values[i] = pdf_is_array(ctx, box) ? pdf_to_real(ctx, pdf_array_get(ctx, box, i)) : 0.0;
  memcpy(out, values, sizeof values);  // the record's doubles lie on 4-byte boundaries
}

// The page box in points (step 4 of the page size) and its pixel size at
// 72 dpi after the page's rotation.
fz_rect PageBox(fz_context* ctx, pdf_obj* page) {
  fz_rect box = fz_empty_rect;
  pdf_obj* media = pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox));
  box = pdf_to_rect(ctx, media);
  // A missing or flat MediaBox is replaced by US Letter, 612 by 792 points.
  if (!pdf_is_array(ctx, media) || box.x0 == box.x1 || box.y0 == box.y1) box = fz_make_rect(0, 0, 612, 792);
  pdf_obj* crop = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
  if (pdf_is_array(ctx, crop)) {
    const fz_rect c = pdf_to_rect(ctx, crop);
    // A flat CropBox is ignored; any other is cut to the MediaBox. A crop of -10 0 300 900 on a
    // Letter page leaves 0 0 300 792.
    if (c.x0 != c.x1 && c.y0 != c.y1) box = fz_intersect_rect(box, c);
  }
  pdf_obj* unit = pdf_dict_get(ctx, page, PDF_NAME(UserUnit));
  if (pdf_is_number(ctx, unit)) {
    const float u = pdf_to_real(ctx, unit);
    // UserUnit scales the whole box: with 2, a width of 612 becomes 1224. Zero and negative units
    // are ignored.
    if (u > 0) box = fz_transform_rect(box, fz_scale(u, u));
  }
  fz_rect n = {std::min(box.x0, box.x1), std::min(box.y0, box.y1), std::max(box.x0, box.x1), std::max(box.y0, box.y1)};
  // A box less than one point wide or high becomes a unit square, so callers never get an empty
  // page.
  if (n.x1 - n.x0 < 1 || n.y1 - n.y0 < 1) n = fz_make_rect(0, 0, 1, 1);
  return n;
}

fz_irect PixelBox(fz_context* ctx, pdf_obj* page, fz_rect box) {
  // PDF's y axis points up and the pixels' points down: the top edge is moved to 0, then y is
  // mirrored. The rotation follows, so a Letter page turned by 90 degrees comes out 792 wide and
  // 612 high.
  fz_matrix m = fz_concat(fz_translate(0, -box.y1), fz_scale(1, -1));
  m = fz_concat(m, fz_rotate(static_cast<float>(pdfengine::GetPageRotation(ctx, page))));
  return fz_round_rect(fz_transform_rect(box, m));
}

// Width and height here are those after the rotation, while the five boxes are stored unrotated
// and without UserUnit.
void PageInfoOf(fz_context* ctx, pdf_obj* page, PdfEnginePageInfo* info) {
  info->rotation = pdfengine::GetPageRotation(ctx, page);
  const fz_rect box = PageBox(ctx, page);
  fz_matrix m = fz_rotate(static_cast<float>(info->rotation));
  const fz_rect t = fz_transform_rect(box, m);
  info->width = std::fabs(t.x1 - t.x0);
  info->height = std::fabs(t.y1 - t.y0);
  ReadBox(ctx, page, PDF_NAME(MediaBox), info->mediaBox);
  ReadBox(ctx, page, PDF_NAME(CropBox), info->cropBox);
  ReadBox(ctx, page, PDF_NAME(ArtBox), info->artBox);
  ReadBox(ctx, page, PDF_NAME(BleedBox), info->bleedBox);
  ReadBox(ctx, page, PDF_NAME(TrimBox), info->trimBox);
}

char* MetadataText(fz_context* ctx, pdf_document* doc, const char* key) {
  std::vector<char> text(1024);
  int n = pdf_lookup_metadata(ctx, doc, key, text.data(), static_cast<int>(text.size()));
  // A key the document does not have gives null, which callers can tell from an empty text.
  if (n < 0) return nullptr;
  // The lookup returns the size it needs, so a text longer than the first buffer is fetched again
  // into one that is large enough.
  if (n > static_cast<int>(text.size())) {
    text.resize(n + 1);
    n = pdf_lookup_metadata(ctx, doc, key, text.data(), static_cast<int>(text.size()));
    if (n < 0) return nullptr;
  }
  text.back() = 0;
  const size_t length = strlen(text.data());
  char* copy = static_cast<char*>(V_LocalAllocInit(length + 1, 1, VK_SRC));
  if (!copy) fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for a metadata text");
  // Only the characters are copied; the terminator is the last byte of the zeroed block. The
  // caller owns the copy and frees it with V_LocalFree.
  memcpy(copy, text.data(), length);
  return copy;
}

// Tests only whether the XMP metadata mentions the PDF/A namespace; neither the level claimed nor
// the document's conformance is checked.
int IsPdfA(fz_context* ctx, pdf_document* doc) {
  int found = 0;
  fz_buffer* buffer = nullptr;
  fz_var(buffer);
  fz_var(found);
  fz_try(ctx) {
    pdf_obj* metadata = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Metadata");
    if (pdf_is_stream(ctx, metadata)) {
      buffer = pdf_load_stream(ctx, metadata);
      unsigned char* bytes = nullptr;
      const size_t length = fz_buffer_storage(ctx, buffer, &bytes);
      // The length without the terminating zero, which does not occur in the metadata. The loop
      // condition adds instead of subtracting, so metadata shorter than the name cannot wrap
      // around.
      const size_t needle = sizeof kPdfaNamespace - 1;
      for (size_t i = 0; i + needle <= length && !found; ++i)
        if (memcmp(bytes + i, kPdfaNamespace, needle) == 0) found = 1;
    }
  }
  fz_always(ctx) { fz_drop_buffer(ctx, buffer); }
  fz_catch(ctx) { found = 0; }
  return found;
}

// The eight texts lie on 4-byte boundaries: copied, never dereferenced.
char* PropertyText(const PdfEngineDocumentProperties* p, int i) {
  char* text = nullptr;
  // The texts are eight adjacent 8-byte pointers starting at title; i follows the order of the
  // keys in GetDocumentInformation.
  memcpy(&text, reinterpret_cast<const uint8_t*>(p) + offsetof(PdfEngineDocumentProperties, title) + i * 8, 8);
  return text;
}

void SetPropertyText(PdfEngineDocumentProperties* p, int i, char* text) {
  // The old pointer is overwritten, not freed.
  memcpy(reinterpret_cast<uint8_t*>(p) + offsetof(PdfEngineDocumentProperties, title) + i * 8, &text, 8);
}

}  // namespace pdf_engine_info_detail

namespace pdfengine {

namespace id = pdf_engine_info_detail;

int IsLinearized(fz_context* ctx, pdf_document* doc, int* flag) {
  if (!flag) return VK_ERR_INVALID_PARAMETER;
  *flag = 0;
  pdf_obj* first = nullptr;
  fz_var(first);
  fz_try(ctx) {
    if (doc->file) {
      // A linearized file has its parameter dictionary as the first object, so parsing starts at
      // offset 0 and not through the cross-reference table.
      fz_seek(ctx, doc->file, 0, SEEK_SET);
      int num = 0, gen = 0;
      int64_t streamOffset = 0;
      first = pdf_parse_ind_obj(ctx, doc, doc->file, &num, &gen, &streamOffset, nullptr);
      if (pdf_is_dict(ctx, first) && pdf_dict_get(ctx, first, PDF_NAME(Linearized))) *flag = 1;
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, first); }
  // A start that does not parse as an object means not linearized, not a failure; the function
  // still returns success.
  fz_catch(ctx) { *flag = 0; }
  return VK_SUCCESS;
}

int GetInfo(PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel, int32_t* pageCount,
            double* widthPoints, double* heightPoints, PdfEnginePasswordCallback password, void* passwordUser,
            int32_t* grey, PdfEngineDocument** address, int32_t* pageRect, int32_t* embeddedFileCount,
            int32_t* portfolio, int32_t* objectCount, int32_t* needsPassword) {
  EntryFrame frame;
  int needs = 0;
  // Missing result pointers are passed to Open as a failing status instead of returning first,
  // because the file object is handed over there and nothing here frees it.
  int status = frame.Open(file, bitsPerPixel && pageCount ? VK_SUCCESS : VK_ERR_NULL_POINTER, address, password,
                          passwordUser, &needs);
  PdfEngineDocument* record = frame.record;
  const bool kept = frame.kept;
  // Stored before the status check, so the caller learns of the password even when the open
  // failed.
  if (needsPassword) *needsPassword = needs;
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = record->context;
  pdf_document* doc = record->document;
  fz_try(ctx) {
    if (objectCount) *objectCount = pdf_xref_len(ctx, doc);
    if (grey) *grey = 0;
    const int count = pdf_count_pages(ctx, doc);
    // Page numbers below 2 mean the first page and those past the end the last: in a document of 5
    // pages, 9 gives index 4.
    const int index = pageNumber >= 2 ? std::min(pageNumber - 1, count - 1) : 0;
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    if (!page) v_pdf_throw_status(ctx, VK_ERR_PDF_NO_PAGES, "page not found");
    // The incoming value of *bitsPerPixel is the minimum depth for the estimate, and 0 asks for
    // the images to be examined; the same variable then receives the result.
    int greyFlag = 0;
    *bitsPerPixel = id::EstimateDepth(ctx, page, *bitsPerPixel, &greyFlag);
    if (grey) *grey = greyFlag;
    const fz_rect box = id::PageBox(ctx, page);
    // The size in points is that before the page's rotation, whereas pageRect holds the rotated
    // size in pixels.
    if (widthPoints) *widthPoints = std::fabs(box.x1 - box.x0);
    if (heightPoints) *heightPoints = std::fabs(box.y1 - box.y0);
    if (pageRect) {
      const fz_irect pixels = id::PixelBox(ctx, page, box);
      pageRect[0] = 0;
      pageRect[1] = 0;
      pageRect[2] = pixels.x1 - pixels.x0;
      pageRect[3] = pixels.y1 - pixels.y0;
    }
    *pageCount = count;
    // Counted only for a kept record, and the portfolio flag only along with the file count;
    // otherwise both results keep the caller's values.
    if (kept && embeddedFileCount) id::EmbeddedFiles(ctx, doc, embeddedFileCount, portfolio);
  }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  if (status == VK_SUCCESS) {
    FinishRecord(record, kept);
    return status;
  }
  // After an error the record is finished as one not kept. If it was the caller's, it is then
  // freed and the pointer cleared, so that the next call starts afresh.
  FinishRecord(record, false);
  if (kept && address) {
    V_LocalFree(*address, VK_SRC);
    *address = nullptr;
  }
  return status;
}

int GetDocumentInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                           PdfEngineDocumentProperties* properties, PdfEngineList* pages, int32_t* pageCount,
                           int32_t* pdfA, int32_t* needsPassword, int32_t* linearized, int32_t* portfolio,
                           int32_t* hasEmbeddedFiles, int32_t* objectCount) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!properties && !pages && !pageCount && !pdfA && !needsPassword && !linearized && !portfolio &&
      !hasEmbeddedFiles && !objectCount) {
    V_PdfFileFreeFile(file);
    return VK_ERR_INVALID_PARAMETER;
  }
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = NewEngineContext(&status);
  if (!ctx) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NO_MEMORY;
  }
  pdf_document* doc = nullptr;
  int first = 1, last = -1, needs = 0;
  // The last argument has the context dropped on failure, which is why the error path below
  // returns without cleaning up.
  status = OpenEngineDocument(ctx, file, password, passwordUser, &doc, &first, &last, &needs, 1);
  if (needsPassword) *needsPassword = needs;
  if (status != VK_SUCCESS) {
    if (needs) {
      if (pdfA) *pdfA = 0;
      // If only flags were asked for, a locked document is an answer and not an error: the call
      // succeeds with needsPassword set and pdfA 0, and the other results are left unwritten.
      if (status == VK_ERR_PDF_NEED_PASSWORD && !properties && !pages && !pageCount) status = VK_SUCCESS;
    }
    return status;
  }
  PdfEnginePageInfo* list = nullptr;
  int count = 0;
  fz_var(list);
  fz_try(ctx) {
    count = pdf_count_pages(ctx, doc);
    if (properties) {
      static const char* const keys[8] = {"info:Title",   "info:Author",   "info:Subject",      "info:Keywords",
                                          "info:Creator", "info:Producer", "info:CreationDate", "info:ModDate"};
      // The order of the keys must match the order of the pointers in the record, as they are
      // stored by index.
      for (int i = 0; i < 8; ++i) id::SetPropertyText(properties, i, id::MetadataText(ctx, doc, keys[i]));
      const char* created = properties->creationDate;
      const char* modified = properties->modDate;
      // Skips the two characters of the "D:" prefix, which PdfDateToTime does not expect; a
      // missing or shorter text gives time 0.
      properties->creationTime = created && strlen(created) >= 2 ? PdfDateToTime(created + 2) : 0;
      properties->modTime = modified && strlen(modified) >= 2 ? PdfDateToTime(modified + 2) : 0;
    }
    if (pages) {
      list = static_cast<PdfEnginePageInfo*>(V_LocalAllocInit(count, sizeof(PdfEnginePageInfo), VK_SRC));
      if (!list) fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the page list");
      for (int i = 0; i < count; ++i) {
        // Asked before each page, so that a long document can be stopped during the walk; the stop
        // status reaches the caller through the catch below.
        const int stop = v_pdf_stop_status();
        if (stop != VK_SUCCESS) v_pdf_throw_status(ctx, stop, "stopped by the caller");
        pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
        if (!page) v_pdf_throw_status(ctx, VK_ERR_PDF_NO_PAGES, "page not found");
        id::PageInfoOf(ctx, page, &list[i]);
      }
    }
  }
  fz_catch(ctx) {
    // The caught status, not 0: a failed page walk is no success.
    status = v_pdf_status_from_error(ctx);
    // A partly filled list is not handed out.
    V_LocalFree(list, VK_SRC);
    list = nullptr;
  }
  if (status == VK_SUCCESS) {
    if (pages) {
      // The list passes to the caller here, who releases it with FreePages.
      pages->count = count;
      pages->items = list;
    }
    if (pageCount) *pageCount = count;
    if (pdfA) {
      int encrypted = 0;
      fz_try(ctx) { encrypted = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) != nullptr; }
      // If the trailer cannot be read, the document is taken as encrypted, so PDF/A is not claimed
      // in doubt.
      fz_catch(ctx) { encrypted = 1; }
      *pdfA = needs || encrypted ? 0 : id::IsPdfA(ctx, doc);
    }
    int lin = 0;
    status = IsLinearized(ctx, doc, &lin);
    if (linearized) *linearized = lin;
    int files = 0, collection = 0;
    id::EmbeddedFiles(ctx, doc, &files, &collection);
    if (hasEmbeddedFiles) *hasEmbeddedFiles = files != 0;
    if (portfolio) *portfolio = collection;
    if (objectCount) {
      fz_try(ctx) { *objectCount = pdf_xref_len(ctx, doc); }
      fz_catch(ctx) { *objectCount = 0; }
    }
  } else if (properties) {
    // Frees the texts gathered before the error. Those not reached still hold what the caller
    // passed in, so the record must come in with null pointers.
    FreeDocumentProperties(properties);
  }
  // The document goes first because dropping it needs the context.
  fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
  DropEngineContext(ctx);
  return status;
}

void FreeDocumentProperties(PdfEngineDocumentProperties* properties) {
  if (!properties) return;
  for (int i = 0; i < 8; ++i) {
    V_LocalFree(id::PropertyText(properties, i), VK_SRC);
    // Cleared so that no freed text can be reached through the record; the record itself stays the
    // caller's.
    id::SetPropertyText(properties, i, nullptr);
  }
}

void FreePages(PdfEngineList* pages) {
  if (!pages) return;
  V_LocalFree(pages->items, VK_SRC);
  pages->items = nullptr;
}

}  // namespace pdfengine
