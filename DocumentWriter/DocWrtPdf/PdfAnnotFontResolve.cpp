// Resolution of loose annotation font requests: aliases, styled names, the
// registry of families and styles that failed, the font mapper and "Arial";
// and the per-character fall-back over the installed fonts.
#include <strings.h>

#include <cstring>
#include <string>

#include "CompatibleFonts.h"
#include "PdfAnnotFont.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr double kEmSize = 12.0;
// These flags go into request->fallback, not into the style byte, where 0x40 and 0x80 would belong
// to the bold-italic state.
constexpr uint8_t kFallbackItalicDropped = 0x40, kFallbackBoldDropped = 0x80;

// The style byte with its three two-bit states.
int BoldState(uint8_t s) { return (s >> 2) & 3; }
// Layout of the style byte: bits 0-1 hold the wanted styles, 2-3 the bold state, 4-5 the italic
// state and 6-7 the state of both together. As ResolveFamily and the registry use them, 2 means
// not known yet, 1 found and 0 missing; 0xA8 therefore has all three states at 2 and no style
// wanted.
int ItalicState(uint8_t s) { return (s >> 4) & 3; }
void SetBoldState(uint8_t* s, int v) { *s = static_cast<uint8_t>((*s & ~0x0C) | (v & 3) << 2); }
void SetItalicState(uint8_t* s, int v) { *s = static_cast<uint8_t>((*s & ~0x30) | (v & 3) << 4); }
void SetBoldItalicState(uint8_t* s, int v) { *s = static_cast<uint8_t>((*s & ~0xC0) | (v & 3) << 6); }

// The four bytes from the style byte on, saved and restored together.
struct StyleBytes {
  // The copy relies on the member order of FontRequest: whatever lies in the three bytes after
  // style is rolled back by RestoreTo along with it.
  uint8_t bytes[4];
  explicit StyleBytes(const FontRequest* r) { std::memcpy(bytes, &r->style, 4); }
  void RestoreTo(FontRequest* r) const { std::memcpy(&r->style, bytes, 4); }
};

// Null stands both for an empty name and for a failed allocation, so callers test the name as well
// to tell them apart.
char* CopyName(const char* name) {
  if (!name || !*name) return nullptr;
  const size_t n = std::strlen(name) + 1;
  char* copy = static_cast<char*>(V_LocalAlloc(1, n, VK_SRC));
  if (copy) std::memcpy(copy, name, n);
  return copy;
}

std::string WithoutSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

}  // namespace

const char* PdfFontFamilyAlias(const char* name) {
  if (!name) return nullptr;
  if (strcasecmp(name, "sans-serif") == 0) return "Arial";
  if (strcasecmp(name, "serif") == 0) return "Times New Roman";
  return nullptr;
}

const char* FontRequest::FamilyText() const { return BufferText(family); }

void FontRequest::SetFamily(const char* name) {
  if (!name) return;
  const char* alias = PdfFontFamilyAlias(name);
  const char* text = alias ? alias : name;
  if (family.data && text == family.data) return;
  std::string copy(text);  // the text may lie inside the buffer
  SetBufferText(&family, copy.c_str(), copy.size());
}

// Matches the exact spelling, case included; entries without a name are never matched. The pointer
// goes into the registry's own storage, so use it before the next Append.
MissingFontEntry* PdfFontFactory::FindMissingEntry(const char* name) {
  if (!name) return nullptr;
  for (uint64_t i = 0; i < missing.Count(); ++i)
    if (missing[i].name && std::strcmp(missing[i].name, name) == 0) return &missing[i];
  return nullptr;
}

