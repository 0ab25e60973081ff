// Parts of a DOCX package: each parsed once and kept for the package's life,
// opened with its relationships part, and relationship ids resolved into
// package paths.
#ifndef VK_DOCX_XML_H
#define VK_DOCX_XML_H

#include <cstddef>
#include <cstdint>

#include "DocxStructs.h"
#include "DocxXmlHandle.h"

namespace pugi {
class xml_node;
class xml_attribute;
}

void DocxPartCache_Init(DocxPartCache* cache);
// Frees every part of the cache and its section.
void DocxPartCache_Free(DocxPartCache* cache);

// A part given as bytes (copied and parsed) appended to the cache, for
// callers that hold a part outside a package; null without memory.
DocxXmlPart* DocxPartCache_AddBytes(DocxPartCache* cache, const char* path, const uint8_t* bytes, size_t size);

// The record of the path, read and parsed on first use; null without memory.
DocxXmlPart* Docx_GetPart(DocxDocument* document, const char* path);

// 1 when the part's record exists (its status tells whether it was found and
// parsed), 0 when a record cannot be made.
int Docx_OpenPart(DocxDocument* document, DocxPart* part, const char* path);

// 1 found; 0 not found, no "Target", or a target that leaves the package;
// -7 the source has no relationships part; -1 no memory for it.
int Docx_ResolveRelationship(DocxDocument* document, const DocxPart* source, const char* id, char* path,
                             size_t pathSize);
int Docx_OpenRelatedPart(DocxDocument* document, const DocxPart* source, const char* id, DocxPart* related);
// A heap copy of the resolved path (V_LocalFree) in *path when the result is 1.
int Docx_ResolvePartPath(DocxDocument* document, const DocxPart* source, const char* id, char** path);
// 1 with the related part's bytes (V_LocalFree); 0 when they cannot be read.
int DocxXml_ReadRelatedPartBytes(DocxDocument* document, const DocxPart* source, const char* id,
                                 uint8_t** buffer, uint32_t* size);

// Frees the chain that starts at the record.
void DocxPart_Free(DocxXmlPart* record);

// The part path "folder/name" -> its folder ("folder/") and relationships
// path ("folder/_rels/name.rels"). Exposed for tests.
void Docx_MakeRelsPath(const char* path, char* folder, char* relsPath, size_t capacity);

// Joins a relative target to a folder and resolves "." and "..": 1, or 0 when
// the result would leave the package or not fit.
int Docx_JoinPackagePath(const char* folder, const char* target, char* path, size_t pathSize);

// Byte length of the UTF-8 character at text (1 at least).
int DocxXml_Utf8CharLength(const char* text, int limit);


int DocxXml_CountChildrenNamed(const pugi::xml_node& element, const char* name);
int DocxXml_CountNodes(const pugi::xml_node& element, const char* query);
int Docx_IgnoreElement(DocxDocument* document, const pugi::xml_node& element);

#endif
