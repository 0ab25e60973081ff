// Relationships, relationship targets and the discovery of the presentation's
// parts: slides (hidden ones left out unless asked for), their layouts,
// masters and themes, each part read and parsed once.
#include "Pptx.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "DmlGeometry.h"
#include "DocxConvSearch.h"
#include "PendingPptxDrawers.h"
#include "PptxPartsOnce.h"
#include "PptxPlaceholder.h"
#include "PptxView.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// PowerPoint's own slide size, for a presentation that states none.
constexpr int32_t kDefaultSlideCx = 9144000;
// At 914400 units to the inch the pair is 10 by 7.5 inches, which gives 960 by 720 pixels at 96
// dpi.
constexpr int32_t kDefaultSlideCy = 6858000;

// Null stays null, so a caller that passes real text, even an empty one, reads a null result as a
// failed copy.
char* CopyOf(const char* text) { return text ? Pptx_CopyText(text, std::strlen(text)) : nullptr; }

struct OwnedText {
  char* text = nullptr;
  ~OwnedText() { Pptx_FreeText(text); }
  char* Release() {
    char* t = text;
    text = nullptr;
    return t;
  }
};

// Base-10 integer of an attribute; false when absent or not a number that fits.
bool ReadInt32(pugi::xml_attribute attribute, int32_t* value) {
  if (!attribute) return false;
  // Cleared first because strtoll sets errno on overflow but leaves it alone on success; an old
  // ERANGE would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(attribute.value(), &end, 10);
  // No digits at all, an overflow or a value beyond 32 bits fails and leaves *value untouched.
  // Text after the digits is ignored, so "12pt" reads as 12.
  if (end == attribute.value() || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// Gives null rather than throwing, which the callers turn into VK_ERR_NO_MEMORY.
pugi::xml_document* NewDocument() { return new (std::nothrow) pugi::xml_document(); }

void FreePart(PptxPartRecord* part) {
  // A record copied from another slide shares its pointers and has ownsDocument 0; freeing through
  // it too would free the same memory twice. The path texts are not freed here, as they belong to
  // a relationship.
  if (!part->ownsDocument) return;
  Pptx_FreeRelationships(part->relationships, part->relationshipCount);
  delete part->document;
  PptxPlaceholderTables_Free(part->placeholders);
}

void FreeParts(PptxPartRecord* parts, int32_t count) {
  if (!parts) return;
  for (int32_t i = 0; i < count; ++i) FreePart(&parts[i]);
  V_LocalFree(parts, VK_SRC);
}

// Loads a part named by a relationship into a record that owns it; with
// its relationships unless withRelationships is 0.
int LoadPart(PptxView* view, PptxPartRecord* part, const PptxRelationship* relationship, const char* rootName,
             int withRelationships = 1) {
  // The three texts are borrowed, so the relationship array must live as long as the part record.
  part->path = relationship->path;
  part->fileName = relationship->fileName;
  part->folder = relationship->folder;
  // Set before anything is allocated, so FreePart also releases a record whose loading stops
  // halfway.
  part->ownsDocument = 1;
  part->showMasterSp = 1;
  // -1 means no theme, layout or master has been found for this part.
  part->themeIndex = part->layoutIndex = part->masterIndex = -1;
  part->document = NewDocument();
  if (!part->document) return VK_ERR_NO_MEMORY;
  PpxUnZip_LoadXmlPart(&view->package, view->presentation, part->path, part->document);
  if (withRelationships)
    PptxView_ReadRelationships(view, part->folder, part->fileName, &part->relationships, &part->relationshipCount);
  // A document without the expected root still counts as loaded; the callers see an empty root,
  // and SlideShown then treats the slide as not shown.
  Pptx_ReadPartRoot(part, rootName);
  return VK_SUCCESS;
}

}  // namespace

// Derives the node handles from the part's document. Called again once the document pointer is
// null, it empties the handles that would otherwise point into freed memory; showMasterSp is then
// left as it was, so the answer outlives the tree.
void Pptx_ReadPartRoot(PptxPartRecord* part, const char* rootName) {
  part->root = pugi::xml_node();
  part->cSld = part->spTree = part->colorMap = pugi::xml_node();
  if (!part->document) return;
  part->root = Xml_ChildByLocalName(*part->document, rootName);
  if (part->root) {
    part->cSld = Xml_ChildByLocalName(part->root, "cSld");
    part->spTree = Xml_ChildByLocalName(part->cSld, "spTree");
    // A master holds its colour map directly, while slides and layouts hold one only as an
    // override of the master's.
    part->colorMap = std::strcmp(rootName, "sldMaster") == 0
                         ? Xml_ChildByLocalName(part->root, "clrMap")
                         : Xml_ChildByLocalName(Xml_ChildByLocalName(part->root, "clrMapOvr"), "overrideClrMapping");
    const pugi::xml_attribute show = part->root.attribute("showMasterSp");
    part->showMasterSp = show ? Pptx_IsTrue(show.value()) : 1;
  }
}

namespace {

bool SlideShown(const PptxPartRecord& slide) {
  // A slide whose root could not be found counts as hidden; one that says nothing about it counts
  // as shown.
  if (!slide.root) return false;
  const pugi::xml_attribute show = slide.root.attribute("show");
  return !show || Pptx_IsTrue(show.value());
}

// Index of the part record for relationship in parts (read when new).
int FindOrLoadPart(PptxView* view, PptxPartRecord** parts, int32_t* count, int32_t* capacity, int32_t step,
                   std::unordered_map<std::string, int32_t>& seen, const PptxRelationship* relationship,
                   const char* rootName, int32_t* index) {
  // Keyed by the resolved path, so slides whose relationships lead to the same layout or master
  // get the same index. An index is handed out rather than a pointer because growing the array may
  // move the records.
  const auto found = seen.find(relationship->path);
  if (found != seen.end()) {
    *index = found->second;
    return VK_SUCCESS;
  }
  int status = Pptx_GrowPartArray(parts, *count, capacity, step);
  if (status != VK_SUCCESS) return status;
  // This pointer holds only until the array grows again.
  PptxPartRecord* part = &(*parts)[*count];
  ++*count;  // counted at once, so a failure below frees what it read
  status = LoadPart(view, part, relationship, rootName);
  if (status != VK_SUCCESS) return status;
  *index = *count - 1;
  // Remembered only after a successful load, so the map never leads to a half-read record.
  seen.emplace(relationship->path, *index);
  return VK_SUCCESS;
}

// Works as FindOrLoadPart does, for theme records: one record per path, handed out by index. The
// element handles it stores point into theme->document, which stays until PptxPresentation_Free.
int FindOrLoadTheme(PptxView* view, std::unordered_map<std::string, int32_t>& seen,
                    const PptxRelationship* relationship, int32_t* index) {
  PptxPresentation* p = view->presentation;
  const auto found = seen.find(relationship->path);
  if (found != seen.end()) {
    *index = found->second;
    return VK_SUCCESS;
  }
  if (p->themeCount >= p->themeCapacity) {
    // Room goes 4, 8, 16 and so on.
    const int32_t capacity = p->themeCapacity ? p->themeCapacity * 2 : 4;
    void* grown = V_LocalReallocInit(p->themes, sizeof(PptxThemeRecord) * p->themeCapacity,
                                     sizeof(PptxThemeRecord) * capacity, VK_SRC);
    if (!grown) return VK_ERR_NO_MEMORY;
    p->themes = static_cast<PptxThemeRecord*>(grown);
    p->themeCapacity = capacity;
  }
  // Counted before it is filled, so PptxPresentation_Free also reaches a theme whose loading fails
  // below.
  PptxThemeRecord* theme = &p->themes[p->themeCount++];
  *theme = PptxThemeRecord{};
  theme->path = relationship->path;
  theme->fileName = relationship->fileName;
  theme->folder = relationship->folder;
  theme->document = NewDocument();
  if (!theme->document) return VK_ERR_NO_MEMORY;
  PpxUnZip_LoadXmlPart(&view->package, p, theme->path, theme->document);
  PptxView_ReadRelationships(view, theme->folder, theme->fileName, &theme->relationships, &theme->relationshipCount);
  theme->themeElements = Xml_ChildByLocalName(Xml_ChildByLocalName(*theme->document, "theme"), "themeElements");
  theme->clrScheme = Xml_ChildByLocalName(theme->themeElements, "clrScheme");
  theme->fontScheme = Xml_ChildByLocalName(theme->themeElements, "fontScheme");
  theme->fmtScheme = Xml_ChildByLocalName(theme->themeElements, "fmtScheme");
  *index = p->themeCount - 1;
  seen.emplace(relationship->path, *index);
  return VK_SUCCESS;
}

}  // namespace

int32_t Pptx_EmuToPixels(int64_t emu, int32_t dpi) {
  // Multiplied in 64 bits, since a slide width times the resolution soon passes 32 bits: 9144000 *
  // 300 is about 2.7 billion.
  const int64_t product = emu * static_cast<int64_t>(dpi);
  const double pixels = static_cast<double>(product) / 914400.0;
  // A result that does not fit is held at the nearest 32-bit limit, because casting an
  // out-of-range double is undefined.
  if (!(pixels > INT32_MIN && pixels < INT32_MAX)) return pixels > 0 ? INT32_MAX : INT32_MIN;
  // The fraction is dropped, not rounded: 12700 EMU at 96 dpi is 1.33 and gives 1, and 9143999
  // gives 959.
  return static_cast<int32_t>(pixels);
}

// The count must be the number of entries filled, as each one's five texts are freed before the
// array itself.
void Pptx_FreeRelationships(PptxRelationship* relationships, int32_t count) {
  if (!relationships) return;
  for (int32_t i = 0; i < count; ++i) {
    PptxRelationship& r = relationships[i];
    for (char* text : {r.id, r.kind, r.folder, r.fileName, r.path}) Pptx_FreeText(text);
  }
  V_LocalFree(relationships, VK_SRC);
}

// Joins a relationship target to the folder of the part that names it. From "ppt/slides",
// "../slideLayouts/slideLayout1.xml" first cuts the folder to "ppt", then gives the folder
// "ppt/slideLayouts", the file "slideLayout1.xml" and the path made of both. The caller owns the
// three texts.
int Pptx_ResolveTarget(const char* folder, const char* target, char** outFolder, char** outFileName,
                       char** outPath) {
  *outFolder = *outFileName = *outPath = nullptr;
  if (!folder) folder = "";
  if (!target) target = "";
  while (*target == '/') ++target;
  std::string targetFolder = folder;
  const char* s = target;
  // Each "../" takes one folder off the end. "ppt" has no slash left and becomes empty, and
  // further steps leave it empty, so a target cannot climb above the package root.
  while (std::strncmp(s, "../", 3) == 0) {
    if (targetFolder.size() >= 2) {
      const size_t cut = targetFolder.rfind('/');
      targetFolder.erase(cut == std::string::npos ? 0 : cut);
    }
    s += 3;
  }
  const int32_t p = DocxConv_LastIndexOfChar(s, '/');
  std::string fileName, path, resultFolder;
  if (*folder) {
    if (p > 0) {
      const std::string head(s, static_cast<size_t>(p));
      // With the folder "ppt", the target "slides/slide1.xml" has the head "slides" and is joined
      // to "ppt/slides". The target "/ppt/slides/slide1.xml" has lost its slash above, so its head
      // "ppt/slides" replaces the folder instead of giving "ppt/ppt/slides".
      if (head.find("ppt/") != std::string::npos || head == "ppt") {
        targetFolder = head;  // the target names its folder from the package root
      } else {
        if (!targetFolder.empty()) targetFolder += '/';
        targetFolder += head;
      }
      fileName = s[p + 1] ? std::string(s + p + 1) : std::string(s);
    } else {
      fileName = s;
    }
    resultFolder = targetFolder;
    path = targetFolder.empty() ? fileName : targetFolder + "/" + fileName;
  } else {
    // With no folder the target already counts from the package root: "ppt/presentation.xml" is
    // the path itself, split into "ppt" and "presentation.xml".
    if (p > 0) {
      resultFolder.assign(s, static_cast<size_t>(p));
      fileName = s + p + 1;
    } else {
      fileName = s;
    }
    path = s;
  }
  *outFolder = CopyOf(resultFolder.c_str());
  *outFileName = CopyOf(fileName.c_str());
  *outPath = CopyOf(path.c_str());
  // All three or none: a partial result is freed and nulled, so a caller that ignores the status
  // can still tell by a null path.
  if (!*outFolder || !*outFileName || !*outPath) {
    Pptx_FreeText(*outFolder);
    Pptx_FreeText(*outFileName);
    Pptx_FreeText(*outPath);
    *outFolder = *outFileName = *outPath = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

void Pptx_ReadRelationships(PpxArchive* package, const PptxPresentation* presentation, const char* folder,
                            const char* fileName, PptxRelationship** out, int32_t* count) {
  *out = nullptr;
  *count = 0;
  // For "ppt/slides" and "slide1.xml" this builds "ppt/slides/_rels/slide1.xml.rels". An empty
  // folder and file name give "_rels/.rels", the package's own list, which Pptx_ParseForInfo asks
  // for.
  std::string name = folder && *folder ? std::string(folder) + "/_rels/" : std::string("_rels/");
  name += fileName ? fileName : "";
  name += ".rels";
  // A part need not have relationships; the outputs then stay null and 0, as they do after any
  // failure below.
  if (!PpxUnZip_HasEntry(presentation, name.c_str())) return;
  pugi::xml_document document;
  PpxUnZip_LoadXmlPart(package, presentation, name.c_str(), &document);
  const pugi::xml_node list = Xml_ChildByLocalName(document, "Relationships");
  int32_t children = DmlXml_CountChildren(list);
  if (children <= 0) return;
  if (children > kPptxMaxRelationships) children = kPptxMaxRelationships;
  auto* array = static_cast<PptxRelationship*>(V_LocalAllocInit(children, sizeof(PptxRelationship), VK_SRC));
  if (!array) return;
  int32_t filled = 0;
  for (pugi::xml_node child = list.first_child(); child && filled < children; child = child.next_sibling()) {
    // Comments and other non-element nodes must not take a slot of the array.
    if (child.type() != pugi::node_element) continue;
    PptxRelationship& r = array[filled++];
    // A missing attribute reads as empty text in pugixml, so a null id below means that the copy
    // failed.
    r.id = CopyOf(child.attribute("Id").value());
    // Only the part of the type after its last slash is kept, such as "slideLayout" or "theme";
    // Pptx_FindRelByKind compares with that.
    const char* type = child.attribute("Type").value();
    const int32_t slash = DocxConv_LastIndexOfChar(type, '/');
    // A type without "/" keeps its text from the second character on.
    const char* kind = *type ? type + slash + 1 : type;
    r.kind = *kind ? CopyOf(kind) : nullptr;
    Pptx_ResolveTarget(folder, child.attribute("Target").value(), &r.folder, &r.fileName, &r.path);
    // One failed entry drops the whole list. The filled count already includes this entry, so its
    // texts are freed too.
    if (!r.id || !r.path) {
      Pptx_FreeRelationships(array, filled);
      return;
    }
  }
  *out = array;
  *count = filled;
}

void PptxView_ReadRelationships(PptxView* view, const char* folder, const char* fileName, PptxRelationship** out,
                                int32_t* count) {
  Pptx_ReadRelationships(&view->package, view->presentation, folder, fileName, out, count);
}

// The first match wins and case is ignored. The result points into the array and ends with it.
const PptxRelationship* Pptx_FindRelByKind(const PptxRelationship* array, int32_t count, const char* kind) {
  if (!array || !kind) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (Pptx_EqualsNoCaseSafe(array[i].kind, kind)) return &array[i];
  }
  return nullptr;
}

static std::string LowerCase(const char* text) {
  std::string lower = text ? text : "";
  // Through unsigned char, as tolower is undefined for negative values, which bytes above 127 can
  // be where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Compares paths with case, unlike the look-up by kind, and skips records without a path; -1 means
// not found.
int32_t Pptx_FindPartByPath(const PptxPartRecord* records, int32_t count, const char* path) {
  if (!records || !path) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i].path && std::strcmp(records[i].path, path) == 0) return i;
  }
  return -1;
}

