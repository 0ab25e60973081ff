/*
 * Finds the installed TrueType faces that contain a given character code and passes each to a
 * caller's callback; it also asks fontconfig for substitute family names and reads code ranges
 * from raw cmap subtables. EnumCompatibleFonts walks the font files through EnumInstalledFonts,
 * and EnumFontFileData_OnFile checks each face against the cache before calling back. A callback
 * result of 1 means go on; any other value stops the walk and becomes its result. The shared cache
 * is created on first use and used by EnumCompatibleFonts under one lazily created mutex.
 */
#include "CompatibleFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <new>

#include "ModuleGlue.h"
#include "vkkrn.h"

namespace {

constexpr uint32_t kCleanupId = 25;

FontDataCache* g_cache = nullptr;
CRITICAL_SECTION g_mutex;
// Also handed to DestroyMutexCallback, which resets it, so a later EnsureMutex can create the
// mutex anew.
volatile int32_t g_mutexCreated = 0;
volatile int32_t g_mutexSpin = 0;

// Cleanup of a lazily created mutex: destroyed when its flag says so.
void DestroyMutexCallback(void* mutex, void* createdFlag) {
  if (!mutex) return;
  auto* flag = static_cast<volatile int32_t*>(createdFlag);
  if (!flag || *flag) DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(mutex));
  if (flag) *flag = 0;
}

void CacheCleanup(void* cache, void*) { FontDataCache_Cleanup(static_cast<FontDataCache*>(cache)); }

// Creates the mutex once even when several threads arrive together. The thread that raises
// g_mutexSpin from 0 to 1 goes ahead; the others take back their increment, sleep and try again.
void EnsureMutex() {
  if (g_mutexCreated) return;
  while (InterlockedIncrement(&g_mutexSpin) > 1) {
    InterlockedDecrement(&g_mutexSpin);
    V_Sleep(1);
  }
  // Checked again because a thread that had to wait usually finds the mutex already made.
  if (!g_mutexCreated) {
    InitializeCriticalSection(&g_mutex);
    // Set only after initialisation, so the quick test at the top cannot let a thread use a
    // half-made mutex.
    InterlockedExchange(&g_mutexCreated, 1);
    Module_RegisterCleanup(kCleanupId, DestroyMutexCallback, &g_mutex, const_cast<int32_t*>(&g_mutexCreated));
  }
  InterlockedDecrement(&g_mutexSpin);
}

// Needs EnsureMutex first. The destructor releases the mutex on every exit, exceptions included.
struct Lock {
  Lock() { EnterCriticalSection(&g_mutex); }
  ~Lock() { LeaveCriticalSection(&g_mutex); }
};

// Travels as the untyped context from EnumCompatibleFonts through the file walk to
// EnumCompatibleFonts_OnFace. It lives on the stack of the outer call, so it is valid only during
// the walk.
struct EnumContext {
  void* engine;
  CompatibleFontCallback callback;
  void* user;
  int bold, italic, fifth;
  int code;
};

// Context of the inner, per-file step. Its cache is never null, because EnumFontFileData
// substitutes a local one.
struct EnumState {
  int code;
  FontFaceCallback callback;
  void* context;
  FontDataCache* cache;
};

// Font data is big-endian and may be unaligned, hence the assembly byte by byte. Widening before
// the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Appends a range, joining it to the previous one when it follows directly.
void AddRange(uint32_t* ranges, uint32_t* count, uint32_t first, uint32_t last) {
  // After 0x41-0x5A, adding 0x5B-0x60 extends the stored pair to 0x41-0x60. An array with one pair
  // per added range is large enough, since joining only saves space.
  if (*count && ranges[2 * (*count - 1) + 1] + 1 == first) {
    ranges[2 * (*count - 1) + 1] = last;
    return;
  }
  ranges[2 * *count] = first;
  ranges[2 * *count + 1] = last;
  ++*count;
}

}  // namespace

// Null before the first enumeration and again after cleanup.
FontDataCache* FontDataCache_Current() { return g_cache; }

