// An intermediate OCR document converted to PDF as the command-line host
// does it: file information first, then the conversion with the default PDF
// options, the page image over the text for recognised documents. A failed
// conversion must leave no output behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../FontWarmUp.h"
#include "vkdocwrt.h"

namespace {

std::string ScratchPath(const char* tag) {
  return std::string("/tmp/fuzz_ocrdoc_pdf_") + std::to_string(getpid()) + "_" + tag;
}

}  // namespace

// Page text reaches fonts: they are looked up once before the first input
// (see FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::string input = ScratchPath("in.vkd");
  const std::string output = ScratchPath("out.pdf");
  FILE* file = std::fopen(input.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  DOCWRTVKDFILEINFO info;
  std::memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  if (V_DocWriterGetVkdFileInfo(input.c_str(), &info) == 1 && info.nPageCount > 0) {
    DOCWRTPDFOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = sizeof options;
    if (V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.Options) == 1) {
      options.bImageOverText = info.DocumentType == DOCWRTVKDDOCUMENTTYPE_OCR ? 1 : 0;
      options.pwszCreator = const_cast<char*>("fuzz");
      const int status =
          V_DocWriterConvertA(input.c_str(), output.c_str(), DOCUMENTFORMAT_PDF, &options.Options, nullptr, nullptr);
      if (status != 1 && access(output.c_str(), F_OK) == 0) std::abort();  // a failure left a file behind
    }
  }
  std::remove(input.c_str());
  std::remove(output.c_str());
  return 0;
}
