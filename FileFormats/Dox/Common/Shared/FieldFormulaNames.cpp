// Name tables of the field formula evaluator: error names, worksheet
// function names and operators, and the evaluator's set-up and release.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <strings.h>

#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Chained hash tables map a name to an id or to an operator record, and the evaluator owns three
// of them. Init releases what the evaluator holds and then fills the error, function and operator
// tables in that order, stopping at the first step that reports a failure. Insertions go through
// AddEntry, which takes a slot from a chunk and links it at the head of its bucket. The Find
// methods hash the key the same way and return pointers into memory the table owns, so a result
// must not be used after Destroy, Init or Release.
struct FieldFormulaNameEntry {
  // Borrowed, not copied, so the text must outlive the table. Trimmed trailing whitespace may
  // still follow the first length characters.
  const char* name;
  int32_t length;
  uint32_t id;
  // Null in an id table; in a table of records the entry owns it and Destroy frees it.
  FieldFormulaOperator* op;
  FieldFormulaNameEntry* next;
};

constexpr uint32_t kFieldFormulaChunkEntries = 64;

// Entries are never freed one by one. Only the chunk at the head of the list can have free slots,
// since a new one is added only when that one is full.
struct FieldFormulaNameChunk {
  FieldFormulaNameChunk* next;
  FieldFormulaNameEntry entries[kFieldFormulaChunkEntries];
};

