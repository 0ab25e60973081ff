// Relationship parts: the links from the package root and from each part to
// the parts it uses, resolved to part paths.
#ifndef VK_XLX_XLSXRELATIONSHIPS_H
#define VK_XLX_XLSXRELATIONSHIPS_H

#include <cstdint>

#include "XlsxModel.h"

// Fills a record from a Target seen from folder (no trailing slash, "" for
// the root): 1 or -1.
int XlsxRelationship_ResolveTarget(XlsxRelationship* record, const char* folder, const char* target);
const XlsxRelationship* XlsxRelationships_FindByType(const XlsxRelationship* records, int32_t count,
                                                     const char* type);
const XlsxRelationship* XlsxRelationships_FindById(const XlsxRelationship* records, int32_t count,
                                                   const char* id);
// Copies the record's path, name and folder: 1 or -1.
int XlsxPartLocation_FromRelationship(XlsxPartLocation* location, const XlsxRelationship* record);

#endif
