// The engine's document save: option words onto the library's writer, a
// complete file or none, and the cross-reference compaction after opening.
#include "PdfEngineSave.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "PdfAdaptations.h"
#include "PdfAnnotAppearance.h"
#include "vkpdf.h"
#include "PdfEngineWriters.h"
#include "PdfFontServices.h"
#include "PdfLinearizedWriter.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace pdf_engine_save_detail {

int CreateError() {
  const int status = V_OsGetLastError(VK_ERR_FILE_CREATE);
  return status < 0 ? status : VK_ERR_FILE_CREATE;
}

// A new file beside the target, made with mode 0666 so that the process's
// umask applies as for any other tool's output (mkstemp would make 0600);
// the name is stored in temp. -1 when none can be made.
int CreateBeside(const std::string& target, std::string* temp) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = target + ".";
    for (int i = 0; i < 8; ++i) *temp += kLetters[pick() % (sizeof kLetters - 1)];
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

pdf_write_options WriterOptions(const pdfengine::EngineSaveOptions* o) {
  pdf_write_options w = pdf_default_write_options;
  if (!o) return w;
  w.do_incremental = o->incremental;
  w.do_pretty = o->pretty;
  w.do_ascii = o->ascii;
  w.do_compress = o->compress;
  w.do_compress_images = o->compressImages;
  w.do_compress_fonts = o->compressFonts;
  w.do_decompress = o->decompress;
  w.do_garbage = o->garbage;
  w.do_linear = o->linearize;
  w.do_clean = o->clean;
  w.do_sanitize = o->sanitize;
  return w;
}

// Writes the whole document to an open redirected handle, which is closed.
// The output seeks: the linearised form is written in two passes.
int WriteToHandle(fz_context* ctx, pdf_document* doc, intptr_t handle, const pdf_write_options* options) {
  int status = VK_SUCCESS;
  fz_output* out = nullptr;
  fz_var(out);
  fz_var(status);
  fz_try(ctx) {
    out = v_pdf_new_redirected_output(ctx, handle, 1);
    if (!options->do_linear) {
      pdf_write_options copy = *options;
      pdf_write_document(ctx, doc, out, &copy);
    } else {
      status = pdfengine::WriteLinearized(ctx, doc, out, options);
    }
    if (status == VK_SUCCESS) fz_close_output(ctx, out);
  }
  fz_always(ctx) fz_drop_output(ctx, out);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (!out) V_PdfFileRedirectedClose(handle);
  return status;
}

}  // namespace pdf_engine_save_detail

namespace pdfengine {

namespace svd = pdf_engine_save_detail;

// The document may still read from the target (a save over its own file):
// the new file is written beside it and renamed over it only when complete.
// Redirected names (memory, host tables) are written in place, truncated.
int SaveEngineDocument(fz_context* ctx, pdf_document* doc, const char* path, const EngineSaveOptions* options) {
  if (!ctx || !doc || !path || !*path) return VK_ERR_INVALID_PARAMETER;
  pdf_write_options w = svd::WriterOptions(options);
  if (w.do_incremental && (doc->repair_attempted || w.do_garbage || w.do_linear)) return VK_ERR_PDF_INCREMENTAL;
  // Changed annotations get our appearances (a page that fails keeps the
  // old ones, as the dispatcher does); the writer's own generation stays off.
  w.do_appearance = 0;
  (void)update_marked_annot_appearances(ctx, doc);
  if (w.do_incremental) {
    int status = VK_SUCCESS;
    fz_try(ctx) pdf_save_document(ctx, doc, path, &w);
    fz_catch(ctx) status = v_pdf_status_from_error(ctx);
    return status;
  }
  if (V_UsesRedirectIO(path, 0)) {
    const intptr_t handle = V_PdfFileRedirectedOpen(path, 0x242, 0666);
    if (handle == intptr_t(VK_INVALID_RHANDLE)) return svd::CreateError();
    const int status = svd::WriteToHandle(ctx, doc, handle, &w);
    if (status != VK_SUCCESS) remove(path);
    return status;
  }
  std::string target = path;
  if (char* resolved = realpath(path, nullptr)) {  // a link keeps pointing at the new file
    target = resolved;
    free(resolved);
  }
  std::string temp;
  const int fd = svd::CreateBeside(target, &temp);
  if (fd < 0) return svd::CreateError();
  struct stat old;
  if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)fchmod(fd, old.st_mode & 07777);
  close(fd);
  const intptr_t handle = V_PdfFileRedirectedOpen(temp.c_str(), 0x242, 0666);
  int status = handle == intptr_t(VK_INVALID_RHANDLE) ? svd::CreateError() : svd::WriteToHandle(ctx, doc, handle, &w);
  if (status == VK_SUCCESS && rename(temp.c_str(), target.c_str()) != 0) status = svd::CreateError();
  if (status != VK_SUCCESS) remove(temp.c_str());
  return status;
}

