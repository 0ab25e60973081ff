// The exported V_Ttf* functions: argument checks, temporary objects for the
// one-shot queries, and no exception across the boundary.
#include <cstddef>
#include <cwchar>
#include <new>

#include "DocWrtTtf/FontObj.h"
#include "vkdocwrt_ttf.h"
#include "vkdrw.h"
#include "vkkrn.h"

// Callers fill and read these records by byte offset, so a packing change must stop the build here
// instead of shifting fields silently. In LOGFONT the face name takes the last 60 - 28 = 32 bytes,
// one byte per character.
static_assert(sizeof(LOGFONT) == 60, "LOGFONT is 60 bytes");
static_assert(offsetof(LOGFONT, lfItalic) == 20 && offsetof(LOGFONT, lfFaceName) == 28, "LOGFONT layout");
// A 12-byte handle with the object at offset 4 leaves 8 bytes for the pointer and no padding
// before it. The pointer may therefore be misaligned, which is why ObjectOf and SetHandle copy it
// bytewise.
static_assert(sizeof(TtfFontHandle) == 12 && offsetof(TtfFontHandle, object) == 4, "handle layout");
static_assert(sizeof(TtfFontInfo) == 12, "font info");
// The odd size and the fields at offsets 13 and 17 hold only while the record is packed.
static_assert(sizeof(TtfFontMetrics) == 73, "font metrics");
static_assert(offsetof(TtfFontMetrics, italicAngle) == 13 && offsetof(TtfFontMetrics, typoAscender) == 17 &&
                  offsetof(TtfFontMetrics, defaultWidth) == 45 && offsetof(TtfFontMetrics, strikeoutSize) == 69,
              "font metrics layout");

namespace {

// Returns null both for a null handle and for one that DestroyObject has emptied, so a single test
// in the exported functions covers both cases.
FontObj* ObjectOf(const TtfFontHandle* handle) {
  if (!handle) return nullptr;
  void* object;
  std::memcpy(&object, reinterpret_cast<const uint8_t*>(handle) + offsetof(TtfFontHandle, object), sizeof object);
  return static_cast<FontObj*>(object);
}

void SetHandle(TtfFontHandle* handle, uint32_t magic, FontObj* object) {
  handle->magic = magic;
  void* raw = object;
  std::memcpy(reinterpret_cast<uint8_t*>(handle) + offsetof(TtfFontHandle, object), &raw, sizeof raw);
}

// Runs the body and turns an exception into an error code, since callers of the exported functions
// cannot catch C++ exceptions. Locals of the body, such as a TemporaryFont, are already destroyed
// when the code is returned.
template <typename F>
int32_t Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// The handle is written only after the object exists, so a failure leaves it as it was. The
// nothrow form covers the allocation of the object itself; an exception from its constructor still
// goes up to Guarded.
int CreateObject(TtfFontHandle* handle) {
  FontObj* object = new (std::nothrow) FontObj();
  if (!object) return VK_ERR_NO_MEMORY;
  SetHandle(handle, TTF_HANDLE_MAGIC, object);
  return 1;
}

// Release runs before the delete, while the object is still whole. Clearing the magic and the
// pointer afterwards makes a second call on the same handle find nothing to free.
void DestroyObject(TtfFontHandle* handle) {
  FontObj* object = ObjectOf(handle);
  if (object) {
    object->Release();
    delete object;
  }
  SetHandle(handle, 0, nullptr);
}

// A handle of its own that the one-shot queries destroy on every path.
struct TemporaryFont {
  // Zeroed at the start, so the destructor has nothing to delete when CreateObject fails.
  TtfFontHandle handle{};
  ~TemporaryFont() { DestroyObject(&handle); }
  FontObj* Object() const { return ObjectOf(&handle); }
};

// Stops at the first step that does not return 1 and passes its code on. The object stays with the
// caller, who must still destroy it.
int LoadRequest(FontObj& font, const LOGFONT* request, int32_t mode) {
  font.SetRequest(request, mode);
  int rc = font.OpenSource();
  if (rc != 1) return rc;
  return font.LoadTables();
}

// Grades the embedding bits of OS/2 fsType: 2 for restricted or no font, 1 for preview and print,
// 0 for the rest. The restricted bit is tested first and wins, so 0x0006 gives 2, 0x0004 gives 4
// >> 2 = 1 and 0x0008 gives 0.
int Embeddable(FontObj* font) {
  if (!font) return 2;
  uint16_t fsType = static_cast<uint16_t>(font->os2.rec.fsType);
  if (fsType & 0x0002) return 2;
  return (fsType & 0x0004) >> 2;
}

// Maps text to glyph indices through a drawing engine and font that live for this call only; no
// FontObj takes part. The glyph array comes without a capacity, so the caller has to size it from
// the text.
int LookupGlyphs(const wchar_t* text, uint16_t* glyphs, uint32_t* count, const LOGFONT* request, int32_t enable) {
  // Cleared ahead of the checks, so every error return leaves a count of 0 behind.
  if (count) *count = 0;
  if (!enable) return VK_ERR_NOT_AVAILABLE;
  if (!text || !glyphs || !request) return VK_ERR_NULL_POINTER;
  vkdrw::Engine* engine = nullptr;
  int rc = TtfCreateEngine(&engine);
  if (rc != 1 || !engine) return rc;
  int32_t length = static_cast<int32_t>(std::wcslen(text));
  vkdrw::Font* font = nullptr;
  rc = engine->CreateFont(&font, nullptr, request->lfFaceName, TtfRequestStyle(*request),
                          TtfRequestEmSize(engine, *request));
  if (rc != 1) {
    TtfDestroyEngine(engine);
    return rc;
  }
  rc = font->GetGlyphIndices(engine, text, length, glyphs);
  // The count is the text length in wchar_t units, not a figure from the engine: a text of three
  // units reports 3.
  if (rc == 1 && count) *count = static_cast<uint32_t>(length);
  // The font was created by this engine and is disposed of through it, so it has to go first.
  engine->DisposeObject(font);
  TtfDestroyEngine(engine);
  return rc;
}

}  // namespace