namespace fieldformula_names_detail {

constexpr int kNameResourceKind = 4;
constexpr uint32_t kNameBucketCount = 1031;

// AddFunctionNames numbers these by position, starting at 2, so a name put in the middle shifts
// the id of those after it.
const char* const kFunctionNames[] = {
#include "FieldFormulaFunctionNames.inc"
};

struct OperatorRow {
  const char* name;
  uint32_t id, precedence, associativity;
};

// The ids are the codes the value operations test: 4 and 5 in ApplyUnary, 6 to 10 in Arithmetic,
// 12 to 17 in Compare. Change them together. Unary minus is keyed "-x" because "-" is already the
// subtraction entry and a name is entered only once.
const OperatorRow kOperatorRows[] = {
    {"intersect", 3, 0, 1}, {"(", 1, 0, 0},  {")", 2, 0, 0},  {"-x", 4, 1, 0},  {"%", 5, 2, 0},  {"^", 6, 3, 2},
    {"*", 7, 4, 1},         {"/", 8, 4, 1},  {"+", 9, 5, 1},  {"-", 10, 5, 1},  {"&", 11, 6, 1}, {"=", 12, 7, 1},
    {">", 13, 7, 1},        {">=", 14, 7, 1}, {"<", 15, 7, 1}, {"<=", 16, 7, 1}, {"<>", 17, 7, 1},
};

// The position is the id: "#N/A" gets 0 and "#NULL!" gets 6.
const char* const kErrorNames[] = {"#N/A", "#VALUE!", "#REF!", "#DIV/0!", "#NUM!", "#NAME?", "#NULL!"};

// Each byte less 32 is one step of a base 33 number, reduced to a bucket at the end. For "<=" that
// is 28 * 33 + 29 = 953. Bytes below 32 wrap within uint8_t, and the uint32_t sum may wrap too.
uint32_t HashName(const char* name, int32_t length) {
  uint32_t h = 0;
  for (int32_t i = 0; i < length; ++i)
    h = h * 33u + static_cast<uint32_t>(static_cast<uint8_t>(static_cast<uint8_t>(name[i]) - 32));
  return h % kNameBucketCount;
}

const FieldFormulaNameEntry* FindInBucket(const FieldFormulaNameTable* table, uint32_t bucket, const char* key,
                                          int32_t length) {
  // The length test keeps "<" from matching "<=". The comparison is bounded because neither string
  // has to end at length.
  for (const FieldFormulaNameEntry* e = table->buckets[bucket]; e; e = e->next)
    if (e->length == length && strncasecmp(e->name, key, static_cast<size_t>(length)) == 0) return e;
  return nullptr;
}

// The key is not trimmed as added names are, so " +" with length 2 does not find "+".
const FieldFormulaNameEntry* FindEntry(const FieldFormulaNameTable* table, const char* key, int32_t length) {
  if (!table || !table->buckets || !key || length <= 0) return nullptr;
  return FindInBucket(table, HashName(key, length), key, length);
}

// isspace of the C locale, without the call.
bool IsNameSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Returns VK_SUCCESS also when nothing was added, for a blank or duplicate name; only inserted
// tells the cases apart, and a caller passing op needs it to know who owns the record.
int AddEntry(FieldFormulaNameTable* table, const char* name, uint32_t id, FieldFormulaOperator* op,
             int* inserted) {
  if (inserted) *inserted = 0;
  while (*name && IsNameSpace(*name)) ++name;
  size_t n = std::strlen(name);
  while (n && IsNameSpace(name[n - 1])) --n;
  if (!n || n > 0x7fffffff) return VK_SUCCESS;
  const int32_t length = static_cast<int32_t>(n);
  const uint32_t bucket = HashName(name, length);
  // The first entry of a name wins; a later one changes neither its id nor its record.
  if (FindInBucket(table, bucket, name, length)) return VK_SUCCESS;
  // chunkUsed counts slots of the head chunk only. The 65th entry finds it at 64, so a fresh chunk
  // goes in front and counting restarts at 0.
  if (!table->chunks || table->chunkUsed == kFieldFormulaChunkEntries) {
    auto* chunk = static_cast<FieldFormulaNameChunk*>(V_LocalAllocInit(1, sizeof(FieldFormulaNameChunk), VK_SRC));
    if (!chunk) return VK_ERR_NO_MEMORY;
    V_ResourceAdd(kNameResourceKind, chunk, VK_SRC);
    chunk->next = table->chunks;
    table->chunks = chunk;
    table->chunkUsed = 0;
  }
  FieldFormulaNameEntry* entry = &table->chunks->entries[table->chunkUsed++];
  entry->name = name;
  entry->length = length;
  entry->id = id;
  entry->op = op;
  // A reference to the bucket slot, so that assigning head relinks the table itself.
  FieldFormulaNameEntry*& head = table->buckets[bucket];
  entry->next = head;
  head = entry;
  if (inserted) *inserted = 1;
  return VK_SUCCESS;
}

FieldFormulaOperator* NewOperator(const OperatorRow& row) {
  auto* op = static_cast<FieldFormulaOperator*>(V_LocalAllocInit(1, sizeof(FieldFormulaOperator), VK_SRC));
  if (!op) return nullptr;
  V_ResourceAdd(kNameResourceKind, op, VK_SRC);
  op->id = row.id;
  op->precedence = row.precedence;
  op->associativity = row.associativity;
  return op;
}

// Accepts null, which AddOperators passes when NewOperator could not allocate.
void FreeOperator(FieldFormulaOperator* op) {
  if (!op) return;
  V_ResourceRemove(kNameResourceKind, op, VK_SRC);
  V_LocalFree(op, VK_SRC);
}

}  // namespace fieldformula_names_detail

namespace ffnd = fieldformula_names_detail;

// With records true the table holds operator records and owns them; otherwise it holds plain ids.
// chunks and chunkUsed are not set here, so the code relies on zeroed memory from
// V_LocalAllocInit.
FieldFormulaNameTable* FieldFormulaNameTable::Create(bool records) {
  auto* table = static_cast<FieldFormulaNameTable*>(V_LocalAllocInit(1, sizeof(FieldFormulaNameTable), VK_SRC));
  if (!table) return nullptr;
  table->buckets = static_cast<FieldFormulaNameEntry**>(
      V_LocalAllocInit(ffnd::kNameBucketCount, sizeof(FieldFormulaNameEntry*), VK_SRC));
  if (!table->buckets) {
    // The table is not registered as a resource yet, so it is freed without V_ResourceRemove.
    V_LocalFree(table, VK_SRC);
    return nullptr;
  }
  V_ResourceAdd(ffnd::kNameResourceKind, table, VK_SRC);
  table->bucketCount = ffnd::kNameBucketCount;
  table->ownsValues = records;
  table->valuesAreRecords = records;
  return table;
}

