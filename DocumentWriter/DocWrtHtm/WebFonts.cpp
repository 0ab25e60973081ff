// Web fonts of the HTML engine: which fonts are embedded, the font data (cut
// to the characters used) and the @font-face rules with their sources.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HtmlEngine.h"
#include "WebFontPack.h"
#include "vkdocwrt_ttf.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkkrn.h"

namespace {

// Largest font in bytes (150 KiB) that ShouldEmbedFont accepts on the general embedFonts switch;
// embedAll and fonts named in fontsToEmbed are not held to it.
constexpr uint32_t kMaxCheckedFontSize = 153600;

std::string Face(const LOGFONT* font) {
  // lfFaceName need not be terminated when a name fills all 32 bytes, so the 33rd byte supplies
  // the zero.
  char face[33];
  std::memcpy(face, font->lfFaceName, 32);
  face[32] = 0;
  return face;
}

uint32_t StyleBits(const LOGFONT* f) {
  return (f->lfWeight > 699 ? 1u : 0u) | (f->lfItalic ? 2u : 0u) | (f->lfUnderline ? 4u : 0u) |
         (f->lfStrikeOut ? 8u : 0u);
}

// File names carry the face name; characters a URL or a file system would
// read differently become '_'.
std::string SafeName(const std::string& face) {
  // Works on bytes, so a multi-byte character becomes several underscores. "A B" and "A_B" end up
  // the same; the index that WriteFontFaces appends keeps their files apart.
  std::string out;
  for (char c : face) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out.push_back(ok ? c : '_');
  }
  return out.empty() ? std::string("font") : out;
}

std::string CssString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    // Control characters are dropped, as a raw line break would end the CSS string. Without the
    // cast, bytes from 0x80 up would be negative where char is signed and be dropped too.
    if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
  }
  return out + "\"";
}

// Owns the font object for one scope and destroys it only if creation succeeded. Copying it would
// destroy the same handle twice.
struct TtfHandle {
  TtfFontHandle h{};
  bool made = false;
  TtfHandle() { made = V_TtfFontObjectCreate(&h) == 1; }
  ~TtfHandle() {
    if (made) V_TtfFontObjectDestroy(&h);
  }
};

uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void Set32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v); }

// The table of tag in an sfnt, or null.
const uint8_t* FindTable(const std::vector<uint8_t>& font, const char* tag, uint32_t* length) {
  if (font.size() < 12) return nullptr;
  uint32_t n = (font[4] << 8) | font[5];
  for (uint32_t i = 0; i < n && 12 + 16 * (i + 1) <= font.size(); ++i) {
    // A directory entry holds tag, checksum, offset and length, four bytes each. The 64-bit sum
    // keeps a huge offset from wrapping round and passing the size test.
    const uint8_t* e = font.data() + 12 + 16 * i;
    uint32_t offset = Be32(e + 8), size = Be32(e + 12);
    if (std::memcmp(e, tag, 4) == 0 && uint64_t(offset) + size <= font.size()) {
      *length = size;
      return font.data() + offset;
    }
  }
  return nullptr;
}

