// The engine's call frame over the PDF library.
#include "PdfEngineFrame.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "PdfEngineSave.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_frame_detail {

int FileObjectStreamNext(fz_context* ctx, fz_stream* stm, size_t) {
  auto* file = static_cast<PdfEngineFileObject*>(stm->state);
  if (file->status != 1) fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", strerror(errno));
  const int32_t got = file->read(file->handle, file->buffer, VK_PDF_FILE_BUFFER, file->user);
  if (got < 0) {
    file->status = VK_ERR_FILE_READ;
    fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", strerror(errno));
  }
  const int32_t count = got > VK_PDF_FILE_BUFFER ? VK_PDF_FILE_BUFFER : got;
  stm->rp = file->buffer;
  stm->wp = file->buffer + count;
  stm->pos += count;
  if (count == 0) return EOF;
  return *stm->rp++;
}

void FileObjectStreamSeek(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
  auto* file = static_cast<PdfEngineFileObject*>(stm->state);
  if (file->status != 1 || !file->seek) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek : %s", strerror(errno));
  if (file->seek(file->handle, offset, whence, file->user) == -1) {
    file->status = VK_ERR_FILE_SEEK;
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek : %s", strerror(errno));
  }
  const int64_t at = file->seek(file->handle, 0, 1, file->user);
  if (at < 0) {
    file->status = VK_ERR_FILE_SEEK;
    fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek : %s", strerror(errno));
  }
  stm->pos = at;
  stm->rp = stm->wp = file->buffer;
}

void FileObjectStreamClose(fz_context*, void* state) {
  auto* file = static_cast<PdfEngineFileObject*>(state);
  if (file->openedByEngine && file->handle != -1) {
    if (file->close) file->close(file->handle, file->user);
    file->handle = -1;
    file->openedByEngine = 0;
  }
  V_PdfFileFreeFile(file);
}

}  // namespace pdf_engine_frame_detail