int EnumCompatibleFonts(void* engine, int code, int bold, int italic, int fifth, CompatibleFontCallback callback,
                        void* user) {
  EnsureMutex();
  // Held for the whole walk, including the caller's callback, so a slow callback keeps other
  // threads waiting here.
  Lock lock;
  // If the allocation fails the enumeration still runs: EnumFontFileData then uses a cache that
  // lasts for this call only.
  if (!g_cache) {
    g_cache = new (std::nothrow) FontDataCache();
    if (g_cache) {
      g_cache->entries.Init();
      V_ResourceAdd(VK_RESOURCE_OBJECT, g_cache, VK_SRC);
      Module_RegisterCleanup(kCleanupId, CacheCleanup, g_cache, nullptr);
    }
  }
  EnumContext context{engine, callback, user, bold, italic, fifth, code};
  return EnumFontFileData(g_cache, 0, code, EnumCompatibleFonts_OnFace, &context);
}

int EnumCompatibleFonts_OnFace(void* context, const char* path, int face) {
  auto* c = static_cast<EnumContext*>(context);
  Trace("nFaceIndex = %d, FontFileName: %s\n", face, path);
  // Without a callback the walk simply continues and reports nothing.
  if (!c->callback) return 1;
  return c->callback(c->user, nullptr, path, face);
}

int EnumFontFileData(FontDataCache* cache, int flags, int code, FontFaceCallback callback, void* context) {
  FontDataCache local;
  local.entries.Init();
  EnumState state{code, callback, context, cache ? cache : &local};
  int rc;
  try {
    rc = EnumInstalledFonts(flags, nullptr, EnumFontFileData_OnFile, &state);
  } catch (...) {
    FontFileList_Free(&local.entries);
    throw;
  }
  FontFileList_Free(&local.entries);
  return rc;
}

// Returns 1 when every file was visited, the first other callback result, or an error code when
// fontconfig gives no font set.
int EnumInstalledFonts(int flags, void* reserved, FontFileCallback callback, void* context) {
  if (!callback) return VK_ERR_NULL_POINTER;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return VK_ERR_PDF_PLATFORM;
  // An empty pattern matches every font; the object set limits what is returned to file name and
  // format.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FONTFORMAT, nullptr);
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  int rc = set ? 1 : VK_ERR_PDF_PLATFORM;
  if (set) {
    // One call per file, in a stable order, TrueType outlines only.
    VArray<const char*> files;
    files.Init();
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      FcChar8* format = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
          std::strcmp(reinterpret_cast<char*>(format), "TrueType") != 0)
        continue;
      const char* path = reinterpret_cast<const char*>(file);
      // Finds the insertion point that keeps the list sorted by strcmp; with "a" and "c" present,
      // "b" goes to index 1. The same position reveals duplicates, which arise because a
      // collection file is listed once per face.
      int32_t lo = 0, hi = files.Count();
      while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (std::strcmp(files[mid], path) < 0) lo = mid + 1;
        else hi = mid;
      }
      if (lo < files.Count() && std::strcmp(files[lo], path) == 0) continue;
      if (files.Insert(lo, path) != 1) break;
    }
    // The list holds pointers into the font set, so the set may be destroyed only after the last
    // callback.
    for (int32_t i = 0; i < files.Count() && rc == 1; ++i) rc = callback(context, files[i]);
    files.Free();
    FcFontSetDestroy(set);
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return rc;
}

int EnumFontFileData_OnFile(void* state, const char* path) {
  if (!state || !path) return VK_ERR_NULL_POINTER;
  auto* s = static_cast<EnumState*>(state);
  TtfFontInfo info;
  // A file that cannot be parsed is skipped; returning 1 keeps one bad font from ending the whole
  // walk.
  if (FontDataCache_GetFontInfo(s->cache, path, &info, sizeof info) != 1) return 1;
  for (int face = 0; face < info.faceCount; ++face) {
    if (!FontDataCache_FaceCovers(s->cache, path, face, static_cast<uint32_t>(s->code))) continue;
    int rc = s->callback(s->context, path, face);
    if (rc != 1) return rc;
  }
  return 1;
}

