/*
 * Reads a spreadsheet's zip container: lists its entry names into the XlsxPackage, inflates single
 * parts and turns them into pugixml trees. The directory has to be read first, because part
 * lookups search the package's name list and the index found there is then used to step through a
 * newly opened archive. Inflated bytes add up in a counter on the package that caps the total.
 * Worksheets can take a second path, where the rows are kept out of the tree as raw text and
 * parsed later in batches cut at row ends.
 */
#include "XlsxUnZip.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "XmlNesting.h"
#include "XmlOutput.h"
#include "ZipFiles.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_unzip_detail {

// Index of the entry, exact name first, then ignoring case and slashes; -1.
int64_t FindEntry(const XlsxPackage* package, const char* name) {
  // Without a name list nothing is found, so a package whose directory has not been read reports
  // each part as absent.
  if (!package || !name || !package->partNames) return -1;
  // Only one leading slash is dropped: "/xl/Workbook.xml" looks for "xl/Workbook.xml" and, in the
  // second pass, also finds "xl/workbook.xml". The exact pass runs over all entries first, so an
  // entry differing only in case cannot hide the exact one behind it.
  if (*name == '/') ++name;
  for (int64_t i = 0; i < package->entryCount; ++i)
    if (package->partNames[i] && std::strcmp(package->partNames[i], name) == 0) return i;
  for (int64_t i = 0; i < package->entryCount; ++i)
    if (XlsxUnZip_PartNamesMatch(package->partNames[i], name)) return i;
  return -1;
}

// Memory wins over the file when both are given. The file is rewound first, since earlier reads
// may have left its position anywhere. Null means no source or a failed open, and the caller
// closes what it gets.
unzFile OpenArchive(VKRHANDLE file, const uint8_t* data, uint64_t size) {
  if (data && size) return Unzip_OpenMemory(data, size);
  if (file == VK_INVALID_RHANDLE) return nullptr;
  if (V_RedirectedSeek(file, 0, VK_SEEK_SET) < 0) return nullptr;
  return Unzip_OpenRedirected(file);
}

// A byteLimit of 0 selects the default limit. The result stops at 0 instead of wrapping when the
// counter is already past the limit, which can happen because a refused read stays counted.
uint64_t RemainingBudget(const XlsxPackage* package) {
  const uint64_t limit = package->byteLimit ? package->byteLimit : kXlsxDefaultPackageLimit;
  const uint64_t used = __atomic_load_n(&package->bytesRead, __ATOMIC_RELAXED);
  return used >= limit ? 0 : limit - used;
}

}  // namespace xlsx_unzip_detail

// Fills the name and size arrays in archive order; the position in them is the entry's index for
// later reads. The archive stays open for the caller to close. On failure the package keeps what
// was stored so far, and XlsxUnZip_FreeDirectory releases it.
int XlsxUnZip_ReadDirectory(void* zip, XlsxPackage* package) {
  auto* archive = static_cast<unzFile>(zip);
  if (!archive || !package) return VK_ERR_INVALID_PARAMETER;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry == 0) return VK_ERR_FORMAT;
  // Checked before the count sizes two allocations and a loop.
  if (global.number_entry > static_cast<ZPOS64_T>(kXlsxMaxZipEntries)) return VK_ERR_FORMAT;
  const int64_t count = static_cast<int64_t>(global.number_entry);
  package->partNames = static_cast<char**>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(char*), VK_SRC));
  package->partSizes = static_cast<uint32_t*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(uint32_t), VK_SRC));
  if (!package->partNames || !package->partSizes) return VK_ERR_NO_MEMORY;
  package->entryCount = count;
  if (unzGoToFirstFile(archive) != UNZ_OK) return VK_ERR_FORMAT;
  for (int64_t i = 0; i < count; ++i) {
    unz_file_info64 info;
    char name[256];
    // The name buffer takes 255 bytes plus the terminator. The unzip library does not terminate a
    // name that fills the buffer, so the last byte is set by hand and a longer name is cut.
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      return VK_ERR_FORMAT;
    name[sizeof name - 1] = 0;
    package->partNames[i] = XlsxStrDup(name);
    if (!package->partNames[i]) return VK_ERR_NO_MEMORY;
    // Bit 0 of a zip entry's flags marks it as encrypted; one such entry refuses the whole
    // package.
    if (info.flag & 1) return VK_ERR_FORMAT;
    package->partSizes[i] = static_cast<uint32_t>(info.uncompressed_size);
    // There is no step after the last entry, because the library reports the end of the list as an
    // error.
    if (i + 1 < count && unzGoToNextFile(archive) != UNZ_OK) return VK_ERR_FORMAT;
  }
  return VK_SUCCESS;
}