// Makes sure there is room for one more record after count. The first call allocates step records,
// later ones add step when the array is full; with a step of 4 the fifth record takes the capacity
// from 4 to 8. A growth may move the array, so pointers into it must be fetched again.
int Pptx_GrowPartArray(PptxPartRecord** array, int32_t count, int32_t* capacity, int32_t step) {
  if (step < 1) step = 1;
  if (!*array) {
    *array = static_cast<PptxPartRecord*>(V_LocalAllocInit(step, sizeof(PptxPartRecord), VK_SRC));
    if (!*array) return VK_ERR_NO_MEMORY;
    *capacity = step;
    return VK_SUCCESS;
  }
  if (count < *capacity) return VK_SUCCESS;
  // Checked before the sum below, which would otherwise overflow a signed integer.
  if (*capacity > INT32_MAX - step) return VK_ERR_NO_MEMORY;
  // Kept in a separate pointer, so a failure does not overwrite *array with null.
  void* grown = V_LocalReallocInit(*array, sizeof(PptxPartRecord) * static_cast<size_t>(*capacity),
                                   sizeof(PptxPartRecord) * static_cast<size_t>(*capacity + step), VK_SRC);
  if (!grown) return VK_ERR_NO_MEMORY;
  *array = static_cast<PptxPartRecord*>(grown);
  *capacity += step;
  return VK_SUCCESS;
}

