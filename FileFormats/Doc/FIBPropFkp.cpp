// Formatted disk pages: the CHPX and PAPX bin tables, the next exception in
// file order, the one-page CHPX cache and the run list with its map.
#include <algorithm>
#include <cstring>

#include "FIBProp.h"
#include "FIBPropStream.h"

using namespace docread;

namespace {

int32_t ReadBinTable(DocReader* reader, int pair, DocBinTable* table) {
  const uint32_t lcb = reader->fib.lcb(pair);
  *table = DocBinTable{};
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 8 : 0;
  if (n < 1) return VK_SUCCESS;
  const VKRHANDLE h = reader->tableStream;
  const int64_t end = V_RedirectedSeek(h, 0, VK_SEEK_END);
  // Both arrays must lie in the table stream before anything is allocated.
  if (end < 0 || static_cast<int64_t>(reader->fib.fc(pair)) + 8 * n + 4 > end) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  table->fcs = static_cast<uint32_t*>(Alloc(4 * static_cast<size_t>(n + 1), &status));
  table->pns = table->fcs ? static_cast<uint32_t*>(Alloc(4 * static_cast<size_t>(n), &status)) : nullptr;
  if (table->pns && SeekTo(h, reader->fib.fc(pair)) && ReadExact(h, table->fcs, 4 * static_cast<uint32_t>(n + 1)) &&
      ReadExact(h, table->pns, 4 * static_cast<uint32_t>(n))) {
    table->count = static_cast<int32_t>(n);
    return VK_SUCCESS;
  }
  Free(table->fcs);
  Free(table->pns);
  *table = DocBinTable{};
  return status != VK_SUCCESS ? status : VK_ERR_FILE_READ;
}

uint32_t PageNumber(const DocBinTable& table, int32_t page) { return table.pns[page] & 0x3FFFFF; }

// Reads page `number` into cache unless it holds it; the stream keeps its position.
int32_t CachedPage(VKRHANDLE h, uint32_t number, DocPageCache* cache) {
  if (cache->handle == h && cache->number == static_cast<int32_t>(number)) return VK_SUCCESS;
  const int64_t position = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  const bool read = SeekTo(h, static_cast<int64_t>(number) * kDocFkpSize) && ReadExact(h, cache->page, kDocFkpSize);
  V_RedirectedSeek(h, position, VK_SEEK_SET);
  if (!read) {
    cache->handle = VK_INVALID_RHANDLE;
    return VK_ERR_FILE_READ;
  }
  cache->handle = h;
  cache->number = static_cast<int32_t>(number);
  return VK_SUCCESS;
}

// Moves the cursor to the page of its next entry; false past the last page.
bool NextPosition(DocBinTable* table) {
  if (table->index == table->pageEntries) {
    if (table->pageEntries != 0) ++table->page;
    table->index = 0;
  }
  return table->page < table->count;
}

// The CHPX at run `index` of a page; -7 when its offsets leave the page.
int32_t ChpxFromPage(const uint8_t* page, uint32_t index, DocChpxRecord* out) {
  const uint32_t crun = page[kDocFkpSize - 1];
  if (index >= crun || 4 * (crun + 1) + index >= kDocFkpSize - 1) return VK_ERR_FILE_READ;
  out->length = 0;
  out->fcFirst = U32(page + 4 * index);
  out->fcLim = U32(page + 4 * (index + 1));
  const uint32_t b = page[4 * (crun + 1) + index];
  if (b == 0) return VK_SUCCESS;
  const uint32_t cb = page[2 * b];
  if (cb == 0 || 2 * b + cb >= kDocFkpSize - 1) return VK_SUCCESS;
  out->length = static_cast<uint16_t>(cb);
  std::memcpy(out->grpprl, page + 2 * b + 1, cb);
  return VK_SUCCESS;
}

}  // namespace

int32_t FIBProp_ReadNextPapx(DocReader* reader, DocBinTable* table, DocPapxRecord* out) {
  if (!reader || !table || !out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof *out);
  if (!NextPosition(table)) return VK_ERR_FILE_READ;
  const int32_t status = CachedPage(reader->wordStream, PageNumber(*table, table->page), &reader->papxCache);
  if (status != VK_SUCCESS) return status;
  const uint8_t* page = reader->papxCache.page;
  const uint32_t cpara = page[kDocFkpSize - 1];
  table->pageEntries = static_cast<int32_t>(cpara);
  const uint32_t index = static_cast<uint32_t>(table->index);
  // The offsets and the BX must lie inside the page.
  if (index >= cpara || 4 * (cpara + 1) + 13 * index >= kDocFkpSize - 1) return VK_ERR_FILE_READ;
  out->fcFirst = U32(page + 4 * index);
  out->fcLim = U32(page + 4 * (index + 1));
  const uint32_t o = 2u * page[4 * (cpara + 1) + 13 * index];
  uint32_t start = o + 1, size = 0;
  if (o != 0 && o < kDocFkpSize - 1) {
    const uint32_t cb = page[o];
    if (cb != 0) {
      size = 2 * cb - 1;
    } else if (o + 1 < kDocFkpSize - 1) {
      size = 2u * page[o + 1];
      start = o + 2;
    }
  }
  // A PAPX of cb 1 holds the istd alone.
  if (size >= 1 && start + 2 <= kDocFkpSize - 1) {
    out->istd = U16(page + start);
    const uint32_t length = size >= 2 ? size - 2 : 0;
    if (start + size <= kDocFkpSize - 1) {
      out->length = static_cast<uint16_t>(length);
      std::memcpy(out->grpprl, page + start + 2, length);
    }
  }
  table->lastPage = table->page;
  table->lastIndex = table->index;
  ++table->index;
  return VK_SUCCESS;
}

