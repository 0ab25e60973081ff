// Tolerant loading: objects whose offset lies outside the file load as null
// instead of failing, and stream Lengths that do not end at "endstream" are
// corrected in the dictionaries. The file is scanned for "endstream" at most
// once per document, however many Lengths are wrong.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PdfAdaptations.h"
#include "vkstatus.h"

namespace tolerant_loading_detail {

constexpr char kEndStream[] = "endstream";
constexpr int kEndStreamLength = 9;

// Offsets of every "endstream" of the file, ascending; made on first need.
struct EndStreamIndex {
  bool scanned = false;
  bool complete = false;  // a failed scan repairs nothing
  std::vector<int64_t> offsets;
};

// No C++ exception may cross the library's try frames.
bool AddOffset(EndStreamIndex* index, int64_t offset) {
  try {
    index->offsets.push_back(offset);
    return true;
  } catch (...) {
    return false;
  }
}

void ScanEndStreams(fz_context* ctx, fz_stream* file, EndStreamIndex* index) {
  index->scanned = true;
  fz_seek(ctx, file, 0, SEEK_SET);
  unsigned char chunk[65536 + kEndStreamLength];
  size_t carried = 0;
  int64_t chunkStart = 0;  // file offset of chunk[0]
  for (;;) {
    const size_t got = fz_read(ctx, file, chunk + carried, sizeof chunk - carried);
    if (got == 0) break;
    const size_t have = carried + got;
    const unsigned char* at = chunk;
    const unsigned char* end = chunk + have;
    while (end - at >= kEndStreamLength) {
      const void* hit = memchr(at, 'e', size_t(end - at) - (kEndStreamLength - 1));
      if (!hit) break;
      const unsigned char* e = static_cast<const unsigned char*>(hit);
      if (memcmp(e, kEndStream, kEndStreamLength) == 0) {
        if (!AddOffset(index, chunkStart + (e - chunk))) fz_throw(ctx, FZ_ERROR_MEMORY, "endstream index");
        at = e + kEndStreamLength;
      } else {
        at = e + 1;
      }
    }
    // Keep the tail that may begin a match across the chunk boundary.
    const size_t keep = std::min<size_t>(have - size_t(at - chunk), kEndStreamLength - 1);
    memmove(chunk, end - keep, keep);
    chunkStart += int64_t(have - keep);
    carried = keep;
  }
  index->complete = true;
}

// True when the bytes at offset, after any CR and LF, read "endstream".
bool EndsAtEndStream(fz_context* ctx, fz_stream* file, int64_t offset) {
  fz_seek(ctx, file, offset, SEEK_SET);
  int c = fz_read_byte(ctx, file);
  while (c == '\r' || c == '\n') c = fz_read_byte(ctx, file);
  for (int i = 0; i < kEndStreamLength; ++i) {
    if (c != static_cast<unsigned char>(kEndStream[i])) return false;
    if (i + 1 < kEndStreamLength) c = fz_read_byte(ctx, file);
  }
  return true;
}

// The Length a stream starting at start should have: up to the next
// "endstream", or to nine bytes before the end when there is none.
int64_t LengthToEndStream(const EndStreamIndex& index, int64_t start, int64_t fileSize) {
  auto it = std::lower_bound(index.offsets.begin(), index.offsets.end(), start);
  if (it != index.offsets.end()) return *it - start;
  return std::max<int64_t>(0, fileSize - start - kEndStreamLength);
}

void NullObjectsPastTheEnd(fz_context* ctx, pdf_document* doc) {
  const int count = pdf_xref_len(ctx, doc);
  const int64_t size = doc->file_size;
  for (int num = 1; num < count; ++num) {
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    if (!entry || entry->type != 'n' || entry->obj || entry->stm_buf) continue;
    if (entry->ofs <= 0 || (size > 0 && entry->ofs >= size)) {
      fz_warn(ctx, "Warning! ignoring object %d because its offset (%lld) is past the end of the file (%lld)\n", num,
              static_cast<long long>(entry->ofs), static_cast<long long>(size));
      entry->obj = PDF_NULL;  // cached: later loads give null without reading
    }
  }
}

// Checks one stream object's Length; errors other than "try later" are
// swallowed with the file put back where it was.
void CheckStreamLength(fz_context* ctx, pdf_document* doc, pdf_obj* obj, int64_t start, EndStreamIndex* index) {
  pdf_obj* lengthObj = pdf_dict_get(ctx, obj, PDF_NAME(Length));
  if (!pdf_is_int(ctx, lengthObj) || pdf_is_indirect(ctx, lengthObj)) return;
  const int64_t length = pdf_to_int64(ctx, lengthObj);
  const int64_t size = doc->file_size;
  if (length < 0 || start <= 0 || (size > 0 && start >= size)) return;
  fz_stream* file = doc->file;
  const int64_t before = fz_tell(ctx, file);
  fz_try(ctx) {
    const bool fits = size <= 0 || length <= size - start - kEndStreamLength;
    if (!fits || !EndsAtEndStream(ctx, file, start + length)) {
      if (!index->scanned) ScanEndStreams(ctx, file, index);
      if (!index->complete) break;
      const int64_t repaired = LengthToEndStream(*index, start, size > 0 ? size : start);
      if (repaired != length) pdf_dict_put_int(ctx, obj, PDF_NAME(Length), repaired);
    }
  }
  fz_catch(ctx) {
    fz_try(ctx) { fz_seek(ctx, file, before, SEEK_SET); }
    fz_catch(ctx) {}
    if (fz_caught(ctx) == FZ_ERROR_TRYLATER) fz_rethrow(ctx);
  }
}

void CheckObject(fz_context* ctx, pdf_document* doc, int num, EndStreamIndex* index) {
  pdf_obj* obj = nullptr;
  fz_var(obj);
  fz_try(ctx) {
    obj = pdf_load_object(ctx, doc, num);
    // The loaded object is the direct dictionary: ask the table about streams.
    if (pdf_obj_num_is_stream(ctx, doc, num)) {
      // Loading may have grown the table: fetch the entry again.
      pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
      if (entry && !entry->stm_buf) CheckStreamLength(ctx, doc, obj, entry->stm_ofs, index);
    }
  }
  fz_always(ctx) { pdf_drop_obj(ctx, obj); }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_TRYLATER) fz_rethrow(ctx);
  }
}