// Fills view->presentation in a fixed order: main part, its relationships, slide list and size,
// table styles, then the slides. The package relationships must have been read before, as the main
// part is found through them. On failure, what was read stays in the presentation for
// PptxPresentation_Free.
int PptxView_LoadPresentationParts(PptxView* view, int32_t includeHidden) {
  PptxPresentation* p = view->presentation;
  const PptxRelationship* main = Pptx_FindRelByKind(p->packageRelationships, p->packageRelationshipCount,
                                                    "officeDocument");
  if (!main) return VK_ERR_FORMAT;
  p->mainPath = main->path;
  p->mainFileName = main->fileName;
  p->mainFolder = main->folder;
  PptxView_ReadRelationships(view, p->mainFolder, p->mainFileName, &p->relationships, &p->relationshipCount);
  if (!p->relationships) return VK_ERR_NO_MEMORY;
  p->document = NewDocument();
  if (!p->document) return VK_ERR_NO_MEMORY;
  PpxUnZip_LoadXmlPart(&view->package, p, p->mainPath, p->document);
  const pugi::xml_node presentation = Xml_ChildByLocalName(*p->document, "presentation");
  // Defaults come first, so a presentation that lacks these values, or has no root at all, still
  // has usable ones.
  p->firstSlideNum = 1;
  p->slideCx = kDefaultSlideCx;
  p->slideCy = kDefaultSlideCy;
  int32_t listed = 0;
  if (presentation) {
    const pugi::xml_node list = Xml_ChildByLocalName(presentation, "sldIdLst");
    listed = DmlXml_CountChildren(list);
    if (listed > 0) {
      p->slideList = static_cast<PptxSlideId*>(V_LocalAllocInit(listed, sizeof(PptxSlideId), VK_SRC));
      if (!p->slideList) return VK_ERR_NO_MEMORY;
      // Counted before the texts are copied, so PptxPresentation_Free reaches the copies made if
      // one of them fails.
      p->slideListCount = listed;
      int32_t filled = 0;
      for (pugi::xml_node id = list.first_child(); id && filled < listed; id = id.next_sibling()) {
        if (id.type() != pugi::node_element) continue;
        PptxSlideId& slot = p->slideList[filled++];
        slot.slideId = CopyOf(id.attribute("id").value());
        slot.relationshipId = CopyOf(id.attribute("r:id").value());
        if (!slot.slideId || !slot.relationshipId) return VK_ERR_NO_MEMORY;
      }
      listed = filled;
    }
    const pugi::xml_node size = Xml_ChildByLocalName(presentation, "sldSz");
    int32_t cx = 0, cy = 0;
    // The defaults stand when either side is missing; when both are given, they must both be
    // valid.
    if (size && size.attribute("cx") && size.attribute("cy")) {
      // A size that is no positive number leaves nothing to draw.
      if (!ReadInt32(size.attribute("cx"), &cx) || !ReadInt32(size.attribute("cy"), &cy) || cx <= 0 || cy <= 0)
        return VK_ERR_FORMAT;
      p->slideCx = cx;
      p->slideCy = cy;
    }
    int32_t first = 1;
    // ReadInt32 writes nothing on failure, so a missing or unreadable number leaves 1.
    if (ReadInt32(presentation.attribute("firstSlideNum"), &first)) p->firstSlideNum = first;
  }

  const PptxRelationship* tableStyles = Pptx_FindRelByKind(p->relationships, p->relationshipCount, "tableStyles");
  if (tableStyles) {
    p->tableStylesPath = tableStyles->path;
    p->tableStylesFileName = tableStyles->fileName;
    p->tableStylesFolder = tableStyles->folder;
    p->tableStylesDocument = NewDocument();
    if (!p->tableStylesDocument) return VK_ERR_NO_MEMORY;
    PpxUnZip_LoadXmlPart(&view->package, p, p->tableStylesPath, p->tableStylesDocument);
    PptxView_ReadRelationships(view, p->tableStylesFolder, p->tableStylesFileName, &p->tableStylesRelationships,
                               &p->tableStylesRelationshipCount);
  }

  if (listed > 0) {
    // Room for every listed slide is made at once, so the records do not move while the loop fills
    // them.
    p->slides = static_cast<PptxPartRecord*>(V_LocalAllocInit(listed, sizeof(PptxPartRecord), VK_SRC));
    if (!p->slides) return VK_ERR_NO_MEMORY;
  }
  // Every part is read once: a slide listed twice reads the first one's
  // record, and a hidden slide is judged from the one parse it gets. The
  // count needs no more than that: a slide's relationships, layout, master,
  // theme and placeholders are read for the first page drawn
  // (Pptx_ReadSlideParts).
  std::unordered_map<std::string, int32_t> slidesSeen;
  // Ids as NamedArray_Find compares them (lower case), looked up once per
  // listed slide without a pass over every relationship.
  std::unordered_map<std::string, int32_t> idIndex;
  // Runs backwards so that the first of several relationships with the same id is written last and
  // wins, as it would in a search from the front. With "rId2" at 1 and 4, index 4 is stored and
  // then replaced by 1.
  for (int32_t r = p->relationshipCount - 1; r >= 0; --r) idIndex[LowerCase(p->relationships[r].id)] = r;
  int32_t kept = 0;
  for (int32_t i = 0; i < listed; ++i) {
    const auto byId = idIndex.find(LowerCase(p->slideList[i].relationshipId));
    const PptxRelationship* relationship = byId == idIndex.end() ? nullptr : &p->relationships[byId->second];
    if (!relationship) {
      // When hidden slides are wanted too, every entry has to resolve, so a broken one fails the
      // load; otherwise it is passed over.
      if (includeHidden) return VK_ERR_FORMAT;
      continue;  // nothing to show
    }
    PptxPartRecord* slide = &p->slides[kept];
    const auto seen = slidesSeen.find(relationship->path);
    if (seen != slidesSeen.end()) {
      // A negative index marks a path already judged hidden, so its part is not parsed again.
      if (seen->second < 0) continue;  // a hidden slide again
      *slide = p->slides[seen->second];
      // The copy shares the first record's pointers and must not free them.
      slide->ownsDocument = 0;
      // Counts from 1 over the whole list, left-out slides included: with the second of three
      // hidden, the third has index 1 in slides but position 3.
      slide->listPosition = i + 1;
      ++kept;
      continue;
    }
    const int status = LoadPart(view, slide, relationship, "sld", 0);
    if (status != VK_SUCCESS) {
      // The slide is not in slideCount yet, so PptxPresentation_Free would miss it; it is released
      // here.
      FreePart(slide);
      *slide = PptxPartRecord{};
      return status;
    }
    if (!includeHidden && !SlideShown(*slide)) {
      // kept is not raised, so the next listed slide reuses this slot, which must be empty by
      // then.
      FreePart(slide);
      *slide = PptxPartRecord{};
      slidesSeen.emplace(relationship->path, -1);
      continue;
    }
    slide->listPosition = i + 1;
    slidesSeen.emplace(relationship->path, kept);
    ++kept;
    // Raised for each slide that owns memory, so a failure on a later one still frees this one.
    p->slideCount = kept;
    // A slide's tree is read again by the page that draws it.
    delete slide->document;
    slide->document = nullptr;
    // With no document left, this empties the handles into the deleted tree.
    Pptx_ReadPartRoot(slide, "sld");
  }
  p->slideCount = kept;
  // Every listed slide hidden: nothing to show is a presentation fault.
  if (listed > 0 && kept == 0) return VK_ERR_FORMAT;
  // A presentation that lists no slides at all passes with a slide count of 0.
  return VK_SUCCESS;
}

