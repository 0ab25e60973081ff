/*
 * Looks up a font's two files in a text font map and loads a PFB file into a memory buffer with
 * the section lengths a PDF font stream needs. The map's name has to be stored in the document
 * before a lookup; the directories used in a lookup come from the map itself. The lookup and the
 * PFB reader are separate steps, and the caller carries a path from one to the other. Both open
 * files through a small guard that closes them on each return path, and both report failures as
 * numeric codes.
 */
#include "PdfWrtType1.h"

#include <cstring>
#include <string>
#include <vector>

#include "PdfMemBuf.h"
#include "PdfWrtDoc.h"

namespace {

constexpr size_t kLineLimit = 2097;
constexpr size_t kFontNameLimit = 127;
constexpr size_t kValueLimit = 1023;
constexpr size_t kPrefixLimit = 7;
constexpr int kPrefixCount = 10;
// Must match the 1024 bytes the header demands of callers' path buffers.
constexpr size_t kPathCapacity = 1024;

// Closes the stream when the scope ends. It must not be copied, or two objects would close the
// same stream.
struct File {
  FILE* f;
  explicit File(const char* path) : f(std::fopen(path, "rb")) {}
  ~File() {
    if (f) std::fclose(f);
  }
};

// The text after the next "(" up to ")" from *cursor; false without "(".
bool NextValue(const char** cursor, std::string* value) {
  const char* open = std::strchr(*cursor, '(');
  if (!open) return false;
  const char* close = std::strchr(open + 1, ')');
  // Without ")" the value takes the rest of the line, including a newline kept by fgets. The
  // cursor moves by the full length even when the stored value is cut.
  const size_t n = close ? static_cast<size_t>(close - open - 1) : std::strlen(open + 1);
  value->assign(open + 1, n < kValueLimit ? n : kValueLimit);
  *cursor = close ? close + 1 : open + 1 + n;
  return true;
}

void Append(char* target, const std::string& text) {
  const size_t used = strnlen(target, kPathCapacity);
  // Text that does not fit is cut, and a full buffer is left unchanged.
  if (used + 1 < kPathCapacity) std::snprintf(target + used, kPathCapacity - used, "%s", text.c_str());
}

void CopyCut(char* target, size_t capacity, const char* text) { std::snprintf(target, capacity, "%s", text ? text : ""); }

}  // namespace

// Reverses the byte order: 0x12345678 becomes 0x78563412.
uint32_t pdfwrt_swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

int pdfwrt_fileExists(const char* path) {
  // Existence means that the file opens for reading, so one that cannot be read counts as missing.
  File file(path);
  return file.f ? 1 : 0;
}

void pdfwrt_setFontMapFile(PDFWRTDoc* doc, const char* name) {
  // A null name stores an empty string, and a long one is cut to the field.
  if (doc) CopyCut(doc->fonts.fontMapFile, sizeof doc->fonts.fontMapFile, name);
}

void pdfwrt_setType1Directories(PDFWRTDoc* doc, const char* metricDirectory, const char* programDirectory) {
  if (!doc) return;
  CopyCut(doc->fonts.type1MetricDir, sizeof doc->fonts.type1MetricDir, metricDirectory);
  CopyCut(doc->fonts.type1ProgramDir, sizeof doc->fonts.type1ProgramDir, programDirectory);
}

