/*
 * Gives the annotation font tests their file and shell access, an independent reading of fonts
 * through HarfBuzz, and a drawing font with made-up contents. MakeFakeFont fills the tables that
 * FakeFont::Slot15 later serves under small table numbers, whereas PatchTable16 edits the bytes of
 * a real font file, found by its four-letter tag. Values inside font tables are big-endian in
 * both. NewFactory and LoadRecord turn failures into null pointers, so a test can assert on the
 * result.
 */
#include "PdfAnnotFontTestSupport.h"

#include <hb-ot.h>
#include <hb.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "vkkrn.h"

namespace annot_test {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

// Returns the command's exit status, or -1 when no shell could be started or the command did not
// exit normally, for example when a signal ended it. Text is appended to output, not put in place
// of what is there.
int RunCommand(const std::string& command, std::string* output) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char chunk[4096];
  size_t n;
  // The pipe is read to its end even without an output string, so a command that prints a lot does
  // not block on a full pipe.
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
    if (output) output->append(chunk, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HbFont::HbFont(const std::string& path, unsigned index) {
  // HarfBuzz answers an unreadable file with an empty blob instead of null, so the following calls
  // still work and the face simply has no glyphs.
  blob = hb_blob_create_from_file(path.c_str());
  face = hb_face_create(static_cast<hb_blob_t*>(blob), index);
  font = hb_font_create(static_cast<hb_face_t*>(face));
  hb_ot_font_set_funcs(static_cast<hb_font_t*>(font));
  const int upem = int(hb_face_get_upem(static_cast<hb_face_t*>(face)));
  // A scale equal to the units per em makes advances and extents come out in design units.
  hb_font_set_scale(static_cast<hb_font_t*>(font), upem, upem);
}

HbFont::~HbFont() {
  hb_font_destroy(static_cast<hb_font_t*>(font));
  hb_face_destroy(static_cast<hb_face_t*>(face));
  hb_blob_destroy(static_cast<hb_blob_t*>(blob));
}

unsigned HbFont::Glyph(uint32_t code) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(static_cast<hb_font_t*>(font), code, &g) ? g : 0;
}

int HbFont::Advance(unsigned glyph) const {
  return hb_font_get_glyph_h_advance(static_cast<hb_font_t*>(font), glyph);
}

unsigned HbFont::GlyphCount() const { return hb_face_get_glyph_count(static_cast<hb_face_t*>(face)); }
unsigned HbFont::Upem() const { return hb_face_get_upem(static_cast<hb_face_t*>(face)); }

// HarfBuzz measures from the top edge downwards with a negative height. A y_bearing of 1500 and a
// height of -1520 give yMax 1500 and yMin -20. The outputs are left untouched when false is
// returned.
bool HbFont::Extents(unsigned glyph, int* xMin, int* yMin, int* xMax, int* yMax) const {
  hb_glyph_extents_t e;
  if (!hb_font_get_glyph_extents(static_cast<hb_font_t*>(font), glyph, &e)) return false;
  *xMin = e.x_bearing;
  *yMax = e.y_bearing;
  *xMax = e.x_bearing + e.width;
  *yMin = e.y_bearing + e.height;
  return true;
}

int32_t FakeFont::GetFamilyName(char* buffer, int32_t capacity) {
  // The closing zero needs room too: "Fake" is refused with a capacity of 4 and fits with 5.
  if (!buffer || capacity <= int32_t(familyName.size())) return VK_ERR_INVALID_PARAMETER;
  std::memcpy(buffer, familyName.c_str(), familyName.size() + 1);
  return 1;
}

uint32_t FakeFont::Slot8(void* buffer, uint32_t size) {
  if (fileFails) return 0xFFFFFFFFu;
  // A null buffer asks for the size; otherwise at most size bytes are copied and their number is
  // returned.
  if (!buffer) return uint32_t(file.size());
  const uint32_t n = size < file.size() ? size : uint32_t(file.size());
  std::memcpy(buffer, file.data(), n);
  return n;
}

// Keeps the text it was asked about in lastUnits for the test to inspect. The answer is fixed:
// glyph 7 first, then zeros.
int32_t FakeFont::Slot12(vkdrw::Engine*, const wchar_t* text, int32_t count, uint16_t* glyphs) {
  lastUnits.assign(text, text + count);
  for (int32_t i = 0; i < count; ++i) glyphs[i] = 0;
  glyphs[0] = 7;
  return 1;
}

int32_t FakeFont::Slot15(vkdrw::Engine*, uint32_t table, uint32_t position, void* buffer, uint32_t* length) {
  auto it = tables.find(table);
  if (it == tables.end() || !length) return VK_ERR_NOT_AVAILABLE;
  const std::vector<uint8_t>& t = it->second;
  if (position > t.size()) return VK_ERR_INVALID_PARAMETER;
  // length goes in as the room in the buffer and comes out as the bytes copied. For a table of 36
  // bytes read from position 34 with room for 10, 2 bytes are available and length becomes 2.
  // Without a buffer it reports what is left from position on.
  const uint32_t available = uint32_t(t.size()) - position;
  if (!buffer) {
    *length = available;
    return 1;
  }
  const uint32_t n = *length < available ? *length : available;
  std::memcpy(buffer, t.data() + position, n);
  *length = n;
  return 1;
}

bool PatchTable16(std::vector<uint8_t>* file, const char* tag, uint32_t offset, uint16_t value) {
  std::vector<uint8_t>& f = *file;
  if (f.size() < 12) return false;
  const uint16_t tables = uint16_t(f[4] << 8 | f[5]);
  // An sfnt file starts with a 12-byte header, with the table count in bytes 4 and 5, followed by
  // 16-byte records. The size test stops the walk before a record that is cut off.
  for (uint16_t i = 0; i < tables && 12 + 16u * (i + 1) <= f.size(); ++i) {
    const uint8_t* rec = &f[12 + 16 * i];
    if (std::memcmp(rec, tag, 4) != 0) continue;
    const uint32_t at = uint32_t(rec[8]) << 24 | uint32_t(rec[9]) << 16 | uint32_t(rec[10]) << 8 | rec[11];
    // The sum is made in 64 bits so that a large table offset cannot wrap. The limit is the end of
    // the file, not the end of the table, and nothing has been changed when this returns false.
    if (uint64_t(at) + offset + 2 > f.size()) return false;
    f[at + offset] = uint8_t(value >> 8);
    f[at + offset + 1] = uint8_t(value);
    return true;
  }
  return false;
}

// unique_ptr does not call its deleter for null, so a failed NewFactory needs no check here.
void FactoryDeleter::operator()(PdfFontFactory* f) const { PdfFontFactory::Destroy(VK_SRC, f); }

FactoryPtr NewFactory() {
  PdfFontFactory* f = nullptr;
  return FactoryPtr(PdfFontFactory::Create(&f, VK_SRC) == 1 ? f : nullptr);
}

PdfFontRecord* LoadRecord(PdfFontFactory* f, const char* family, const char* name, int kind) {
  uint64_t index = 0;
  const uint8_t regular = 0;
  return f && f->LoadFont(family, name, kind, &regular, &index, 1) == 1 ? f->Record(index) : nullptr;
}

FakeFont* MakeFakeFont(const std::vector<uint16_t>& advances) {
  auto* f = new FakeFont();
  std::vector<uint8_t> head(54, 0);
  head[18] = 0x03;  // unitsPerEm 1000
  head[19] = 0xE8;
  // box -100 -200 900 800
  const int16_t box[4] = {-100, -200, 900, 800};
  // Negative values are stored in two's complement, high byte first: -100 is 0xFF9C and becomes FF
  // 9C.
  for (int i = 0; i < 4; ++i) {
    head[36 + 2 * i] = uint8_t(uint16_t(box[i]) >> 8);
    head[37 + 2 * i] = uint8_t(box[i]);
  }
  f->tables[0] = head;
  std::vector<uint8_t> hhea(36, 0);
  // The number of entries in hmtx, which has to agree with the table built below.
  hhea[34] = uint8_t(advances.size() >> 8);
  hhea[35] = uint8_t(advances.size());
  f->tables[1] = hhea;
  std::vector<uint8_t> hmtx;
  // An entry is four bytes, the advance and a left side bearing of zero, so 500 becomes 01 F4 00
  // 00.
  for (uint16_t a : advances) {
    hmtx.push_back(uint8_t(a >> 8));
    hmtx.push_back(uint8_t(a));
    hmtx.push_back(0);
    hmtx.push_back(0);
  }
  f->tables[7] = hmtx;
  return f;
}

}  // namespace annot_test