// Binary search that depends on the entries being sorted by strcmp, which FontDataCache_GetEntry
// maintains. The returned pointer is good only until the next insertion or free, since inserting
// shifts later entries.
FontFileEntry* FontDataCache_Find(FontDataCache* cache, const char* path) {
  if (!cache || !path) return nullptr;
  int32_t lo = 0, hi = cache->entries.Count() - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    int order = std::strcmp(cache->entries[mid].path, path);
    if (order == 0) return &cache->entries[mid];
    if (order < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

// Returns the cached entry or reads the font file and inserts a new one in sorted position. A file
// that cannot be read gets no entry, so it is tried again on the next request.
FontFileEntry* FontDataCache_GetEntry(FontDataCache* cache, const char* path) {
  if (!cache || !path) return nullptr;
  if (FontFileEntry* found = FontDataCache_Find(cache, path)) return found;
  TtfFontInfo info;
  if (V_TtfGetFontInfo(path, &info, sizeof info) != 1 || info.faceCount <= 0) return nullptr;
  FontFileEntry entry{};
  if (FontFileEntry_Init(&entry, path, info.isCollection, info.faceCount) != 1) return nullptr;
  int32_t lo = 0, hi = cache->entries.Count();
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    if (std::strcmp(cache->entries[mid].path, path) < 0) lo = mid + 1;
    else hi = mid;
  }
  // On success the array owns the path and face table of entry; on failure they still belong to
  // this function and must be freed here.
  if (cache->entries.Insert(lo, entry) != 1) {
    FontFileEntry_Free(&entry);
    return nullptr;
  }
  return &cache->entries[lo];
}

int FontDataCache_GetFontInfo(FontDataCache* cache, const char* path, TtfFontInfo* info, int size) {
  if (!path || !info) return VK_ERR_NULL_POINTER;
  // The caller's idea of the record must match exactly, since the fields are written straight into
  // it.
  if (size != static_cast<int>(sizeof(TtfFontInfo))) return VK_ERR_RECORD_SIZE;
  info->size = sizeof(TtfFontInfo);
  FontFileEntry* entry = FontDataCache_GetEntry(cache, path);
  // Covers any reason for having no entry, an unreadable font file included.
  if (!entry) return VK_ERR_NO_MEMORY;
  info->isCollection = entry->isCollection;
  info->faceCount = entry->faceCount;
  return 1;
}

// Loads the face's ranges on first use, then searches them; the pairs must be ascending and
// disjoint. With 0x20-0x7E and 0xA0-0xFF, code 0xA9 lies above the first pair, so lo moves to 1
// and the second pair matches.
int FontDataCache_FaceCovers(FontDataCache* cache, const char* path, int face, uint32_t code) {
  if (face < 0) return 0;
  FontFileEntry* entry = FontDataCache_GetEntry(cache, path);
  if (!entry || face >= entry->faceCount) return 0;
  if (FontFileEntry_LoadRanges(entry, face) != 1) return 0;
  const FaceRanges& r = entry->faces[face];
  // FontFileEntry_LoadRanges also returns 1 for a face without ranges, so the count has to be
  // tested here.
  if (r.rangeCount <= 0) return 0;
  int32_t lo = 0, hi = r.rangeCount - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    if (code < r.ranges[2 * mid]) hi = mid - 1;
    else if (code > r.ranges[2 * mid + 1]) lo = mid + 1;
    else return 1;
  }
  return 0;
}

int FontFileEntry_LoadRanges(FontFileEntry* entry, int face) {
  if (!entry || face < 0 || face >= entry->faceCount) return VK_ERR_INVALID_PARAMETER;
  FaceRanges& r = entry->faces[face];
  // A count of 0 means not loaded yet, a positive one gives the number of pairs, and -1 records
  // that loading found nothing, so the file is not parsed again.
  if (r.rangeCount != 0) return 1;
  int32_t count = 0;
  uint32_t* ranges = nullptr;
  if (V_TtfGetUnicodeSegments(entry->path, face, &count, &ranges) == 1 && count > 0) {
    r.rangeCount = count;
    r.ranges = ranges;
  } else {
    if (ranges) V_LocalFree(ranges, VK_SRC);
    r.rangeCount = -1;
  }
  return 1;
}

