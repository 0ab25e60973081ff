/*
 * Finds, loads and caches the faces that text is measured and drawn with. A family name goes
 * through registered names, the caller's collection, remembered answers and last fontconfig, and
 * ends as a file and index that FaceForFile turns into a Face; FallbackFor finds a face for a
 * single character. Faces are opened with HarfBuzz, checked with FreeType and never freed once in
 * the process-wide table, so plain pointers to them may be kept. The table's mutex is not
 * recursive: FaceForFile and MakeFace run with it held, while Resolve, FallbackFor, FaceCovering
 * and the two loaders take it themselves.
 */
#include "FontFace.h"

#include "CairoLibrary.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "FontConfigAhead.h"
#include "FontMatchCache.h"
#include "FontTables.h"
#include "TextLayout.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

// Opening and closing faces changes the shared FT_Library, which FreeType does not guard itself,
// so each FT_New_Memory_Face and FT_Done_Face here runs under this lock.
std::mutex& FreeTypeMutex() {
  static std::mutex m;
  return m;
}

FT_Library FreeType() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

// What a cairo face needs kept alive: cairo does not own the FT_Face it is given, and FreeType
// reads glyphs straight from the blob's bytes without copying them.
struct FtFaceOwner {
  FT_Face face;
  hb_blob_t* blob;
};

const cairo_user_data_key_t kFtKey{};

// Cairo calls this when the font face is finally destroyed. The FT_Face goes before the blob
// because it still refers to the blob's memory.
void ReleaseFtFace(void* p) {
  auto* owner = static_cast<FtFaceOwner*>(p);
  {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    FT_Done_Face(owner->face);
  }
  hb_blob_destroy(owner->blob);
  delete owner;
}

cairo_font_face_t* MakeCairoFace(hb_blob_t* blob, int index, unsigned synth) {
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  FT_Face ft = nullptr;
  {
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    if (!FreeType() ||
        FT_New_Memory_Face(FreeType(), reinterpret_cast<const FT_Byte*>(data), FT_Long(len), index, &ft))
      return nullptr;
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_NO_HINTING);
  auto* owner = new FtFaceOwner{ft, hb_blob_reference(blob)};
  // Until the user data is attached cairo knows nothing of owner, so on failure both are released
  // by hand, the cairo face first because it uses the FT_Face.
  if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf, &kFtKey, owner, ReleaseFtFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cf);
    ReleaseFtFace(owner);
    return nullptr;
  }
  if (synth) cairo_ft_font_face_set_synthesize(cf, synth);
  return cf;
}

bool FreeTypeOpens(hb_blob_t* blob, int index) {
  unsigned len = 0;
  const char* data = hb_blob_get_data(blob, &len);
  std::lock_guard<std::mutex> lock(FreeTypeMutex());
  FT_Face ft = nullptr;
  if (!FreeType() || FT_New_Memory_Face(FreeType(), reinterpret_cast<const FT_Byte*>(data), FT_Long(len), index, &ft))
    return false;
  FT_Done_Face(ft);
  return true;
}

// A private fontconfig configuration, released at exit: the library's
// default one cannot be released cleanly while others may share it. The
// host may have had it read ahead while the plug-in loaded.
FcConfig* Config() {
  static FcConfig* config = [] {
    FcConfig* c = TakeFontConfigReadAhead();
    if (!c) c = FcInitLoadConfigAndFonts();
    if (c) std::atexit([] { FcConfigDestroy(Config()); });
    return c;
  }();
  return config;
}

bool FcReady() { return Config() != nullptr; }

// Copies the n-th value, as the string fontconfig returns belongs to the pattern. An empty result
// means there is no such value, which is how the family loop in ResolveUncached finds its end.
std::string FcString(FcPattern* p, const char* object, int n) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