// The buckets are walked before the chunks go, because the entries that lead to the operator
// records lie inside those chunks.
void FieldFormulaNameTable::Destroy(FieldFormulaNameTable* table) {
  if (!table) return;
  if (table->buckets) {
    // Entries live in the chunks; only owned operator records need the walk.
    for (uint32_t b = 0; table->ownsValues && b < table->bucketCount; ++b) {
      FieldFormulaNameEntry* e = table->buckets[b];
      while (e) {
        FieldFormulaNameEntry* next = e->next;
        if (table->ownsValues) ffnd::FreeOperator(e->op);
        e = next;
      }
    }
    V_LocalFree(table->buckets, VK_SRC);
  }
  while (table->chunks) {
    FieldFormulaNameChunk* next = table->chunks->next;
    V_ResourceRemove(ffnd::kNameResourceKind, table->chunks, VK_SRC);
    V_LocalFree(table->chunks, VK_SRC);
    table->chunks = next;
  }
  V_ResourceRemove(ffnd::kNameResourceKind, table, VK_SRC);
  V_LocalFree(table, VK_SRC);
}

int FieldFormulaNameTable::AddId(FieldFormulaNameTable* table, const char* name, uint32_t id, int* inserted) {
  if (inserted) *inserted = 0;
  // An id table refuses records and a record table refuses ids, so one table never mixes the two.
  if (!table || !table->buckets || !name || !*name || table->valuesAreRecords) return VK_ERR_INVALID_PARAMETER;
  return ffnd::AddEntry(table, name, id, nullptr, inserted);
}

int FieldFormulaNameTable::AddOperator(FieldFormulaNameTable* table, const char* name, FieldFormulaOperator* op,
                                       int* inserted) {
  if (inserted) *inserted = 0;
  // Turns a failed NewOperator into a status, which lets AddOperators pass its result on
  // unchecked.
  if (!op) return VK_ERR_NO_MEMORY;
  if (!table || !table->buckets || !name || !*name || !table->valuesAreRecords) return VK_ERR_INVALID_PARAMETER;
  return ffnd::AddEntry(table, name, op->id, op, inserted);
}

// Returns a pointer because 0 is a real id, that of "#N/A"; null means not found or a table of
// records.
const uint32_t* FieldFormulaNameTable::FindId(const FieldFormulaNameTable* table, const char* key, int32_t length) {
  if (!table || table->valuesAreRecords) return nullptr;
  const FieldFormulaNameEntry* e = ffnd::FindEntry(table, key, length);
  return e ? &e->id : nullptr;
}

const uint32_t* FieldFormulaNameTable::FindId(const FieldFormulaNameTable* table, const char* key) {
  if (!key) return nullptr;
  const size_t n = std::strlen(key);
  // Longer keys would not fit the int32_t length.
  return n > 0x7fffffff ? nullptr : FindId(table, key, static_cast<int32_t>(n));
}

const FieldFormulaOperator* FieldFormulaNameTable::FindOperator(const FieldFormulaNameTable* table, const char* key,
                                                                int32_t length) {
  if (!table || !table->valuesAreRecords) return nullptr;
  const FieldFormulaNameEntry* e = ffnd::FindEntry(table, key, length);
  return e ? e->op : nullptr;
}

const FieldFormulaOperator* FieldFormulaNameTable::FindOperator(const FieldFormulaNameTable* table, const char* key) {
  if (!key) return nullptr;
  const size_t n = std::strlen(key);
  return n > 0x7fffffff ? nullptr : FindOperator(table, key, static_cast<int32_t>(n));
}