VK_API(int32_t) V_TtfFontObjectCreate(TtfFontHandle* handle) {
  if (!handle) return VK_ERR_INVALID_PARAMETER;
  return Guarded([&] { return CreateObject(handle); });
}

VK_API(int32_t) V_TtfFontObjectDestroy(TtfFontHandle* handle) {
  if (!handle) return VK_ERR_INVALID_PARAMETER;
  // A handle that is already empty, or was never created, counts as destroyed. This makes repeated
  // calls succeed without touching the object.
  if (handle->magic != TTF_HANDLE_MAGIC || !ObjectOf(handle)) return 1;
  return Guarded([&] {
    DestroyObject(handle);
    return 1;
  });
}

VK_API(int32_t) V_TtfFontLoad(TtfFontHandle* handle, const LOGFONT* request, int32_t sourceMode) {
  FontObj* font = ObjectOf(handle);
  if (!font) return VK_ERR_INVALID_PARAMETER;
  return Guarded([&] { return LoadRequest(*font, request, sourceMode); });
}

VK_API(int32_t) V_TtfFontLoadFromBuffer(TtfFontHandle* handle, const uint8_t* data, uint64_t length, int32_t faceIndex) {
  if (!handle || !data) return VK_ERR_NULL_POINTER;
  // 12 bytes is the size of the sfnt header, the least the parser can look at.
  if (length < 12) return VK_ERR_BUFFER_TOO_SMALL;
  if (handle->magic != TTF_HANDLE_MAGIC) return VK_ERR_INVALID_PARAMETER;
  FontObj* font = ObjectOf(handle);
  if (!font) return VK_ERR_NULL_POINTER;
  return Guarded([&] {
    int rc = font->AttachBuffer(data, length, faceIndex);
    return rc == 1 ? font->LoadTables() : rc;
  });
}

VK_API(int32_t) V_TtfReadfontdirectoryFromFile(TtfFontHandle* handle, const char* path, int32_t faceIndex) {
  if (!handle) return VK_ERR_INVALID_PARAMETER;
  if (!path) return VK_ERR_NULL_POINTER;
  // Creates the object itself, so no V_TtfFontObjectCreate call comes before it. On success the
  // caller owns the handle and must destroy it; if attaching or reading the directory fails, the
  // object is destroyed here and the handle ends up empty.
  return Guarded([&] {
    int rc = CreateObject(handle);
    if (rc != 1) return rc;
    FontObj* font = ObjectOf(handle);
    rc = font->AttachFile(path, faceIndex);
    if (rc == 1) rc = font->ReadDirectory();
    if (rc != 1) DestroyObject(handle);
    return rc;
  });
}