// Substitutes and matches a pattern (consumed) in our configuration.
FcPattern* Match(FcPattern* pat) {
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(Config(), pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(Config(), pat, &res);
  FcPatternDestroy(pat);
  return match;
}

int MatchIndex(FcPattern* match) {
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  return index & 0xffff;  // the high bits name a variation instance
}

// Weight counts double, so it wins over slant: for a bold upright request a bold italic face
// scores 2 and a regular upright one 1. A full match scores 3.
int Score(const Face* f, uint32_t style) {
  return ((f->style & FontStyleBold) == (style & FontStyleBold) ? 2 : 0) +
         ((f->style & FontStyleItalic) == (style & FontStyleItalic) ? 1 : 0);
}

}  // namespace

// Changes A to Z only, so the bytes of UTF-8 names stay intact and the locale plays no part. Names
// that differ in the case of other letters, such as É and é, remain different.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Copies the whole name or nothing: "Arial" needs 6 bytes with its terminator, and a capacity of 5
// leaves an empty string in the buffer.
int32_t CopyName(const std::string& s, char* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return VK_ERR_INVALID_PARAMETER;
  if (int64_t(s.size()) + 1 > capacity) {
    buffer[0] = 0;
    return VK_ERR_BUFFER_TOO_SMALL;
  }
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return 1;
}

// Takes the larger of the cell height and the hhea height, but leaves hhea out when useTypoMetrics
// is set. A cell of 1200 with hhea values 950 + 250 + 100 gives 1300, or 1200 with the flag.
int Face::LineSpacing() const {
  const int cell = Ascent() + Descent();
  if (useTypoMetrics) return std::max(cell, 1);
  const int hhea = hheaAscent + hheaDescent + hheaLineGap;
  return std::max({cell, hhea, 1});  // line layout divides by it
}

uint32_t Face::Glyph(uint32_t cp) const {
  if (cp < firstGlyphs.size()) return firstGlyphs[cp];
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(hbFont, cp, &g) ? g : 0;
}

int Face::Advance(uint32_t glyph) const {
  if (glyph < firstAdvances.size()) return firstAdvances[glyph];
  return hb_font_get_glyph_h_advance(hbFont, glyph);
}

// Fills local vectors first because Glyph and Advance read the member ones: while those are empty
// the calls reach HarfBuzz, whereas a vector already sized would answer with its own zeros.
// Advances cover at most 512 glyphs, fewer in a smaller font.
void Face::CacheFirstGlyphs() {
  std::vector<uint32_t> glyphs(256);
  for (uint32_t cp = 0; cp < 256; ++cp) glyphs[cp] = Glyph(cp);
  std::vector<int> advances(std::min(512u, hb_face_get_glyph_count(hbFace)));
  for (uint32_t g = 0; g < advances.size(); ++g) advances[g] = Advance(g);
  firstGlyphs.swap(glyphs);
  firstAdvances.swap(advances);
}

// Makes the plain and the three synthesised variants once, then picks one. A style is synthesised
// only if it is requested and the face lacks it: bold italic asked of a bold face gives
// cairoFaceItalic. A variant that could not be made falls back to a simpler one and last to the
// plain face, which may be null. No reference is added, so the caller only borrows the pointer.
cairo_font_face_t* Face::CairoFace(uint32_t requested) const {
  std::call_once(cairoOnce, [this] {
    if (!vkcairo::Ready()) return;
    cairoFace = MakeCairoFace(blob, index, 0);
    cairoFaceBold = MakeCairoFace(blob, index, CAIRO_FT_SYNTHESIZE_BOLD);
    cairoFaceItalic = MakeCairoFace(blob, index, CAIRO_FT_SYNTHESIZE_OBLIQUE);
    cairoFaceBoldItalic = MakeCairoFace(blob, index, CAIRO_FT_SYNTHESIZE_BOLD | CAIRO_FT_SYNTHESIZE_OBLIQUE);
  });
  const bool bold = (requested & FontStyleBold) && !(style & FontStyleBold);
  const bool italic = (requested & FontStyleItalic) && !(style & FontStyleItalic);
  if (bold && italic && cairoFaceBoldItalic) return cairoFaceBoldItalic;
  if (bold && cairoFaceBold) return cairoFaceBold;
  if (italic && cairoFaceItalic) return cairoFaceItalic;
  return cairoFace;
}