// Browsers refuse a font without a post table; a cut font gets the
// original's header as a version 3 table (no glyph names).
void AddPostTable(const std::vector<uint8_t>& whole, std::vector<uint8_t>* font) {
  uint32_t length = 0;
  const uint8_t* original = FindTable(whole, "post", &length);
  // A version 3 post table is only the 32-byte header, so a shorter original is no use. FindTable
  // leaves length alone when it finds nothing, so the test still measures the original's table and
  // not the cut font's.
  if (FindTable(*font, "post", &length) || !original || length < 32 || font->size() < 12) return;
  struct Entry {
    uint32_t tag;
    std::vector<uint8_t> data;
  };
  std::vector<Entry> tables;
  uint32_t n = ((*font)[4] << 8) | (*font)[5];
  for (uint32_t i = 0; i < n; ++i) {
    if (12 + 16 * (i + 1) > font->size()) return;
    const uint8_t* e = font->data() + 12 + 16 * i;
    uint32_t offset = Be32(e + 8), size = Be32(e + 12);
    if (uint64_t(offset) + size > font->size()) return;
    tables.push_back({Be32(e), std::vector<uint8_t>(font->data() + offset, font->data() + offset + size)});
  }
  std::vector<uint8_t> post(original, original + 32);
  Set32(post.data(), 0x00030000);
  tables.push_back({Be32(reinterpret_cast<const uint8_t*>("post")), post});
  // Readers may search the directory by tag, which needs ascending order.
  std::sort(tables.begin(), tables.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  uint16_t count = static_cast<uint16_t>(tables.size());
  // Search fields of the sfnt header. For 10 tables power is 8 and log2 is 3, so range is 128 and
  // shift is 160 - 128 = 32.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  std::vector<uint8_t> out(12 + 16 * size_t(count), 0);
  std::memcpy(out.data(), font->data(), 4);
  out[4] = uint8_t(count >> 8), out[5] = uint8_t(count);
  uint16_t range = static_cast<uint16_t>(power * 16), shift = static_cast<uint16_t>(count * 16 - range);
  out[6] = uint8_t(range >> 8), out[7] = uint8_t(range), out[8] = uint8_t(log2 >> 8), out[9] = uint8_t(log2);
  out[10] = uint8_t(shift >> 8), out[11] = uint8_t(shift);
  size_t headAt = 0;
  for (size_t i = 0; i < tables.size(); ++i) {
    std::vector<uint8_t>& data = tables[i].data;
    uint32_t offset = static_cast<uint32_t>(out.size());
    if (tables[i].tag == Be32(reinterpret_cast<const uint8_t*>("head")) && data.size() >= 12) {
      // The adjustment field has to be zero while head and the whole file are summed; the real
      // value goes in after the loop.
      Set32(data.data() + 8, 0);
      headAt = offset;
    }
    out.insert(out.end(), data.begin(), data.end());
    out.resize((out.size() + 3) & ~size_t(3), 0);
    uint32_t sum = 0;
    for (size_t k = offset; k < out.size(); k += 4) sum += Be32(out.data() + k);
    // Taken only now, because insert and resize may have moved the storage. The length recorded is
    // the unpadded one: a 54-byte head fills 56 bytes but is listed as 54.
    uint8_t* e = out.data() + 12 + 16 * i;
    Set32(e, tables[i].tag);
    Set32(e + 4, sum);
    Set32(e + 8, offset);
    Set32(e + 12, static_cast<uint32_t>(data.size()));
  }
  // Offset 0 lies inside the header, so it can stand for a font without a head table.
  if (headAt) {
    uint32_t sum = 0;
    for (size_t k = 0; k < out.size(); k += 4) sum += Be32(out.data() + k);
    // With this value in place the 32-bit words of the file add up to 0xB1B0AFBA, as the sfnt
    // format asks.
    Set32(out.data() + headAt + 8, 0xB1B0AFBAu - sum);
  }
  font->swap(out);
}

// The glyphs of the characters used, kept in a font of their own; the whole
// font when it cannot be cut.
void Subset(const std::vector<uint32_t>& chars, std::vector<uint8_t>* data) {
  TtfHandle font;
  if (!font.made) return;
  if (V_TtfFontLoadFromBuffer(&font.h, data->data(), data->size(), 0) != 1) return;
  std::vector<uint16_t> glyphs;
  for (uint32_t c : chars) {
    uint32_t g = V_TtfUnicharToGID(&font.h, c);
    // Glyph 0 is the font's missing-character glyph, so characters the font lacks are left out.
    if (g > 0 && g < 0xFFFF) glyphs.push_back(static_cast<uint16_t>(g));
  }
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
  if (glyphs.empty() || glyphs.size() > 0xFFFF) return;
  if (V_TtfFontSubset(&font.h, glyphs.data(), static_cast<uint16_t>(glyphs.size())) != 1) return;
  void* buffer = nullptr;
  int64_t size = 0;
  if (V_TtfFontSaveToBuffer(&font.h, &buffer, &size) != 1 || !buffer || size <= 0) {
    if (buffer) V_GlobalFree(buffer);
    return;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(WinGlobalLock(buffer));
  if (bytes) {
    std::vector<uint8_t> cut(bytes, bytes + size);
    // data still holds the uncut font here, which is where the post header comes from; the swap
    // must follow.
    AddPostTable(*data, &cut);
    data->swap(cut);
    WinGlobalUnlock(buffer);
  }
  V_GlobalFree(buffer);
}

int WholeFont(vkdrw::Engine* engine, const LOGFONT* f, std::vector<uint8_t>* data) {
  vkdrw::Font* font = nullptr;
  int st = engine->CreateFont(&font, nullptr, Face(f).c_str(), StyleBits(f), 12.0);
  if (st != 1 || !font) return st == 1 ? VK_ERR_NOT_AVAILABLE : st;
  uint32_t length = 0;
  // Asked without a buffer first, to learn the length, then again to fill one of that size. A zero
  // length leaves data as it was and still counts as success.
  st = font->GetFontData(engine, vkdrw::FontTableWholeFont, 0, nullptr, &length);
  if (st == 1 && length > 0) {
    data->resize(length);
    st = font->GetFontData(engine, vkdrw::FontTableWholeFont, 0, data->data(), &length);
    data->resize(st == 1 ? length : 0);
  }
  engine->DisposeObject(font);
  return st;
}

}  // namespace

std::string MyVML::Base64(const uint8_t* data, size_t length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  // Three bytes become four characters of six bits: 4D 61 6E gives TWFu. A rest of one or two
  // bytes is padded, so 4D alone gives TQ== and 4D 61 gives TWE=.
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (length - i == 1) {
    uint32_t v = uint32_t(data[i]) << 16;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out += "==";
  } else if (length - i == 2) {
    uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

// The first rule that settles the matter wins: a font already in fonts_, then a temporary-font
// name, then embedAll. After that a font named in fontsToEmbed skips the embedFonts switch, the
// size limit and the core faces, yet still has to pass the permission check.
bool MyVML::ShouldEmbedFont(const LOGFONT* font) {
  std::string face = Face(font);
  if (face.empty()) return false;
  // Registered fonts are already known to qualify.
  for (const HtmlFontUse& use : fonts_)
    if (Face(&use.font) == face && use.font.lfWeight == font->lfWeight && use.font.lfItalic == font->lfItalic)
      return true;
  if (face.size() > 4) {
    std::string tail = face.substr(face.size() - 4);
    if (tail == ".tmp" || tail == ".TMP") return options_.embedTempFonts;
  }
  if (options_.embedAll) return true;
  bool listed = false;
  size_t from = 0;
  while (!options_.fontsToEmbed.empty() && from <= options_.fontsToEmbed.size()) {
    size_t to = options_.fontsToEmbed.find(';', from);
    if (to == std::string::npos) to = options_.fontsToEmbed.size();
    // Names are compared exactly, with case and blanks: "Arial; Symbol" lists " Symbol" with its
    // leading blank, which does not match the face Symbol.
    if (options_.fontsToEmbed.compare(from, to - from, face) == 0 && to > from) listed = true;
    from = to + 1;
  }
  if (!listed) {
    if (!options_.embedFonts) return false;
    if (options_.fontAccess && drawing_) {
      vkdrw::Font* f = nullptr;
      // A font that cannot be opened or measured is refused as well.
      if (drawing_->CreateFont(&f, nullptr, face.c_str(), StyleBits(font), 12.0) != 1 || !f) return false;
      uint32_t length = 0;
      int st = f->GetFontData(drawing_, vkdrw::FontTableWholeFont, 0, nullptr, &length);
      drawing_->DisposeObject(f);
      if (st != 1 || length > kMaxCheckedFontSize) return false;
      static const char* const kCoreFaces[] = {"Courier",      "Courier New",  "Helvetica",    "Times New Roman",
                                               "Symbol",       "ZapfDingbats", "Book Antiqua", "Arial"};
      for (const char* core : kCoreFaces)
        if (face == core) return false;
    }
  }
  if (options_.ignorePermission || options_.embedAll) return true;
  // Works on a copy, as the caller's font must keep its height. Only the answer 2 refuses the
  // font.
  LOGFONT request = *font;
  request.lfHeight = 12;
  return V_TtfFontEmbeddable(&request, TTF_SOURCE_DRAWING) != 2;
}

// Collects the characters from which Subset later cuts the font. Underline and strike-out do not
// make a separate entry. Once recorded, a font with a name gets a yes from ShouldEmbedFont
// whatever the options say. text must be a zero-terminated string, not null.
void MyVML::AddFontUse(const LOGFONT* font, const wchar_t* text) {
  std::string face = Face(font);
  HtmlFontUse* use = nullptr;
  for (HtmlFontUse& u : fonts_)
    if (Face(&u.font) == face && u.font.lfWeight == font->lfWeight && u.font.lfItalic == font->lfItalic) use = &u;
  if (!use) {
    fonts_.push_back({*font, {}});
    // Fetched after push_back, which may move the entries.
    use = &fonts_.back();
  }
  for (const wchar_t* p = text; *p; ++p) use->chars.push_back(static_cast<uint32_t>(*p));
  std::sort(use->chars.begin(), use->chars.end());
  use->chars.erase(std::unique(use->chars.begin(), use->chars.end()), use->chars.end());
}

// Data can be empty on success, when the engine reports a length of zero. A failed cut is no error
// either and leaves the whole font.
int MyVML::FontData(const HtmlFontUse& use, std::vector<uint8_t>* data) {
  data->clear();
  if (!drawing_) return VK_ERR_NOT_AVAILABLE;
  int st = WholeFont(drawing_, &use.font, data);
  if (st != 1) return st;
  if (!data->empty()) Subset(use.chars, data);
  return 1;
}

// Builds one rule per recorded font, with up to three sources each. On an error, rules keeps those
// of the fonts before the failing one.
int MyVML::WriteFontFaces(std::string* rules) {
  rules->clear();
  if (fonts_.empty()) return 1;
  // Font files sit beside an external style sheet, or in the files
  // directory named relative to the page.
  const bool cssEmbedded = options_.embedCss || options_.writerKind == kHtmlKindMobi;
  const bool asData = cssEmbedded && options_.embedFontsAsData;
  if (!asData) {
    // The directory has to exist before add writes font files into it; data URLs need none.
    int st = EnsureFilesDirectory();
    if (st != 1) return st;
  }
  uint32_t flags = options_.fontFlags ? options_.fontFlags : kFontWoff;
  int result = 1;
  char number[8];
  for (size_t i = 0; i < fonts_.size(); ++i) {
    const HtmlFontUse& use = fonts_[i];
    std::string face = Face(&use.font);
    std::string rule = "@font-face {\r\nfont-family: " + CssString(face) + ";\r\nfont-style: ";
    rule += use.font.lfItalic ? "italic" : "normal";
    rule += ";\r\nfont-weight: ";
    rule += use.font.lfWeight >= 700 ? "bold" : "normal";
    rule += ";\r\n";
    std::vector<std::string> sources;
    std::vector<uint8_t> data;
    if (!(flags & kFontEot) && options_.fontAccess) {
      // A font that cannot be read keeps its rule without a source; the
      // page then falls back to the browser's own face.
      if (FontData(use, &data) != 1) data.clear();
    }
    std::snprintf(number, sizeof number, "%04zu", i % 10000);
    // The index separates the styles of one face: Times New Roman at position 2 gives
    // Times_New_Roman0002.
    std::string stem = filesDir_ + "/" + SafeName(face) + number;
    auto add = [&](const std::vector<uint8_t>& bytes, const char* ext, const char* mime, const char* format) -> int {
      if (asData) {
        sources.push_back(std::string("url('data:") + mime + ";base64," + Base64(bytes.data(), bytes.size()) +
                          "') format('" + format + "')");
        return 1;
      }
      std::string path = stem + ext;
      int st = WriteFileResource(path, bytes.data(), bytes.size());
      if (st != 1) return st;
      // A url is resolved against the sheet that holds it. For the external sheet, substr drops
      // filesDir_ and the slash and leaves the bare file name.
      std::string url = cssEmbedded ? RelativeToOutput(path) : path.substr(filesDir_.size() + 1);
      sources.push_back("url('" + url + "') format('" + format + "')");
      return 1;
    };
    if (!data.empty()) {
      // Most compact first: a browser takes the first source it can read.
      // A font a container cannot hold (0) just lacks that source; the
      // document still gets the others.
      if (flags & kFontWoff2) {
        std::vector<uint8_t> packed;
        int st = WrEngine_MakeWoff2(data.data(), data.size(), &packed);
        // Negative results, such as lack of memory, end the whole run; 0 goes on to the next
        // format.
        if (st < 0) return st;
        if (st == 1) st = add(packed, ".woff2", "font/woff2", "woff2");
        if (st != 1 && st != 0) return st;
      }
      if (flags & kFontWoff) {
        std::vector<uint8_t> packed;
        int st = WrEngine_MakeWoff(data.data(), data.size(), &packed);
        if (st < 0) return st;
        if (st == 1) st = add(packed, ".woff", "font/woff", "woff");
        if (st != 1 && st != 0) return st;
      }
      if (flags & kFontTtf) {
        int st = add(data, ".ttf", "font/ttf", "truetype");
        if (st != 1) return st;
      }
    }
    if (!sources.empty()) {
      rule += "src: ";
      for (size_t k = 0; k < sources.size(); ++k) rule += (k ? ",\r\n     " : "") + sources[k];
      rule += ";\r\n";
    }
    rule += "}\r\n";
    *rules += rule;
  }
  return result;
}
