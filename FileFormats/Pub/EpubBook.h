// The EPUB plug-in's records: the unpacked container, the package's chapter
// list and spine, and the book cache kept in the host's filter-data slot.
#ifndef VK_PUB_EPUBBOOK_H
#define VK_PUB_EPUBBOOK_H

#include <cstdint>
#include <string>
#include <vector>

#include "HtmlLayout.h"
#include "HtmlPrepareTools.h"

// Bounds on what a container may declare; beyond them the book is refused
// (-9) before anything is allocated for it.
constexpr int32_t kEpubMaxEntries = 20000;
constexpr uint64_t kEpubMaxEntrySize = 64ull << 20;
constexpr uint64_t kEpubMaxTotalSize = 512ull << 20;
constexpr int32_t kEpubMaxChapters = 20000;

// Resource kinds (memory mode).
enum EpubKind { kEpubOther = 0, kEpubPng = 2, kEpubJpeg = 3, kEpubGif = 4, kEpubCss = 5, kEpubFont = 6 };

struct EpubEntry {
  std::string name;        // as stored (at most 255 bytes)
  uint8_t* data = nullptr; // memory mode: the whole entry and a zero (V_LocalFree)
  uint32_t size = 0;       // uncompressed size
  uint32_t crc = 0;        // as the central directory gives it
  int32_t kind = 0;
  bool safe = false;       // a name that stays inside the book folder
  uint64_t position = 0;   // central-directory position, for one re-read
  uint64_t fileNumber = 0;
};

struct EpubPackage {
  std::vector<EpubEntry> entries;
  std::string bookFolder;   // folder mode; made exclusively, mode 0700
  uint32_t storageMode = 1; // 1 folder, 0 memory
  int64_t containerSize = -1;  // the book's size as unpacked (through redirection)
};

struct EpubBook {
  std::string packagePath;
  std::vector<std::string> chapterPaths;  // package folder + href, undecoded
  std::vector<std::string> chapterIds;
  std::vector<int32_t> spineOrder;        // 0-based spine position or -1
  int32_t spineCount = 0;
  int32_t currentPosition = 0;            // 1-based
};

struct EpubChapterPages {
  int32_t index;
  int32_t pages;
};

struct EpubBlock {
  char tag[4];  // "PUB\0", first in the block: the slot is searched by it
  int32_t chapter = 0;
  int32_t pageInChapter = 0;
  int32_t totalPages = 0;
  HtmlLayout layout{};
  int32_t width = 0;
  int32_t height = 0;
  std::string chapterPath;  // folder mode: resolved file of the chosen chapter
  std::vector<EpubChapterPages> pages;
  EpubPackage* package = nullptr;
  EpubBook* book = nullptr;
  char* chapterHtml = nullptr;  // memory mode (V_LocalFree)
  uint64_t chapterHtmlLength = 0;
  int32_t htmlChapter = 0;
  std::string cacheKey;          // the page counts' entry across processes (empty: none)
  bool countsFromCache = false;  // not measured by this block yet
};

// ---- Container (EpubUnZip.cpp).
int EpubZip_IsEpub(const char* path);
int EpubZip_Unpack(const char* path, EpubPackage* package);
// Bytes read (data is V_LocalAlloc'd, zero after it), -1 or -9.
int64_t EpubZip_ReadEntry(const char* path, const char* name, uint8_t** data, EpubPackage* package);
int Epub_RemoveFolder(const char* folder);
// An entry name that stays inside its folder: no "..", no leading "/" or "\".
bool EpubZip_IsSafeName(const char* name, size_t length);

// ---- Package (EpubXml.cpp).
int Epub_ReadContainer(const char* path, EpubPackage* package, std::string* packagePath);
int Epub_ReadPackage(const char* path, EpubPackage* package, EpubBook* book);
int EpubPackage_SetKind(EpubPackage* package, const std::string& folder, const std::string& href,
                        const std::string& mediaType);

// ---- Chapters (EpubChapter.cpp).
// folderPath (folder mode): receives the resolved chapter file.
int Epub_LoadChapter(GrowBuffer* buffer, EpubPackage* package, EpubBook* book, int32_t* position,
                     std::string* folderPath);
int Epub_EmbedResource(GrowBuffer* buffer, const char* name, const uint8_t* data, uint64_t size, int32_t kind);
int Epub_InlineStylesheet(GrowBuffer* buffer, const char* name, const uint8_t* data, uint64_t size,
                          const EpubPackage* package);
void Epub_DecodePercent(const char* source, char* destination, size_t capacity);

// ---- Page counts across processes (EpubPageCache.cpp).
// The entry's name (a SHA-256 in hex) of the unpacked book at path; empty
// when no cache folder is set, the book is no file on disk or libcrypto is
// missing.
std::string EpubPageCache_Key(const char* path, const EpubPackage* package, const RenderSettings* settings,
                              const HtmlLoadOptions* options);
bool EpubPageCache_Read(const std::string& key, int32_t chapters, std::vector<EpubChapterPages>* pages, int32_t* total,
                        int32_t* width, int32_t* height);
// Entries the folder keeps; a write past them drops the least recently used.
constexpr size_t kEpubPageCacheMaxEntries = 256;
void EpubPageCache_Write(const std::string& key, const std::vector<EpubChapterPages>& pages, int32_t width, int32_t height);
void EpubPageCache_Forget(const std::string& key);

// ---- Release (EpubFree.cpp).
void Epub_FreePackage(EpubPackage* package);
void Epub_FreeBook(EpubBook* book);
int Epub_FreeBlock(EpubBlock* block);

#endif