FaceTable& FaceTable::Instance() {
  static FaceTable* table = new FaceTable;  // lives as long as the process
  return *table;
}

// Called with mutex_ held. The new face takes its own reference to the blob, so the caller still
// releases the one it has. Null means HarfBuzz found no glyphs or FreeType refused the font, and
// then nothing stays in the table.
const Face* FaceTable::MakeFace(hb_blob_t* blob, const std::string& file, int index) {
  hb_face_t* hf = hb_face_create(blob, unsigned(index));
  if (!hf || hb_face_get_glyph_count(hf) == 0) {
    hb_face_destroy(hf);
    return nullptr;
  }
  auto* f = new Face;
  f->file = file;
  f->index = index;
  f->blob = hb_blob_reference(blob);
  f->hbFace = hf;
  hb_face_make_immutable(hf);
  f->hbFont = hb_font_create(hf);
  f->upem = int(hb_face_get_upem(hf));
  if (f->upem <= 0) f->upem = 1000;
  hb_font_set_scale(f->hbFont, f->upem, f->upem);
  hb_font_make_immutable(f->hbFont);
  // Has to follow the scaling, which sets the unit of the advances, and to come before the face is
  // shared, because these caches are later read without a lock.
  f->CacheFirstGlyphs();
  ReadFaceTables(*f);
  // A face FreeType cannot open is refused here, as drawing would need it.
  if (!FreeTypeOpens(blob, index)) {
    hb_font_destroy(f->hbFont);
    hb_face_destroy(f->hbFace);
    hb_blob_destroy(f->blob);
    delete f;
    return nullptr;
  }
  faces_.push_back(f);
  return f;
}

// Called with mutex_ held. Asking twice for a file and index gives the same pointer, on which the
// duplicate check in AddFontFile relies. A file that fails is not remembered and is tried again
// next time.
const Face* FaceTable::FaceForFile(const std::string& file, int index) {
  if (file.compare(0, 4, "mem:") == 0) return nullptr;  // not a path
  for (const Face* f : faces_)
    if (!f->file.empty() && f->file == file && f->index == index) return f;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) return nullptr;
  const Face* f = MakeFace(blob, file, index);
  hb_blob_destroy(blob);
  return f;
}

std::vector<const Face*> FaceTable::LoadFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const Face*> out;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) return out;
  const unsigned count = hb_face_count(blob);
  hb_blob_destroy(blob);
  for (unsigned i = 0; i < count && i < 256; ++i)
    if (const Face* f = FaceForFile(path, int(i))) out.push_back(f);
  return out;
}

std::vector<const Face*> FaceTable::LoadMemory(const void* data, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<const Face*> out;
  if (!data || size < 12 || size > 0x7fffffff) return out;
  // The same bytes added again (a font loaded on every fall-back) reuse
  // their faces: faces live as long as the process.
  uint64_t hash = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  const std::string key = "mem:" + std::to_string(hash) + ":" + std::to_string(size);
  for (const Face* f : faces_)
    if (f->file == key) out.push_back(f);
  if (!out.empty()) return out;
  // The faces outlive this call while the caller's buffer may not, so they work on a copy.
  char* copy = static_cast<char*>(malloc(size));
  if (!copy) return out;
  std::memcpy(copy, data, size);
  hb_blob_t* blob = hb_blob_create_or_fail(copy, unsigned(size), HB_MEMORY_MODE_READONLY, copy, free);
  if (!blob) {
    free(copy);
    return out;
  }
  const unsigned count = hb_face_count(blob);
  for (unsigned i = 0; i < count && i < 256; ++i)
    if (const Face* f = MakeFace(blob, key, int(i))) out.push_back(f);
  hb_blob_destroy(blob);
  return out;
}