int FieldFormulaEvaluator::AddErrorNames() {
  try {
    FieldFormulaNameTable::Destroy(errorNames_);
    // The assignment also replaces the pointer just destroyed, so a failed Create leaves null and
    // not a dangling table.
    errorNames_ = FieldFormulaNameTable::Create(false);
    if (!errorNames_) return VK_ERR_NO_MEMORY;
    uint32_t id = 0;
    for (const char* name : ffnd::kErrorNames) FieldFormulaNameTable::AddId(errorNames_, name, id++, nullptr);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

int FieldFormulaEvaluator::AddFunctionNames() {
  try {
    FieldFormulaNameTable::Destroy(functionNames_);
    functionNames_ = FieldFormulaNameTable::Create(false);
    if (!functionNames_) return VK_ERR_NO_MEMORY;
    uint32_t id = 2;
    for (const char* name : ffnd::kFunctionNames) FieldFormulaNameTable::AddId(functionNames_, name, id++, nullptr);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

// Each record is allocated before its entry exists; ownership passes to the table only when
// inserted comes back as 1.
int FieldFormulaEvaluator::AddOperators() {
  try {
    FieldFormulaNameTable::Destroy(operators_);
    operators_ = FieldFormulaNameTable::Create(true);
    if (!operators_) return VK_ERR_NO_MEMORY;
    int status = VK_SUCCESS;
    for (const ffnd::OperatorRow& row : ffnd::kOperatorRows) {
      FieldFormulaOperator* op = ffnd::NewOperator(row);
      int inserted = 0;
      status = FieldFormulaNameTable::AddOperator(operators_, row.name, op, &inserted);
      if (!inserted) ffnd::FreeOperator(op);  // an entry not made does not own its record
    }
    if (status != VK_SUCCESS) {
      FieldFormulaNameTable::Destroy(operators_);
      operators_ = nullptr;
    }
    return status;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

void FieldFormulaEvaluator::Init(int* status) {
  // Release reads the three table pointers, so they must be null or valid before Init is called.
  // This also makes a repeated Init start afresh.
  Release();
  int result = VK_SUCCESS;
  try {
    result = AddErrorNames();
    if (result == VK_SUCCESS) result = AddFunctionNames();
    if (result == VK_SUCCESS) result = AddOperators();
  } catch (...) {
    if (status) *status = VK_ERR_READER_EXCEPTION;
    return;
  }
  // Reseeds rand for the whole process, with a resolution of a second on common platforms.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (status) *status = result;
}

void FieldFormulaEvaluator::Release() {
  FieldFormulaNameTable::Destroy(errorNames_);
  FieldFormulaNameTable::Destroy(functionNames_);
  FieldFormulaNameTable::Destroy(operators_);
  // Clearing the pointers makes a second Release harmless, as when Delete follows an explicit
  // Release.
  errorNames_ = functionNames_ = operators_ = nullptr;
}

FieldFormulaEvaluator* FieldFormulaEvaluator_New(int line, const char* file) {
  void* block = V_LocalAllocInit(1, sizeof(FieldFormulaEvaluator), line, file);
  if (!block) return nullptr;
  // Constructed in place in memory from V_LocalAllocInit, so it must end through
  // FieldFormulaEvaluator_Delete and not through delete. The tables stay unfilled until Init.
  auto* evaluator = new (block) FieldFormulaEvaluator();
  V_ResourceAdd(ffnd::kNameResourceKind, evaluator, line, file);
  return evaluator;
}

void FieldFormulaEvaluator_Delete(int line, const char* file, FieldFormulaEvaluator* evaluator) {
  if (!evaluator) return;
  V_ResourceRemove(ffnd::kNameResourceKind, evaluator, line, file);
  // The tables go while the object is still alive; the destructor is then called by hand because
  // V_LocalFree only returns the memory.
  evaluator->Release();
  evaluator->~FieldFormulaEvaluator();
  V_LocalFree(evaluator, line, file);
}
