// The cell map of a sheet, its XML cell reader, shared formulas, cell values
// and shared strings.
#include <pugixml.hpp>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>

#include "ChartReaders.h"
#include "FormulaTypes.h"
#include "XlsxCells.h"
#include "XlsxModel.h"
#include "XlsxRowBatches.h"
#include "XlsxStyles.h"
#include "XlsxUnZip.h"
#include "XlsxView.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "Xlsb/XlsbReader.h"

namespace xlsx_sheet_cells_detail {

char* CopyText(const char* text) { return text ? XlsxStrDup(text) : nullptr; }

void FreeRichText(XlsxRichString** rich) {
  if (!*rich) return;
  XlsxRichString::Clear(*rich);
  V_ResourceRemove(VK_RESOURCE_OBJECT, *rich, VK_SRC);
  V_LocalFree(*rich, VK_SRC);
  *rich = nullptr;
}

void FreeSharedFormula(XlsxSharedFormula* entry) {
  XlsxStrFree(&entry->text);
  if (entry->range) {
    ChartMem_Free(entry->range->sheet);
    delete entry->range;
    entry->range = nullptr;
  }
}

// The references' column letters, A = 1.
void ColumnLetters(uint32_t column, char* out) {
  char reversed[8];
  int n = 0;
  while (column > 0 && n < 7) {
    reversed[n++] = static_cast<char>('A' + (column - 1) % 26);
    column = (column - 1) / 26;
  }
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = 0;
}

struct SheetDataRange {
  uint32_t firstRow = 1, lastRow = 1, firstColumn = 1, lastColumn = 1;
  bool started = false;
  void Start(uint32_t row, uint32_t column) {
    firstRow = lastRow = row;
    firstColumn = lastColumn = column;
    started = true;
  }
  bool Holds(uint32_t row, uint32_t column) const {
    return started && firstRow <= row && row <= lastRow && firstColumn <= column && column <= lastColumn;
  }
  void Extend(uint32_t row, uint32_t column) {
    if (!started) return Start(row, column);
    if (row < firstRow) firstRow = row;
    if (row > lastRow) lastRow = row;
    if (column < firstColumn) firstColumn = column;
    if (column > lastColumn) lastColumn = column;
  }
};

bool IsPlain(const XlsxWorkbook* workbook, int32_t style, int32_t picture, uint32_t background) {
  if (!workbook->styles) return true;
  (void)picture;
  return workbook->styles->IsPlainStyle(style, -1, background) != 0;
}

// "r" with leading line feeds and blanks skipped.
const char* CellReference(const pugi::xml_node& c) {
  const char* r = c.attribute("r").as_string();
  while (*r == ' ' || *r == '\n' || *r == '\r' || *r == '\t') ++r;
  return r;
}

// What the sheet-data loop needs of a `c` element.
using SheetCellParts = XlsxBatchCell;

void ReadSheetCellParts(const pugi::xml_node& c, SheetCellParts* parts) {
  parts->element = c.internal_object();
  bool haveReference = false, haveStyle = false;
  for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    if (name[0] == 'r' && name[1] == 0 && !haveReference) {
      parts->reference = a.value();
      haveReference = true;
    } else if (name[0] == 's' && name[1] == 0 && !haveStyle) {
      parts->style = a.as_int();
      haveStyle = true;
    } else if (name[0] == 't' && name[1] == 0 && !parts->t) {
      parts->t = a;
    }
  }
  while (*parts->reference == ' ' || *parts->reference == '\n' || *parts->reference == '\r' ||
         *parts->reference == '\t')
    ++parts->reference;
  for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    if (name[0] == 'v' && name[1] == 0) {
      if (!parts->v) parts->v = child;
    } else if (name[0] == 'f' && name[1] == 0) {
      if (!parts->f) parts->f = child;
    } else if (name[0] == 'i' && name[1] == 's' && name[2] == 0) {
      if (!parts->is) parts->is = child;
    }
  }
  // The types of text values never read v as a number.
  const char type = parts->t ? parts->t.value()[0] : 0;
  if (parts->v && type != 's' && type != 'b' && type != 'e' && type != 'i') {
    parts->number = parts->v.text().as_double();
    parts->numberRead = true;
  }
}

// XlsxCellNode_IsEmpty over parts already found.
int SheetCellPartsEmpty(const SheetCellParts& parts) {
  if (!parts.v && !parts.is) return 1;
  if (parts.v) return *parts.v.child_value() ? 0 : 1;
  if (parts.is.child("r")) return 0;
  const pugi::xml_node t = parts.is.child("t");
  return (t && *t.child_value()) ? 0 : 1;
}

// An f element that names a formula: its own text, or a share of a block.
bool FormulaToCompute(const pugi::xml_node& f) {
  if (!f) return false;
  if (*f.child_value()) return true;
  return XlsxFormula_SharedIndex(f) >= 0;
}

}  // namespace xlsx_sheet_cells_detail

