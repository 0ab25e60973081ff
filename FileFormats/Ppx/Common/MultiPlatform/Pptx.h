// The presentation model of a PowerPoint Open XML package: the zip
// directory, relationships, the presentation part with its slide list, and
// the part records of slides, layouts, masters and themes. Filled once per
// file and then only read by the drawing code, also from several threads.
#ifndef VK_PPX_PPTX_H
#define VK_PPX_PPTX_H

#include <cstdint>

#include <pugixml.hpp>

#include "vkkrn_io.h"

struct PptxView;
struct PptxPlaceholderTables;  // built by the placeholder collection

// Caps on what a file may ask for: parts beyond them are refused, never
// allocated.
constexpr uint64_t kPptxMaxPartSize = 256ull << 20;
constexpr int32_t kPptxMaxZipEntries = 1 << 20;
constexpr int32_t kPptxMaxRelationships = 1 << 16;

// One entry of a relationship file; five text pointers, so the shared
// NamedArray_Find finds entries by id.
struct PptxRelationship {
  char* id;
  char* kind;      // Type after its last "/"
  char* folder;    // no trailing "/"
  char* fileName;
  char* path;      // folder/fileName (package level: the target itself)
};
static_assert(sizeof(PptxRelationship) == 40, "relationships are searched as 40-byte named records");

// A theme part, read once for every master (and the presentation) using it.
struct PptxThemeRecord {
  const char* path;
  const char* fileName;
  const char* folder;
  PptxRelationship* relationships;
  int32_t relationshipCount;
  pugi::xml_document* document;
  pugi::xml_node themeElements, clrScheme, fontScheme, fmtScheme;
};

// A slide, slide layout or slide master.
struct PptxPartRecord {
  const char* path;      // borrowed from the relationship that named the part
  const char* fileName;
  const char* folder;
  PptxRelationship* relationships;
  int32_t relationshipCount;
  pugi::xml_document* document;  // slides: none once discovered (each page reads its own)
  int32_t ownsDocument;  // 0 for a slide listed twice: it reads the first one's
  pugi::xml_node root, cSld, spTree, colorMap;
  PptxPlaceholderTables* placeholders;
  int32_t showMasterSp;
  // Slides only: the theme in use (index into the presentation's themes,
  // -1 none) and its elements, and the layout and master indices (-1 none).
  int32_t themeIndex;
  pugi::xml_node themeElements, clrScheme, fontScheme, fmtScheme;
  int32_t layoutIndex;
  int32_t masterIndex;
  // Slides only: the 1-based place in sldIdLst, hidden slides counted.
  int32_t listPosition;
};

struct PptxSlideId {
  char* slideId;
  char* relationshipId;
};

struct PptxZipDirectory {
  char** names;
  uint64_t* sizes;     // uncompressed sizes as the directory declares them
  void* positions;     // unz64_file_pos per entry
  int32_t count;
  void* index;         // name lookup, built with the directory
};

// What a call asks for: the page size (inches when custom), the page, the
// resolution and whether hidden slides count.
struct PptxRenderRequest {
  int32_t customSize;
  double width, height;
  int32_t pageNumber;
  int32_t xResolution, yResolution;
  int32_t includeHidden;
};

struct PptxPresentation {
  PptxZipDirectory zip;
  PptxRelationship* packageRelationships;
  int32_t packageRelationshipCount;
  const char* mainPath;
  const char* mainFileName;
  const char* mainFolder;
  PptxRelationship* relationships;
  int32_t relationshipCount;
  PptxSlideId* slideList;
  int32_t slideListCount;  // entries of the list, hidden ones included
  int32_t slideCount;      // slides kept
  int32_t slideCx, slideCy;  // EMU
  PptxPartRecord* slides;
  PptxPartRecord* masters;
  int32_t masterCount, masterCapacity;
  PptxPartRecord* layouts;
  int32_t layoutCount, layoutCapacity;
  int32_t mastersPresent, layoutsPresent;
  const char* tableStylesPath;
  const char* tableStylesFileName;
  const char* tableStylesFolder;
  PptxRelationship* tableStylesRelationships;
  int32_t tableStylesRelationshipCount;
  pugi::xml_document* tableStylesDocument;
  pugi::xml_document* document;
  int32_t firstSlideNum;
  PptxThemeRecord* themes;
  int32_t themeCount, themeCapacity;
  // The request the parse was made for, which the slide parts are read
  // for too.
  PptxRenderRequest partsRequest;
};


// An open package: the host's stream and the archive read over it, opened
// by the first part read and closed with the call.
struct PptxPartsOnce;