// Once familyState is 0, ResolveFamily returns at once for this name and TryStyledNames skips its
// second spelling, which spares further searches.
int PdfFontFactory::MarkFamilyMissing(const char* name) {
  if (name && *name) {
    if (MissingFontEntry* e = FindMissingEntry(name)) {
      e->familyState = 0;
      return 1;
    }
  }
  MissingFontEntry entry{CopyName(name), 0, 2, 2, 2};
  if (name && *name && !entry.name) return VK_ERR_NO_MEMORY;
  int rc = missing.Append(entry);
  if (rc != 1 && entry.name) V_LocalFree(entry.name, VK_SRC);
  return rc;
}

int PdfFontFactory::MarkStyleMissing(const char* name, MissingFontEntry* entry, const uint8_t* style) {
  if (!style) return VK_ERR_NULL_POINTER;
  if (!entry) entry = FindMissingEntry(name);
  if (!entry) {
    MissingFontEntry fresh{CopyName(name), 1, 2, 2, 2};
    if (name && *name && !fresh.name) return VK_ERR_NO_MEMORY;
    int rc = missing.Append(fresh);
    if (rc != 1) {
      if (fresh.name) V_LocalFree(fresh.name, VK_SRC);
      return rc;
    }
    entry = &missing.Back();
  }
  const bool bold = *style & kRequestBold, italic = *style & kRequestItalic;
  // A failed bold-italic says nothing about bold or italic alone, so just the combined state is
  // cleared and ResolveFamily can still try each of them.
  if (bold && italic) entry->boldItalicState = 0;
  else if (italic) entry->italicState = 0;
  else if (bold) entry->boldState = 0;
  return 1;
}

int PdfFontFactory::TryFamilyName(FontRequest* request, const char* familyText, const char* name, int checkName) {
  int rc = FindOrLoadFont(familyText, name, request->kind, &request->style, &request->fontIndex, checkName);
  // Code 4 is the one result taken to mean that the whole family is missing; other failures leave
  // the registry alone.
  if (rc == 4) MarkFamilyMissing(familyText);
  return rc;
}

int PdfFontFactory::TryNameToken(FontRequest* request, const char* token, int checkName) {
  if (!token) return VK_ERR_NULL_POINTER;
  std::string family(token);
  // A quoted token ends at its closing quote and whatever follows is dropped; without a closing
  // quote the rest is kept. A quoted "Times New Roman" gives that family without the quotes, and
  // TimesNewRoman as the name for the lookup.
  if (!family.empty() && (family[0] == '"' || family[0] == '\'')) {
    const char quote = family[0];
    family.erase(0, 1);
    const size_t end = family.find(quote);
    if (end != std::string::npos) family.resize(end);
  }
  const std::string name = family.find(' ') != std::string::npos ? WithoutSpaces(family) : family;
  return TryFamilyName(request, family.c_str(), name.c_str(), checkName);
}

// Tries two spellings of the wanted style: Arial with bold and italic gives "Arial,BoldItalic" and
// then "Arial Bold Italic". Returns 0 if no style is wanted, 1 on success, else the code of the
// first attempt, which ResolveFamily compares with 3.
int PdfFontFactory::TryStyledNames(FontRequest* request, const char* familyText, int checkName) {
  const bool bold = request->style & kRequestBold, italic = request->style & kRequestItalic;
  if (!bold && !italic) return 0;
  const std::string base(familyText);
  const std::string styled = base + (bold && italic ? ",BoldItalic" : bold ? ",Bold" : ",Italic");
  int r = TryNameToken(request, styled.c_str(), checkName);
  if (r == 1) {
    SetBufferText(&request->family, styled.c_str(), styled.size());
    return 1;
  }
  std::string second = base;
  // A style word that the family already carries is not doubled: "Arial Bold" with both styles
  // becomes "Arial Bold Italic".
  if (bold && base.find("Bold") == std::string::npos) second += " Bold";
  if (italic && base.find("Italic") == std::string::npos) second += " Italic";
  const MissingFontEntry* e = FindMissingEntry(second.c_str());
  if (e && e->familyState == 0) return r;
  return TryNameToken(request, second.c_str(), checkName) == 1 ? 1 : r;
}

