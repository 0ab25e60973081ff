// The LAYER table: each entry becomes a layer of the vector drawing.
#include <cstring>

#include "table.h"

namespace vfdxf {

// Reads a value only for codes 5, 105 and 100. When handled comes back false the value still waits
// in the reader, and the caller has to read it before the next code.
int ReadCommonTableGroup(DxfLineReader* lr, int32_t code, TextPool* pool, DxfCommonTexts* common, bool* handled) {
  *handled = true;
  switch (code) {
    case 5: return ReadTextValue(lr, code, pool, &common->handle);
    case 105: return ReadTextValue(lr, code, pool, &common->dimHandle);
    case 100: return ReadTextValue(lr, code, pool, &common->subclass);
    default: *handled = false; return kOk;
  }
}

const char* LayerText(const DxfReader* reader, uint32_t ref) { return reader->layerTable->texts.Get(ref); }

int AddLayerToDrawing(DxfReader* reader, DxfLayerEntry* entry) {
  VecLayerDesc desc;
  std::memset(&desc, 0, sizeof(desc));
  desc.uStructSize = sizeof(VecLayerDesc);
  std::strncpy(desc.name, LayerText(reader, entry->name), sizeof(desc.name) - 1);
  desc.visible = 1;
  if (entry->colour < 0 || (entry->flags & 1)) {
    desc.visible = 0;
    entry->colour = (int16_t)-entry->colour;
  }
  // A full drawing does not stop the table: the entry stays, marked notAdded, and reading goes on.
  if (reader->vectorLayersAdded >= kMaxVectorLayers) {
    entry->notAdded = 1;
    return kOk;
  }
  // The kernel refuses a name it holds already: the entry is then a
  // duplicate and its entities are not drawn.
  const int st = V_VecAddLayerA(reader->vector, &desc, &entry->vectorLayer, 0);
  if (st == VK_ERR_VEC_LAYER_NAME_TAKEN || st == VK_VEC_STEP_SKIPPED) {
    entry->notAdded = 1;
    return kOk;
  }
  if (st != kOk) return st;
  reader->vectorLayersAdded++;
  if (SameText(desc.name, "0")) {
    reader->defaultLayer = entry;
    const int a = V_VecSetActiveLayer(reader->vector, &entry->vectorLayer);
    return a == VK_VEC_STEP_SKIPPED ? kOk : a;
  }
  return kOk;
}

int ReadLayerTable(DxfReader* reader) {
  auto* table = reader->layerTable;
  DxfLineReader* lr = &reader->lineReader;
  return ReadTable(
      reader, table, "LAYER",
      [&](DxfLayerEntry& e, int32_t code) -> int {
        switch (code) {
          case 2: return ReadTextValue(lr, code, &table->texts, &e.name);
          case 6: return ReadTextValue(lr, code, &table->texts, &e.lineTypeName);
          case 70: return ReadValue(lr, code, &e.flags, sizeof(e.flags));
          case 62: return ReadValue(lr, code, &e.colour, sizeof(e.colour));
          default: return ReadValue(lr, code, nullptr, 0);
        }
      },
      [&](DxfLayerEntry& e) { return AddLayerToDrawing(reader, &e); });
}

int MakeLayerZero(DxfReader* reader) {
  auto* table = reader->layerTable;
  try {
    table->entries.emplace_back();
    DxfLayerEntry& e = table->entries.back();
    e.name = table->texts.Add("0");
    e.colour = 7;
    // The map holds indexes into entries, so the new entry is the last one. In an empty table it
    // gets index 0, the one FindLayer falls back to.
    table->byName.emplace("0", table->entries.size() - 1);
    return AddLayerToDrawing(reader, &e);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

int MarkLockedLayers(DxfReader* reader) {
  for (DxfLayerEntry& e : reader->layerTable->entries) {
    // Entries that were not added have no layer of their own to lock. Bit 4 of the flags marks a
    // locked layer, so flags 5 qualify and flags 1 do not.
    if (e.notAdded || !(e.flags & 4)) continue;
    VecLayerDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.uStructSize = sizeof(VecLayerDesc);
    // The whole descriptor is fetched first, so that writing it back changes the lock alone.
    int st = V_VecGetLayerA(reader->vector, &e.vectorLayer, &desc);
    if (st != kOk) return st;
    desc.locked = 1;
    st = V_VecSetLayerA(reader->vector, &e.vectorLayer, &desc);
    // Freed before the result is checked, so that a failed write releases it too.
    V_VecFreeLayerA(&desc);
    if (st != kOk) return st;
  }
  return kOk;
}

int FindLayer(DxfReader* reader, const char* name, DxfLayerEntry** entry) {
  auto* table = reader->layerTable;
  *entry = nullptr;
  if (!table || table->entries.empty()) return VK_ERR_VEC_NO_LAYER;
  // The last answer is reused only for exactly the same spelling and an unchanged entry count.
  // Once an entry has been added, the name is looked up afresh.
  if (reader->lastLayer && reader->lastLayerTableSize == table->entries.size() && reader->lastLayerName == name) {
    *entry = reader->lastLayer;
    return kOk;
  }
  // An unknown name gives the first entry and no error; only a missing or empty table ends in
  // VK_ERR_VEC_NO_LAYER.
  const auto it = table->byName.find(LowerName(name));
  *entry = &table->entries[it == table->byName.end() ? 0 : it->second];
  try {
    reader->lastLayerName = name;
    reader->lastLayer = *entry;
    reader->lastLayerTableSize = table->entries.size();
  } catch (...) {
    // Copying the name can throw. Clearing lastLayer switches the half-written cache off, while
    // the entry already found is still returned.
    reader->lastLayer = nullptr;
  }
  return kOk;
}

}  // namespace vfdxf
