// Checking a file with 100 signatures, each added by an incremental save
// (our script), in one process: every signature field's verdict through
// v_pdf_check_signature, against pdfsig on the same file, each a process of
// its own, timed side by side: at most 1.5x.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "PdfAdaptations.h"

namespace pdf_signatures_bench {

constexpr int kSignatures = 100;
constexpr int kRounds = 7;

// Prints the number of valid signatures; 0 when every field was checked.
int CheckAll(const char* file) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 3;
  pdf_document* doc = nullptr;
  int valid = 0, checked = 0;
  fz_var(doc);
  fz_var(valid);
  fz_var(checked);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file);
    pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
    for (int i = 0; i < pdf_array_len(ctx, fields); ++i) {
      pdf_obj* field = pdf_array_get(ctx, fields, i);
      if (!pdf_name_eq(ctx, pdf_dict_get(ctx, field, PDF_NAME(FT)), PDF_NAME(Sig))) continue;
      PdfSignatureResult result{};
      char error[512];
      valid += v_pdf_check_signature(ctx, doc, field, error, sizeof error, &result) == 1;
      v_pdf_clear_signature_details(&result);
      ++checked;
    }
  }
  fz_always(ctx) pdf_drop_document(ctx, doc);
  fz_catch(ctx) checked = -1;
  fz_drop_context(ctx);
  printf("%d\n", valid);
  return checked == kSignatures ? 0 : 3;
}

double TimeCommand(const std::string& command, std::string* output) {
  const auto started = vkbench::Clock::now();
  const vkbench::ChildResult child = vkbench::RunChild(command);
  const double ms = vkbench::Seconds(started) * 1000;
  *output = child.output;
  return child.ok ? ms : -1;
}

size_t Count(const std::string& text, const char* word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace pdf_signatures_bench

int main(int argc, char** argv) {
  namespace psb = pdf_signatures_bench;
  if (argc == 3 && strcmp(argv[1], "--check") == 0) return psb::CheckAll(argv[2]);
  const std::string file = std::string(VK_PDF_BENCH_DIR) + "/signed100.pdf";
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_SIGNED_REVISIONS_SCRIPT) + "' '" + file + "' " +
              std::to_string(psb::kSignatures))
                 .c_str()) != 0) {
    fprintf(stderr, "fixture could not be made\n");
    return 1;
  }
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  char exe[4096] = {0};
  if (readlink(self.c_str(), exe, sizeof exe - 1) <= 0) return 1;
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < psb::kRounds; ++round) {
    std::string a, b;
    const double ta = psb::TimeCommand(std::string("'") + exe + "' --check '" + file + "'", &a);
    const double tb = psb::TimeCommand("pdfsig '" + file + "'", &b);
    // Both sides must have done the work: every signature found valid.
    if (ta < 0 || tb < 0 || atoi(a.c_str()) != psb::kSignatures ||
        psb::Count(b, "Signature is Valid.") != size_t(psb::kSignatures)) {
      fprintf(stderr, "a run failed or disagreed: ours '%s'\n", a.c_str());
      return 1;
    }
    ours = std::min(ours, ta);
    theirs = std::min(theirs, tb);
  }
  const double ratio = ours / theirs;
  printf("100 signatures: ours %.1f ms, pdfsig %.1f ms, ratio %.3f (goal <= 1.5)\n", ours, theirs, ratio);
  return ratio <= 1.5 ? 0 : 1;
}
