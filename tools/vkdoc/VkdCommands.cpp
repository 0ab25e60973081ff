/*
 * Recognises intermediate OCR documents, prints their page count and kind, and converts them to
 * PDF. ReadVkdInfo fills the info record first, and both commands work from it without reading the
 * file's header again. The conversion writes to a StagedOutput, which becomes the target only
 * after the writer has succeeded and no stop was asked for.
 */
#include "VkdCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Interrupts.h"
#include "StagedOutput.h"
#include "vkstatus.h"

namespace vkdoc {
namespace {

// Every entry an empty page leaves the kind as the caller set it.
constexpr uint32_t kOnlyEmptyPages = 0xFFFFFFFFu;

const char* KindName(uint32_t kind) {
  switch (kind) {
    case DOCWRTVKDDOCUMENTTYPE_OCR: return "recognised pages";
    case DOCWRTVKDDOCUMENTTYPE_SVG: return "vector (SVG) pages";
    case DOCWRTVKDDOCUMENTTYPE_RASTER: return "page images";
    case DOCWRTVKDDOCUMENTTYPE_MIXED: return "mixed pages";
    case kOnlyEmptyPages: return "empty pages";
    default: return "unknown";
  }
}

// A stop takes precedence over the status, since an interrupted call may fail with some other
// error. The exit code is 128 plus the signal: 130 for SIGINT (2), 143 for SIGTERM (15). An abort
// without a signal also gives 130.
int Failed(const Options& o, int status) {
  if (status == VK_ERR_USER_ABORT || StopSignal()) {
    std::fprintf(stderr, "vkdoc: stopped; no output written\n");
    return StopSignal() ? 128 + StopSignal() : 130;
  }
  std::fprintf(stderr, "vkdoc: cannot convert %s to %s (status %d: %s)\n", o.input.c_str(), o.output.c_str(),
               status, V_StatusText(status));
  return 1;
}

}  // namespace

bool ReadVkdInfo(const std::string& path, DOCWRTVKDFILEINFO* info) {
  // Only a file with the document's signature goes to the writer, which is
  // loaded by its first call.
  static const char kSignature[16] = "VORKOCRDocument";
  char head[sizeof kSignature] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // The 15 letters and their closing zero make the 16 bytes compared, so the file must hold that
  // zero too. A file shorter than 16 bytes fails the read and is not taken for a document.
  const bool hasSignature = f && std::fread(head, 1, sizeof head, f) == sizeof head &&
                       std::memcmp(head, kSignature, sizeof head) == 0;
  if (f) std::fclose(f);
  if (!hasSignature) return false;
  std::memset(info, 0, sizeof *info);
  info->uStructSize = sizeof *info;
  // Set before the call so that a kind left untouched by the writer shows as empty pages rather
  // than as one of the real kinds.
  info->DocumentType = kOnlyEmptyPages;
  return V_DocWriterGetVkdFileInfo(path.c_str(), info) == VK_SUCCESS;
}

int RunVkdInfo(const Options& o, const DOCWRTVKDFILEINFO& info) {
  std::printf("file:        %s\n", o.input.c_str());
  std::printf("format:      intermediate OCR document (VKD)\n");
  std::printf("pages:       %u\n", info.nPageCount);
  std::printf("kind:        %s\n", info.nPageCount ? KindName(info.DocumentType) : "no pages");
  return 0;
}

// Recognised pages become searchable PDF pages: the page image drawn over
// the recognised words, which stay selectable and searchable.
int RunVkdConvert(const Options& o, const DOCWRTVKDFILEINFO& info, STATUSCALLBACK poll) {
  if (LowerExtension(o.output) != "pdf") {
    std::fprintf(stderr, "vkdoc: an intermediate OCR document converts to PDF only (-o NAME.pdf)\n");
    return 2;
  }
  if (o.page || o.dpi || o.hasPassword) {
    std::fprintf(stderr, "vkdoc: --page, --dpi and --password do not apply to an intermediate OCR document\n");
    return 2;
  }
  if (info.nPageCount == 0) {
    std::fprintf(stderr, "vkdoc: %s has no pages; nothing to convert\n", o.input.c_str());
    return 1;
  }
  DOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  // The size is that of the whole PDF record, not of the common Options part at its start, which
  // is all the writer is handed a pointer to.
  options.Options.uStructSize = sizeof options;
  int st = V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.Options);
  if (st != VK_SUCCESS) return Failed(o, st);
  // Set after the defaults are fetched, which would otherwise overwrite it. Only recognised pages
  // have words to lie under the image.
  options.bImageOverText = info.DocumentType == DOCWRTVKDDOCUMENTTYPE_OCR ? 1 : 0;
  options.pwszCreator = const_cast<char*>("vkdoc");
  // Its destructor removes the temporary file on each return below that comes before a successful
  // Commit.
  StagedOutput out(o.output);
  if (!out.Reserve()) {
    std::fprintf(stderr, "vkdoc: cannot convert %s to %s: %s\n", o.input.c_str(), o.output.c_str(),
                 std::strerror(errno));
    return 1;
  }
  st = V_DocWriterConvertA(o.input.c_str(), out.Path().c_str(), DOCUMENTFORMAT_PDF, &options.Options, poll, nullptr);
  // A signal that arrives after the writer's last poll still counts as a stop, so the finished
  // file is dropped and not renamed.
  if (st == VK_SUCCESS && StopSignal()) st = VK_ERR_USER_ABORT;
  if (st != VK_SUCCESS) return Failed(o, st);
  if (!out.Commit()) {
    std::fprintf(stderr, "vkdoc: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace vkdoc