namespace {

// Bumped whenever a registered name changes, so that no remembered answer
// outlives the registrations it was given under.
std::atomic<uint64_t> g_registrations{0};

}  // namespace

ResolvedFace FaceTable::Resolve(const std::string& family, uint32_t style, FontCollection* coll) {
  // Text drawing asks again for the same few families at every run it
  // measures or draws: the last answers a thread had without a collection
  // are kept, sparing the key, the locks and the table look-up.
  struct Kept {
    std::string family;
    uint32_t style = 0;
    uint64_t registrations = 0;
    ResolvedFace result;
  };
  constexpr unsigned kKept = 4;
  static thread_local Kept kept[kKept];
  static thread_local unsigned nextKept = 0;
  // A collection's answers depend on which collection it is and what has been added to it, and a
  // kept entry records neither.
  if (coll) return ResolveUncached(family, style, coll);
  style &= FontStyleBold | FontStyleItalic;
  // Read before resolving: if a registration changes meanwhile, the answer is stored under the old
  // number and the next call does not match it.
  const uint64_t registrations = g_registrations.load(std::memory_order_acquire);
  for (const Kept& k : kept)
    if (k.result.face && k.registrations == registrations && k.style == style && k.family == family) return k.result;
  ResolvedFace result = ResolveUncached(family, style, nullptr);
  if (result.face) {
    // The slots are reused in turn: a fifth different request on a thread replaces the first one.
    Kept& k = kept[nextKept++ % kKept];
    k.family = family;
    k.style = style;
    k.registrations = registrations;
    k.result = result;
  }
  return result;
}

