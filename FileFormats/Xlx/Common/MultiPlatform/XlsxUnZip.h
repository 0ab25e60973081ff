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
// A worksheet part whose document holds all but the rows: sheetData is left
// empty and *rows keeps the part's bytes (V_LocalFree), the rows at
// *rowsOffset, *rowsLength long. A part not plainly split (other encodings,
// comments, CDATA, declarations, a prefixed or repeated sheetData) is parsed
// whole, *rows null.
int XlsxUnZip_LoadSheetPart(VKRHANDLE file, const uint8_t* data, uint64_t size, XlsxPackage* package,
                            const char* name, pugi::xml_document* document, unsigned extraOptions, uint8_t** rows,
                            uint64_t* rowsOffset, uint64_t* rowsLength);
// One batch of rows split off by XlsxUnZip_LoadSheetPart, parsed in place
// into *batch: 1, or -9 when nested deeper than its whole part may be.
// *complete is 0 when the batch is not well formed (what parsed is kept).
int XlsxUnZip_ParseRows(uint8_t* text, uint64_t length, unsigned extraOptions, pugi::xml_document* batch,
                        int32_t* complete);
// Where the next batch of rows ends, from `at`, about `want` bytes on.
uint64_t XlsxUnZip_RowBatchEnd(const uint8_t* text, uint64_t at, uint64_t end, uint64_t want);
void XlsxUnZip_FreeDirectory(XlsxPackage* package);

#endif