int XlsxUnZip_ReadDirectoryFromFile(VKRHANDLE file, XlsxPackage* package) {
  unzFile archive = xlsx_unzip_detail::OpenArchive(file, nullptr, 0);
  if (!archive) return VK_ERR_FORMAT;
  const int status = XlsxUnZip_ReadDirectory(archive, package);
  unzClose(archive);
  return status;
}

int XlsxUnZip_ReadDirectoryFromMemory(const uint8_t* data, uint64_t size, XlsxPackage* package) {
  if (!data || !size) return VK_ERR_FORMAT;
  unzFile archive = Unzip_OpenMemory(data, size);
  if (!archive) return VK_ERR_FORMAT;
  const int status = XlsxUnZip_ReadDirectory(archive, package);
  unzClose(archive);
  return status;
}

// Compares ignoring case and taking a backslash as a slash, so "xl\Sheet1.XML" matches
// "xl/sheet1.xml". Null and empty count as the same name and match only each other.
int XlsxUnZip_PartNamesMatch(const char* a, const char* b) {
  const bool emptyA = !a || !*a, emptyB = !b || !*b;
  if (emptyA || emptyB) return emptyA && emptyB ? 1 : 0;
  for (;; ++a, ++b) {
    // tolower needs a value in the unsigned char range; a byte of 0x80 or more passed as a signed
    // char would be undefined.
    char ca = *a == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(*a)));
    char cb = *b == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(*b)));
    if (ca != cb) return 0;
    if (!ca) return 1;
  }
}

int XlsxUnZip_HasPart(const XlsxPackage* package, const char* name) {
  return xlsx_unzip_detail::FindEntry(package, name) >= 0 ? 1 : 0;
}

// On success the caller owns *out and releases it with V_LocalFree; on failure past the argument
// check *out is null and *outSize 0. Each call opens and closes its own archive, and file or data
// must be the source the directory was read from, or the index would point at another entry.
int XlsxUnZip_ReadPart(VKRHANDLE file, const uint8_t* data, uint64_t size, const char* name, uint8_t** out,
                       uint64_t* outSize, XlsxPackage* package) {
  if (!out || !outSize || !package) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  *outSize = 0;
  const int64_t index = xlsx_unzip_detail::FindEntry(package, name);
  if (index < 0) return VK_ERR_FORMAT;
  unzFile archive = xlsx_unzip_detail::OpenArchive(file, data, size);
  if (!archive) return VK_ERR_FORMAT;
  unz_global_info64 global;
  int status = VK_ERR_FORMAT;
  if (unzGetGlobalInfo64(archive, &global) == UNZ_OK && static_cast<ZPOS64_T>(index) < global.number_entry &&
      unzGoToFirstFile(archive) == UNZ_OK) {
    bool positioned = true;
    // Entries are reached by stepping from the first, so index 3 takes three moves.
    for (int64_t i = 0; i < index && positioned; ++i) positioned = unzGoToNextFile(archive) == UNZ_OK;
    unz_file_info64 info;
    // Deflate cannot expand more than about 1032 to 1: a larger declared size
    // is damage, refused before anything is allocated for it.
    if (positioned && (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
                       info.uncompressed_size / 1032 > info.compressed_size + 4096))
      positioned = false;
    if (positioned) {
      uint8_t* buffer = nullptr;
      uint64_t length = 0;
      status = Unzip_ReadCurrentEntry(archive, xlsx_unzip_detail::RemainingBudget(package), &buffer, &length);
      if (status == VK_SUCCESS && length == 0) status = VK_ERR_FORMAT;  // an empty part cannot be read
      if (status == VK_SUCCESS) {
        // The budget is tested again after the read because parallel readers can see the same
        // remainder. With a limit of 100 and 60 used, two readers may each inflate 40; the counter
        // goes to 100 and then 140, and the second is refused.
        const uint64_t used = __atomic_add_fetch(&package->bytesRead, length, __ATOMIC_RELAXED);
        const uint64_t limit = package->byteLimit ? package->byteLimit : kXlsxDefaultPackageLimit;
        if (used > limit) status = VK_ERR_FORMAT;
      }
      if (status == VK_SUCCESS) {
        *out = buffer;
        *outSize = length;
      } else {
        if (buffer) V_LocalFree(buffer, VK_SRC);
        if (status != VK_ERR_NO_MEMORY) status = VK_ERR_FORMAT;
      }
    }
  }
  unzClose(archive);
  return status;
}

