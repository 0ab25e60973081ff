// The zip package of a workbook: its directory, part lookup by name, parts
// read into memory (within the package's extraction budget) or parsed as XML.
#ifndef VK_XLX_XLSXUNZIP_H
#define VK_XLX_XLSXUNZIP_H

#include <cstdint>

#include "XlsxModel.h"

// Directories larger than this are refused as damaged.
constexpr int64_t kXlsxMaxZipEntries = 1 << 20;

int XlsxUnZip_ReadDirectoryFromFile(VKRHANDLE file, XlsxPackage* package);
int XlsxUnZip_ReadDirectoryFromMemory(const uint8_t* data, uint64_t size, XlsxPackage* package);
// open zip handle (unzFile) -> 1, -9 damaged or encrypted entry, -1 no memory.
int XlsxUnZip_ReadDirectory(void* zip, XlsxPackage* package);
int XlsxUnZip_PartNamesMatch(const char* a, const char* b);
int XlsxUnZip_HasPart(const XlsxPackage* package, const char* name);
// A new zero-terminated kernel buffer (V_LocalFree) of the part's bytes.
int XlsxUnZip_ReadPart(VKRHANDLE file, const uint8_t* data, uint64_t size, const char* name, uint8_t** out,
                       uint64_t* outSize, XlsxPackage* package);
// The part's buffer becomes the document; extraOptions are added to the
// parse options (pugi::parse_* flags).
int XlsxUnZip_LoadXmlPart(VKRHANDLE file, const uint8_t* data, uint64_t size, XlsxPackage* package,
                          const char* name, pugi::xml_document* document, unsigned extraOptions = 0);
void XlsxUnZip_FreeDirectory(XlsxPackage* package);

#endif