namespace {

// Relationships, layout, master, theme and placeholder tables of every kept
// slide, in the order of the list.
int ReadSlideParts(PptxView* view) {
  PptxPresentation* p = view->presentation;
  // owners leads from a path to the index of its first listing; the other three are the path
  // look-ups of FindOrLoadPart and FindOrLoadTheme.
  std::unordered_map<std::string, int32_t> owners, layoutsSeen, mastersSeen, themesSeen;
  const PptxRelationship* presentationTheme = Pptx_FindRelByKind(p->relationships, p->relationshipCount, "theme");
  std::unordered_map<int32_t, int32_t> layoutTables;  // layout index -> the kept slide that collected it
  for (int32_t k = 0; k < p->slideCount; ++k) {
    PptxPartRecord* slide = &p->slides[k];
    if (!slide->ownsDocument) {
      // A slide listed again takes its first listing's record as it now is.
      const auto owner = slide->path ? owners.find(slide->path) : owners.end();
      if (owner == owners.end()) continue;
      // The copy below overwrites the whole record, so this listing's own position is put back
      // afterwards. The first listing comes earlier in the loop and is complete by now.
      const int32_t position = slide->listPosition;
      *slide = p->slides[owner->second];
      slide->ownsDocument = 0;
      slide->listPosition = position;
      continue;
    }
    if (slide->path) owners.emplace(slide->path, k);
    PptxView_ReadRelationships(view, slide->folder, slide->fileName, &slide->relationships,
                               &slide->relationshipCount);
    const PptxRelationship* layout = Pptx_FindRelByKind(slide->relationships, slide->relationshipCount, "slideLayout");
    if (layout) {
      int32_t index = -1;
      const int st = FindOrLoadPart(view, &p->layouts, &p->layoutCount, &p->layoutCapacity, 4, layoutsSeen, layout,
                                    "sldLayout", &index);
      if (st != VK_SUCCESS) return st;
      p->layoutsPresent = 1;
      slide->layoutIndex = index;
      // This reference stays good while a master is loaded below, as that grows a different array.
      const PptxPartRecord& layoutRecord = p->layouts[index];
      const PptxRelationship* master =
          Pptx_FindRelByKind(layoutRecord.relationships, layoutRecord.relationshipCount, "slideMaster");
      if (master) {
        const int sm = FindOrLoadPart(view, &p->masters, &p->masterCount, &p->masterCapacity, 2, mastersSeen, master,
                                      "sldMaster", &index);
        if (sm != VK_SUCCESS) return sm;
        p->mastersPresent = 1;
        slide->masterIndex = index;
      }
    }
    const PptxRelationship* theme = nullptr;
    if (p->mastersPresent) {
      // A slide without a master of its own takes the theme of the first master loaded, if there
      // is one by then; the presentation's theme is the last resort.
      const PptxPartRecord& master = p->masters[slide->masterIndex >= 0 ? slide->masterIndex : 0];
      theme = Pptx_FindRelByKind(master.relationships, master.relationshipCount, "theme");
    }
    if (!theme) theme = presentationTheme;
    if (theme) {
      int32_t index = -1;
      const int st = FindOrLoadTheme(view, themesSeen, theme, &index);
      if (st != VK_SUCCESS) return st;
      const PptxThemeRecord& record = p->themes[index];
      // The slide keeps the index and copies of the node handles, not a pointer to the record, so
      // a later growth of the themes array does not affect it.
      slide->themeIndex = index;
      slide->themeElements = record.themeElements;
      slide->clrScheme = record.clrScheme;
      slide->fontScheme = record.fontScheme;
      slide->fmtScheme = record.fmtScheme;
    }
    // Slides of one layout share its master, so their tables are the same:
    // collected for the first, copied for the others.
    const auto table = layoutTables.find(slide->layoutIndex);
    if (table != layoutTables.end() && p->slides[table->second].placeholders) {
      // Each slide gets tables of its own, because FreePart frees them for every slide that owns
      // its record. Skipping the rest also saves parsing this slide's tree.
      PptxPlaceholderTables_Copy(p->slides[table->second].placeholders, &slide->placeholders);
      continue;
    }
    // The tables are read from the slide's own tree.
    pugi::xml_document* document = NewDocument();
    if (!document) return VK_ERR_NO_MEMORY;
    PpxUnZip_LoadXmlPart(&view->package, p, slide->path, document);
    // Attached to the slide before the tables are collected, so if that throws, the tree is still
    // freed with the slide.
    slide->document = document;
    Pptx_ReadPartRoot(slide, "sld");
    // Set just for the collecting, since the slide's document is deleted right after.
    view->currentSlide = slide;
    PptxView_CollectSlidePlaceholders(view, slide);
    view->currentSlide = nullptr;
    delete slide->document;
    slide->document = nullptr;
    Pptx_ReadPartRoot(slide, "sld");
    // If no tables were made, the next slide of this layout collects from its own tree.
    if (slide->placeholders) layoutTables.emplace(slide->layoutIndex, k);
  }
  return VK_SUCCESS;
}

}  // namespace