// Returns 1 once a lookup succeeds, 2 for a family already known as missing, else the code of the
// last attempt. Styled names come first; the plain family name is the final try, made with the
// wanted styles back in place.
int PdfFontFactory::ResolveFamily(FontRequest* request, const char* familyText, int checkName) {
  if (!request || !familyText) return VK_ERR_NULL_POINTER;
  const char* alias = PdfFontFamilyAlias(familyText);
  const std::string n(alias ? alias : familyText);
  request->style = static_cast<uint8_t>((request->style & 3) | 0xA8);  // all three states unknown
  // Taken after the states are reset but before the registry strikes out styles, so a restore
  // brings back the caller's wanted styles and unknown states.
  const StyleBytes saved(request);
  const MissingFontEntry* entry = n.empty() ? nullptr : FindMissingEntry(n.c_str());
  if (entry) {
    if (entry->familyState == 0) return 2;
    if (entry->boldState == 0) request->style &= ~kRequestBold;
    if (entry->italicState == 0) request->style &= ~kRequestItalic;
  }
  bool bold = request->style & kRequestBold, italic = request->style & kRequestItalic;
  if (!bold && !italic) {
    saved.RestoreTo(request);
    return TryNameToken(request, n.c_str(), checkName);
  }
  int r = TryStyledNames(request, n.c_str(), checkName);
  if (r == 1) return 1;
  if (!(bold && italic)) {
    // Code 3 is treated as family present, style absent: the style is noted in the registry and
    // the plain name is tried without it. On success the saved style bytes go back into the
    // request.
    if (r == 3) {
      // Looked up again: the attempts may have grown the registry.
      MarkStyleMissing(n.c_str(), nullptr, &request->style);
      if (italic) {
        request->style &= ~kRequestItalic;
        request->fallback |= kFallbackItalicDropped;
      }
      if (bold) {
        request->style &= ~kRequestBold;
        request->fallback |= kFallbackBoldDropped;
      }
      if (TryNameToken(request, n.c_str(), checkName) == 1) {
        saved.RestoreTo(request);
        return 1;
      }
    }
    saved.RestoreTo(request);
    return TryNameToken(request, n.c_str(), checkName);
  }
  if (r == 3) MarkStyleMissing(n.c_str(), nullptr, &request->style);
  // Bold and italic: give up one of them at a time.
  request->style &= ~kRequestItalic;
  request->fallback |= kFallbackItalicDropped;
  if (TryStyledNames(request, n.c_str(), checkName) == 1) {
    // If the lookup left the states at 0xA8, bold becomes 1 and, with italic not found, the
    // combined state becomes 0: 0xA8, 0xA4, 0x24.
    SetBoldState(&request->style, 1);
    SetBoldItalicState(&request->style, ItalicState(request->style) == 1 ? 1 : 0);
    return 1;
  }
  request->style = static_cast<uint8_t>((request->style & ~kRequestBold) | kRequestItalic);
  if (TryStyledNames(request, n.c_str(), checkName) == 1) {
    SetItalicState(&request->style, 1);
    SetBoldItalicState(&request->style, BoldState(request->style) == 1 ? 1 : 0);
    return 1;
  }
  saved.RestoreTo(request);
  return TryNameToken(request, n.c_str(), checkName);
}

int PdfFontFactory::ResolveByFontMapper(FontRequest* request) {
  // The mapper is created on first use and kept; after a failed creation the pointer is reset, so
  // the next request tries again.
  if (!fontMapper && FontMapperCreate(&fontMapper) != 1) {
    fontMapper = nullptr;
    return 0;
  }
  char substitute[128] = {0};
  if (FontMapperGetSubstitute(fontMapper, request->FamilyText(), substitute, sizeof substitute) != 1 ||
      !substitute[0])
    return 0;
  substitute[sizeof substitute - 1] = 0;
  if (ResolveFamily(request, substitute, 1) != 1) return 0;
  request->SetFamily(substitute);
  return 1;
}

