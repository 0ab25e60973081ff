// The section dispatcher that reads a whole DXF file into a vector drawing,
// the reader's lifecycle, the TABLES dispatcher and the colour table.
#include <atomic>
#include <cstring>

#include "vkdrw.h"
#include "dxf.h"

namespace vfdxf {

namespace {

// DXF colour numbers as 0xRRGGBB; entries 0 and 7 follow the background.
const uint32_t kColours[256] = {
    0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0x000000,
    0x7F7F7F, 0x7F7F7F, 0xFF0000, 0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F,
    0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00, 0xFF9F7F, 0xA52900, 0xA56752,
    0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F,
    0xA55200, 0xA57C52, 0x7F3F00, 0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13,
    0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152, 0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226,
    0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00, 0x7F7F3F,
    0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500, 0x91A552,
    0x5F7F00, 0x6F7F3F, 0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F,
    0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00, 0x394C26, 0x132600, 0x1C2613,
    0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26,
    0x092600, 0x172613, 0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F,
    0x004C00, 0x264C26, 0x002600, 0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567,
    0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x132617, 0x00FF7F, 0x7FFFBF,
    0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613, 0x13261C,
    0x00FFBF, 0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F, 0x004C39, 0x264C42,
    0x00261C, 0x132621, 0x00FFFF, 0x7FFFFF, 0x00A5A5, 0x52A5A5, 0x007F7F, 0x3F7F7F,
    0x004C4C, 0x264C4C, 0x002626, 0x132626, 0x00BFFF, 0x7FDFFF, 0x007CA5, 0x5291A5,
    0x005F7F, 0x3F6F7F, 0x00394C, 0x26424C, 0x001C26, 0x132126, 0x007FFF, 0x7FBFFF,
    0x0052A5, 0x527CA5, 0x003F7F, 0x3F5F7F, 0x00264C, 0x26394C, 0x001326, 0x131C26,
    0x003FFF, 0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F, 0x3F4F7F, 0x00134C, 0x262F4C,
    0x000926, 0x131726, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F,
    0x00004C, 0x26264C, 0x000026, 0x131326, 0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5,
    0x1F007F, 0x4F3F7F, 0x13004C, 0x2F264C, 0x090026, 0x171326, 0x7F00FF, 0xBF7FFF,
    0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39264C, 0x130026, 0x1C1326,
    0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C,
    0x1C0026, 0x211326, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F,
    0x4C004C, 0x4C264C, 0x260026, 0x261326, 0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291,
    0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x261321, 0xFF007F, 0xFF7FBF,
    0xA50052, 0xA5527C, 0x4F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x26131C,
    0xFF003F, 0xFF7F9F, 0xA50029, 0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F,
    0x260009, 0x261317, 0x545454, 0x767676, 0x989898, 0xBABABA, 0xDCDCDC, 0xFFFFFF,
};

// Shared by every reader in the process. Relaxed order is enough because the flag stands alone: no
// other data is published through it.
std::atomic<bool> gDarkBackground{false};

template <typename T>
int Create(T** out) {
  // Turns an exception from new or from the constructor into a status, so that ReadDrawing can
  // chain these calls. On failure *out keeps its former value.
  try {
    *out = new T();
    return kOk;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

template <typename T>
void Destroy(T** p) {
  // Deleting null does nothing, and the pointer is nulled afterwards, so a store may be destroyed
  // twice. That happens when ReadDrawing has released the stores and ReleaseReader runs later.
  delete *p;
  *p = nullptr;
}

// A section the dispatcher does not read: its groups up to ENDSEC.
int SkipSection(DxfLineReader* lr) {
  DxfGroup g;
  for (;;) {
    const int st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code == 0 && SameText(g.text, "ENDSEC")) return kOk;
    // An empty code 0 group with nothing left in the buffer or the file means the input ended
    // before ENDSEC. Without this test the loop could go on for ever if such groups kept coming
    // back with kOk.
    if (g.code == 0 && g.text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0) return VK_ERR_FORMAT;
  }
}

void ConvertExtents(DxfReader* reader) {
  // Var returns a reference, so both corners are converted in place and later readers of the
  // header see the converted values.
  const int from = InsUnitsToVectorUnit(reader->header->Var("$INSUNITS").i16);
  ConvertPointUnits(reader, &reader->header->Var("$EXTMIN").p, from, 4);
  ConvertPointUnits(reader, &reader->header->Var("$EXTMAX").p, from, 4);
}

// Reads the body of a section whose name the caller has already taken. A successful branch has to
// leave the line reader past ENDSEC, because ReadDrawing next accepts just a comment, SECTION or
// EOF.
int ReadSection(DxfReader* reader, const char* name) {
  DxfLineReader* lr = &reader->lineReader;
  int st;
  if (SameText(name, "HEADER")) {
    st = ReadHeaderSection(reader);
    // Copied into the reader because the header store is destroyed at the end of the read. This is
    // done before st is looked at, so a header that failed part way still hands over its version
    // text.
    reader->versionText = reader->header->Var("$ACADVER").text;
    if (DrawingUnitsOption(reader)) ConvertExtents(reader);
    return st;
  }
  if (SameText(name, "CLASSES")) return ReadClassesSection(reader);
  if (SameText(name, "TABLES")) return ReadTablesSection(reader);
  if (SameText(name, "BLOCKS")) {
    // An empty layer table means that TABLES was absent, came later or held no layers. Layer zero
    // is made first so that the blocks' entities have a layer to refer to. ENTITIES repeats the
    // test because a file may have no BLOCKS section.
    if (reader->layerTable->entries.empty()) {
      st = MakeLayerZero(reader);
      if (st != kOk) return st;
    }
    ScanLayouts(reader);  // its status is not used
    return ReadBlocksSection(reader);
  }
  if (SameText(name, "ENTITIES")) {
    // These inserts named blocks that were not defined when they were read. They are placed here,
    // before the section's own entities are added.
    st = PlacePendingInserts(reader);
    if (st != kOk) return st;
    if (reader->layerTable->entries.empty()) {
      st = MakeLayerZero(reader);
      if (st != kOk) return st;
    }
    reader->entityPass = 0;
    st = ReadEntitiesSection(reader);
    // Set whether or not the section was read without error. The viewports follow because they
    // show the model space, which has to be in the drawing by then; they are left out after a
    // failure.
    reader->entityPass = 3;
    if (st == kOk) st = PlaceViewports(reader);
    return st;
  }
  if (SameText(name, "THUMBNAILIMAGE")) {
    DxfGroup g;
    // The pictures's data groups are dropped. The first code 0 group is taken as the end of the
    // section, whatever its text.
    do {
      st = ReadGroup(lr, &g);
      if (st != kOk) return st;
    } while (g.code != 0);
    return kOk;
  }
  if (SameText(name, "OBJECTS")) return ReadObjectsSection(reader);
  // Sections of later versions such as ACDSDATA: passed over to their
  // ENDSEC rather than failing the file.
  return SkipSection(lr);
}

}  // namespace

// Gives the colour with red in the low byte, the reverse of the table's order. Index 30 is
// 0xFF7F00 in the table and comes back as 0x007FFF.
uint32_t ColourOfIndex(int16_t index) {
  uint32_t rgb;
  const bool dark = gDarkBackground.load(std::memory_order_relaxed);
  // Anything outside the table, such as 256 or a negative number, is drawn as entry 7, the colour
  // that contrasts with the background: black on light, white on dark.
  if (index < 0 || index > 255) index = 7;
  if (index == 0) rgb = dark ? 0x000000 : 0xFFFFFF;
  else if (index == 7) rgb = dark ? 0xFFFFFF : 0x000000;
  else rgb = kColours[index];
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

void SetDarkBackground(bool dark) { gDarkBackground.store(dark, std::memory_order_relaxed); }

// An option of the host's load record, so it is false for an info-only read or when no options
// were handed over. Options, when present, must be at least 16 bytes long, as byte 15 is read.
bool DrawingUnitsOption(const DxfReader* reader) {
  if (reader->infoOnly || !reader->loadRecord || !reader->loadRecord->Options) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(reader->loadRecord->Options);
  return (bytes[15] & 0x10) != 0;
}

// Nulls the store pointers without deleting what they point to. It is for a new reader or one
// whose stores are already released; ReleaseReader keeps that order.
void InitReader(DxfReader* reader) {
  reader->header = nullptr;
  reader->classes = nullptr;
  reader->vportTable = reader->viewTable = reader->ucsTable = reader->appidTable = reader->dimstyleTable = nullptr;
  reader->ltypeTable = nullptr;
  reader->layerTable = nullptr;
  reader->styleTable = nullptr;
  reader->blockRecordTable = nullptr;
  reader->blocks = nullptr;
  reader->currentBlock = reader->modelSpaceBlock = nullptr;
  reader->defaultLayer = nullptr;
  reader->pointBuffer.clear();
  reader->pendingInserts.clear();
  reader->blockRefs.clear();
  reader->layouts.clear();
  reader->images.clear();
  reader->chosenLayout = nullptr;
  reader->layoutCount = reader->paperLayoutCount = 0;
  reader->groupObjectCount = 0;
  CloseLineReader(&reader->lineReader);
}

static void ReleaseStores(DxfReader* reader) {
  // The pointers into the stores are dropped along with the stores, so that none is left dangling
  // for the next read. lastLayer, for one, caches an entry of the layer table.
  reader->chosenLayout = nullptr;
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<PendingInsert>().swap(reader->pendingInserts);
  reader->blockRefs.clear();
  reader->currentBlock = reader->modelSpaceBlock = nullptr;
  reader->defaultLayer = nullptr;
  reader->lastLayer = nullptr;
  Destroy(&reader->blocks);
  Destroy(&reader->blockRecordTable);
  Destroy(&reader->dimstyleTable);
  Destroy(&reader->appidTable);
  Destroy(&reader->ucsTable);
  Destroy(&reader->viewTable);
  Destroy(&reader->styleTable);
  Destroy(&reader->layerTable);
  Destroy(&reader->ltypeTable);
  Destroy(&reader->vportTable);
  Destroy(&reader->classes);
  Destroy(&reader->header);
}

// Frees what outlives a single read as well, namely the point buffer, the viewports and the
// measuring engine, and leaves the reader ready for another ReadDrawing.
void ReleaseReader(DxfReader* reader) {
  ReleaseStores(reader);
  std::vector<VecPoint>().swap(reader->pointBuffer);
  CloseLineReader(&reader->lineReader);
  std::vector<DxfViewport>().swap(reader->viewports);
  if (reader->measureEngine) V_Drw_Destroy(reader->measureEngine);
  // InitReader does not touch this pointer, so it is nulled here; ReadDrawing makes a new engine
  // when it finds null.
  reader->measureEngine = nullptr;
  InitReader(reader);
}

// Each table reader has to consume its table through ENDTAB, since the loop then expects TABLE or
// ENDSEC and fails the file on anything else.
int ReadTablesSection(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfGroup g;
  for (;;) {
    int st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code != 0) return VK_ERR_FORMAT;
    if (SameText(g.text, "ENDSEC")) return kOk;
    if (!SameText(g.text, "TABLE")) return VK_ERR_FORMAT;
    st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    // A table without a name is passed over, as is one with an unknown name below; neither fails
    // the file.
    if (g.code != 2) {
      st = SkipToEndTab(lr, "ENDTAB");
    } else if (SameText(g.text, "APPID")) {
      st = ReadAppidTable(reader);
    } else if (SameText(g.text, "BLOCK_RECORD")) {
      st = ReadBlockRecordTable(reader);
    } else if (SameText(g.text, "DIMSTYLE")) {
      st = ReadDimstyleTable(reader);
    } else if (SameText(g.text, "LAYER")) {
      st = ReadLayerTable(reader);
    } else if (SameText(g.text, "LTYPE")) {
      st = ReadLtypeTable(reader);
    } else if (SameText(g.text, "STYLE")) {
      st = ReadStyleTable(reader);
    } else if (SameText(g.text, "UCS")) {
      st = ReadUcsTable(reader);
    } else if (SameText(g.text, "VIEW")) {
      st = ReadViewTable(reader);
    } else if (SameText(g.text, "VPORT")) {
      st = ReadVportTable(reader);
    } else {
      st = SkipToEndTab(lr, "ENDTAB");
    }
    if (st != kOk) return st;
  }
}

// Runs the whole read: resets the per-read state, creates the stores, dispatches sections until
// EOF, then finishes the drawing. The store pointers must be null on entry, as InitReader or an
// earlier read leaves them, or the old stores would leak. The stores live for this call alone,
// while versionText and the measuring engine stay with the reader.
int ReadDrawing(DxfReader* reader, VecDrawing* vector, VKRHANDLE file) {
  if (!reader || !vector) return VK_ERR_INVALID_PARAMETER;
  try {
    OpenLineReader(&reader->lineReader, file);
    reader->vector = vector;
    reader->pointBuffer.clear();
    reader->extentsValid = reader->limitsValid = 0;
    reader->versionText.clear();
    reader->vectorLayersAdded = reader->vectorGroupsAdded = 0;
    reader->entityPass = 0;
    reader->spaceMode = 0;
    reader->inChosenLayout = 0;
    reader->viewports.clear();
    // Made once and kept for later reads. A failure can return directly, because no store exists
    // yet.
    if (!reader->measureEngine) {
      const int e = V_Drw_Create(V_Drw_GetDefaultEngine(), &reader->measureEngine);
      if (e != kOk) return e;
      reader->engineDpi = (int32_t)reader->measureEngine->GetDpi();
      if (reader->engineDpi <= 0) reader->engineDpi = 96;
    }
    // The first failure skips the remaining Create calls and the section loop, and ReleaseStores
    // then frees the stores that were made.
    int st = Create(&reader->header);
    if (st == kOk) st = Create(&reader->classes);
    if (st == kOk) st = Create(&reader->vportTable);
    if (st == kOk) st = Create(&reader->ltypeTable);
    if (st == kOk) st = Create(&reader->layerTable);
    if (st == kOk) st = Create(&reader->styleTable);
    if (st == kOk) st = Create(&reader->viewTable);
    if (st == kOk) st = Create(&reader->ucsTable);
    if (st == kOk) st = Create(&reader->appidTable);
    if (st == kOk) st = Create(&reader->dimstyleTable);
    if (st == kOk) st = Create(&reader->blockRecordTable);
    if (st == kOk) st = Create(&reader->blocks);

    DxfLineReader* lr = &reader->lineReader;
    bool ended = false;
    DxfGroup g;
    while (st == kOk && !ended) {
      st = ReadGroup(lr, &g);
      if (st != kOk) break;
      // Code 999 is a DXF comment, allowed between sections.
      if (g.code == 999) continue;
      if (g.code != 0) {
        st = VK_ERR_FORMAT;
      } else if (SameText(g.text, "EOF")) {
        // The one way out of the loop with kOk: a file has to end in an EOF group to count as
        // read.
        ended = true;
      } else if (SameText(g.text, "SECTION")) {
        st = ReadGroup(lr, &g);
        // One comment may stand between SECTION and its name.
        if (st == kOk && g.code == 999) st = ReadGroup(lr, &g);
        if (st != kOk) break;
        if (g.code != 2) {
          st = VK_ERR_FORMAT;
          break;
        }
        char name[kLineMax];
        std::memcpy(name, g.text, sizeof(name));
        st = ReadSection(reader, name);
      } else {
        st = VK_ERR_FORMAT;
      }
    }
    // The view settings and layers are finished only after the whole file was read without error.
    if (st == kOk) {
      V_VecSetParallelogram(vector, nullptr, nullptr);
      V_VecSetOrigin(vector, nullptr);
      V_VecSetCamera(vector, nullptr);
      if (!reader->infoOnly) {
        st = MarkLockedLayers(reader);
        VecLayer active;
        // A drawing that already has an active layer keeps it. Otherwise the first layer is made
        // active, provided there is one.
        if (st == kOk && V_VecGetLayerCount(vector) > 0 &&
            V_VecGetActiveLayer(vector, &active) == VK_ERR_VEC_NO_LAYER) {
          VecLayer first;
          st = V_VecGetLayerByIndex(vector, 0, &first);
          if (st == kOk) st = V_VecSetActiveLayer(vector, &first);
        }
      }
    }
    // Reached after success and failure alike, since errors in the loop break out instead of
    // returning.
    ReleaseStores(reader);
    return st;
  } catch (...) {
    // No exception leaves this function: whatever was thrown, the stores are freed and the caller
    // gets a status.
    ReleaseStores(reader);
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace vfdxf