struct PpxArchive {
  VKRHANDLE stream;
  void* archive;  // unzFile
  uint8_t* bytes; // the whole package, when it is read into memory
};
void PpxArchive_Close(PpxArchive* archive);
// Reads a package of at most limit bytes into memory and opens the archive
// over it (parts are then read without seeking the file); 1, or 0 when the
// package stays on the stream.
int PpxArchive_ReadIntoMemory(PpxArchive* archive, int64_t limit);
// Packages read whole by the info parse.
constexpr int64_t kPptxInMemoryLimit = 32ll << 20;

// ---- Zip access -------------------------------------------------------------
int PpxUnZip_ReadDirectory(PpxArchive* package, PptxPresentation* presentation);
int PpxUnZip_HasEntry(const PptxPresentation* presentation, const char* name);
// Bytes read (> 0) with a zero byte after them in *bytes (V_LocalFree); -9
// missing, damaged or above the part cap; -1 no memory.
int PpxUnZip_ReadEntry(PpxArchive* package, const char* name, uint8_t** bytes, uint64_t* size,
                       const PptxPresentation* presentation);
// The document stays empty when the part is missing or unreadable.
void PpxUnZip_LoadXmlPart(PpxArchive* package, const PptxPresentation* presentation, const char* name,
                          pugi::xml_document* document);
void PpxUnZip_FreeDirectory(PptxPresentation* presentation);
int PpxUnZip_CopyName(char** out, int32_t length, const char* text, int32_t allocate);

// ---- Parts and relationships --------------------------------------------------
void Pptx_ReadRelationships(PpxArchive* package, const PptxPresentation* presentation, const char* folder,
                            const char* fileName, PptxRelationship** out, int32_t* count);
void Pptx_FreeRelationships(PptxRelationship* relationships, int32_t count);
// Folder, file name and path of a target as seen from a part in folder.
int Pptx_ResolveTarget(const char* folder, const char* target, char** outFolder, char** outFileName, char** outPath);
int PptxView_LoadPresentationParts(PptxView* view, int32_t includeHidden);
int Pptx_ParseForInfo(PpxArchive* package, const PptxRenderRequest* request, int32_t* width, int32_t* height,
                      int32_t* pageCount, int32_t* bitsPerPixel, PptxPresentation* presentation);
// The kept slides' relationships, layouts, masters, themes and placeholder
// tables, which drawing needs and a description does not: read once, by the
// first call after Pptx_ParseForInfo (at the parse's request), later calls
// answering its status. once: kept beside the presentation by its owner.
int Pptx_ReadSlideParts(PpxArchive* package, PptxPresentation* presentation, PptxPartsOnce* once);
const PptxRelationship* Pptx_FindRelByKind(const PptxRelationship* array, int32_t count, const char* kind);
int32_t Pptx_FindPartByPath(const PptxPartRecord* records, int32_t count, const char* path);
// Root, cSld, spTree, colour map and showMasterSp of a part from its document.
void Pptx_ReadPartRoot(PptxPartRecord* part, const char* rootName);
int Pptx_GrowPartArray(PptxPartRecord** array, int32_t count, int32_t* capacity, int32_t step);
void PptxPresentation_Free(PptxPresentation* presentation);
// Slide pixel size at a resolution, the product in 64 bits: truncated.
int32_t Pptx_EmuToPixels(int64_t emu, int32_t dpi);

// ---- XML access ---------------------------------------------------------------
pugi::xml_node Xml_ChildByLocalName(pugi::xml_node element, const char* name);
pugi::xml_attribute Xml_AttributeNoCase(pugi::xml_node element, const char* name);
const char* Xml_LocalName(const char* name);
char* Xml_GetText(pugi::xml_node element, const char* name);
char* Xml_GetTextOrChild(pugi::xml_node element, const char* attribute, const char* child);
pugi::xml_node Xml_NthChild(pugi::xml_node element, int32_t index);
char* Pptx_TextBodyText(pugi::xml_node element);
// The boolean rule of the format: "1", "t", "T", "y", "Y" or "on" in any case first.
int Pptx_IsTrue(const char* text);

// ---- Strings (V_LocalFree the new ones) ------------------------------------------
char* Pptx_LowerCaseCopy(const char* text);
int Pptx_EqualsNoCase(const char* a, const char* b);
int Pptx_EqualsNoCaseSafe(const char* a, const char* b);
int Pptx_StartsWith(const char* text, const char* prefix);
char** Pptx_SplitString(const char* text, char separator, int32_t* count);
void Pptx_FreeStrings(char** strings, int32_t count);
int PptxView_StrAppend(char** string, const char* text, int32_t skipSlashes);
int Pptx_StrAppend(char** string, const char* text, int32_t skipSlashes);
char* Pptx_CopyText(const char* text, size_t length);
void Pptx_FreeText(char* text);

#endif
