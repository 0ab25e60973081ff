// Fixtures made by our script (hand-written PDFs, Ghostscript, pikepdf,
// ImageMagick, LibreOffice) and the independent renderer that judges them.
#ifndef VK_PDF_FIXTURES_H
#define VK_PDF_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_document fz_document;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
}

namespace pdf_fixtures {

// Folder of the fixtures, made once per build tree; empty when the script failed.
const std::string& FixtureDir();
std::string FixturePath(const std::string& name);
// Folder of the text and tolerant-loading fixtures (make_text_fixtures.py).
const std::string& TextFixtureDir();
std::string TextFixturePath(const std::string& name);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Runs a shell command; its exit status.
int RunCommand(const std::string& command);
// Runs a shell command; what it wrote to standard output.
std::string CommandText(const std::string& command);
std::string ScratchDir();
// Folder for what a script makes from independent tools alone: under the
// test temp folder, named NAME plus a hash of the bytes of INPUTS (the
// script and the files it reads), so both build trees share one run and an
// edited input makes a new one.
std::string SharedFixtureDir(const std::vector<std::string>& inputs, const std::string& name);
// The bytes of a PDF 1.4 file of these objects (numbered from 1, the first
// the catalog) with its cross-reference table and trailer.
std::string AssemblePdf(const std::vector<std::string>& objects);

// A PNM/PAM image as read back: size, channels and samples.
struct NetpbmImage {
  int w = 0, h = 0, n = 0;
  std::vector<uint8_t> samples;
};
bool ReadNetpbm(const std::string& path, NetpbmImage* image);
// mutool draw of one page (1-based) into a PNM/PAM/PBM/PKM file; false on failure.
bool MutoolDraw(const std::string& input, int page, const std::string& options, const std::string& output);

// A library context over the huge-memory route, dropped at scope end;
// without ICC when asked.
struct ScopedContext {
  fz_context* ctx = nullptr;
  explicit ScopedContext(bool icc = true);
  ~ScopedContext();
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
};

// A PDF object parsed from text; null when it does not parse.
pdf_obj* ParsePdfObject(fz_context* ctx, pdf_document* doc, const char* text);

// Opens a document by path; null when the library refuses it.
fz_document* OpenDocument(fz_context* ctx, const std::string& path);

}  // namespace pdf_fixtures

#endif