VK_API(int32_t) V_TtfReadfontdirectoryFromBuffer(TtfFontHandle* handle, const uint8_t* data, uint64_t length,
                                                 int32_t faceIndex) {
  if (!handle) return VK_ERR_INVALID_PARAMETER;
  if (!data) return VK_ERR_NULL_POINTER;
  if (length < 16) return VK_ERR_BUFFER_TOO_SMALL;
  // Same ownership as the file variant: a handle filled on success, emptied when the data is
  // refused.
  return Guarded([&] {
    int rc = CreateObject(handle);
    if (rc != 1) return rc;
    FontObj* font = ObjectOf(handle);
    rc = font->AttachBuffer(data, length, faceIndex);
    if (rc == 1) rc = font->ReadDirectory();
    if (rc != 1) DestroyObject(handle);
    return rc;
  });
}

VK_API(int32_t) V_TtfFontLoadCmap(TtfFontHandle* handle) { return handle ? 1 : VK_ERR_INVALID_PARAMETER; }

VK_API(int32_t) V_TtfFontEmbeddable2(TtfFontHandle* handle) { return Embeddable(ObjectOf(handle)); }

// A font that cannot be created or loaded answers 2, the same as a restricted one, so failure
// never reads as permission to embed. An exception still yields Guarded's error code.
VK_API(int32_t) V_TtfFontEmbeddable(const LOGFONT* request, int32_t sourceMode) {
  return Guarded([&] {
    TemporaryFont temp;
    if (CreateObject(&temp.handle) != 1) return 2;
    if (LoadRequest(*temp.Object(), request, sourceMode) != 1) return 2;
    return Embeddable(temp.Object());
  });
}

VK_API(int32_t) V_TtfGetTableCount(const LOGFONT* request, int32_t sourceMode) {
  return Guarded([&] {
    TemporaryFont temp;
    int rc = CreateObject(&temp.handle);
    if (rc != 1) return rc;
    FontObj& font = *temp.Object();
    font.SetRequest(request, sourceMode);
    rc = font.OpenSource();
    if (rc != 1) return rc;
    font.BeginAccess();
    rc = font.ReadDirectory();
    // Access is ended and the source released before rc is looked at, so both also happen when the
    // directory could not be read.
    font.EndAccess();
    font.ReleaseSource();
    return rc == 1 ? static_cast<int32_t>(font.numTables) : rc;
  });
}

VK_API(int32_t) V_TtfFontSubset(TtfFontHandle* handle, const uint16_t* glyphs, uint16_t count) {
  FontObj* font = ObjectOf(handle);
  if (!font || !glyphs || count == 0) return VK_ERR_INVALID_PARAMETER;
  return Guarded([&] { return font->Subset(glyphs, count); });
}

VK_API(int32_t) V_TtfAddGlyph(TtfFontHandle* handle, uint32_t code, uint32_t glyph, const void* outline, int32_t length) {
  FontObj* font = ObjectOf(handle);
  if (!font) return VK_ERR_NULL_POINTER;
  // A null outline is accepted when the length is zero or negative, as there is then nothing to
  // read from it.
  if (length > 0 && !outline) return VK_ERR_NULL_POINTER;
  return Guarded([&] { return font->AddGlyph(code, glyph, outline, length); });
}

VK_API(int32_t) V_TtfFontSave(TtfFontHandle* handle, const char* path) {
  FontObj* font = ObjectOf(handle);
  if (!font) return VK_ERR_INVALID_PARAMETER;
  if (!path) return VK_ERR_NULL_POINTER;
  return Guarded([&] { return font->Save(path, TtfSaveOptions{}); });
}

VK_API(int32_t) V_TtfFontSaveToBuffer(TtfFontHandle* handle, void** buffer, int64_t* size) {
  FontObj* font = ObjectOf(handle);
  if (!font || !buffer || !size) return VK_ERR_NULL_POINTER;
  return Guarded([&] { return font->SaveToBuffer(buffer, size, TtfSaveOptions{}); });
}

VK_API(int32_t) V_TtfGetGlyphs(const wchar_t* text, uint16_t* glyphs, uint32_t* count, const LOGFONT* request,
                               int32_t enable) {
  return Guarded([&] { return LookupGlyphs(text, glyphs, count, request, enable); });
}

VK_API(int32_t) V_TtfGetGlyphIndex(const wchar_t* text, uint16_t* glyphs, const LOGFONT* request, int32_t enable) {
  return Guarded([&] { return LookupGlyphs(text, glyphs, nullptr, request, enable); });
}