// The first source with an answer wins. Registered names must be spelled exactly alike, while the
// later sources ignore ASCII case. Only answers from the match cache and fontconfig enter
// requests_, so registered and collection fonts never end up there. The manager and the collection
// release their own locks before mutex_ is taken here, so those locks are never nested.
ResolvedFace FaceTable::ResolveUncached(const std::string& family, uint32_t style, FontCollection* coll) {
  style &= FontStyleBold | FontStyleItalic;
  if (!family.empty()) {
    if (const Face* f = FontManagerImpl::Instance().Registered(family)) return {f, family};
    if (auto* c = dynamic_cast<FontCollectionImpl*>(coll))
      if (const Face* f = c->Find(family, style)) return {f, f->family};
  }
  const std::string key = LowerAscii(family) + '\x01' + char('0' + style);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(key);
  if (it != requests_.end()) return it->second;
  ResolvedFace result;
  CachedMatch cached;
  // A remembered match counts only if its file still opens as a face; otherwise fontconfig is
  // asked afresh.
  if (FontMatchCache::Instance().Find(key, &cached)) {
    if (const Face* f = FaceForFile(cached.file, cached.index)) {
      result = {f, cached.family};
      requests_[key] = result;
      return result;
    }
  }
  if (!FcReady()) return result;
  std::string matchedFile;
  int matchedIndex = 0;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, (style & FontStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, (style & FontStyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (FcPattern* match = Match(pat)) {
    matchedFile = FcString(match, FC_FILE, 0);
    matchedIndex = MatchIndex(match);
    if (const Face* f = FaceForFile(matchedFile, matchedIndex)) {
      result.face = f;
      // Report the face's own spelling of the requested family when it has
      // that name (localised or alternate names), else its first family.
      result.family = f->family;
      const std::string want = LowerAscii(family);
      for (int n = 0;; ++n) {
        const std::string name = FcString(match, FC_FAMILY, n);
        if (name.empty()) break;
        if (n == 0 && result.family.empty()) result.family = name;
        if (!want.empty() && LowerAscii(name) == want) {
          result.family = name;
          break;
        }
      }
    }
    FcPatternDestroy(match);
  }
  // A request without a face leaves no entry, so it is looked up again next time.
  if (result.face) {
    requests_[key] = result;
    FontMatchCache::Instance().Add(key, {matchedFile, matchedIndex, result.family}, Config());
  }
  return result;
}

namespace {

struct LanguageRange {
  uint32_t first, last;
  const char* language;
};

// East Asian blocks by the language whose forms they call for, in order.
// Kana and the Japanese-only marks are ja, Hangul ko, other ideographs and
// their punctuation zh-cn; hexagram symbols are not East Asian text.
constexpr LanguageRange kLanguageRanges[] = {
    {0x1100, 0x11FF, "ko"},     // Hangul Jamo
    {0x2E80, 0x2FDF, "zh-cn"},  // radicals
    {0x3000, 0x303F, "zh-cn"},  // CJK symbols and punctuation
    {0x3040, 0x30FF, "ja"},     // Hiragana, Katakana
    {0x3100, 0x312F, "zh-cn"},  // Bopomofo
    {0x3130, 0x318F, "ko"},     // Hangul compatibility Jamo
    {0x3190, 0x319F, "ja"},     // Kanbun
    {0x31A0, 0x31BF, "zh-cn"},  // Bopomofo extended
    {0x31C0, 0x31EF, "zh-cn"},  // CJK strokes
    {0x31F0, 0x31FF, "ja"},     // Katakana phonetic extensions
    {0x3200, 0x321E, "ko"},     // parenthesised Hangul
    {0x321F, 0x325F, "zh-cn"},
    {0x3260, 0x327F, "ko"},  // circled Hangul, the Korean standard mark
    {0x3280, 0x32CF, "zh-cn"},
    {0x32D0, 0x32FF, "ja"},  // circled katakana, the Reiwa era square
    {0x3300, 0x3357, "ja"},  // squared katakana
    {0x3358, 0x337A, "zh-cn"},
    {0x337B, 0x337F, "ja"},  // squared era names
    {0x3380, 0x33FF, "zh-cn"},
    {0x3400, 0x4DBF, "zh-cn"},  // ideographs extension A
    {0x4E00, 0x9FFF, "zh-cn"},  // ideographs
    {0xA960, 0xA97F, "ko"},     // Hangul Jamo extended A
    {0xAC00, 0xD7FF, "ko"},     // Hangul syllables, Jamo extended B
    {0xF900, 0xFAFF, "zh-cn"},  // compatibility ideographs
    {0xFE30, 0xFE4F, "zh-cn"},  // compatibility forms
    {0xFF00, 0xFF65, "zh-cn"},  // full-width forms
    {0xFF66, 0xFF9F, "ja"},     // half-width katakana
    {0xFFA0, 0xFFDC, "ko"},     // half-width Hangul
    {0x1B000, 0x1B16F, "ja"},   // kana supplement and extensions
    {0x20000, 0x3FFFF, "zh-cn"},
};

// Comparing each last with the next first also rules out overlaps: a range starting at 0x303F
// after 0x3000 to 0x303F would stop the build.
constexpr bool RangesSorted() {
  for (size_t i = 0; i < sizeof kLanguageRanges / sizeof kLanguageRanges[0]; ++i) {
    if (kLanguageRanges[i].first > kLanguageRanges[i].last) return false;
    if (i > 0 && kLanguageRanges[i - 1].last >= kLanguageRanges[i].first) return false;
  }
  return true;
}
// LanguageOf stops at the first range past the character.
static_assert(RangesSorted(), "kLanguageRanges is sorted and its ranges do not overlap");

// Requests remembered at most; a document naming more families starts over.
constexpr size_t kMaxRankings = 256;
// Picks remembered across all requests; more start the picks over.
constexpr size_t kMaxPicks = 16384;
// Longer names are no installed family; cut so keys stay small.
constexpr size_t kMaxFamilyBytes = 256;
constexpr size_t kMaxLanguageBytes = 64;

// The first bytes of a UTF-8 string, not cutting a character.
std::string CutUtf8(const std::string& s, size_t most) {
  // s[n] is the first byte left out; if it continues a character, the cut moves back to where that
  // character starts. "aé" is 61 C3 A9, so a cut at 2 finds A9, moves to C3 and keeps only "a".
  if (s.size() <= most) return s;
  size_t n = most;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

// An empty result sends FallbackFor down its path for other text. 0x3042 passes the first three
// ranges and stops in 0x3040 to 0x30FF as ja; 0x2500 lies below 0x2E80, which ends the search
// there.
const char* LanguageOf(uint32_t c) {
  if (c < 0x1100) return "";
  for (const LanguageRange& r : kLanguageRanges) {
    if (c < r.first) return "";
    if (c <= r.last) return r.language;
  }
  return "";
}

// A single Japanese character decides for the whole text, even after Hangul, since shared
// ideographs do not tell the language. Hangul decides otherwise, and text with neither, even an
// empty list, counts as zh-cn.
const char* TextLanguageOf(const std::vector<uint32_t>& cps) {
  bool korean = false;
  for (uint32_t c : cps) {
    const char* lang = LanguageOf(c);
    if (lang[0] == 'j') return "ja";
    if (lang[0] == 'k') korean = true;
  }
  return korean ? "ko" : "zh-cn";
}

// Brings requests that mean the same to one key: ja_JP becomes ja-jp and then ja, while zh_TW
// becomes zh-tw and keeps its region. The underscore must be replaced before the test for "ja-".
FallbackRequest::FallbackRequest(uint32_t style, const std::string& family, const std::string& language)
    : family(CutUtf8(family, kMaxFamilyBytes)),
      language(LowerAscii(CutUtf8(language, kMaxLanguageBytes))),
      style(style & (FontStyleBold | FontStyleItalic)) {
  std::replace(this->language.begin(), this->language.end(), '_', '-');  // ja_JP as ja-JP
  // Fontconfig's rules name Japanese and Korean without a region and miss
  // "ja-jp"; their forms do not change with the region (Chinese ones do).
  for (const char* bare : {"ja-", "ko-"})
    if (this->language.compare(0, 3, bare) == 0) this->language.resize(2);
  // The parameters hide the members of the same names and still hold the uncut, unmasked values,
  // so this-> is needed.
  key = LowerAscii(this->family) + '\x01' + this->language + '\x01' + char('0' + this->style);
}

// Fontconfig's ordered font list for one request, which it owns, with the face found for each
// character asked so far. A null pick is an answer too: no usable face in the list has that
// character.
struct FaceTable::Ranking {
  FcFontSet* fonts = nullptr;
  std::unordered_map<uint32_t, const Face*> picks;
  ~Ranking() {
    if (fonts) FcFontSetDestroy(fonts);
  }
};

const Face* FaceTable::FallbackFor(uint32_t cp, uint32_t style, const std::string& family,
                                   const std::string& language) {
  return FallbackFor(cp, FallbackRequest(style, family, language.empty() ? LanguageOf(cp) : language.c_str()));
}

const Face* FaceTable::FallbackFor(uint32_t cp, const FallbackRequest& request) {
  // Other text keeps the best-covering face, whatever family it asked for.
  // Fontconfig's charset alone decides there, as it always has.
  if (request.language.empty()) {
    {
      // The lock is dropped before FaceCovering, which takes it itself; keeping it would deadlock.
      // A null result is remembered as well.
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = fallbacks_.find(cp);
      if (it != fallbacks_.end()) return it->second;
    }
    const Face* f = FaceCovering({cp});
    std::lock_guard<std::mutex> lock(mutex_);
    fallbacks_[cp] = f;
    return f;
  }
  if (!FcReady()) return nullptr;
  const std::string& key = request.key;
  std::unique_lock<std::mutex> lock(mutex_);
  auto it = rankings_.find(key);
  if (it == rankings_.end()) {
    // Sorting the fonts is slow, so other threads may use the table meanwhile. One of them may add
    // the same ranking, hence the second look-up after locking; the one made here is then dropped.
    lock.unlock();
    // Made before the pattern, so running out of memory leaks nothing.
    auto ranking = std::make_unique<Ranking>();
    // Ranked once per request without the character: fontconfig puts the
    // faces having a character first and otherwise keeps this order, so the
    // first of them having it is the face it would match.
    FcPattern* pat = FcPatternCreate();
    if (!request.family.empty())
      FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(request.language.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, (request.style & FontStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, (request.style & FontStyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config(), pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    ranking->fonts = FcFontSort(Config(), pat, FcFalse, nullptr, &res);
    FcPatternDestroy(pat);
    lock.lock();
    it = rankings_.find(key);
    if (it == rankings_.end()) {
      if (rankings_.size() >= kMaxRankings) {
        // Destroys every ranking, so it has to happen before r is taken below. picks_ counts the
        // entries in all of them and restarts with them.
        rankings_.clear();
        picks_ = 0;
      }
      it = rankings_.emplace(key, std::move(ranking)).first;
    }
  }
  Ranking& r = *it->second;
  auto pick = r.picks.find(cp);
  if (pick != r.picks.end()) return pick->second;
  const Face* face = nullptr;
  // The character set is tested first because it needs no file: FaceForFile is reached only for
  // fonts that claim the character.
  for (int i = 0; r.fonts && i < r.fonts->nfont && !face; ++i) {
    FcPattern* font = r.fonts->fonts[i];
    FcCharSet* have = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &have) != FcResultMatch || !have || !FcCharSetHasChar(have, cp))
      continue;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
    const Face* f = FaceForFile(FcString(font, FC_FILE, 0), MatchIndex(font));
    if (f && f->Glyph(cp)) face = f;  // the file's own map has the character too
  }
  // Empties the picks but keeps the rankings, so r stays valid and the costly sort is not
  // repeated.
  if (picks_ >= kMaxPicks) {
    for (auto& kept : rankings_) kept.second->picks.clear();
    picks_ = 0;
  }
  r.picks[cp] = face;
  ++picks_;
  return face;
}

// Only fontconfig's best match is tried. It is the nearest font, not necessarily one with all the
// characters, so its character set is checked again, and a single missing character makes the
// answer null.
const Face* FaceTable::FaceCovering(const std::vector<uint32_t>& cps) {
  if (cps.empty() || !FcReady()) return nullptr;
  FcPattern* pat = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  for (uint32_t cp : cps) FcCharSetAddChar(cs, cp);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  const Face* face = nullptr;
  if (FcPattern* match = Match(pat)) {
    FcCharSet* have = nullptr;
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &have) == FcResultMatch && have &&
        FcCharSetIsSubset(cs, have)) {
      std::lock_guard<std::mutex> lock(mutex_);
      face = FaceForFile(FcString(match, FC_FILE, 0), MatchIndex(match));
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(cs);
  return face;
}

// The file is read before the collection's lock is taken, so other threads can use the collection
// meanwhile. The collection holds plain pointers to faces the table owns, and adding a file twice
// adds its faces once.
int32_t FontCollectionImpl::AddFontFile(const char* path) {
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  std::vector<const Face*> faces = FaceTable::Instance().LoadFile(path);
  if (faces.empty()) return VK_ERR_FORMAT;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Face* f : faces)
    if (std::find(faces_.begin(), faces_.end(), f) == faces_.end()) faces_.push_back(f);
  return 1;
}

int32_t FontCollectionImpl::AddFontMemory(const void* data, size_t size) {
  if (!data || size == 0) return VK_ERR_INVALID_PARAMETER;
  std::vector<const Face*> faces = FaceTable::Instance().LoadMemory(data, size);
  if (faces.empty()) return VK_ERR_FORMAT;
  std::lock_guard<std::mutex> lock(mutex_);
  faces_.insert(faces_.end(), faces.begin(), faces.end());
  return 1;
}

// Regular and bold faces of one family count as 1. GetFamilyName builds the same list in the same
// order, so the indexes it accepts run from 0 to this count less one.
int32_t FontCollectionImpl::GetFamilyCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const Face* f : faces_)
    if (std::find(names.begin(), names.end(), f->family) == names.end()) names.push_back(f->family);
  return int32_t(names.size());
}

int32_t FontCollectionImpl::GetFamilyName(int32_t index, char* buffer, int32_t capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const Face* f : faces_)
    if (std::find(names.begin(), names.end(), f->family) == names.end()) names.push_back(f->family);
  if (index < 0 || size_t(index) >= names.size()) return VK_ERR_INVALID_PARAMETER;
  return CopyName(names[size_t(index)], buffer, capacity);
}

// The score comparison is strict, so among equals the face added first wins. A family that is
// present gives a face even when none has the wanted style.
const Face* FontCollectionImpl::Find(const std::string& family, uint32_t style) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string want = LowerAscii(family);
  const Face* best = nullptr;
  for (const Face* f : faces_)
    if (LowerAscii(f->family) == want && (!best || Score(f, style) > Score(best, style))) best = f;
  return best;
}