// Order: the text before the first comma, all text after it, the whole text, the mapper's
// substitute, then Arial, the one call with checkName 0. For "Foo,Arial,serif" the parts are "Foo"
// and "Arial,serif"; the second is not split further. Returns 1 or 0, not the codes of
// ResolveFamily.
int PdfFontFactory::ResolveRequest(FontRequest* request) {
  if (!request) return 0;
  const std::string whole(request->FamilyText());
  const size_t comma = whole.find(',');
  if (comma != std::string::npos) {
    const std::string first = whole.substr(0, comma), rest = whole.substr(comma + 1);
    if (ResolveFamily(request, first.c_str(), 1) == 1) {
      // Replaces a text such as "Arial,Bold" that TryStyledNames may have stored, so the family
      // ends as the bare part.
      SetBufferText(&request->family, first.c_str(), first.size());
      return 1;
    }
    if (ResolveFamily(request, rest.c_str(), 1) == 1) {
      SetBufferText(&request->family, rest.c_str(), rest.size());
      return 1;
    }
  }
  if (ResolveFamily(request, whole.c_str(), 1) == 1) return 1;
  if (ResolveByFontMapper(request) == 1) return 1;
  if (ResolveFamily(request, "Arial", 0) == 1) {
    SetBufferText(&request->family, "Arial");
    return 1;
  }
  return 0;
}

int GetFontFileStyle(const char* path, int face, int32_t* style) {
  if (!path || !style) return VK_ERR_NULL_POINTER;
  TtfFontHandle h{};
  int rc = V_TtfReadfontdirectoryFromFile(&h, path, face);
  if (rc != 1) return rc;
  rc = V_TtfGetFontSetting(&h, TTF_SETTING_STYLE, style, sizeof *style);
  V_TtfFontObjectDestroy(&h);
  return rc;
}

int PdfFontFactory::CreateFontFromFile(vkdrw::Font** out, const char* familyText, const char* path, int face,
                                       uint32_t drawStyle) {
  if (!out || !path) return VK_ERR_NULL_POINTER;
  *out = nullptr;
  int rc = EnsureEngine();
  if (rc != 1) return rc;
  std::string familyName;
  if (familyText) {
    familyName = familyText;
  } else {
    TtfFontHandle h{};
    rc = V_TtfReadfontdirectoryFromFile(&h, path, face);
    if (rc != 1) return rc;
    char* text = nullptr;
    rc = V_TtfGetFontName(&h, 1, -2, &text);
    if (rc == 1 && text) familyName = text;
    // Text and handle are released before rc is tested, so the error return leaks neither.
    if (text) V_LocalFree(text, VK_SRC);
    V_TtfFontObjectDestroy(&h);
    if (rc != 1) return rc;
  }
  // Manager and collection are created once and kept by the factory; later calls add their files
  // to the same collection.
  if (!fontManager) {
    rc = V_Drw_GetFontManager(engine->GetEngineKind(), &fontManager);
    if (rc != 1) return rc;
  }
  if (!collection) {
    rc = fontManager->CreateFontCollection("VKPDF.ReplacementFontCollection", &collection);
    if (rc != 1) return rc;
  }
  rc = collection->AddFontFile(path);
  if (rc != 1) return rc;
  vkdrw::Font* font = nullptr;
  rc = engine->CreateFont(&font, collection, familyName.c_str(), drawStyle, kEmSize);
  if (rc != 1) return rc;
  // The engine may answer with a font of another family; that one is disposed and reported as 2,
  // which CompatibleFontCallback takes as a candidate to skip, not as an error.
  if (!FontNameMatches(font, familyName.c_str())) {
    engine->DisposeObject(font);
    return 2;
  }
  *out = font;
  return 1;
}