VK_API(int32_t) V_TtfGetFontInfo(const char* path, TtfFontInfo* info, int32_t size) {
  // The size is compared before the record is touched, so a caller built with another layout gets
  // an error and no write.
  if (size != 12) return VK_ERR_RECORD_SIZE;
  if (!info || !path) return VK_ERR_NULL_POINTER;
  return Guarded([&] {
    info->size = 12;
    TemporaryFont temp;
    int rc = CreateObject(&temp.handle);
    if (rc != 1) return rc;
    FontObj& font = *temp.Object();
    // Face -1 selects no face: TtfParser::OpenFile stops after the file header for a negative
    // index, when isCollection and faceCount are already known.
    rc = font.AttachFile(path, -1);
    if (rc != 1) return rc;
    info->isCollection = font.parser.isCollection;
    info->faceCount = font.parser.faceCount;
    return 1;
  });
}

VK_API(int32_t) V_TtfGetFontSetting(TtfFontHandle* handle, int32_t kind, void* record, int32_t size) {
  FontObj* font = ObjectOf(handle);
  if (!font || !record) return VK_ERR_NULL_POINTER;
  return Guarded([&] { return font->GetFontSetting(kind, record, size); });
}

VK_API(int32_t) V_TtfGetUnicodeSegments(const char* path, int32_t faceIndex, int32_t* count, uint32_t** segments) {
  if (!path || !count || !segments) return VK_ERR_NULL_POINTER;
  return Guarded([&] {
    TemporaryFont temp;
    int rc = CreateObject(&temp.handle);
    if (rc != 1) return rc;
    FontObj& font = *temp.Object();
    rc = font.AttachFile(path, faceIndex);
    if (rc == 1) rc = font.ReadDirectory();
    if (rc != 1) return rc;
    // The directory has to be read first, because the cmap table is located through it. EndAccess
    // comes before the test of rc so that a failed read is closed as well.
    font.BeginAccess();
    rc = font.cmap.Read(font);
    font.EndAccess();
    if (rc != 1) return rc;
    // Results go to locals first; the caller's count and segments change only on success.
    int32_t n = 0;
    uint32_t* ranges = nullptr;
    rc = font.cmap.GetUnicodeSegments(&n, &ranges);
    if (rc == 1) {
      *count = n;
      *segments = ranges;
    }
    return rc;
  });
}

VK_API(int32_t) V_TtfGetFontName(TtfFontHandle* handle, int32_t nameId, int32_t language, char** text) {
  FontObj* font = ObjectOf(handle);
  if (!font || !text) return VK_ERR_NULL_POINTER;
  return Guarded([&] {
    *text = nullptr;
    // The name table is read on first use. A length already set means it was loaded or replaced by
    // V_TtfSetFontName, and the stored version is then the one queried.
    if (!font->name.length) {
      int rc = font->name.Read(*font);
      if (rc != 1) return rc;
    }
    return font->name.GetName(nameId, language, text);
  });
}

// The style may be null; SetFontName then uses "Regular".
VK_API(int32_t) V_TtfSetFontName(TtfFontHandle* handle, char* name, char* style) {
  FontObj* font = ObjectOf(handle);
  if (!font || !name) return VK_ERR_NULL_POINTER;
  return Guarded([&] { return font->name.SetFontName(name, style); });
}

// Does not use Guarded, because an error code returned as uint32_t would look like a character. A
// null object or an exception gives 0 instead.
VK_API(uint32_t) V_TtfGIDtoUnichar(TtfFontHandle* handle, uint32_t glyph) {
  FontObj* font = ObjectOf(handle);
  if (!font) return 0;
  try {
    return font->cmap.GlyphToChar(glyph);
  } catch (...) {
    return 0;
  }
}

// Follows the same rule as V_TtfGIDtoUnichar: failures come back as glyph 0.
VK_API(uint32_t) V_TtfUnicharToGID(TtfFontHandle* handle, uint32_t code) {
  FontObj* font = ObjectOf(handle);
  if (!font) return 0;
  try {
    return font->cmap.CharToGlyph(code);
  } catch (...) {
    return 0;
  }
}

VK_API(int32_t) V_TtfFontCacheCreate(void** cache) {
  if (!cache) return VK_ERR_NULL_POINTER;
  // One byte is enough, since the block serves only as a unique address to hand out.
  void* token = V_LocalAlloc(1, 1, VK_SRC);
  if (token) V_ResourceAdd(VK_RESOURCE_OBJECT, token, VK_SRC);
  *cache = token;
  return 1;
}

VK_API(void) V_TtfFontCacheDestroy(void* cache) {
  if (!cache) return;
  // The registration is removed while the address is still allocated; after the free, the
  // allocator could give the same address to another block.
  V_ResourceRemove(VK_RESOURCE_OBJECT, cache, VK_SRC);
  V_LocalFree(cache, VK_SRC);
}
