// The package's zip directory, read once over the host's redirected file,
// and its parts read by name through one archive per call.
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "Pptx.h"
#include "XmlNesting.h"
#include "ZipFiles.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

using NameIndex = std::unordered_map<std::string, int32_t>;

// Opens the archive on first need and keeps it in the package for later calls. An archive already
// set by PpxArchive_ReadIntoMemory is used as it is, without touching the stream.
unzFile OpenArchive(PpxArchive* package) {
  if (!package) return nullptr;
  if (!package->archive && package->stream != VK_INVALID_RHANDLE) package->archive = Unzip_OpenRedirected(package->stream);
  return static_cast<unzFile>(package->archive);
}

}  // namespace

// The archive goes before the bytes because an in-memory archive reads from them. Both pointers
// are cleared, so a second call does nothing. The stream is not closed here and stays with its
// owner.
void PpxArchive_Close(PpxArchive* package) {
  if (!package) return;
  if (package->archive) {
    unzClose(static_cast<unzFile>(package->archive));
    package->archive = nullptr;
  }
  if (package->bytes) {
    V_LocalFree(package->bytes, VK_SRC);
    package->bytes = nullptr;
  }
}

// Must run before anything opens the archive, or it does nothing. The answer 1 means the package
// now reads from memory; 0 leaves package->archive unset, so OpenArchive falls back to the stream.
int PpxArchive_ReadIntoMemory(PpxArchive* package, int64_t limit) {
  if (!package || package->archive || package->stream == VK_INVALID_RHANDLE) return 0;
  const int64_t size = V_RedirectedSeek(package->stream, 0, VK_SEEK_END);
  // A size equal to the limit is still accepted; an empty file is not.
  if (size <= 0 || size > limit || V_RedirectedSeek(package->stream, 0, VK_SEEK_SET) != 0) return 0;
  auto* bytes = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(size), 1, VK_SRC));
  if (!bytes) return 0;
  // A short read counts as failure. The stream is put back to its start so that the fallback finds
  // it there.
  if (V_RedirectedReadBig(package->stream, bytes, size) != size) {
    V_LocalFree(bytes, VK_SRC);
    V_RedirectedSeek(package->stream, 0, VK_SEEK_SET);
    return 0;
  }
  V_RedirectedSeek(package->stream, 0, VK_SEEK_SET);
  unzFile archive = Unzip_OpenMemory(bytes, static_cast<uint64_t>(size));
  // Until this point the block belongs to this function; once the archive opens, the package owns
  // both and PpxArchive_Close releases them.
  if (!archive) {
    V_LocalFree(bytes, VK_SRC);
    return 0;
  }
  package->bytes = bytes;
  package->archive = archive;
  return 1;
}

// With allocate 0 the caller's *out must already have room for length + 1 bytes. The text need not
// be terminated.
int PpxUnZip_CopyName(char** out, int32_t length, const char* text, int32_t allocate) {
  if (!out || !text || length < 0) return VK_ERR_INVALID_PARAMETER;
  if (allocate) {
    *out = static_cast<char*>(V_LocalAlloc(static_cast<size_t>(length) + 1, 1, VK_SRC));
    if (!*out) return VK_ERR_NO_MEMORY;
  }
  std::memcpy(*out, text, static_cast<size_t>(length));
  (*out)[length] = '\0';
  return VK_SUCCESS;
}

// Also cleans up a half-built directory: zip.count covers just the names filled in so far.
// Resetting the struct at the end makes a second call harmless and lets a new read start from
// zero.
void PpxUnZip_FreeDirectory(PptxPresentation* presentation) {
  if (!presentation) return;
  PptxZipDirectory& zip = presentation->zip;
  if (zip.names) {
    for (int32_t i = 0; i < zip.count; ++i) V_LocalFree(zip.names[i], VK_SRC);
    V_LocalFree(zip.names, VK_SRC);
  }
  if (zip.sizes) V_LocalFree(zip.sizes, VK_SRC);
  if (zip.positions) V_LocalFree(zip.positions, VK_SRC);
  // The index is stored as an untyped pointer, so it has to be cast back for its destructor to
  // run.
  delete static_cast<NameIndex*>(zip.index);
  zip = PptxZipDirectory{};
}