// Replaces the string owned by *record. The old one is freed before the copy, so text must not
// point into it. Null or empty text leaves a null pointer and still counts as success.
int OwnedString_Assign(char** record, const char* text) {
  if (!record) return VK_ERR_NULL_POINTER;
  if (*record) V_LocalFree(*record, VK_SRC);
  *record = nullptr;
  if (!text || !*text) return 1;
  size_t n = std::strlen(text);
  char* copy = static_cast<char*>(V_LocalAlloc(n + 1, 1, VK_SRC));
  if (!copy) return VK_ERR_NO_MEMORY;
  std::memcpy(copy, text, n + 1);
  *record = copy;
  return 1;
}

// Expects a blank entry, because it overwrites the pointers without freeing them. On failure the
// entry owns nothing.
int FontFileEntry_Init(FontFileEntry* entry, const char* path, int isCollection, int faceCount) {
  if (!entry || !path || faceCount <= 0) return VK_ERR_INVALID_PARAMETER;
  entry->path = nullptr;
  int rc = OwnedString_Assign(&entry->path, path);
  if (rc != 1) return rc;
  entry->isCollection = isCollection;
  entry->faceCount = faceCount;
  // Zeroed memory matters: a rangeCount of 0 marks each face as not loaded yet.
  entry->faces = static_cast<FaceRanges*>(V_LocalAllocInit(static_cast<size_t>(faceCount), sizeof(FaceRanges), VK_SRC));
  if (!entry->faces) {
    OwnedString_Assign(&entry->path, nullptr);
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}

// Accepts partly built entries, and the final reset to a blank entry makes a second call do
// nothing.
void FontFileEntry_Free(FontFileEntry* entry) {
  if (!entry) return;
  for (int32_t f = 0; entry->faces && f < entry->faceCount; ++f)
    if (entry->faces[f].ranges) V_LocalFree(entry->faces[f].ranges, VK_SRC);
  if (entry->faces) V_LocalFree(entry->faces, VK_SRC);
  if (entry->path) V_LocalFree(entry->path, VK_SRC);
  *entry = FontFileEntry{};
}

void FontFileList_Free(VArray<FontFileEntry>* list) {
  if (!list) return;
  // The entries own memory that the array knows nothing about, so they are freed before the array
  // itself.
  for (int32_t i = 0; i < list->Count(); ++i) FontFileEntry_Free(&(*list)[i]);
  list->Free();
}

void FontDataCache_Cleanup(FontDataCache* cache) {
  if (!cache) return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, cache, VK_SRC);
  FontFileList_Free(&cache->entries);
  delete cache;
  // Lets the next EnumCompatibleFonts build a new cache instead of using the deleted one.
  if (cache == g_cache) g_cache = nullptr;
}

// The mapper asks fontconfig which installed family stands in for a name.
int FontMapperCreate(void** mapper) {
  // The mapper is a fontconfig configuration that the caller owns and must give to
  // FontMapperDestroy.
  if (!mapper) return VK_ERR_NULL_POINTER;
  *mapper = nullptr;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return VK_ERR_NOT_AVAILABLE;
  *mapper = config;
  return 1;
}

// Writes the family name of the closest installed font to out. size includes the terminator, so a
// 5-byte name needs 6; a smaller buffer is left untouched.
int FontMapperGetSubstitute(void* mapper, const char* family, char* out, int size) {
  if (!mapper) return VK_ERR_NOT_AVAILABLE;
  if (!family || !out || size <= 0) return VK_ERR_INVALID_PARAMETER;
  auto* config = static_cast<FcConfig*>(mapper);
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return VK_ERR_NO_MEMORY;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  // FcFontMatch expects both substitutions to have been applied first; they add the configured
  // aliases and default values to the pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return VK_ERR_NOT_AVAILABLE;
  FcChar8* name = nullptr;
  int rc = VK_ERR_NOT_AVAILABLE;
  if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) {
    size_t n = std::strlen(reinterpret_cast<char*>(name));
    if (n + 1 > static_cast<size_t>(size)) {
      rc = VK_ERR_BUFFER_TOO_SMALL;
    } else {
      // name points into match, so it has to be copied before match is destroyed.
      std::memcpy(out, name, n + 1);
      rc = 1;
    }
  }
  FcPatternDestroy(match);
  return rc;
}