// Reads the slide parts once for all callers that share this record. A status of 0 means not read
// yet; anything else is the final answer, and a failure is kept as well, so later callers get it
// without a second try.
int Pptx_ReadSlideParts(PpxArchive* package, PptxPresentation* presentation, PptxPartsOnce* once) {
  if (!package || !presentation || !once) return VK_ERR_INVALID_PARAMETER;
  // Acquire: a status seen here comes with the parts read before it.
  int32_t known = once->status.load(std::memory_order_acquire);
  if (known != 0) return known;
  std::lock_guard<std::mutex> lock(once->lock);
  // Asked again under the lock, as another thread may have done the reading while this one waited.
  // Relaxed is enough here because the mutex orders the accesses.
  known = once->status.load(std::memory_order_relaxed);
  if (known != 0) return known;
  PptxView view;
  PptxView_Init(&view, package->stream, presentation, &presentation->partsRequest);
  view.package = *package;
  int status = VK_SUCCESS;
  try {
    status = ReadSlideParts(&view);
  } catch (...) {
    status = VK_ERR_FORMAT;
  }
  *package = view.package;
  // The package has gone back to the caller; emptying the view's copy keeps PptxView_Release from
  // letting go of it.
  view.package = PpxArchive{VK_INVALID_RHANDLE, nullptr, nullptr};
  PptxView_Release(&view);
  // Stored last, with release, so a thread that sees the status without taking the lock also sees
  // the parts.
  once->status.store(status, std::memory_order_release);
  return status;
}