// The map is read once from top to bottom, so a directive affects only the entries below it, and
// the first entry with the name ends the search.
int pdfwrt_findFontMapEntry(PDFWRTDoc* doc, const char* fontName, char* firstFile, char* secondFile) {
  if (!doc || !fontName || !firstFile || !secondFile) return 1;
  File file(doc->fonts.fontMapFile);
  if (!file.f) return 1;
  std::vector<char> line(kLineLimit + 1);
  std::string directories[2];
  bool haveDirectories = false;
  std::vector<std::string> prefixes;
  while (std::fgets(line.data(), static_cast<int>(line.size()), file.f)) {
    const char* text = line.data();
    // The length includes the newline, so this also drops blank lines.
    if (text[0] == '#' || text[0] == '%' || std::strlen(text) < 3) continue;
    if (std::strncmp(text, "$Font_Directories", 17) == 0) {
      const char* cursor = text + 17;
      if (!NextValue(&cursor, &directories[0]) || !NextValue(&cursor, &directories[1])) return 2;
      haveDirectories = true;
      continue;
    }
    if (std::strncmp(text, "$Abs_Path_Prefix", 16) == 0) {
      const char* cursor = text + 16;
      std::string value;
      // Prefixes add up over several directive lines to at most ten. An empty one must be dropped
      // because it would match every value and make each path absolute.
      while (static_cast<int>(prefixes.size()) < kPrefixCount && NextValue(&cursor, &value))
        if (!value.empty() && value.size() <= kPrefixLimit) prefixes.push_back(value);
      continue;
    }
    if (text[0] == '$') continue;
    const size_t wordLength = std::strcspn(text, " \t\r\n(");
    // The name ends at a blank or "(" and must match exactly, including case.
    if (wordLength > kFontNameLimit || std::string(text, wordLength) != fontName) continue;
    const char* cursor = text + wordLength;
    char* targets[2] = {firstFile, secondFile};
    for (int i = 0; i < 2; ++i) {
      std::string value;
      // If the second value is missing, firstFile has already been written when 2 is returned.
      if (!NextValue(&cursor, &value)) return 2;
      // With directories (/afm) (/pfb) and prefix (/), "a.afm" becomes "/afm/a.afm" while
      // "/x/a.afm" stays as it is. Unless both directives were seen, the value is appended, so the
      // caller's buffers must start out as valid strings.
      if (haveDirectories && !prefixes.empty()) {
        bool absolute = false;
        for (const std::string& p : prefixes) absolute = absolute || value.compare(0, p.size(), p) == 0;
        if (absolute)
          CopyCut(targets[i], kPathCapacity, value.c_str());
        else
          CopyCut(targets[i], kPathCapacity, (directories[i] + "/" + value).c_str());
      } else {
        Append(targets[i], value);
      }
    }
    return 0;
  }
  return -1;
}

int pdfwrt_checkPfbSegment(FILE* file, const char* path, int expectedType, int section) {
  (void)path;
  (void)section;
  // Consumes the marker and the type, leaving the stream at the length bytes. At the end of the
  // file fgetc gives EOF, which is reported as a bad marker.
  const int magic = std::fgetc(file);
  if (magic != 128) return 2;
  const int type = std::fgetc(file);
  return type == expectedType ? 0 : 3;
}

// On success the caller owns fontFile->data. On failure the buffer is destroyed and the pointer
// cleared, though lengths of sections already read stay set.
int ReadPFB(const char* path, PDFWRTFontFile* fontFile) {
  if (!path || !fontFile) return 1;
  fontFile->data = pdfwrt_memBufCreate();
  if (!fontFile->data) return -1;
  auto fail = [&](int rc) {
    pdfwrt_memBufDestroy(fontFile->data);
    fontFile->data = nullptr;
    return rc;
  };
  File file(path);
  if (!file.f) return fail(1);
  // A PFB font holds clear text, then the encrypted binary part, then the clear-text trailer; type
  // 1 marks text and type 2 binary.
  static const int kTypes[3] = {1, 2, 1};
  int64_t* lengths[3] = {&fontFile->length1, &fontFile->length2, &fontFile->length3};
  for (int section = 0; section < 3; ++section) {
    const int rc = pdfwrt_checkPfbSegment(file.f, path, kTypes[section], section + 1);
    if (rc != 0) return fail(rc);
    // The bytes 10 15 00 00 mean 0x1510, or 5392 bytes.
    uint8_t raw[4];
    if (std::fread(raw, 1, 4, file.f) != 4) return fail(4 + section);
    // Little-endian whatever the host.
    const uint32_t length = static_cast<uint32_t>(raw[0]) | (raw[1] << 8) | (raw[2] << 16) | (static_cast<uint32_t>(raw[3]) << 24);
    // The length comes from the file: read in pieces so a false one costs
    // no more than the bytes really there.
    uint64_t left = length;
    std::vector<uint8_t> piece(65536);
    while (left > 0) {
      const size_t want = left < piece.size() ? static_cast<size_t>(left) : piece.size();
      const size_t got = std::fread(piece.data(), 1, want, file.f);
      if (got != want) return fail(4 + section);
      // Line ends change only in text sections. The swap keeps the byte count, so the lengths stay
      // right; in the binary section it would damage the font.
      if (kTypes[section] == 1)
        for (size_t i = 0; i < got; ++i)
          if (piece[i] == '\r') piece[i] = '\n';
      if (pdfwrt_memBufAppend(fontFile->data, piece.data(), got) != 0) return fail(-1);
      left -= got;
    }
    *lengths[section] = length;
  }
  // The total leaves out the six header bytes of each segment, which were never appended.
  fontFile->length = fontFile->data->length;
  return 0;
}