int PdfFontFactory::CompatibleFontCallback(void* context, const char* familyText, const char* path, int face) {
  auto* search = static_cast<CompatibleFontSearch*>(context);
  if (!search || !path || !search->factory) return VK_ERR_NULL_POINTER;
  int32_t style = 0;
  if (GetFontFileStyle(path, face, &style) != 1) return 1;
  // The score is 1, plus 8 if bit 0 of the style agrees, plus 4 if bit 1 does. With bit 0 wanted
  // alone, a face with style 3 gets 9, style 0 gets 5 and style 1 the full 13, which is the one
  // score reported as 2.
  int score = 1;
  if ((style & 1) == int32_t(search->wantedStyle & 1)) score += 8;
  if ((style & 2) == int32_t(search->wantedStyle & 2)) score += 4;
  if (search->best && search->bestScore >= score) return 1;
  vkdrw::Font* font = nullptr;
  int rc = search->factory->CreateFontFromFile(&font, familyText, path, face, static_cast<uint32_t>(style & 3));
  if (rc == 2) return 1;
  if (rc != 1) return rc;
  // The search owns one font at a time, and the old best goes only once its successor exists.
  if (search->best) search->factory->engine->DisposeObject(search->best);
  search->best = font;
  search->bestScore = score;
  return score > 12 ? 2 : 1;
}

namespace {
// The enumeration hands (user, reserved, path, face); the search wants the family too.
int OnCompatibleFace(void* user, void*, const char* path, int face) {
  return PdfFontFactory::CompatibleFontCallback(user, nullptr, path, face);
}
}  // namespace

int PdfFontFactory::AddFontFromDrawingFont(vkdrw::Font* font, int kind, FontRecordRef* out, bool* fontTaken) {
  // Cleared before any early return, so the caller can tell that the font is still its own to
  // dispose.
  if (fontTaken) *fontTaken = false;
  if (!font || !out) return VK_ERR_NULL_POINTER;
  char familyName[1024] = {0};
  int rc = font->GetFamilyName(familyName, sizeof familyName);
  if (rc != 1) return rc;
  familyName[sizeof familyName - 1] = 0;
  const std::string name = WithoutSpaces(familyName);
  uint64_t index = 0;
  rc = CreateFontRecord(font, familyName, name.c_str(), kind, GetFontStyleBits(engine, font), &index, fontTaken);
  if (rc != 1) return rc;
  out->index = index;
  out->kind = kind;
  return 1;
}

int PdfFontFactory::FindFontForCharacter(int code, int bold, int italic, int fifth, FontRecordRef* out) {
  if (!out) return VK_ERR_NULL_POINTER;
  // Fonts already recorded win regardless of style: bold, italic and fifth are not looked at here.
  // Glyph 0 is the missing-glyph shape, so it counts as not covering the character.
  for (uint64_t i = 0; i < records.Count(); ++i) {
    PdfFontRecord* r = records[i];
    if (r && r->HasFont() && r->GetGlyphId(code) != 0) {
      out->index = i;
      out->kind = r->kind;
      return 1;
    }
  }
  int rc = EnsureEngine();
  if (rc != 1) return rc;
  CompatibleFontSearch search{(bold ? 1u : 0u) + (italic ? 2u : 0u), static_cast<uint8_t>(fifth & 3), nullptr, 0,
                              this};
  rc = EnumCompatibleFonts(engine, code, bold, italic, fifth, OnCompatibleFace, &search);
  bool taken = false;
  if (rc == 1 || rc == 2) {
    // If no face was accepted, best is null and the call returns an error, so an empty search
    // needs no test of its own.
    rc = AddFontFromDrawingFont(search.best, code < 256 ? kAnnotFontSimple : kAnnotFontComposite, out, &taken);
    if (rc == 1) {
      records[out->index]->style |= kAnnotStyleFallback;
      return 1;
    }
  }
  // Disposed here unless a record took it; this also covers an enumeration that failed after a
  // candidate had been kept.
  if (search.best && !taken) engine->DisposeObject(search.best);
  return rc;
}
