/*
 * Gives the tests their input files, outside tools and library objects. The path helpers ask a
 * folder getter, which runs its python script on the first call in a process and keeps the folder
 * name, or an empty string when that fails. An image check runs from MutoolDraw, which writes a
 * file, to ReadNetpbm, which loads it through ReadFileBytes. ParsePdfObject and OpenDocument catch
 * library exceptions and return null, so a test checks a pointer.
 */
#include "PdfFixtures.h"

#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "PdfAdaptations.h"
#include "VkFixtureCache.h"
#include "VkScratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace pdf_fixtures {

namespace {

std::string EnvOr(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v && *v ? v : fallback;
}

}  // namespace

int RunCommand(const std::string& command) {
  const int rc = system(command.c_str());
  // system gives a wait status, not the exit code: exit 1 arrives as 256 on Linux and WEXITSTATUS
  // makes it 1 again.
  return rc == -1 ? -1 : WEXITSTATUS(rc);
}

std::string CommandText(const std::string& command) {
  std::string text;
  // The exit status is dropped, so a command that cannot start and one that prints nothing both
  // give an empty string.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  return text;
}

const std::string& FixtureDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string script = EnvOr("VK_PDF_FIXTURE_SCRIPT", "");
    const std::string out = EnvOr("VK_PDF_FIXTURE_DIR", "/tmp/vk_pdf_fixtures");
    // The script keeps a stamp, so one build tree makes the fixtures once;
    // the lock keeps test processes run side by side from racing.
    const std::string cmd = "flock '" + out + ".lock' /usr/bin/python3 '" + script + "' '" + out + "' >'" + out +
                            ".log' 2>&1";
    // A failure is remembered as well: dir stays empty and the script is not tried again in this
    // process.
    if (!script.empty() && RunCommand(cmd) == 0) dir = out;
  });
  return dir;
}

std::string FixturePath(const std::string& name) { return FixtureDir() + "/" + name; }

const std::string& TextFixtureDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string script = EnvOr("VK_PDF_TEXT_FIXTURE_SCRIPT", "");
    // The suffix gives this set its own folder, lock and log, though both sets start from the same
    // variable.
    const std::string out = EnvOr("VK_PDF_FIXTURE_DIR", "/tmp/vk_pdf_fixtures") + "-text";
    const std::string cmd = "flock '" + out + ".lock' /usr/bin/python3 '" + script + "' '" + out + "' >'" + out +
                            ".log' 2>&1";
    if (!script.empty() && RunCommand(cmd) == 0) dir = out;
  });
  return dir;
}

std::string TextFixturePath(const std::string& name) { return TextFixtureDir() + "/" + name; }

std::string AssemblePdf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The table needs the byte position of "N 0 obj". The first is 9, the length of the header
    // line with its line feed.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    // The PDF format fixes an entry at 20 bytes, so readers can seek by entry number. With the
    // closing null it takes 21 of these 24.
    char line[24];
    snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Removed at exit: pages rendered here reach 200 MB a process, and one CTest
// entry per case would otherwise fill the disk. A path that cannot exist when
// it cannot be made, so a test writes nothing at the root.
std::string ScratchDir() { return vk_scratch::ProcessDir(); }

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  // One read: the byte-wise stream iterator is slow under the sanitizers,
  // and pages rendered at 300 dpi are tens of megabytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A missing file and an empty one both give an empty vector.
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

std::string SharedFixtureDir(const std::vector<std::string>& inputs, const std::string& name) {
  uint64_t hash = vk_fixture_cache::kHashSeed;
  for (const std::string& input : inputs) hash = vk_fixture_cache::HashFile(input, hash);
  return vk_fixture_cache::KeyedFolder("vk-pdf-" + name, hash);
}

bool ReadNetpbm(const std::string& path, NetpbmImage* image) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  if (bytes.size() < 3 || bytes[0] != 'P') return false;
  size_t pos = 2;
  // Returns the next header word past white space and # comments, or an empty string at the end of
  // the data. It leaves pos on the byte that ended the word, which the single step after the
  // header relies on.
  auto word = [&]() {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (isspace(bytes[pos])) {
        ++pos;
      } else {
        break;
      }
    }
    std::string w;
    while (pos < bytes.size() && !isspace(bytes[pos])) w += static_cast<char>(bytes[pos++]);
    return w;
  };
  int maxval = 255;
  if (bytes[1] == '7') {
    // P7 headers are pairs of key and value; a pair with another key, such as TUPLTYPE, is read
    // and dropped. The empty key ends the loop when ENDHDR never comes.
    for (std::string key = word(); key != "ENDHDR" && !key.empty(); key = word()) {
      const std::string value = word();
      if (key == "WIDTH") image->w = atoi(value.c_str());
      if (key == "HEIGHT") image->h = atoi(value.c_str());
      if (key == "DEPTH") image->n = atoi(value.c_str());
      if (key == "MAXVAL") maxval = atoi(value.c_str());
    }
  } else if (bytes[1] == '5' || bytes[1] == '6') {
    image->n = bytes[1] == '5' ? 1 : 3;
    image->w = atoi(word().c_str());
    image->h = atoi(word().c_str());
    maxval = atoi(word().c_str());
  } else {
    return false;
  }
  ++pos;  // the single white-space byte after the header
  const size_t want = static_cast<size_t>(image->w) * image->h * image->n;
  // Samples must be 8-bit and all there; bytes after them are ignored. On false the size fields
  // may already have changed.
  if (maxval != 255 || pos + want > bytes.size()) return false;
  image->samples.assign(bytes.begin() + pos, bytes.begin() + pos + want);
  return true;
}

bool MutoolDraw(const std::string& input, int page, const std::string& options, const std::string& output) {
  // The options stay unquoted so that one string can carry several of them.
  const std::string cmd = "mutool draw -q " + options + " -o '" + output + "' '" + input + "' " +
                          std::to_string(page) + " >/dev/null 2>&1";
  return RunCommand(cmd) == 0;
}

ScopedContext::ScopedContext(bool icc) {
  int status = 0;
  ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (ctx && !icc) fz_disable_icc(ctx);
}

ScopedContext::~ScopedContext() { v_pdf_drop_context(ctx); }

pdf_obj* ParsePdfObject(fz_context* ctx, pdf_document* doc, const char* text) {
  pdf_obj* obj = nullptr;
  pdf_lexbuf lb;
  pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
  // The stream reads the caller's text in place. The caller owns the object returned and drops it.
  fz_stream* in = fz_open_memory(ctx, (const unsigned char*)text, strlen(text));
  fz_try(ctx) obj = pdf_parse_stm_obj(ctx, doc, in, &lb);
  fz_always(ctx) {
    fz_drop_stream(ctx, in);
    pdf_lexbuf_fin(ctx, &lb);
  }
  fz_catch(ctx) obj = nullptr;
  return obj;
}

fz_document* OpenDocument(fz_context* ctx, const std::string& path) {
  fz_document* doc = nullptr;
  // fz_throw leaves by longjmp; fz_var keeps the value of doc dependable in the catch block.
  fz_var(doc);
  fz_try(ctx) { doc = fz_open_document(ctx, path.c_str()); }
  fz_catch(ctx) { doc = nullptr; }
  return doc;
}

}  // namespace pdf_fixtures