int WriterEntry::InstallFonts() {
  const int status = v_pdf_install_system_fonts(ctx);
  fontsInstalled = status == VK_SUCCESS;
  return status;
}

int WriterEntry::OpenWithProperties(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                                    const PdfEngineDocumentProperties* properties) {
  int status = Open(file, password, user, nullptr, nullptr);
  if (status == VK_SUCCESS) status = InstallFonts();
  if (status != VK_SUCCESS) return status;
  fz_try(ctx) WriteDocumentProperties(ctx, doc, properties);
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}

WriterEntry::~WriterEntry() {
  if (!ctx) return;
  if (doc) v_pdf_forget_regeneration_marks(doc);
  if (fontsInstalled) v_pdf_drop_font_drawing_engine(ctx);
}

void ApplyVersionArgument(pdf_document* doc, int32_t version) {
  static const int kVersions[] = {12, 13, 14, 14, 15};
  if (!doc || version == 0) return;
  doc->version = version >= 1 && version <= 5 ? kVersions[version - 1] : 15;
}

void merge_xref_subsections_all(fz_context* ctx, pdf_document* doc, int threshold) {
  for (int s = 0; s < doc->num_xref_sections; ++s) {
    pdf_xref* section = &doc->xref_sections[s];
    const int limit = section->num_objects < threshold ? section->num_objects : threshold;
    pdf_xref_subsec** link = &section->subsec;
    while (*link && (*link)->next) {
      pdf_xref_subsec* first = *link;
      if (first->len >= limit) {
        link = &first->next;
        continue;
      }
      // The run: following subsections while the covered span stays small.
      int low = first->start, high = first->start + first->len;
      pdf_xref_subsec* end = first->next;  // first member not in the run
      int members = 1;
      while (end) {
        const int l = end->start < low ? end->start : low;
        const int h = end->start + end->len > high ? end->start + end->len : high;
        if (h - l >= limit) break;
        low = l, high = h, end = end->next, ++members;
      }
      if (members < 2) {
        link = &first->next;
        continue;
      }
      pdf_xref_subsec* merged = nullptr;
      fz_var(merged);
      fz_try(ctx) {
        merged = fz_malloc_struct(ctx, pdf_xref_subsec);
        merged->table = fz_malloc_struct_array(ctx, high - low, pdf_xref_entry);
      }
      fz_catch(ctx) {
        if (merged) fz_free(ctx, merged);
        fz_rethrow(ctx);
      }
      merged->start = low;
      merged->len = high - low;
      // Later members overwrite earlier ones.
      for (pdf_xref_subsec* m = first; m != end;) {
        memcpy(&merged->table[m->start - low], m->table, sizeof(pdf_xref_entry) * size_t(m->len));
        pdf_xref_subsec* next = m->next;
        fz_free(ctx, m->table);
        fz_free(ctx, m);
        m = next;
      }
      merged->next = end;
      *link = merged;
      link = &merged->next;
    }
  }
}

}  // namespace pdfengine