namespace xlsx_unzip_detail {

// By default pugixml drops text made only of white space. The added option keeps it where it is an
// element's sole content, so a string holding just a space survives.
constexpr unsigned kPartOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// The readers walk and prune parts node by node: a part nested past what
// they can walk is refused (the tree is freed whole, without recursion).
int CheckNesting(pugi::xml_document* document, int32_t bound) {
  if (XmlNesting_Within(*document, bound)) return VK_SUCCESS;
  document->reset();
  return VK_ERR_FORMAT;
}

// A tree cut short for want of memory is no part that ends there: it is
// dropped and the failure reported.
int ParseStatus(const pugi::xml_parse_result& result, pugi::xml_document* document) {
  if (result.status != pugi::status_out_of_memory) return CheckNesting(document, kXmlMaxPartNesting);
  document->reset();
  return VK_ERR_NO_MEMORY;
}

// A part that is not well formed keeps what was parsed of it. The inflated
// buffer becomes the document (no second copy of the part) when the XML
// library frees through the kernel allocator that made it.
int ParseWhole(uint8_t* buffer, uint64_t length, pugi::xml_document* document, unsigned extraOptions) {
  // The buffer belongs to this function from here on: the first branch hands it to the document,
  // which frees it even if parsing fails, and the second copies it and frees it at once.
  const unsigned options = kPartOptions | extraOptions;
  pugi::xml_parse_result result;
  if (pugi::get_memory_deallocation_function() == XmlMemory_Free) {
    result = document->load_buffer_inplace_own(buffer, static_cast<size_t>(length), options, pugi::encoding_auto);
  } else {
    result = document->load_buffer(buffer, static_cast<size_t>(length), options, pugi::encoding_auto);
    V_LocalFree(buffer, VK_SRC);
  }
  return ParseStatus(result, document);
}

const uint8_t* Find(const uint8_t* from, const uint8_t* end, const char* what) {
  // Also keeps the subtraction below from going negative when a caller's start lies past the end.
  if (from >= end) return nullptr;
  return static_cast<const uint8_t*>(memmem(from, static_cast<size_t>(end - from), what, std::strlen(what)));
}

// Whether "<" and `mark` follow each other in [from, end): the mark is
// rarer than "<" in a sheet, so it is what the search looks for.
bool Markup(const uint8_t* from, const uint8_t* end, uint8_t mark) {
  for (const uint8_t* at = from; at < end;) {
    const auto* found = static_cast<const uint8_t*>(std::memchr(at, mark, static_cast<size_t>(end - at)));
    if (!found) return false;
    // The first byte has no predecessor inside the range, so a mark found there does not count.
    if (found > from && found[-1] == '<') return true;
    at = found + 1;
  }
  return false;
}

// The rows of a worksheet part, between "<sheetData>" and "</sheetData>",
// when nothing but elements, attributes and texts in UTF-8 can be there:
// then every "</row>" ends a row and the part splits without a parse.
bool FindRows(const uint8_t* text, uint64_t length, uint64_t* open, uint64_t* close) {
  const uint8_t* end = text + length;
  const uint8_t* at = text;
  if (length >= 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF) at += 3;
  // A zero second byte means 16-bit text, which the byte searches below cannot read.
  if (end - at < 4 || at[0] != '<' || at[1] == 0) return false;
  if (!std::strncmp(reinterpret_cast<const char*>(at), "<?xml", 5)) {
    const uint8_t* declarationEnd = Find(at, end, "?>");
    if (!declarationEnd) return false;
    std::string declaration(reinterpret_cast<const char*>(at), static_cast<size_t>(declarationEnd - at));
    for (char& ch : declaration) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // A declaration that names no encoding passes, as XML then defaults to UTF-8.
    if (declaration.find("encoding") != std::string::npos && declaration.find("utf-8") == std::string::npos)
      return false;
    at = declarationEnd + 2;
  }
  // Past the declaration, comments, CDATA sections, a DOCTYPE or processing instructions could
  // contain text that looks like a row end, so their presence sends the part to the whole parse.
  if (Markup(at, end, '!') || Markup(at, end, '?')) return false;
  const uint8_t* start = Find(at, end, "<sheetData");
  // The opening tag is 10 characters and must be followed directly by its closing bracket: one
  // with attributes, a self-closing one, or a second one is not split.
  if (!start || end - start < 11 || start[10] != '>' || Find(start + 10, end, "<sheetData")) return false;
  const uint8_t* stop = Find(start, end, "</sheetData>");
  if (!stop || Find(stop + 12, end, "</sheetData>")) return false;
  *open = static_cast<uint64_t>(start + 11 - text);
  *close = static_cast<uint64_t>(stop - text);
  return true;
}

}  // namespace xlsx_unzip_detail

