// Document properties of OOXML packages (docProps/core.xml), decrypting a
// protected package first, handed to the host as named text items.
#ifndef VK_DOX_OFFICE_METADATA_H
#define VK_DOX_OFFICE_METADATA_H

#include <cstddef>
#include <cstdint>

struct MetaDataRequest;

// askPassword 0 keeps the host's password callback out of the decryption.
// expectedKind: the package kind the calling plug-in reads, or kAnyPackage.
int MetaData_ReadCoreXml(MetaDataRequest* request, int32_t askPassword, int32_t expectedKind);
// Local-time text of an ISO 8601 date; the destination stays untouched when
// the date cannot be converted.
void MetaData_FormatDate(char* destination, size_t capacity, const char* text);

#endif