namespace xlsx_sheet_cells_detail {

// The cell's rare block, made on first need; null without memory.
XlsxCellRare* RareOf(XlsxCell* cell, XlsxCellArena* arena) {
  if (cell->rare && !cell->rare->sharedBlock) return cell->rare;
  const XlsxCellRare* group = cell->rare;  // copied: the cell's own from now on
  XlsxCellRare* rare = nullptr;
  if (arena) {
    try {
      rare = static_cast<XlsxCellRare*>(arena->Allocate(sizeof(XlsxCellRare), alignof(XlsxCellRare)));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    cell->storeBits |= kXlsxCellRareInArena;
  } else {
    rare = new (std::nothrow) XlsxCellRare;
    if (!rare) return nullptr;
    cell->storeBits &= static_cast<uint8_t>(~kXlsxCellRareInArena);
  }
  *rare = group ? *group : XlsxCellRare{nullptr, nullptr, nullptr, -1, 0};
  rare->sharedBlock = 0;
  cell->rare = rare;
  return rare;
}

void FreeFormula(XlsxCell* cell) {
  if (!cell->rare) return;
  if (cell->rare->sharedBlock) {  // the group's: it holds nothing else
    cell->rare = nullptr;
    cell->storeBits &= static_cast<uint8_t>(~(kXlsxCellFormulaInArena | kXlsxCellRareInArena));
    return;
  }
  if (cell->storeBits & kXlsxCellFormulaInArena) cell->rare->formula = nullptr;
  XlsxStrFree(&cell->rare->formula);
  cell->storeBits &= static_cast<uint8_t>(~kXlsxCellFormulaInArena);
}

}  // namespace xlsx_sheet_cells_detail

namespace xlsx_sheet_cells_detail {

template <typename Value>
int SetRare(XlsxCell* cell, Value XlsxCellRare::*field, Value value, XlsxCellArena* arena) {
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  if (!cell->rare ? !value : cell->rare->*field == value) return VK_SUCCESS;
  XlsxCellRare* rare = RareOf(cell, arena);
  if (!rare) return VK_ERR_NO_MEMORY;
  rare->*field = value;
  return VK_SUCCESS;
}

}  // namespace xlsx_sheet_cells_detail

int XlsxCell_SetElement(XlsxCell* cell, pugi::xml_node_struct* element, XlsxCellArena* arena) {
  return xlsx_sheet_cells_detail::SetRare(cell, &XlsxCellRare::element, element, arena);
}

int XlsxCell_SetMergedIndex(XlsxCell* cell, int32_t index, XlsxCellArena* arena) {
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  if (index < 0) index = -1;
  if (!cell->rare ? index < 0 : cell->rare->mergedIndex == index) return VK_SUCCESS;
  XlsxCellRare* rare = xlsx_sheet_cells_detail::RareOf(cell, arena);
  if (!rare) return VK_ERR_NO_MEMORY;
  rare->mergedIndex = index;
  return VK_SUCCESS;
}

int XlsxCell_SetTableDxf(XlsxCell* cell, const XlsxDxf* dxf, XlsxCellArena* arena) {
  return xlsx_sheet_cells_detail::SetRare(cell, &XlsxCellRare::tableDxf, dxf, arena);
}

int XlsxCell_SetFormula(XlsxCell* cell, char* text, XlsxCellArena* arena) {
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  xlsx_sheet_cells_detail::FreeFormula(cell);
  if (!text) return VK_SUCCESS;
  XlsxCellRare* rare = xlsx_sheet_cells_detail::RareOf(cell, arena);
  if (!rare) return VK_ERR_NO_MEMORY;  // the caller still owns the text
  rare->formula = text;
  return VK_SUCCESS;
}

void XlsxCell_FreeText(XlsxCell* cell) {
  if (!cell) return;
  if (cell->storeBits & kXlsxCellTextInArena) cell->text = nullptr;
  XlsxStrFree(&cell->text);
  cell->storeBits &= static_cast<uint8_t>(~kXlsxCellTextInArena);
}

void XlsxCellData_Free(XlsxCell* cell) {
  if (!cell) return;
  XlsxCell_FreeText(cell);
  xlsx_sheet_cells_detail::FreeFormula(cell);
  if (cell->storeBits & kXlsxCellRichShared) cell->rich = nullptr;  // the arena's, and others' too
  if ((cell->storeBits & kXlsxCellRichInArena) && cell->rich) {
    XlsxRichString::Clear(cell->rich);  // its fonts; the block is the arena's
    cell->rich = nullptr;
  }
  xlsx_sheet_cells_detail::FreeRichText(&cell->rich);
  cell->storeBits &= kXlsxCellHasFormula | kXlsxCellRareInArena;
}

void XlsxCell_Free(XlsxCell* cell) {
  if (!cell) return;
  XlsxCellData_Free(cell);
  if (cell->rare && !(cell->storeBits & kXlsxCellRareInArena)) delete cell->rare;
  cell->rare = nullptr;
  cell->storeBits &= static_cast<uint8_t>(~kXlsxCellRareInArena);
}

int XlsxCell_KeepFormula(XlsxCell* cell, const pugi::xml_node& f, XlsxCellArena* arena, int8_t emptyKind) {
  if (!cell || !f || !arena) return VK_ERR_INVALID_PARAMETER;
  const char* text = f.child_value();
  const size_t length = std::strlen(text);
  char* block = nullptr;
  try {
    block = static_cast<char*>(arena->Allocate(sizeof(XlsxCellFormula) + length + 1, alignof(XlsxCellFormula)));
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  auto* record = reinterpret_cast<XlsxCellFormula*>(block);
  record->sharedIndex = XlsxFormula_SharedIndex(f);
  record->shared = record->sharedIndex >= 0;
  record->array = !std::strcmp(f.attribute("t").as_string(), "array");
  record->recalc = f.attribute("ca").as_bool() ? 1 : 0;
  record->emptyKind = emptyKind;
  char* copy = block + sizeof(XlsxCellFormula);
  std::memcpy(copy, text, length + 1);
  xlsx_sheet_cells_detail::FreeFormula(cell);
  XlsxCellRare* rare = xlsx_sheet_cells_detail::RareOf(cell, arena);
  if (!rare) return VK_ERR_NO_MEMORY;
  rare->formula = copy;
  cell->storeBits |= kXlsxCellFormulaInArena;
  return VK_SUCCESS;
}

int32_t XlsxFormula_SharedIndex(const pugi::xml_node& f) {
  if (std::strcmp(f.attribute("t").as_string(), "shared") != 0 || !f.attribute("si")) return -1;
  const int32_t index = f.attribute("si").as_int(-1);
  return index >= 0 ? index : -1;
}

XlsxCellRare* XlsxCellArena_FormulaBlock(XlsxCellArena* arena, const XlsxCellFormula& record, const char* text) {
  if (!arena || !text) return nullptr;
  const size_t length = std::strlen(text);
  try {
    auto* rare = static_cast<XlsxCellRare*>(arena->Allocate(sizeof(XlsxCellRare), alignof(XlsxCellRare)));
    char* block =
        static_cast<char*>(arena->Allocate(sizeof(XlsxCellFormula) + length + 1, alignof(XlsxCellFormula)));
    *reinterpret_cast<XlsxCellFormula*>(block) = record;
    std::memcpy(block + sizeof(XlsxCellFormula), text, length + 1);
    *rare = XlsxCellRare{nullptr, nullptr, block + sizeof(XlsxCellFormula), -1, 1};
    return rare;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void XlsxCell_ShareFormula(XlsxCell* cell, XlsxCellRare* block) {
  if (!cell || !block) return;
  xlsx_sheet_cells_detail::FreeFormula(cell);
  XlsxCellRare* own = cell->rare;
  if (own && (own->element || own->tableDxf || own->mergedIndex >= 0)) {
    own->formula = block->formula;  // the cell keeps its other fields
  } else {
    if (own && !(cell->storeBits & kXlsxCellRareInArena)) delete own;
    cell->rare = block;
    cell->storeBits |= kXlsxCellRareInArena;
  }
  cell->storeBits |= kXlsxCellFormulaInArena;
}

const XlsxCellFormula* XlsxCell_ArenaFormula(const XlsxCell* cell) {
  const char* formula = cell ? XlsxCell_Formula(cell) : nullptr;
  if (!formula || !(cell->storeBits & kXlsxCellFormulaInArena)) return nullptr;
  return reinterpret_cast<const XlsxCellFormula*>(formula - sizeof(XlsxCellFormula));
}

void XlsxCell_FinishFormulaValue(XlsxCell* cell) {
  const XlsxCellFormula* kept = XlsxCell_ArenaFormula(cell);
  if (!kept || cell->kind != kXlsxCellUnknown || kept->emptyKind == kXlsxCellUnknown) return;
  cell->kind = kept->emptyKind;
  // An empty v element reads as zero.
  if (cell->kind == kXlsxCellNumber || cell->kind == kXlsxCellDate) cell->number = 0;
}

char* XlsxCellArena::CopyText(const char* text, size_t length) {
  if (!text || length >= SIZE_MAX) return nullptr;
  try {
    auto* copy = static_cast<char*>(Allocate(length + 1, 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

XlsxRichString* XlsxCellArena::FindPlainString(std::string_view text) const {
  const auto found = plainStrings_.find(text);
  return found == plainStrings_.end() ? nullptr : found->second;
}

void XlsxCellArena::KeepPlainString(std::string_view text, XlsxRichString* string) {
  if (plainStrings_.size() < kPlainStrings) plainStrings_.emplace(std::string(text), string);
}

namespace xlsx_sheet_cells_detail {

constexpr size_t kHugePage = size_t{2} << 20;

void* MakeHugeBlock() {
  void* block = nullptr;
  if (posix_memalign(&block, kHugePage, kHugePage) != 0) return nullptr;
  madvise(block, kHugePage, MADV_HUGEPAGE);
  return block;
}

// A huge block whose pages are already in: a write per small page faults
// them (one fault when the kernel gives a huge page).
void* MakeFaultedHugeBlock() {
  auto* block = static_cast<volatile char*>(MakeHugeBlock());
  if (block)
    for (size_t at = 0; at < kHugePage; at += 4096) block[at] = 0;
  return const_cast<char*>(block);
}

}  // namespace xlsx_sheet_cells_detail

// Blocks made ahead, oldest first: clearing a huge page takes about as
// long as the reader takes to fill one, so two are on their way.
struct XlsxCellArena::BlockAhead {
  static constexpr size_t kBlocks = 2;
  std::future<void*> blocks[kBlocks];
  size_t next = 0;
};

XlsxCellArena::XlsxCellArena() = default;

XlsxCellArena::~XlsxCellArena() {
  StopGrowing();
  for (void* block : blocks_) std::free(block);
}

void XlsxCellArena::StopGrowing() {
  growing_ = false;
  if (ahead_)
    for (std::future<void*>& block : ahead_->blocks)
      if (block.valid()) std::free(block.get());
  ahead_.reset();
}

void* XlsxCellArena::TakeHugeBlock() {
  using namespace xlsx_sheet_cells_detail;
  void* block = nullptr;
  std::future<void*>* slot = ahead_ ? &ahead_->blocks[ahead_->next] : nullptr;
  if (slot && slot->valid()) block = slot->get();
  if (!block) block = MakeHugeBlock();
  if (block && growing_) {
    // A sheet that reached huge blocks likely needs more: they are made now,
    // beside the reading. Without a thread the next is made when needed.
    try {
      if (!ahead_) ahead_ = std::make_unique<BlockAhead>();
      for (std::future<void*>& ahead : ahead_->blocks)
        if (!ahead.valid()) ahead = std::async(std::launch::async, MakeFaultedHugeBlock);
      ahead_->next = (ahead_->next + 1) % BlockAhead::kBlocks;
    } catch (...) {
      StopGrowing();
    }
  }
  return block;
}

void* XlsxCellArena::Allocate(size_t bytes, size_t alignment) {
  if (alignment == 0 || alignment > alignof(std::max_align_t)) throw std::bad_alloc();
  const size_t pad = static_cast<size_t>(-reinterpret_cast<uintptr_t>(at_)) & (alignment - 1);
  if (!at_ || left_ < pad || left_ - pad < bytes) {
    // Blocks grow to one huge page: a sheet of a few cells stays small, a
    // large one takes its memory a huge page per fault (a fault per 4 KB page
    // was a tenth of a million-cell sheet's read).
    using xlsx_sheet_cells_detail::kHugePage;
    size_t size = nextBlock_;
    if (nextBlock_ < kHugePage) nextBlock_ *= 2;
    if (size < bytes) size = bytes;
    blocks_.push_back(nullptr);  // room first: a block is never left unowned
    void* block = nullptr;
    if (size == kHugePage) {
      block = TakeHugeBlock();
    } else {
      block = std::malloc(size);
    }
    if (!block) {
      blocks_.pop_back();
      throw std::bad_alloc();
    }
    blocks_.back() = block;
    at_ = static_cast<char*>(block);
    left_ = size;
    return Allocate(bytes, alignment);
  }
  at_ += pad;
  void* placed = at_;
  at_ += bytes;
  left_ -= pad + bytes;
  return placed;
}

namespace xlsx_sheet_cells_detail {

bool CellBefore(const XlsxCell* cell, const XlsxCellKey& key) {
  return cell->row != key.row ? cell->row < key.row : cell->column < key.column;
}

// The first chunk whose last cell is not before `key` (the count when none is).
size_t ChunkFor(const std::vector<XlsxCellMap::Chunk*>& chunks, const XlsxCellKey& key) {
  size_t low = 0, high = chunks.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const XlsxCellMap::Chunk* chunk = chunks[mid];
    if (CellBefore(chunk->cells[chunk->count - 1], key)) low = mid + 1;
    else high = mid;
  }
  return low;
}

uint32_t PlaceIn(const XlsxCellMap::Chunk* chunk, const XlsxCellKey& key) {
  uint32_t low = 0, high = chunk->count;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (CellBefore(chunk->cells[mid], key)) low = mid + 1;
    else high = mid;
  }
  return low;
}

}  // namespace xlsx_sheet_cells_detail

XlsxCellMap::iterator XlsxCellMap::lower_bound(const XlsxCellKey& key) const {
  using namespace xlsx_sheet_cells_detail;
  // A formula's look-ups come back to the same few cells (its own, those
  // it reads): the places of this thread's last finds are tried first, each
  // checked for the key, whatever map it came from.
  struct Place {
    size_t chunk;
    uint32_t at;
  };
  static thread_local Place recent[4] = {};
  static thread_local uint32_t nextRecent = 0;
  for (const Place& p : recent) {
    if (p.chunk >= chunks_.size() || p.at >= chunks_[p.chunk]->count) continue;
    const XlsxCell* cell = chunks_[p.chunk]->cells[p.at];
    if (cell->row == key.row && cell->column == key.column) return iterator(this, p.chunk, p.at);
  }
  // Formulas read the cells about the one they compute, one after another:
  // the chunk of this thread's last look-up, or its next, is tried next.
  static thread_local size_t lastChunk = 0;
  auto holds = [&](size_t c) {
    return c < chunks_.size() && !CellBefore(chunks_[c]->cells[chunks_[c]->count - 1], key) &&
           (c == 0 || CellBefore(chunks_[c - 1]->cells[chunks_[c - 1]->count - 1], key));
  };
  size_t chunk = holds(lastChunk) ? lastChunk : holds(lastChunk + 1) ? lastChunk + 1 : ChunkFor(chunks_, key);
  lastChunk = chunk;
  if (chunk == chunks_.size()) return end();
  // Within the chunk the same goes for the last place and its neighbours (a
  // row of formulas reads the same few cells in turn).
  static thread_local uint32_t lastPlace = 0;
  const Chunk* cells = chunks_[chunk];
  auto placed = [&](uint32_t at) {
    return at < cells->count && !CellBefore(cells->cells[at], key) && (at == 0 || CellBefore(cells->cells[at - 1], key));
  };
  uint32_t place = 0;
  if (placed(lastPlace)) place = lastPlace;
  else if (placed(lastPlace + 1)) place = lastPlace + 1;
  else if (lastPlace > 0 && placed(lastPlace - 1)) place = lastPlace - 1;
  else place = PlaceIn(cells, key);
  lastPlace = place;
  recent[nextRecent++ % 4] = Place{chunk, place};
  return iterator(this, chunk, place);
}

XlsxCellMap::iterator XlsxCellMap::find(const XlsxCellKey& key) const {
  const iterator at = lower_bound(key);
  if (at == end()) return at;
  const XlsxCell* cell = at.Cell();
  return cell->row == key.row && cell->column == key.column ? at : end();
}

std::pair<XlsxCellMap::iterator, bool> XlsxCellMap::emplace(const XlsxCellKey& key, const XlsxCell& cell) {
  using namespace xlsx_sheet_cells_detail;
  // The record holds 16 bits of column; the readers stop at 16,384.
  if (key.column > kXlsxCellMaxColumn) throw std::bad_alloc();
  size_t chunk = chunks_.size();
  uint32_t at = 0;
  // Cells read in order go after the last one without a search.
  const bool last = chunks_.empty() || CellBefore(chunks_.back()->cells[chunks_.back()->count - 1], key);
  if (last) {
    if (!chunks_.empty() && chunks_.back()->count < kChunk) {
      chunk = chunks_.size() - 1;
      at = chunks_.back()->count;
    }
  } else {
    chunk = ChunkFor(chunks_, key);
    at = PlaceIn(chunks_[chunk], key);
    const XlsxCell* there = chunks_[chunk]->cells[at];
    if (there->row == key.row && there->column == key.column) return {iterator(this, chunk, at), false};
  }
  // Room first, so a failure leaves the map as it was; doubling, since a
  // reserve of one more reallocates the whole list every time.
  if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.capacity() < 16 ? 16 : chunks_.capacity() * 2);
  Chunk* spare = nullptr;
  if (chunk == chunks_.size() || chunks_[chunk]->count == kChunk)
    spare = static_cast<Chunk*>(arena_->Allocate(sizeof(Chunk), alignof(Chunk)));
  XlsxCell* placed = static_cast<XlsxCell*>(arena_->Allocate(sizeof(XlsxCell), alignof(XlsxCell)));
  new (placed) XlsxCell(cell);
  placed->column = static_cast<uint16_t>(key.column);
  placed->row = key.row;
  if (chunk == chunks_.size()) {
    spare->count = 0;
    chunks_.push_back(spare);
  } else if (spare) {
    // A full chunk splits in halves; the cell goes into its half.
    Chunk* full = chunks_[chunk];
    constexpr uint32_t half = kChunk / 2;
    std::memcpy(spare->cells, full->cells + half, sizeof(XlsxCell*) * (kChunk - half));
    spare->count = kChunk - half;
    full->count = half;
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, spare);
    compact_ = false;
    if (at > half) {
      ++chunk;
      at -= half;
    }
  }
  Chunk* into = chunks_[chunk];
  std::memmove(into->cells + at + 1, into->cells + at, sizeof(XlsxCell*) * (into->count - at));
  into->cells[at] = placed;
  ++into->count;
  ++size_;
  return {iterator(this, chunk, at), true};
}

void XlsxCellMap::Compact() {
  if (compact_) return;
  // Cells move only towards the front, so one pass in place will do.
  size_t into = 0;
  uint32_t at = 0;
  for (size_t from = 0; from < chunks_.size(); ++from) {
    const Chunk* source = chunks_[from];
    for (uint32_t i = 0; i < source->count; ++i) {
      chunks_[into]->cells[at] = source->cells[i];
      if (++at == kChunk) {
        chunks_[into++]->count = kChunk;
        at = 0;
      }
    }
  }
  if (at > 0) chunks_[into++]->count = at;
  chunks_.resize(into);  // the emptied chunks stay in the arena until the sheet goes
  compact_ = true;
}

XlsxCell* XlsxCellMap::AtSlowly(size_t position) const {
  for (const Chunk* chunk : chunks_) {
    if (position < chunk->count) return chunk->cells[position];
    position -= chunk->count;
  }
  return nullptr;
}

void XlsxSheetCells_Free(XlsxSheetCells** cells) {
  if (!cells || !*cells) return;
  // Most cells of a large sheet own nothing: a number, a shared string.
  for (XlsxCell* cell : (*cells)->list)
    if (cell && (cell->text || cell->rich || cell->rare)) XlsxCell_Free(cell);
  for (auto& entry : (*cells)->sharedFormulas) xlsx_sheet_cells_detail::FreeSharedFormula(&entry.second);
  delete *cells;
  *cells = nullptr;
}

XlsxCellMap::iterator XlsxCellMap_Insert(XlsxCellMap* map, XlsxCellMap::iterator hint, const XlsxCellKey& key,
                                         XlsxCell* cell) {
  const std::pair<XlsxCellMap::iterator, bool> placed = map->emplace(key, *cell);
  (void)hint;
  if (!placed.second) XlsxCell_Free(cell);  // the key was there: keep the first
  return placed.first;
}

XlsxSharedFormulaMap::iterator XlsxSharedFormulaMap_Insert(XlsxSharedFormulaMap* map, int32_t index,
                                                           const char* text) {
  const auto found = map->find(index);
  if (found != map->end()) return found;
  XlsxSharedFormula entry = {xlsx_sheet_cells_detail::CopyText(text), nullptr};
  if (text && !entry.text) return map->end();
  return map->emplace_hint(map->end(), index, entry);
}

int XlsxCellNode_IsEmpty(const pugi::xml_node& element) {
  const pugi::xml_node v = element.child("v"), is = element.child("is");
  if (!v && !is) return 1;
  if (v) return *v.child_value() ? 0 : 1;
  if (is.child("r")) return 0;
  const pugi::xml_node t = is.child("t");
  return (t && *t.child_value()) ? 0 : 1;
}

namespace xlsx_sheet_cells_detail {

// A run's text, or null for a run without one.
const char* RichRunText(const pugi::xml_node& child) {
  const char* name = child.name();
  const char* text = nullptr;
  if (!std::strcmp(name, "t") || !std::strcmp(name, "x:t")) {
    text = child.child_value();
  } else if (!std::strcmp(name, "r") || !std::strcmp(name, "x:r")) {
    if (const pugi::xml_node t = child.child("t")) text = t.child_value();
  }
  return text && *text ? text : nullptr;
}

// Runs, then each run's text, then the joined text, in one block: a sheet of
// inline strings made four small blocks per cell.
struct RichBlockSize {
  int32_t count = 0;
  size_t total = 0, withText = 0;
  size_t Bytes() const {
    return static_cast<size_t>(count) * sizeof(XlsxTextRun) + total + withText + (total ? total + 1 : 0);
  }
};

RichBlockSize MeasureRichBlock(const pugi::xml_node& element) {
  RichBlockSize size;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    ++size.count;
    if (const char* text = RichRunText(child)) {
      size.total += std::strlen(text);
      ++size.withText;
    }
  }
  return size;
}

// Fills a string whose runs go into block (zeroed, size.Bytes() long), which
// the string then owns as `packed` says.
int FillRichBlock(XlsxRichString* string, XlsxWorkbook* workbook, const pugi::xml_node& element,
                  const RichBlockSize& size, char* block, int32_t packed) {
  const size_t runBytes = static_cast<size_t>(size.count) * sizeof(XlsxTextRun);
  string->runs = reinterpret_cast<XlsxTextRun*>(block);
  string->runCount = size.count;
  string->packed = packed;
  char* at = block + runBytes;
  char* joined = size.total ? block + runBytes + size.total + size.withText : nullptr;
  size_t joinedAt = 0;
  int32_t k = 0;
  for (pugi::xml_node child = element.first_child(); child && k < size.count; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    XlsxTextRun& run = string->runs[k++];
    const char* name = child.name();
    if (!std::strcmp(name, "r") || !std::strcmp(name, "x:r")) {
      if (const pugi::xml_node properties = child.child("rPr")) {
        auto* font = static_cast<XlsxFont*>(V_LocalAllocInit(1, sizeof(XlsxFont), VK_SRC));
        if (!font) return VK_ERR_NO_MEMORY;
        font->color = 0xFF000000u;
        V_ResourceAdd(VK_RESOURCE_OBJECT, font, VK_SRC);
        run.font = font;
        const int status = XlsxFont_Read(font, workbook, properties, 0, nullptr);
        if (status != VK_SUCCESS) return status;
      }
    }
    if (const char* text = RichRunText(child)) {
      const size_t n = std::strlen(text);
      std::memcpy(at, text, n + 1);
      run.text = at;
      at += n + 1;
      std::memcpy(joined + joinedAt, text, n);
      joinedAt += n;
    }
  }
  if (joined) {
    joined[joinedAt] = 0;
    string->text = joined;
  }
  return VK_SUCCESS;
}

// Offset of the runs behind a string record in one block.
constexpr size_t kRichRecordBytes = (sizeof(XlsxRichString) + alignof(XlsxTextRun) - 1) / alignof(XlsxTextRun) *
                                    alignof(XlsxTextRun);

// A cell's inline string: the record and its runs in one block, tracked as
// an object. 1, or -1 without memory, or a font reader's failure.
// With an arena the block is the arena's, and the cell says so.
// The text of an is element that holds one t and nothing else, or null.
const char* PlainStringText(const pugi::xml_node& element, const RichBlockSize& size) {
  if (size.count != 1 || size.withText != 1 || size.total > XlsxCellArena::kPlainStringLength) return nullptr;
  pugi::xml_node only = element.first_child();
  while (only && only.type() != pugi::node_element) only = only.next_sibling();
  const char* name = only.name();
  return !std::strcmp(name, "t") || !std::strcmp(name, "x:t") ? only.child_value() : nullptr;
}

int ReadCellRichString(XlsxCell* cell, XlsxWorkbook* workbook, const pugi::xml_node& element, XlsxCellArena* arena) {
  const RichBlockSize size = MeasureRichBlock(element);
  const char* plain = arena ? PlainStringText(element, size) : nullptr;
  if (plain) {
    if (XlsxRichString* known = arena->FindPlainString(plain)) {
      cell->rich = known;
      cell->storeBits |= kXlsxCellRichInArena | kXlsxCellRichShared;
      return VK_SUCCESS;
    }
  }
  const size_t runBytes = size.count ? size.Bytes() : 0;
  char* block = nullptr;
  if (arena) {
    try {
      block = static_cast<char*>(arena->Allocate(kRichRecordBytes + runBytes, alignof(XlsxRichString)));
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
    std::memset(block, 0, kRichRecordBytes + runBytes);
  } else {
    block = static_cast<char*>(V_LocalAllocInit(kRichRecordBytes + runBytes, 1, VK_SRC));
    if (!block) return VK_ERR_NO_MEMORY;
  }
  auto* string = reinterpret_cast<XlsxRichString*>(block);
  if (arena) cell->storeBits |= kXlsxCellRichInArena;
  else V_ResourceAdd(VK_RESOURCE_OBJECT, string, VK_SRC);
  cell->rich = string;
  if (size.count == 0) return VK_SUCCESS;
  const int status = FillRichBlock(string, workbook, element, size, block + kRichRecordBytes, 2);
  if (status != VK_SUCCESS || !plain) return status;
  // No fonts of its own: the cells that share it never clear it.
  try {
    arena->KeepPlainString(plain, string);
  } catch (const std::bad_alloc&) {
    return VK_SUCCESS;  // kept unshared
  }
  cell->storeBits |= kXlsxCellRichShared;
  return VK_SUCCESS;
}

}  // namespace xlsx_sheet_cells_detail

int XlsxRichString::Read(XlsxRichString* string, XlsxWorkbook* workbook, const pugi::xml_node& element) {
  using namespace xlsx_sheet_cells_detail;
  if (!string || !element) return VK_SUCCESS;
  const RichBlockSize size = MeasureRichBlock(element);
  if (size.count == 0) return VK_SUCCESS;
  auto* block = static_cast<char*>(V_LocalAllocInit(size.Bytes(), 1, VK_SRC));
  if (!block) return VK_ERR_NO_MEMORY;
  return FillRichBlock(string, workbook, element, size, block, 1);
}

void XlsxRichString::Clear(XlsxRichString* string) {
  if (!string) return;
  for (int32_t i = 0; i < string->runCount && string->runs; ++i) {
    if (!string->packed) XlsxStrFree(&string->runs[i].text);
    if (string->runs[i].font) {
      V_ResourceRemove(VK_RESOURCE_OBJECT, string->runs[i].font, VK_SRC);
      V_LocalFree(string->runs[i].font, VK_SRC);
    }
  }
  // Packed 2: the runs live in the record's own block, freed with it.
  if (string->runs && string->packed != 2) V_LocalFree(string->runs, VK_SRC);
  if (string->packed) string->text = nullptr;
  XlsxStrFree(&string->text);
  string->runs = nullptr;
  string->runCount = 0;
  string->packed = 0;
}

int XlsxSharedStrings::Read(XlsxSharedStrings* table, XlsxWorkbook* workbook, const pugi::xml_document* document) {
  if (!table) return VK_ERR_INVALID_PARAMETER;
  if (!document || !document->first_child()) return VK_SUCCESS;
  const pugi::xml_node sst = document->first_child();
  int64_t present = 0;
  for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling())
    if (si.type() == pugi::node_element) ++present;
  // uniqueCount is a claim of the file: never more items than are there.
  int64_t count = sst.attribute("uniqueCount") ? sst.attribute("uniqueCount").as_llong() : present;
  if (count > present) count = present;
  if (count < 1) return VK_SUCCESS;
  auto* items = static_cast<XlsxRichString*>(
      V_LocalAllocInit(static_cast<size_t>(count), sizeof(XlsxRichString), VK_SRC));
  if (!items) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_ARRAY, items, VK_SRC);
  XlsxSharedStrings::Clear(table);
  table->items = items;
  table->count = static_cast<int32_t>(count);
  int32_t k = 0;
  for (pugi::xml_node si = sst.first_child(); si && k < table->count; si = si.next_sibling()) {
    if (si.type() != pugi::node_element) continue;
    const int status = XlsxRichString::Read(&items[k++], workbook, si);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

int XlsxSharedStrings::Load(XlsxSharedStrings* table, XlsxWorkbook* workbook, const pugi::xml_document* document) {
  if (!table) return VK_ERR_INVALID_PARAMETER;
  if (table->loaded) return VK_SUCCESS;
  const int status = Read(table, workbook, document);
  if (status == VK_SUCCESS) table->loaded = 1;
  return status;
}

void XlsxSharedStrings::Clear(XlsxSharedStrings* table) {
  if (!table) return;
  for (int32_t i = 0; i < table->count && table->items; ++i) XlsxRichString::Clear(&table->items[i]);
  if (table->items) {
    V_ResourceRemove(VK_RESOURCE_ARRAY, table->items, VK_SRC);
    V_LocalFree(table->items, VK_SRC);
  }
  table->items = nullptr;
  table->count = 0;
  table->loaded = 0;
}

void XlsxSharedStrings_Free(XlsxSharedStrings* table) {
  if (!table) return;
  XlsxSharedStrings::Clear(table);
  V_ResourceRemove(VK_RESOURCE_OBJECT, table, VK_SRC);
  V_LocalFree(table, VK_SRC);
}

int XlsxSharedStrings_LoadForWorkbook(XlsxWorkbook* workbook) {
  if (!workbook) return VK_ERR_INVALID_PARAMETER;
  if (!workbook->sharedStrings) {
    auto* table = static_cast<XlsxSharedStrings*>(V_LocalAllocInit(1, sizeof(XlsxSharedStrings), VK_SRC));
    if (!table) return VK_ERR_NO_MEMORY;
    V_ResourceAdd(VK_RESOURCE_OBJECT, table, VK_SRC);
    workbook->sharedStrings = table;
  }
  XlsbRecordTable* binary = workbook->package ? workbook->package->sharedStringsTable : nullptr;
  if (binary) {
    XlsxSharedStrings* table = workbook->sharedStrings;
    if (table->loaded) return VK_SUCCESS;
    const int status = XlsxSharedStrings::ReadXlsb(table, workbook, binary, workbook->styles);
    if (status == VK_SUCCESS) table->loaded = 1;
    return status;
  }
  const pugi::xml_document* document = workbook->package ? workbook->package->sharedStringsXml : nullptr;
  return XlsxSharedStrings::Load(workbook->sharedStrings, workbook, document);
}

namespace xlsx_sheet_cells_detail {
// The value fields from `element` (the cell's, or one of its row's batch).
int ReadCellValueFrom(XlsxWorkbook* workbook, XlsxCell* cell, pugi::xml_node_struct* element, XlsxCellArena* arena);
// The same from the element's t attribute and its v and is children (and
// v as a number when already read).
int ReadCellValueOf(XlsxWorkbook* workbook, XlsxCell* cell, const pugi::xml_attribute& t, const pugi::xml_node& v,
                    const pugi::xml_node& is, const double* number, XlsxCellArena* arena);
}  // namespace xlsx_sheet_cells_detail

int XlsxWorkbook_ReadCellValue(XlsxWorkbook* workbook, XlsxCell* cell, XlsxCellArena* arena) {
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  return xlsx_sheet_cells_detail::ReadCellValueFrom(workbook, cell, XlsxCell_Element(cell), arena);
}

namespace xlsx_sheet_cells_detail {

int ReadCellValueFrom(XlsxWorkbook* workbook, XlsxCell* cell, pugi::xml_node_struct* element, XlsxCellArena* arena) {
  // A sheet cell whose tree was released after the sheet load holds its value.
  if (!element) return cell->row ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node c(element);
  return ReadCellValueOf(workbook, cell, c.attribute("t"), c.child("v"), c.child("is"), nullptr, arena);
}

int ReadCellValueOf(XlsxWorkbook* workbook, XlsxCell* cell, const pugi::xml_attribute& t, const pugi::xml_node& v,
                    const pugi::xml_node& is, const double* number, XlsxCellArena* arena) {
  if (!t) {
    cell->kind = kXlsxCellNumber;
  } else {
    // Read for every cell: the names told apart by their first letter. An
    // unknown type leaves the kind as it was.
    const char* type = t.value();
    int32_t kind = -1;
    switch (type[0]) {
      case 's': kind = !type[1] ? kXlsxCellSharedString : !std::strcmp(type, "str") ? kXlsxCellFormulaString : -1; break;
      case 'n': kind = !type[1] ? kXlsxCellNumber : -1; break;
      case 'b': kind = !type[1] ? kXlsxCellBoolean : -1; break;
      case 'e': kind = !type[1] ? kXlsxCellError : -1; break;
      case 'd': kind = !type[1] ? kXlsxCellDate : -1; break;
      case 'i': kind = !std::strcmp(type, "inlineStr") ? kXlsxCellInlineString : -1; break;
      default: break;
    }
    if (kind >= 0) cell->kind = static_cast<int8_t>(kind);
  }
  if (!v) {
    cell->kind = kXlsxCellInlineString;
    if (!is || cell->rich) return VK_SUCCESS;
    return ReadCellRichString(cell, workbook, is, arena);
  }
  const char* text = v.child_value();
  switch (cell->kind) {
    case kXlsxCellNumber:
    case kXlsxCellDate:
      cell->number = number ? *number : v.text().as_double();
      break;
    case kXlsxCellError:
    case kXlsxCellFormulaString:
      XlsxCell_FreeText(cell);
      cell->text = XlsxStrDup(text);
      if (!cell->text) return VK_ERR_NO_MEMORY;
      break;
    case kXlsxCellSharedString:
      cell->sharedString = v.text().as_int();
      break;
    case kXlsxCellBoolean: {
      bool numeric = *text && *text != 'E' && *text != 'e' && std::strcmp(text, ".") != 0;
      for (const char* p = text; numeric && *p; ++p)
        numeric = (*p >= '0' && *p <= '9') || std::strchr(",.eE+-", *p);
      XlsxCell_FreeText(cell);
      if (numeric) {
        cell->number = std::strtod(text, nullptr);
        cell->text = XlsxStrDup(cell->number != 0 ? "TRUE" : "FALSE");
      } else {
        cell->text = XlsxStrDup(text);
      }
      if (!cell->text) return VK_ERR_NO_MEMORY;
      break;
    }
    default:
      break;
  }
  return VK_SUCCESS;
}

// The shared formula `index` of the sheet (made with `text` when new) with
// its range made, or end() without memory.
XlsxSharedFormulaMap::iterator KeepSharedFormula(XlsxSheetCells* cells, XlsxWorkbook* workbook, int32_t index,
                                                 const char* text) {
  XlsxSharedFormulaMap& map = cells->sharedFormulas;
  RwLockGuard hold;
  if (workbook && workbook->lock) hold.AcquireWrite(workbook->lock);
  const XlsxSharedFormulaMap::iterator entry = XlsxSharedFormulaMap_Insert(&map, index, text);
  if (entry == map.end() || entry->second.range) return entry;
  entry->second.range = new (std::nothrow) ChartCellRange();
  if (entry->second.range) return entry;
  FreeSharedFormula(&entry->second);
  map.erase(entry);
  return map.end();
}

}  // namespace xlsx_sheet_cells_detail

int XlsxWorkbook_ReadCellValueIfPresent(XlsxWorkbook* workbook, XlsxCell* cell, XlsxCellArena* arena) {
  if (cell && cell->noValue) return VK_SUCCESS;
  return XlsxWorkbook_ReadCellValue(workbook, cell, arena);
}

XlsxCell* XlsxSheet_FindCell(XlsxSheet* sheet, XlsxWorkbook* workbook, uint32_t column, uint32_t row) {
  if (!sheet || !sheet->cells) return nullptr;
  RwLockGuard hold;
  if (workbook && workbook->lock && hold.AcquireRead(workbook->lock) != VK_SUCCESS) return nullptr;
  const auto found = sheet->cells->map.find(XlsxCellKey{column, row});
  return found == sheet->cells->map.end() ? nullptr : &found->second;
}

void XlsxSheet::ReadSharedFormula(XlsxSheet* sheet, XlsxWorkbook* workbook, const pugi::xml_node& formula) {
  using namespace xlsx_sheet_cells_detail;
  if (!sheet || !sheet->cells || !formula || !*formula.child_value()) return;
  const int32_t index = XlsxFormula_SharedIndex(formula);
  if (index < 0) return;
  XlsxSharedFormulaMap& map = sheet->cells->sharedFormulas;
  const XlsxSharedFormulaMap::iterator entry = KeepSharedFormula(sheet->cells, workbook, index, formula.child_value());
  if (entry == map.end()) return;
  Chart_ParseCellRange(entry->second.range, formula.attribute("ref").as_string());
  if (!entry->second.range->valid) {
    RwLockGuard hold;
    if (workbook && workbook->lock) hold.AcquireWrite(workbook->lock);
    FreeSharedFormula(&entry->second);
    map.erase(entry);
  }
}

namespace xlsx_sheet_cells_detail {

// Text of the rows parsed at once: a tree a few times this size lives at a
// time, whatever the sheet's size.
constexpr uint64_t kRowBatchBytes = 1 << 16;

bool CentredAcross(const XlsxWorkbook* workbook, int32_t style) {
  const XlsxCellFormat* format = XlsxView_CellFormat(workbook, style);
  return format && format->applyAlignment && format->alignment.horizontal == 6;
}

// A cell met again takes its value from its later element.
void ForgetValue(XlsxCell* cell) {
  XlsxCellData_Free(cell);
  cell->kind = kXlsxCellUnknown;
  cell->number = __builtin_nan("");
  cell->sharedString = -1;
}

// The rows of sheetData into the cell map. Rows read from batches are each
// left in the sheet's tree as a row element with its attributes (the
// geometry and the painter read them) holding copies of the few cells read
// from their element later: formulas, empty styled cells (valued when the
// tree goes) and centred-across texts with the empty cells they span (the
// painter walks them). Every other cell takes its value now and its element
// goes with its batch.
struct SheetDataReader {
  XlsxSheet* sheet;
  XlsxWorkbook* workbook;
  int32_t printArea;
  uint32_t printLastColumn, printLastRow;
  XlsxCellMap::iterator hint;
  SheetDataRange range;
  uint32_t previousRow = 0;
  // The cols element's answer per column, asked once each (-1: not yet):
  // a walk of the worksheet's children and of cols for every cell was a few
  // percent of a large sheet's load.
  std::vector<int8_t> columnHidden;

  bool ColumnHidden(uint32_t column);

  // keptRows: the sheet's sheetData for a row of a batch, else null;
  // ready: the batch's cells read beside its parse (its preparer walks the
  // rows and cells this loop does, in order), this row's from (*next) on;
  // *next moves past the row's.
  int Row(const pugi::xml_node& row, pugi::xml_node keptRows, const std::vector<SheetCellParts>* ready = nullptr,
          size_t* next = nullptr);
  // *made: the cell of the element, or null when it makes none.
  // ready: the element's parts read beside the parse, or null.
  int Cell(const pugi::xml_node& c, uint32_t rowNumber, bool rowHidden, bool styledRow, uint32_t* previousColumn,
           const SheetCellParts* ready, SheetCellParts* parts, XlsxCell** made, bool* fresh);
  // The f element as the cell's formula: its group's when it has one.
  int KeepFormula(XlsxCell* cell, const pugi::xml_node& f, int8_t emptyKind);
  std::string formulaKey;  // reused: one per formula cell cost an allocation
};

int SheetDataReader::KeepFormula(XlsxCell* cell, const pugi::xml_node& f, int8_t emptyKind) {
  XlsxSheetCells& cells = *sheet->cells;
  const char* type = f.attribute("t").as_string();
  const int32_t sharedIndex = XlsxFormula_SharedIndex(f);
  const bool shared = sharedIndex >= 0;
  if (shared) {
    formulaKey = "s" + std::to_string(sharedIndex);
  } else if ((*type && std::strcmp(type, "normal") != 0) ||
             !XlsxFormula_RelativeKey(f.child_value(), cell->column, cell->row, &formulaKey)) {
    return XlsxCell_KeepFormula(cell, f, &cells.arena, emptyKind);
  }
  const bool recalc = f.attribute("ca").as_bool();
  formulaKey += recalc ? '1' : '0';
  formulaKey += static_cast<char>('A' + emptyKind);
  XlsxCellRare* block = cells.formulaGroups.Find(formulaKey);
  if (!block) {
    if (cells.formulaGroups.Full()) return XlsxCell_KeepFormula(cell, f, &cells.arena, emptyKind);
    XlsxCellFormula record{};
    record.shared = 1;
    record.sharedIndex = shared ? sharedIndex : cells.formulaGroups.NextIndex();
    record.recalc = recalc ? 1 : 0;
    record.emptyKind = emptyKind;
    // A group of the reader's own is a shared formula whose master is its
    // first cell.
    if (!shared) {
      const XlsxSharedFormulaMap::iterator entry =
          KeepSharedFormula(&cells, workbook, record.sharedIndex, f.child_value());
      if (entry == cells.sharedFormulas.end()) return VK_ERR_NO_MEMORY;
      ChartCellRange* range = entry->second.range;
      range->firstCol = range->lastCol = static_cast<int32_t>(cell->column);
      range->firstRow = range->lastRow = static_cast<int32_t>(cell->row);
      range->firstValid = range->lastValid = range->singleCell = range->valid = 1;
    }
    block = XlsxCellArena_FormulaBlock(&cells.arena, record, shared ? "" : f.child_value());
    if (!block) return VK_ERR_NO_MEMORY;
    try {
      cells.formulaGroups.Keep(formulaKey, block);
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
  }
  XlsxCell_ShareFormula(cell, block);
  return VK_SUCCESS;
}

bool SheetDataReader::ColumnHidden(uint32_t column) {
  if (column > static_cast<uint32_t>(kXlsxMaxColumns)) return XlsxSheet::IsColumnHiddenInXml(sheet, column) != 0;
  if (columnHidden.empty()) columnHidden.assign(static_cast<size_t>(kXlsxMaxColumns) + 1, -1);
  int8_t& known = columnHidden[column];
  if (known < 0) known = XlsxSheet::IsColumnHiddenInXml(sheet, column) != 0 ? 1 : 0;
  return known != 0;
}

int SheetDataReader::Cell(const pugi::xml_node& c, uint32_t rowNumber, bool rowHidden, bool styledRow,
                          uint32_t* previousColumn, const SheetCellParts* ready, SheetCellParts* cellParts,
                          XlsxCell** made, bool* fresh) {
  *made = nullptr;
  *fresh = false;
  SheetCellParts& parts = *cellParts;
  if (ready) parts = *ready;
  else ReadSheetCellParts(c, &parts);
  const char* reference = parts.reference;
  char madeReference[24];
  if (!*reference) {
    if (*previousColumn >= static_cast<uint32_t>(kXlsxMaxColumns) || rowNumber == 0) return VK_ERR_INVALID_PARAMETER;
    char letters[8];
    ColumnLetters(*previousColumn + 1, letters);
    std::snprintf(madeReference, sizeof madeReference, "%s%u", letters, rowNumber);
    reference = madeReference;
  }
  const int32_t column = XlsxRefColumn(reference);
  if (column < 1 || column > kXlsxMaxColumns) return VK_ERR_INVALID_PARAMETER;
  *previousColumn = static_cast<uint32_t>(column);
  const uint32_t cellRow = rowNumber;
  const int32_t showHidden = workbook->showHiddenRowsColumns;
  const bool columnHidden = ColumnHidden(static_cast<uint32_t>(column));
  if (!range.started && !showHidden && columnHidden) return VK_SUCCESS;
  const int32_t style = parts.style;
  const int32_t noValue = SheetCellPartsEmpty(parts);
  const pugi::xml_node f = parts.f;
  if (f) {
    sheet->cells->hasFormulas = 1;
    XlsxSheet::ReadSharedFormula(sheet, workbook, f);
  }
  if (!range.started) range.Start(cellRow, static_cast<uint32_t>(column));
  const bool plain = IsPlain(workbook, style, sheet->hasBackgroundPicture, sheet->backgroundColor);
  // A formula written without its result (as generators write them) gets one
  // from the formula pass: it is a cell with a value.
  const bool uncomputed = noValue && FormulaToCompute(f);
  if (noValue && !uncomputed && plain) {
    if (!styledRow && !XlsxSheet::IsInMergedRange(sheet, static_cast<uint32_t>(column), cellRow)) return VK_SUCCESS;
  } else if (noValue && !uncomputed && f) {
    if (!range.Holds(cellRow, static_cast<uint32_t>(column))) return VK_SUCCESS;
  } else if (showHidden || (!rowHidden && !columnHidden)) {
    if (printArea && (cellRow > printLastRow + 2000 || static_cast<uint32_t>(column) > printLastColumn + 2000))
      return VK_SUCCESS;
    range.Extend(cellRow, static_cast<uint32_t>(column));
  }
  XlsxCellMap& map = sheet->cells->map;
  XlsxCell blank;
  const XlsxCellKey key{static_cast<uint32_t>(column), cellRow};
  XlsxCell* cell = nullptr;
  const size_t before = map.size();
  {
    RwLockGuard hold;
    if (workbook->lock) hold.AcquireWrite(workbook->lock);
    hint = XlsxCellMap_Insert(&map, hint, key, &blank);
    cell = &hint->second;
  }
  *fresh = map.size() != before;
  // A repeated reference: the later element and style replace the earlier.
  cell->style = style;
  cell->row = cellRow;
  cell->column = static_cast<uint32_t>(column);
  cell->dxf = -1;
  cell->noValue = noValue;
  cell->storeBits = static_cast<uint8_t>(f ? (cell->storeBits | kXlsxCellHasFormula)
                                           : (cell->storeBits & ~kXlsxCellHasFormula));
  *made = cell;
  return VK_SUCCESS;
}

// The first of each attribute the row loop reads, in one walk.
struct SheetRowParts {
  pugi::xml_attribute r, hidden, customFormat, s;
};

void ReadSheetRowParts(const pugi::xml_node& row, SheetRowParts* parts) {
  for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    pugi::xml_attribute* slot = nullptr;
    if (name[0] == 'r' && name[1] == 0) slot = &parts->r;
    else if (name[0] == 's' && name[1] == 0) slot = &parts->s;
    else if (!std::strcmp(name, "hidden")) slot = &parts->hidden;
    else if (!std::strcmp(name, "customFormat")) slot = &parts->customFormat;
    if (slot && !*slot) *slot = a;
  }
}

// A row's c elements, as child("c") and next_sibling("c") find them.
bool IsCellElement(const pugi::xml_node& node) {
  const char* name = node.name();
  return name[0] == 'c' && name[1] == 0;
}

pugi::xml_node FirstCellElement(const pugi::xml_node& row) {
  pugi::xml_node c = row.first_child();
  while (c && !IsCellElement(c)) c = c.next_sibling();
  return c;
}

pugi::xml_node NextCellElement(const pugi::xml_node& c) {
  pugi::xml_node next = c.next_sibling();
  while (next && !IsCellElement(next)) next = next.next_sibling();
  return next;
}

int SheetDataReader::Row(const pugi::xml_node& row, pugi::xml_node keptRows,
                         const std::vector<SheetCellParts>* ready, size_t* next) {
  SheetRowParts parts;
  ReadSheetRowParts(row, &parts);
  const bool rowHidden = parts.hidden.as_bool();
  const bool styledRow = parts.customFormat.as_bool() && parts.s &&
                         !IsPlain(workbook, parts.s.as_int(), 0, sheet->backgroundColor);
  uint32_t rowNumber = 0;
  if (parts.r) {
    const long long r = parts.r.as_llong();
    if (r < 1 || r > kXlsxMaxRows) return VK_ERR_FORMAT;
    rowNumber = static_cast<uint32_t>(r);
  } else {
    const pugi::xml_node first = FirstCellElement(row);
    const int32_t fromCell = first ? XlsxRefRow(CellReference(first)) : 0;
    rowNumber = fromCell > 0 ? static_cast<uint32_t>(fromCell) : previousRow + 1;
    if (rowNumber > static_cast<uint32_t>(kXlsxMaxRows)) return VK_ERR_FORMAT;
  }
  pugi::xml_node kept;
  if (keptRows) {
    kept = keptRows.append_child("row");
    if (!kept) return VK_ERR_NO_MEMORY;
    for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute())
      if (!kept.append_attribute(a.name()).set_value(a.value())) return VK_ERR_NO_MEMORY;
  }
  uint32_t previousColumn = 0;
  bool spanning = false;  // after a centred-across text, over its empty followers
  for (pugi::xml_node c = FirstCellElement(row); c; c = NextCellElement(c)) {
    XlsxCell* cell = nullptr;
    bool fresh = false;
    SheetCellParts cellParts;
    const SheetCellParts* readyParts = nullptr;
    if (ready && *next < ready->size()) readyParts = &(*ready)[(*next)++];
    int status = Cell(c, rowNumber, rowHidden, styledRow, &previousColumn, readyParts, &cellParts, &cell, &fresh);
    if (status != VK_SUCCESS) return status;
    // The whole part's tree stays: its cells are read from it later.
    if (!kept) {
      if (cell && XlsxCell_SetElement(cell, c.internal_object(), &sheet->cells->arena) != VK_SUCCESS)
        return VK_ERR_NO_MEMORY;
      continue;
    }
    bool keep = spanning;
    if (spanning && !(cell ? cell->noValue : XlsxCellNode_IsEmpty(c))) spanning = false;
    const bool formula = cell && (cell->storeBits & kXlsxCellHasFormula);
    if (cell) {
      if (!fresh) ForgetValue(cell);
      if (cell->noValue && !formula) keep = true;
      if (!cell->noValue && CentredAcross(workbook, cell->style)) keep = spanning = true;
    }
    if (keep) {
      const pugi::xml_node copy = kept.append_copy(c);
      if (!copy) return VK_ERR_NO_MEMORY;
      if (cell && XlsxCell_SetElement(cell, copy.internal_object(), &sheet->cells->arena) != VK_SUCCESS)
        return VK_ERR_NO_MEMORY;
    } else if (cell) {
      // A formula cell keeps its f element's facts in the arena; its stored
      // result, or the empty one of a formula written without it, is read now
      // as the tree's end would read it (the formula pass replaces it).
      XlsxCell_SetElement(cell, nullptr);  // a repeated reference's earlier element
      status = ReadCellValueOf(workbook, cell, cellParts.t, cellParts.v, cellParts.is,
                               cellParts.numberRead ? &cellParts.number : nullptr, &sheet->cells->arena);
      if (status != VK_SUCCESS) return status;
      int8_t emptyKind = kXlsxCellUnknown;
      if (formula && cell->noValue) {
        emptyKind = static_cast<int8_t>(cell->kind);
        cell->kind = kXlsxCellUnknown;
        cell->number = __builtin_nan("");
      }
      if (formula && (status = KeepFormula(cell, cellParts.f, emptyKind)) != VK_SUCCESS) return status;
    }
  }
  previousRow = rowNumber;
  return XlsxCallStatusCallback(workbook->statusCallback);
}

// The whole pages of rows already read go back to the system as the cells
// they became grow, so the part's text and its cells never peak together
// (the block stays allocated, its pages read as zeros, until it is freed).
// Returns where the next release starts. Pages go 256 KB at a time: each
// release stops every thread of the process to flush its address cache.
uint8_t* ReleaseReadText(uint8_t* from, uint8_t* to) {
  constexpr uintptr_t kReleaseBytes = uintptr_t{1} << 18;
  const long size = sysconf(_SC_PAGESIZE);
  if (size <= 0) return from;
  const uintptr_t page = static_cast<uintptr_t>(size);
  const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (last <= first || last - first < kReleaseBytes) return from;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  return reinterpret_cast<uint8_t*>(last);
}

// The parts of every c element of a batch's rows, in the order the row loop
// meets them: read by the thread that parsed the batch.
void PrepareRowBatch(XlsxRowBatch* batch) {
  for (pugi::xml_node row = batch->document.child("row"); row; row = row.next_sibling("row"))
    for (pugi::xml_node c = FirstCellElement(row); c; c = NextCellElement(c)) {
      batch->cells.emplace_back();
      ReadSheetCellParts(c, &batch->cells.back());
    }
}

// The rows the part's split left as text, a batch at a time.
int ReadRowBatches(SheetDataReader* reader, XlsxSheet* sheet, const pugi::xml_node& sheetData) {
  uint8_t* text = sheet->rowsText;
  uint8_t* released = text + sheet->rowsOffset;
  XlsxRowBatches batches(text, sheet->rowsOffset, sheet->rowsOffset + sheet->rowsLength, kRowBatchBytes,
                         PrepareRowBatch);
  int status = VK_SUCCESS;
  while (std::unique_ptr<XlsxRowBatch> batch = batches.Next(&status)) {
    if (batch->status != VK_SUCCESS) return batch->status;
    size_t next = 0;
    for (pugi::xml_node row = batch->document.child("row"); row; row = row.next_sibling("row"))
      if ((status = reader->Row(row, sheetData, &batch->cells, &next)) != VK_SUCCESS) return status;
    // A part not well formed keeps what was parsed of it.
    if (!batch->complete) break;
    released = ReleaseReadText(released, text + batch->stop);
    batches.Recycle(std::move(batch));
  }
  return status;
}

}  // namespace xlsx_sheet_cells_detail

void XlsxSheet_FreeRowsText(XlsxSheet* sheet) {
  if (!sheet || !sheet->rowsText) return;
  V_LocalFree(sheet->rowsText, VK_SRC);
  sheet->rowsText = nullptr;
  sheet->rowsOffset = sheet->rowsLength = 0;
}

int XlsxSheet::ReadSheetData(XlsxSheet* sheet, XlsxWorkbook* workbook, int32_t printArea, uint32_t printLastColumn,
                             uint32_t printLastRow) {
  using namespace xlsx_sheet_cells_detail;
  if (!sheet || !workbook) return VK_ERR_INVALID_PARAMETER;
  if (sheet->xlsbTable) return XlsbSheet_ReadSheetData(sheet, workbook, printArea, printLastColumn, printLastRow);
  const pugi::xml_node worksheet = sheet->xml ? sheet->xml->document_element() : pugi::xml_node();
  if (const pugi::xml_attribute id = worksheet.child("picture").attribute("r:id")) {
    XlsxStrFree(&sheet->backgroundPictureId);
    sheet->backgroundPictureId = XlsxStrDup(id.value());
    for (int32_t i = 0; i < sheet->relationshipCount; ++i)
      if (sheet->relationships[i].id && !std::strcmp(sheet->relationships[i].id, id.value()))
        sheet->hasBackgroundPicture = 1;
  }
  for (uint32_t& end : sheet->usedRange) end = 1;
  const pugi::xml_node sheetData = worksheet.child("sheetData");
  if (!sheetData) {
    XlsxSheet_FreeRowsText(sheet);
    return VK_SUCCESS;
  }
  if (!sheet->cells) {
    sheet->cells = new (std::nothrow) XlsxSheetCells();
    if (!sheet->cells) {
      XlsxSheet_FreeRowsText(sheet);
      return VK_ERR_NO_MEMORY;
    }
  }
  SheetDataReader reader{sheet, workbook, printArea, printLastColumn, printLastRow, sheet->cells->map.end()};
  int status = VK_SUCCESS;
  if (sheet->rowsText) {
    status = ReadRowBatches(&reader, sheet, sheetData);
    XlsxSheet_FreeRowsText(sheet);
  } else {
    for (pugi::xml_node row = sheetData.child("row"); row && status == VK_SUCCESS; row = row.next_sibling("row"))
      status = reader.Row(row, pugi::xml_node());
  }
  if (status != VK_SUCCESS) return status;
  const SheetDataRange& range = reader.range;
  sheet->usedRange[0] = range.firstRow;
  sheet->usedRange[1] = range.lastRow;
  sheet->usedRange[2] = range.firstColumn;
  sheet->usedRange[3] = range.lastColumn;
  return XlsxCallStatusCallback(workbook->statusCallback);
}
