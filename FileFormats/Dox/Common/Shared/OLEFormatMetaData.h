// Document properties of compound-file Office documents (XLS, DOC, PPT):
// the SummaryInformation property set, handed to the host as named items.
#ifndef VK_DOX_OLEFORMAT_METADATA_H
#define VK_DOX_OLEFORMAT_METADATA_H

#include <cstddef>
#include <cstdint>

struct MetaDataRequest;
struct PasswordSource;
struct FilterDataSlot;
class CfbFile;

// The eight item texts (UTF-8, empty when absent) in the order they are
// handed over: author, create_date, modified_date, keywords, last_saved_by,
// revision_number, subject, title.
struct OleSummaryItems {
  char values[8][128];
};

// Parses a property-set stream: 1 (a set that is not little-endian or holds
// more than one set gives no items), -7 when a value's bytes run past the
// stream. Counts read from the stream are bounded by its size.
int OLEFormatMetaData_Parse(const uint8_t* data, size_t size, OleSummaryItems* items);

// The plain summary of an encrypted document (V_LocalFree), or no output.
typedef int (*OleSummaryDecrypt)(const char* fileName, PasswordSource* source, FilterDataSlot* slot, CfbFile** file,
                                 uint8_t** output, uint32_t* outputSize);

// The host's request: -14 not a compound file, -7 no memory or a short
// value, the decryption's or the host callback's status, else 1.
int MetaData_ReadSummaryInformation(MetaDataRequest* request, OleSummaryDecrypt decrypt);

#endif