namespace pdfengine {

namespace fd = pdf_engine_frame_detail;

fz_context* NewEngineContext(int* status) { return v_pdf_new_context(kEngineStoreBytes, status); }

void DropEngineContext(fz_context* ctx) {
  if (ctx) v_pdf_drop_context(ctx);
}

fz_stream* OpenFileObjectStream(fz_context* ctx, PdfEngineFileObject* file) {
  file->openedByEngine = 0;
  if (file->handle == -1) {
    file->handle = file->open ? file->open(file->path, file->user) : -1;
    file->openedByEngine = 1;
    if (file->handle == -1) {
      file->openedByEngine = 0;
      V_PdfFileFreeFile(file);
      fz_throw(ctx, FZ_ERROR_GENERIC, "cannot open file");
    }
  }
  fz_stream* stm = nullptr;
  fz_try(ctx) {
    stm = fz_new_stream(ctx, file, fd::FileObjectStreamNext, fd::FileObjectStreamClose);
    stm->seek = fd::FileObjectStreamSeek;
  }
  fz_catch(ctx) {
    // fz_new_stream drops the state itself when it fails.
    fz_rethrow(ctx);
  }
  return stm;
}

void ClampPageRange(int n, int* first, int* last) {
  int f = *first - 1;
  if (f < 0) f = 0;
  if (f >= n) f = n - 1;
  int l;
  if (*last == 0)
    l = 0;
  else if (*last < 0)
    l = n - 1;
  else
    l = *last - 1 < n - 1 ? *last - 1 : n - 1;
  // After every case, so a last page of 0 with a later first page is not empty.
  if (l < f) l = f;
  *first = f;
  *last = l;
}

void CloseDocumentFile(fz_context* ctx, pdf_document* doc) {
  if (!ctx || !doc || !doc->file) return;
  fz_drop_stream(ctx, doc->file);
  doc->file = nullptr;
}

int PasswordPrompt(fz_context* ctx, pdf_document* doc, PdfEnginePasswordCallback callback, void* user,
                   int* needsPassword, char** accepted) {
  if (!pdf_needs_password(ctx, doc)) {
    if (needsPassword) *needsPassword = 0;
    return VK_SUCCESS;
  }
  if (needsPassword) *needsPassword = 1;
  if (!callback) return VK_ERR_PDF_NEED_PASSWORD;
  for (;;) {
    char* text = nullptr;
    const int answer = callback(&text, user);
    if (answer != 1) return answer;
    if (pdf_authenticate_password(ctx, doc, text ? text : "")) {
      if (accepted) *accepted = text;
      return VK_SUCCESS;
    }
  }
}

int OpenEngineDocument(fz_context* ctx, PdfEngineFileObject* file, PdfEnginePasswordCallback callback, void* user,
                       pdf_document** document, int* firstPage, int* lastPage, int* needsPassword,
                       int dropContextOnFailure) {
  if (*document) {
    pdf_document* kept = *document;
    int status = VK_SUCCESS;
    fz_var(status);
    fz_try(ctx) {
      fz_stream* stm = OpenFileObjectStream(ctx, file);
      CloseDocumentFile(ctx, kept);
      kept->file = stm;
    }
    fz_catch(ctx) {
      status = fz_caught(ctx) == FZ_ERROR_MEMORY ? VK_ERR_NO_MEMORY : VK_ERR_FILE_OPEN;
      CloseDocumentFile(ctx, kept);
    }
    if (status != VK_SUCCESS) return status;
  } else {
    pdf_document* doc = nullptr;
    fz_stream* stm = nullptr;
    int status = VK_SUCCESS;
    fz_var(doc);
    fz_var(stm);
    fz_var(status);
    fz_try(ctx) {
      if (file->open) {
        stm = OpenFileObjectStream(ctx, file);
        doc = pdf_open_document_with_stream(ctx, stm);
      } else {
        doc = pdf_open_document(ctx, file->path);
      }
      merge_xref_subsections_all(ctx, doc, 10000);
    }
    fz_always(ctx) {
      fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx) {
      status = fz_caught(ctx) == FZ_ERROR_MEMORY ? VK_ERR_NO_MEMORY : VK_ERR_FILE_OPEN;
      fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
      doc = nullptr;
    }
    if (status != VK_SUCCESS) {
      if (dropContextOnFailure) DropEngineContext(ctx);
      return status;
    }
    status = PasswordPrompt(ctx, doc, callback, user, needsPassword, nullptr);
    if (status != VK_SUCCESS) {
      fz_drop_document(ctx, reinterpret_cast<fz_document*>(doc));
      if (dropContextOnFailure) DropEngineContext(ctx);
      return status;
    }
    *document = doc;
  }
  int pages = 0;
  fz_var(pages);
  fz_try(ctx) { pages = pdf_count_pages(ctx, *document); }
  fz_catch(ctx) { pages = 0; }
  if (pages <= 0) {
    fz_drop_document(ctx, reinterpret_cast<fz_document*>(*document));
    *document = nullptr;
    if (dropContextOnFailure) DropEngineContext(ctx);
    return VK_ERR_PDF_NO_PAGES;
  }
  if (firstPage && lastPage) ClampPageRange(pages, firstPage, lastPage);
  return VK_SUCCESS;
}

void ReleaseCachedPage(PdfEngineDocument* record) {
  if (!record) return;
  fz_context* ctx = record->context;
  if (ctx) {
    if (record->cachedListDevice) {
      fz_try(ctx) { fz_close_device(ctx, record->cachedListDevice); }
      fz_catch(ctx) {}
      fz_drop_device(ctx, record->cachedListDevice);
    }
    fz_drop_display_list(ctx, record->cachedList);
    fz_drop_page(ctx, record->cachedPage);
  }
  record->cachedListDevice = nullptr;
  record->cachedList = nullptr;
  record->cachedPage = nullptr;
  record->cachedPageIndex = -1;
}

PdfEngineDocument* TakeRecord(PdfEngineDocument** address, bool* madeHere) {
  *madeHere = false;
  if (!address) return nullptr;
  if (!*address) {
    *address = static_cast<PdfEngineDocument*>(V_LocalAllocInit(1, sizeof(PdfEngineDocument), VK_SRC));
    if (!*address) return nullptr;
    (*address)->cachedPageIndex = -1;
    *madeHere = true;
  }
  return *address;
}

int GetPageRotation(fz_context* ctx, pdf_obj* page) {
  int value = 0;
  fz_var(value);
  fz_try(ctx) { value = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))); }
  fz_catch(ctx) { value = 0; }
  if (value % 90 != 0) return 0;
  int r = value % 360;
  if (r < 0) r += 360;
  return r;
}

char* DuplicateString(const char* text) {
  if (!text) text = "";
  const size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(calloc(n, 1));
  if (copy) memcpy(copy, text, n);
  return copy;
}

int64_t PdfDateToTime(const char* text) {
  if (!text) return 0;
  struct tm when = {};
  if (V_PdfToolsParseDateTime(&when, text, -1, 0, 0) != VK_SUCCESS) return 0;
  return static_cast<int64_t>(timegm(&when));
}

fz_page* LoadPageWithFlags(fz_context* ctx, pdf_document* doc, int index, int) {
  fz_page* page = nullptr;
  fz_var(page);
  // Our generators run around the library's load, which then makes none.
  fz_try(ctx) { page = load_page_with_annot_appearances(ctx, doc, index); }
  fz_catch(ctx) { page = nullptr; }
  return page;
}

}  // namespace pdfengine