int XlsxUnZip_LoadXmlPart(VKRHANDLE file, const uint8_t* data, uint64_t size, XlsxPackage* package,
                          const char* name, pugi::xml_document* document, unsigned extraOptions) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  // Tested before the lookup, so that a missing source is reported and not taken for an absent
  // part.
  if (file == VK_INVALID_RHANDLE && !(data && size)) return VK_ERR_FILE_OPEN;
  // A relationship may name a part the zip does not hold (other writers
  // leave such packages): the part is empty, as other readers take it. An
  // essential part found empty is refused where its content is looked for.
  if (package && package->partNames && !XlsxUnZip_HasPart(package, name)) {
    document->reset();
    return VK_SUCCESS;
  }
  uint8_t* buffer = nullptr;
  uint64_t length = 0;
  const int status = XlsxUnZip_ReadPart(file, data, size, name, &buffer, &length, package);
  if (status != VK_SUCCESS) return status;
  return xlsx_unzip_detail::ParseWhole(buffer, length, document, extraOptions);
}

// When *rows comes back null on success, the document holds the whole part, or nothing for an
// absent one. Otherwise the document has an empty sheetData, and *rows is the start of the whole
// inflated buffer, not of the first row: the rows begin at *rows + *rowsOffset, and the caller
// frees *rows.
int XlsxUnZip_LoadSheetPart(VKRHANDLE file, const uint8_t* data, uint64_t size, XlsxPackage* package,
                            const char* name, pugi::xml_document* document, unsigned extraOptions, uint8_t** rows,
                            uint64_t* rowsOffset, uint64_t* rowsLength) {
  using namespace xlsx_unzip_detail;
  if (!document || !rows || !rowsOffset || !rowsLength) return VK_ERR_INVALID_PARAMETER;
  *rows = nullptr;
  *rowsOffset = *rowsLength = 0;
  if (file == VK_INVALID_RHANDLE && !(data && size)) return VK_ERR_FILE_OPEN;
  if (package && package->partNames && !XlsxUnZip_HasPart(package, name)) {
    document->reset();
    return VK_SUCCESS;
  }
  uint8_t* buffer = nullptr;
  uint64_t length = 0;
  int status = XlsxUnZip_ReadPart(file, data, size, name, &buffer, &length, package);
  if (status != VK_SUCCESS) return status;
  uint64_t open = 0, close = 0;
  if (!FindRows(buffer, length, &open, &close)) return ParseWhole(buffer, length, document, extraOptions);
  pugi::xml_parse_result result;
  try {
    std::string rest;
    // For a 9700-byte part with open 500 and close 9500, the tree is built from 700 bytes and 9000
    // bytes of rows stay as text.
    rest.reserve(static_cast<size_t>(open + (length - close)));
    rest.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(open));
    rest.append(reinterpret_cast<const char*>(buffer + close), static_cast<size_t>(length - close));
    result = document->load_buffer(rest.data(), rest.size(), kPartOptions | extraOptions, pugi::encoding_auto);
  } catch (const std::bad_alloc&) {
    V_LocalFree(buffer, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  status = ParseStatus(result, document);
  if (status != VK_SUCCESS) {
    V_LocalFree(buffer, VK_SRC);
    return status;
  }
  *rows = buffer;
  *rowsOffset = open;
  *rowsLength = close - open;
  return VK_SUCCESS;
}

// Parses in place: the tree points into text, which must outlive the batch, and a span can be
// parsed only once because the parser overwrites it. Malformed rows still return success with what
// was parsed, and *complete set to 0 tells the caller so.
int XlsxUnZip_ParseRows(uint8_t* text, uint64_t length, unsigned extraOptions, pugi::xml_document* batch,
                        int32_t* complete) {
  using namespace xlsx_unzip_detail;
  if (!batch || !complete || (!text && length)) return VK_ERR_INVALID_PARAMETER;
  *complete = 1;
  batch->reset();
  if (!length) return VK_SUCCESS;
  // The fragment option allows several rows at top level without a single root. The encoding is
  // fixed because FindRows splits only UTF-8 parts.
  const pugi::xml_parse_result result = batch->load_buffer_inplace(
      text, static_cast<size_t>(length), kPartOptions | extraOptions | pugi::parse_fragment, pugi::encoding_utf8);
  // A tree cut short for want of memory is no sheet's end.
  if (result.status == pugi::status_out_of_memory) return VK_ERR_NO_MEMORY;
  if (!result) *complete = 0;
  // The rows lie two levels below the part's root.
  return CheckNesting(batch, kXmlMaxPartNesting - 2);
}

// Returns the offset just past the first row end found at or after at + want, so a batch holds
// whole rows and at least want bytes. From at 0 with want 1000 and a row end tag at 1200 the
// result is 1206, the tag being 6 long. With no more than want bytes left, or no further row end,
// the batch runs to end.
uint64_t XlsxUnZip_RowBatchEnd(const uint8_t* text, uint64_t at, uint64_t end, uint64_t want) {
  if (!text || end <= at || end - at <= want) return end;
  const uint8_t* found = xlsx_unzip_detail::Find(text + at + want, text + end, "</row>");
  return found ? static_cast<uint64_t>(found - text) + 6 : end;
}

// Works on a partly filled directory and can be called again, since the pointers and the count are
// cleared. The count of bytes read is left as it is.
void XlsxUnZip_FreeDirectory(XlsxPackage* package) {
  if (!package) return;
  if (package->partNames) {
    for (int64_t i = 0; i < package->entryCount; ++i) XlsxStrFree(&package->partNames[i]);
    V_LocalFree(package->partNames, VK_SRC);
    package->partNames = nullptr;
  }
  if (package->partSizes) V_LocalFree(package->partSizes, VK_SRC);
  package->partSizes = nullptr;
  package->entryCount = 0;
}
