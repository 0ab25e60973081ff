// Font faces: fontconfig matching with substitution, a process-wide
// thread-safe face table, registered names and private collections.
#ifndef VKDRW_FONTFACE_H
#define VKDRW_FONTFACE_H

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "vkdrw.h"

typedef struct hb_blob_t hb_blob_t;
typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace vkdrw {

// One face of a font file. Immutable once made and never freed, so fonts
// and measuring threads can hold plain pointers.
struct Face {
  std::string file;         // path, or "mem:<hash>:<size>" for fonts added from memory
  int index = 0;            // face inside a collection file
  std::string family;       // the face's own family name
  uint32_t style = 0;       // the face's real bold/italic bits
  hb_blob_t* blob = nullptr;  // the whole file
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;  // scaled to design units
  // Made by the first CairoFace call (text drawn), not with the face:
  // measuring needs none of them, nor cairo loaded.
  mutable std::once_flag cairoOnce;
  mutable cairo_font_face_t* cairoFace = nullptr;
  mutable cairo_font_face_t* cairoFaceBold = nullptr;    // synthetic emboldening
  mutable cairo_font_face_t* cairoFaceItalic = nullptr;  // synthetic slant
  mutable cairo_font_face_t* cairoFaceBoldItalic = nullptr;
  int upem = 1000;
  // Design-unit metrics; descents positive.
  int winAscent = 0, winDescent = 0, hheaAscent = 0, hheaDescent = 0, hheaLineGap = 0;
  int typoAscent = 0, typoDescent = 0, typoLineGap = 0, avgWidth = 0, maxAdvance = 0;
  // The font asks (OS/2 fsSelection bit 7) to be spaced by its typographic
  // metrics rather than the Windows clipping ones.
  bool useTypoMetrics = false;
  int underlinePos = 0, underlineSize = 0, strikePos = 0, strikeSize = 0;

  int Ascent() const {
    // The gap above the text, as the line is laid out.
    if (useTypoMetrics) return typoAscent + typoLineGap;
    return winAscent > 0 || winDescent > 0 ? winAscent : hheaAscent;
  }
  int Descent() const {
    if (useTypoMetrics) return typoDescent;
    return winAscent > 0 || winDescent > 0 ? winDescent : hheaDescent;
  }
  // Line spacing in design units.
  int LineSpacing() const;
  uint32_t Glyph(uint32_t codepoint) const;
  int Advance(uint32_t glyph) const;
  // Looked up once when the face is made: the glyphs of the first 256 code
  // points and the advances of the first glyphs, which most text uses.
  void CacheFirstGlyphs();
  std::vector<uint32_t> firstGlyphs;
  std::vector<int> firstAdvances;
  cairo_font_face_t* CairoFace(uint32_t requestedStyle) const;
};

class FontCollectionImpl final : public FontCollection {
 public:
  explicit FontCollectionImpl(std::string name) : name_(std::move(name)) {}
  int32_t AddFontFile(const char* path) override;
  int32_t AddFontMemory(const void* data, size_t size) override;
  int32_t GetFamilyCount() override;
  int32_t GetFamilyName(int32_t index, char* buffer, int32_t capacity) override;
  // Best face of the family in this collection, or null.
  const Face* Find(const std::string& family, uint32_t style);

 private:
  std::string name_;
  std::mutex mutex_;
  std::vector<const Face*> faces_;
};

class FontManagerImpl final : public FontManager {
 public:
  int32_t CreateFontCollection(const char* name, FontCollection** out) override;
  int32_t DisposeFontCollection(FontCollection* collection) override;
  int32_t RegisterFontFile(const char* name, const char* path) override;
  int32_t UnregisterFont(const char* name) override;
  int32_t GetFaceNameFor(const wchar_t* family, char* buffer, int32_t capacity) override;
  double GetUnitsPerInch() override { return 72.0; }

  static FontManagerImpl& Instance();
  // A registered face for the name, or null.
  const Face* Registered(const std::string& name);

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, const Face*>> registered_;
};

// The language an East Asian character's script calls for ("ja", "ko",
// "zh-cn"), or "" for other characters.
const char* LanguageOf(uint32_t codepoint);
// One such language for a whole text, so a word keeps one face: "ja" with
// any kana, else "ko" with any Hangul, else "zh-cn".
const char* TextLanguageOf(const std::vector<uint32_t>& codepoints);

// A fallback request made once for many characters: the family and the
// language cut to a bounded length, the language lower case with "-" (and
// Japanese and Korean without a region, as fontconfig knows them).
struct FallbackRequest {
  FallbackRequest(uint32_t style, const std::string& family, const std::string& language);
  std::string family, language;
  uint32_t style;
  std::string key;
};

// Result of resolving a family: the face and the name to report.
struct ResolvedFace {
  const Face* face = nullptr;
  std::string family;
};

class FaceTable {
 public:
  static FaceTable& Instance();
  // Never fails while any font is installed: substitutes and reports.
  ResolvedFace Resolve(const std::string& family, uint32_t style, FontCollection* collection);
  // Every face of a file (collections hold several); empty when unreadable.
  std::vector<const Face*> LoadFile(const std::string& path);
  std::vector<const Face*> LoadMemory(const void* data, size_t size);
  // An installed face that has the character, or null. With a language (the
  // caller's, else an East Asian character's own) the requested family and
  // the language steer the choice among the faces having it as fontconfig
  // ranks them (and the face's own map must have it too); without one the
  // best-covering face is taken, as fontconfig's charset says.
  const Face* FallbackFor(uint32_t codepoint, uint32_t style, const std::string& family = {},
                          const std::string& language = {});
  // The same for a request made once; its language is used as it is.
  const Face* FallbackFor(uint32_t codepoint, const FallbackRequest& request);
  // An installed face covering every code point, or null.
  const Face* FaceCovering(const std::vector<uint32_t>& codepoints);

 private:
  ResolvedFace ResolveUncached(const std::string& family, uint32_t style, FontCollection* collection);
  const Face* MakeFace(hb_blob_t* blob, const std::string& file, int index);
  const Face* FaceForFile(const std::string& file, int index);
  std::mutex mutex_;
  std::vector<const Face*> faces_;
  std::unordered_map<std::string, ResolvedFace> requests_;
  std::unordered_map<uint32_t, const Face*> fallbacks_;
  // Installed faces in fontconfig's order for one family, language and
  // style, with the pick made for each character so far.
  struct Ranking;
  std::unordered_map<std::string, std::unique_ptr<Ranking>> rankings_;
  size_t picks_ = 0;  // picks held by all rankings
};

// Copies UTF-8 into a caller buffer; -290 when it does not fit.
int32_t CopyName(const std::string& s, char* buffer, int32_t capacity);
std::string LowerAscii(std::string s);

}  // namespace vkdrw

#endif