FontManagerImpl& FontManagerImpl::Instance() {
  static FontManagerImpl* manager = new FontManagerImpl;
  return *manager;
}

int32_t FontManagerImpl::CreateFontCollection(const char* name, FontCollection** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = new FontCollectionImpl(name ? name : "");
  return 1;
}

// Faces found through the collection stay usable afterwards, because the table owns them.
int32_t FontManagerImpl::DisposeFontCollection(FontCollection* collection) {
  if (!collection) return VK_ERR_INVALID_PARAMETER;
  delete collection;
  return 1;
}

// Only the first face of the file is registered, even when it holds several, and an existing name
// gets the new face. Each change raises g_registrations, without which threads would go on
// returning the answers they kept in Resolve.
int32_t FontManagerImpl::RegisterFontFile(const char* name, const char* path) {
  if (!name || !*name || !path || !*path) return VK_ERR_INVALID_PARAMETER;
  std::vector<const Face*> faces = FaceTable::Instance().LoadFile(path);
  if (faces.empty()) return VK_ERR_FORMAT;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : registered_)
    if (r.first == name) {
      r.second = faces[0];
      g_registrations.fetch_add(1, std::memory_order_release);
      return 1;
    }
  registered_.emplace_back(name, faces[0]);
  g_registrations.fetch_add(1, std::memory_order_release);
  return 1;
}