int Pptx_ParseForInfo(PpxArchive* package, const PptxRenderRequest* request, int32_t* width, int32_t* height,
                      int32_t* pageCount, int32_t* bitsPerPixel, PptxPresentation* presentation) {
  if (!package || package->stream == VK_INVALID_RHANDLE) return 0;
  *width = *height = *pageCount = 0;
  *bitsPerPixel = 24;
  PptxView view;
  // The view works on a copy of the package, which is handed back at the end with whatever the
  // reading changed in it.
  PptxView_Init(&view, package->stream, presentation, request);
  view.package = *package;
  // Kept in the presentation because Pptx_ReadSlideParts later sets up its own view from it.
  presentation->partsRequest = request ? *request : PptxRenderRequest{0, 0, 0, 1, 96, 96, 0};
  int status = VK_SUCCESS;
  try {
    V_RedirectedSeek(package->stream, 0, VK_SEEK_END);
    V_RedirectedSeek(package->stream, 0, VK_SEEK_SET);
    // Every part of a small package is read by this parse: one read of the
    // file rather than a seek for each part.
    PpxArchive_ReadIntoMemory(&view.package, kPptxInMemoryLimit);
    // A package whose directory cannot be read is damaged, not empty.
    status = PpxUnZip_ReadDirectory(&view.package, presentation);
    if (status == VK_SUCCESS) {
      Pptx_ReadRelationships(&view.package, presentation, "", "", &presentation->packageRelationships,
                             &presentation->packageRelationshipCount);
      // Without the package's own relationships the main part cannot be found.
      if (!presentation->packageRelationships) status = VK_ERR_FORMAT;
    }
    if (status == VK_SUCCESS) status = PptxView_LoadPresentationParts(&view, request ? request->includeHidden : 0);
    if (status == VK_SUCCESS) {
      *pageCount = presentation->slideCount;
      // A custom size is rounded to the nearest pixel, while the slide's own size drops the
      // fraction in Pptx_EmuToPixels. The area check below multiplies in 64 bits, as two large
      // sides would overflow 32.
      if (view.customSize) {
        *width = static_cast<int32_t>(view.xResolution * view.width + 0.5);
        *height = static_cast<int32_t>(view.yResolution * view.height + 0.5);
      } else {
        *width = Pptx_EmuToPixels(presentation->slideCx, view.xResolution);
        *height = Pptx_EmuToPixels(presentation->slideCy, view.yResolution);
      }
      // Refused before any bitmap is made: nothing to draw, or more pixels
      // than a page may have.
      if (*width < 1 || *height < 1 ||
          static_cast<int64_t>(*width) * static_cast<int64_t>(*height) > VK_FILEHOST_MAX_PIXELS)
        status = VK_ERR_FORMAT;
    }
  } catch (...) {
    status = VK_ERR_FORMAT;
  }
  *package = view.package;
  view.package = PpxArchive{VK_INVALID_RHANDLE, nullptr, nullptr};
  PptxView_Release(&view);
  return status;
}