void FontMapperDestroy(void* mapper) {
  if (mapper) FcConfigDestroy(static_cast<FcConfig*>(mapper));
}

// Reads a format 12 cmap subtable: a 16-byte header with its length at 4 and the group count at
// 12, then 12-byte groups of first code, last code and glyph. Glyph numbers are ignored. On
// success the caller owns *ranges; on failure the outputs stay unchanged.
int FontUtils_ReadCmapGroups(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t** ranges,
                             uint32_t* count) {
  if (!data || !ranges || !count || offset > length || length - offset < 16) return 0;
  const uint8_t* s = data + offset;
  uint64_t available = length - offset;
  if (Be32(s + 4) > available) return 0;
  uint32_t groups = Be32(s + 12);
  // Computed in 64 bits because 357913942 groups would need 4294967304 bytes, which wraps to 8 in
  // 32 bits.
  if (groups == 0 || 16 + 12 * uint64_t(groups) > available) return 0;
  auto* out = static_cast<uint32_t*>(V_LocalAlloc(groups, 2 * sizeof(uint32_t), VK_SRC));
  if (!out) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < groups; ++i) AddRange(out, &n, Be32(s + 16 + 12 * i), Be32(s + 20 + 12 * i));
  *ranges = out;
  *count = n;
  return 1;
}

int FontUtils_ReadCmapGroupsChecked(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t** ranges,
                                    uint32_t* count) {
  // Asks for 20 bytes rather than the 16 that FontUtils_ReadCmapGroups requires.
  if (offset > length || length - offset < 20) return 0;
  return FontUtils_ReadCmapGroups(data, length, offset, ranges, count);
}

// Picks the layout by the format word at the start of the subtable and handles 4, 6 and 12. The
// resulting pairs use the same form as FontUtils_ReadCmapGroups, and the caller frees them.
int FontUtils_ReadCmapRanges(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t** ranges,
                             uint32_t* count) {
  if (!data || !ranges || !count || offset > length || length - offset < 2) return 0;
  const uint8_t* s = data + offset;
  uint64_t available = length - offset;
  switch (Be16(s)) {
    case 6: {
      if (available < 10 || Be16(s + 2) > available) return 0;
      auto* out = static_cast<uint32_t*>(V_LocalAlloc(1, 2 * sizeof(uint32_t), VK_SRC));
      if (!out) return 0;
      out[0] = Be16(s + 6);
      // Format 6 covers one run of codes: a first code of 0x20 with 95 entries ends at 0x7E.
      out[1] = uint32_t(Be16(s + 6)) + Be16(s + 8) - 1;
      *ranges = out;
      *count = 1;
      return 1;
    }
    case 12:
      if (available < 20) return 0;
      return FontUtils_ReadCmapGroups(data, length, offset, ranges, count);
    case 4: {
      if (available < 8 || Be16(s + 2) > available) return 0;
      uint32_t segX2 = Be16(s + 6);
      if (segX2 == 0 || 16 + 5 * uint64_t(segX2) > available) return 0;
      // The table stores twice the segment count, which is also the byte size of each parallel
      // array.
      uint32_t segments = segX2 / 2;
      auto* out = static_cast<uint32_t*>(V_LocalAlloc(segments, 2 * sizeof(uint32_t), VK_SRC));
      if (!out) return 0;
      uint32_t n = 0;
      // End codes start at 14 and start codes follow after a 2-byte pad. With 3 segments segX2 is
      // 6, so the ends are at 14, 16 and 18 and the starts begin at 22.
      for (uint32_t i = 0; i < segments; ++i) AddRange(out, &n, Be16(s + 16 + segX2 + 2 * i), Be16(s + 14 + 2 * i));
      *ranges = out;
      *count = n;
      return 1;
    }
    default:
      return 0;
  }
}

int FontUtils_RangesContain(uint32_t code, const uint32_t* ranges, uint32_t count) {
  // Stops at the first range that begins above code, so the ranges must be in ascending order.
  for (uint32_t i = 0; ranges && i < count && code >= ranges[2 * i]; ++i)
    if (code <= ranges[2 * i + 1]) return 1;
  return 0;
}