// An unknown name changes nothing and leaves g_registrations alone, so the answers threads have
// kept remain valid.
int32_t FontManagerImpl::UnregisterFont(const char* name) {
  if (!name) return VK_ERR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = registered_.begin(); it != registered_.end(); ++it)
    if (it->first == name) {
      registered_.erase(it);
      g_registrations.fetch_add(1, std::memory_order_release);
      return 1;
    }
  return VK_ERR_PAGE_RANGE;
}

const Face* FontManagerImpl::Registered(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& r : registered_)
    if (r.first == name) return r.second;
  return nullptr;
}

// Resolves the name in the regular style and without a collection. A registered name comes back as
// given; any other gives the family of the matched font, which may be a substitute.
int32_t FontManagerImpl::GetFaceNameFor(const wchar_t* family, char* buffer, int32_t capacity) {
  if (!family || !buffer || capacity <= 0) return VK_ERR_INVALID_PARAMETER;
  std::string utf8;
  DecodedText t;
  if (!DecodeWide(family, -1, t)) return VK_ERR_INVALID_PARAMETER;
  for (uint32_t c : t.cps) AppendUtf8(utf8, c);
  ResolvedFace r = FaceTable::Instance().Resolve(utf8, 0, nullptr);
  if (!r.face) return VK_ERR_NOT_AVAILABLE;
  return CopyName(r.family, buffer, capacity);
}

}  // namespace vkdrw