// Frees everything the presentation holds but not the structure itself, which is reset at the end,
// so a second call finds nothing to free. It also serves a presentation whose loading stopped
// partway.
void PptxPresentation_Free(PptxPresentation* p) {
  if (!p) return;
  PpxUnZip_FreeDirectory(p);
  // The part and theme records borrow their paths from relationship texts; the frees further down
  // do not read those paths.
  Pptx_FreeRelationships(p->packageRelationships, p->packageRelationshipCount);
  Pptx_FreeRelationships(p->relationships, p->relationshipCount);
  if (p->slideList) {
    for (int32_t i = 0; i < p->slideListCount; ++i) {
      Pptx_FreeText(p->slideList[i].slideId);
      Pptx_FreeText(p->slideList[i].relationshipId);
    }
    V_LocalFree(p->slideList, VK_SRC);
  }
  // Slides listed twice are passed over by FreePart, so each shared document, relationship list
  // and table set goes once.
  FreeParts(p->slides, p->slideCount);
  FreeParts(p->masters, p->masterCount);
  FreeParts(p->layouts, p->layoutCount);
  if (p->themes) {
    for (int32_t i = 0; i < p->themeCount; ++i) {
      Pptx_FreeRelationships(p->themes[i].relationships, p->themes[i].relationshipCount);
      delete p->themes[i].document;
    }
    V_LocalFree(p->themes, VK_SRC);
  }
  Pptx_FreeRelationships(p->tableStylesRelationships, p->tableStylesRelationshipCount);
  delete p->tableStylesDocument;
  delete p->document;
  *p = PptxPresentation{};
}