int32_t FIBProp_GetNextPapx(DocReader* reader, DocBinTable* table, DocPapxRecord* out) {
  return out ? FIBProp_ReadNextPapx(reader, table, out) : VK_SUCCESS;
}

int32_t FIBProp_ReadNextChpx(DocReader* reader, DocBinTable* table, DocChpxRecord* out) {
  if (!reader || !table || !out) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof *out);
  if (!NextPosition(table)) return VK_ERR_FILE_READ;
  const int32_t status = CachedPage(reader->wordStream, PageNumber(*table, table->page), &reader->chpxCache);
  if (status != VK_SUCCESS) return status;
  table->pageEntries = reader->chpxCache.page[kDocFkpSize - 1];
  const int32_t read = ChpxFromPage(reader->chpxCache.page, static_cast<uint32_t>(table->index), out);
  if (read != VK_SUCCESS) return read;
  table->lastPage = table->page;
  table->lastIndex = table->index;
  ++table->index;
  return VK_SUCCESS;
}

int32_t FIBProp_ReadChpx(DocReader* reader, const DocRun* run, DocChpxRecord* out) {
  if (!reader || !run || !out || run->page < 0) return VK_ERR_INVALID_PARAMETER;
  std::memset(out, 0, sizeof *out);
  const int32_t status = CachedPage(reader->wordStream, static_cast<uint32_t>(run->page), &reader->chpxCache);
  return status != VK_SUCCESS ? status : ChpxFromPage(reader->chpxCache.page, run->index, out);
}

int32_t FIBProp_BuildChpxRunMap(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const DocBinTable& table = reader->chpxTable;
  if (table.count < 1) return VK_SUCCESS;
  DocPageCache cache;
  DocRun** link = &reader->runs;
  while (*link) link = &(*link)->next;
  try {
    for (int32_t i = 0; i < table.count; ++i) {
      const int32_t answer = Doc_CallStatusCallback(reader->status);
      if (answer != VK_SUCCESS) return answer;
      const uint32_t number = PageNumber(table, i);
      const int32_t status = CachedPage(reader->wordStream, number, &cache);
      if (status != VK_SUCCESS) return status;
      const uint32_t crun = cache.page[kDocFkpSize - 1];
      for (uint32_t j = 0; j < crun; ++j) {
        if (4 * (crun + 1) + j > kDocFkpSize - 1 || 4 * (j + 1) > kDocFkpSize - 1) return VK_ERR_FILE_READ;
        int32_t allocated = VK_SUCCESS;
        auto* run = static_cast<DocRun*>(Alloc(sizeof(DocRun), &allocated));
        if (!run) return allocated;
        *run = DocRun{U32(cache.page + 4 * j), U32(cache.page + 4 * (j + 1)), j, static_cast<int32_t>(number), nullptr};
        *link = run;
        link = &run->next;
        ++reader->runCount;
        reader->runMap.emplace_back(run->fcLim, run);
      }
    }
    // Ordered by fcLim; of equal keys the first read stays.
    std::stable_sort(reader->runMap.begin(), reader->runMap.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    reader->runMap.erase(std::unique(reader->runMap.begin(), reader->runMap.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; }),
                         reader->runMap.end());
  } catch (...) {
    return Doc_ReportAllocationFailure(sizeof(std::pair<uint32_t, DocRun*>) * (reader->runCount + 1));
  }
  reader->runCursor = reader->runs;
  return VK_SUCCESS;
}

const DocRun* DocReader_FindRun(const DocReader* reader, uint32_t fc) {
  if (!reader) return nullptr;
  const auto it = std::upper_bound(reader->runMap.begin(), reader->runMap.end(), fc,
                                   [](uint32_t value, const auto& entry) { return value < entry.first; });
  return it == reader->runMap.end() ? nullptr : it->second;
}

int32_t FIBProp_ReadChpxBinTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const int32_t status = ReadBinTable(reader, kFibPlcfBteChpx, &reader->chpxTable);
  if (status != VK_SUCCESS) return status;
  int32_t allocated = VK_SUCCESS;
  reader->chpx = static_cast<DocChpxRecord*>(Alloc(sizeof(DocChpxRecord), &allocated));
  if (!reader->chpx) return allocated;
  FIBProp_ReadNextChpx(reader, &reader->chpxTable, reader->chpx);
  const int32_t built = FIBProp_BuildChpxRunMap(reader);
  reader->runCursor = reader->runs;
  return built;
}

int32_t FIBProp_ReadPapxBinTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const int32_t status = ReadBinTable(reader, kFibPlcfBtePapx, &reader->papxTable);
  if (status != VK_SUCCESS) return status;
  int32_t allocated = VK_SUCCESS;
  reader->papx = static_cast<DocPapxRecord*>(Alloc(sizeof(DocPapxRecord), &allocated));
  if (!reader->papx) return allocated;
  FIBProp_ReadNextPapx(reader, &reader->papxTable, reader->papx);
  return VK_SUCCESS;
}

void FIBProp_FreeChpxBinTable(DocReader* reader) {
  if (!reader) return;
  Free(reader->chpxTable.fcs);
  Free(reader->chpxTable.pns);
  Free(reader->chpx);
  reader->chpxTable = DocBinTable{};
  reader->chpx = nullptr;
}

void FIBProp_FreePapxBinTable(DocReader* reader) {
  if (!reader) return;
  Free(reader->papxTable.fcs);
  Free(reader->papxTable.pns);
  Free(reader->papx);
  reader->papxTable = DocBinTable{};
  reader->papx = nullptr;
}