// Fills parallel arrays, in which entry i has its name, declared size and archive position, plus
// an index from name to i. Any earlier directory is dropped first, and on failure none is left
// behind.
int PpxUnZip_ReadDirectory(PpxArchive* package, PptxPresentation* presentation) {
  if (!presentation) return VK_ERR_INVALID_PARAMETER;
  PpxUnZip_FreeDirectory(presentation);
  unzFile archive = OpenArchive(package);
  if (!archive) return VK_ERR_FORMAT;
  unz_global_info64 global{};
  // The count is bounded before it is narrowed to 32 bits and used for allocations.
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry == 0 ||
      global.number_entry > static_cast<ZPOS64_T>(kPptxMaxZipEntries))
    return VK_ERR_FORMAT;
  const int32_t declared = static_cast<int32_t>(global.number_entry);
  PptxZipDirectory& zip = presentation->zip;
  zip.names = static_cast<char**>(V_LocalAllocInit(declared, sizeof(char*), VK_SRC));
  zip.sizes = static_cast<uint64_t*>(V_LocalAllocInit(declared, sizeof(uint64_t), VK_SRC));
  zip.positions = V_LocalAllocInit(declared, sizeof(unz64_file_pos), VK_SRC);
  zip.index = new (std::nothrow) NameIndex();
  if (!zip.names || !zip.sizes || !zip.positions || !zip.index) {
    PpxUnZip_FreeDirectory(presentation);
    return VK_ERR_NO_MEMORY;
  }
  auto* positions = static_cast<unz64_file_pos*>(zip.positions);
  auto* index = static_cast<NameIndex*>(zip.index);
  int status = unzGoToFirstFile(archive) == UNZ_OK ? VK_SUCCESS : VK_ERR_FORMAT;
  while (status == VK_SUCCESS && zip.count < declared) {
    unz_file_info64 info{};
    char name[256];
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      status = VK_ERR_FORMAT;
      break;
    }
    // A PKWARE-encrypted entry cannot be read: the package is unreadable.
    if (info.flag & 1u) {
      status = VK_ERR_FORMAT;
      break;
    }
    // The unzip library leaves out the terminator when a name fills the buffer, so it is forced
    // here and a longer name is cut to 255 characters.
    name[sizeof name - 1] = '\0';
    const int32_t length = static_cast<int32_t>(std::strlen(name));
    status = PpxUnZip_CopyName(&zip.names[zip.count], length, name, 1);
    if (status != VK_SUCCESS) break;
    zip.sizes[zip.count] = info.uncompressed_size;
    if (unzGetFilePos64(archive, &positions[zip.count]) != UNZ_OK) {
      // The name just copied is already in its slot, so the count must include it or the cleanup
      // below would leak it. A failed copy leaves the count alone for the opposite reason.
      ++zip.count;
      status = VK_ERR_FORMAT;
      break;
    }
    try {
      // emplace does not replace an existing key, so of two entries with one name the first is the
      // one found.
      index->emplace(name, zip.count);
    } catch (...) {
      ++zip.count;
      status = VK_ERR_NO_MEMORY;
      break;
    }
    ++zip.count;
    const int next = unzGoToNextFile(archive);
    // A list that ends before the declared count is accepted, with zip.count holding the number
    // really read.
    if (next == UNZ_END_OF_LIST_OF_FILE) break;
    if (next != UNZ_OK) status = VK_ERR_FORMAT;
  }
  if (status != VK_SUCCESS) PpxUnZip_FreeDirectory(presentation);
  return status;
}

// Names match exactly, case included. Before a directory has been read the index is null and every
// name answers -1.
static int32_t FindEntry(const PptxPresentation* presentation, const char* name) {
  if (!presentation || !name || !presentation->zip.index) return -1;
  const auto* index = static_cast<const NameIndex*>(presentation->zip.index);
  const auto found = index->find(name);
  return found == index->end() ? -1 : found->second;
}

int PpxUnZip_HasEntry(const PptxPresentation* presentation, const char* name) {
  return FindEntry(presentation, name) >= 0 ? 1 : 0;
}

// Answers the byte count on success, clamped to 0x7FFFFFFF, with the full count in *size; the
// caller then owns *bytes. The presentation is only read, while the package's archive is
// repositioned, so calls running at once each need their own PpxArchive.
int PpxUnZip_ReadEntry(PpxArchive* package, const char* name, uint8_t** bytes, uint64_t* size,
                       const PptxPresentation* presentation) {
  if (!bytes || !size) return VK_ERR_INVALID_PARAMETER;
  *bytes = nullptr;
  *size = 0;
  const int32_t entry = FindEntry(presentation, name);
  if (entry < 0) return VK_ERR_FORMAT;
  // The declared size is only a claim: the cap bounds what is allocated,
  // whatever the entry says or inflates to.
  if (presentation->zip.sizes[entry] > kPptxMaxPartSize) return VK_ERR_FORMAT;
  unzFile archive = OpenArchive(package);
  if (!archive) return VK_ERR_FORMAT;
  auto* positions = static_cast<unz64_file_pos*>(presentation->zip.positions);
  if (unzGoToFilePos64(archive, &positions[entry]) != UNZ_OK) return VK_ERR_FORMAT;
  uint8_t* buffer = nullptr;
  uint64_t read = 0;
  const int status = Unzip_ReadCurrentEntry(archive, kPptxMaxPartSize, &buffer, &read);
  if (status != VK_SUCCESS) {
    if (buffer) V_LocalFree(buffer, VK_SRC);
    return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FORMAT;
  }
  // An empty part is reported as an error, so success always comes with data.
  if (read == 0) {
    if (buffer) V_LocalFree(buffer, VK_SRC);
    return VK_ERR_FORMAT;
  }
  *bytes = buffer;
  *size = read;
  return static_cast<int>(read > 0x7FFFFFFF ? 0x7FFFFFFF : read);
}

// Reports no status: a missing, unreadable, malformed or too deeply nested part leaves the
// document empty, and callers have to look for that.
void PpxUnZip_LoadXmlPart(PpxArchive* package, const PptxPresentation* presentation, const char* name,
                          pugi::xml_document* document) {
  if (!document) return;
  document->reset();
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  if (PpxUnZip_ReadEntry(package, name, &bytes, &size, presentation) <= 0) return;
  // The text ends at the first zero byte; the reader left one after the data.
  constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;
  // The last option keeps whitespace that is an element's sole content, so a run holding one space
  // survives while indentation between elements is dropped.
  static_assert(kParseOptions == 0x474, "the package's parse options");
  // Parsed in place: the document takes the kernel block (the module's XML
  // library frees through the kernel allocator too).
  const pugi::xml_parse_result parsed = document->load_buffer_inplace_own(
      bytes, std::strlen(reinterpret_cast<const char*>(bytes)), kParseOptions, pugi::encoding_utf8);
  // Walkers of the tree recurse along its nesting: a part nested deeper than
  // any writer makes is refused.
  if (!parsed || !XmlNesting_Within(*document, kXmlMaxPartNesting)) document->reset();
}