void RepairStreamLengths(fz_context* ctx, pdf_document* doc) {
  if (doc->crypt || pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt))) return;
  EndStreamIndex index;
  const int count = pdf_xref_len(ctx, doc);
  for (int num = 1; num < count; ++num) {
    pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
    if (entry && entry->type == 'n' && !entry->stm_buf) CheckObject(ctx, doc, num, &index);
  }
}

}  // namespace tolerant_loading_detail

void v_pdf_tolerate_xref(fz_context* ctx, pdf_document* doc) {
  if (!ctx || !doc) return;
  tolerant_loading_detail::NullObjectsPastTheEnd(ctx, doc);
  tolerant_loading_detail::RepairStreamLengths(ctx, doc);
}

pdf_document* v_pdf_open_tolerant(fz_context* ctx, fz_stream* stream, int* status) {
  if (status) *status = VK_SUCCESS;
  if (!ctx || !stream) {
    if (status) *status = VK_ERR_INVALID_PARAMETER;
    return nullptr;
  }
  pdf_document* doc = nullptr;
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document_with_stream(ctx, stream);
    v_pdf_tolerate_xref(ctx, doc);
  }
  fz_catch(ctx) {
    pdf_drop_document(ctx, doc);
    doc = nullptr;
    const int code = v_pdf_status_from_error(ctx);
    if (status) *status = code;
  }
  return doc;
}
