#include "VKDocCoreJsonReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VKDocCoreColor.h"
#include "vkkrn_memory.h"
#include "simdjson.h"

namespace {

using Value = simdjson::dom::element;
using simdjson::dom::element_type;

// Large enough that calls and page-cache lookups cost little per byte.
constexpr size_t kReadChunk = size_t(1) << 20;
// The parser counts the innermost value as a level: values may sit inside at
// most kMaxJsonDepth arrays and objects.
constexpr size_t kParserDepth = kMaxJsonDepth + 1;

// The read buffer and a fresh parser's buffers are first touched during the
// import; for a large text, 4 KB page faults cost three times the parse
// itself. Large pages cut them to a few hundred. Only a hint: without it the
// import is just slower.
constexpr size_t kLargePageText = size_t(4) << 20;

void PreferLargePages(void* start, size_t bytes) {
  const uintptr_t page = 4096;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (start && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

struct LocalBuffer {
  void operator()(char* p) const { V_LocalFree(p, VK_SRC); }
};
using TextBuffer = std::unique_ptr<char, LocalBuffer>;

// Room for size bytes of text and the parser's padding, zero-filled behind
// the text.
TextBuffer NewTextBuffer(size_t size) {
  if (size >= SIZE_MAX / 2) return TextBuffer();
  const size_t room = size + simdjson::SIMDJSON_PADDING + 1;
  TextBuffer buffer(static_cast<char*>(V_LocalAlloc(room, 1, VK_SRC)));
  if (!buffer) return buffer;
  if (room >= kLargePageText) PreferLargePages(buffer.get(), room);
  std::memset(buffer.get() + size, 0, room - size);
  return buffer;
}

// Reads the whole redirected file into one buffer with the parser's padding
// behind it, so the text is parsed where it lies. Returns VK_ERR_FILE_READ
// when a read comes back short of the file's size.
int ReadWholeFile(VKRHANDLE file, int64_t size, TextBuffer* out) {
  if (size < 0) size = 0;
  if (static_cast<uint64_t>(size) >= SIZE_MAX / 2) return VK_ERR_NO_MEMORY;
  TextBuffer buffer = NewTextBuffer(static_cast<size_t>(size));
  if (!buffer) return VK_ERR_NO_MEMORY;
  int64_t done = 0;
  while (done < size) {
    const int64_t left = size - done;
    const int32_t want = static_cast<int32_t>(left < static_cast<int64_t>(kReadChunk) ? left : kReadChunk);
    const int32_t got = V_RedirectedRead(file, buffer.get() + done, want);
    if (got != want) return VK_ERR_FILE_READ;
    done += got;
  }
  *out = std::move(buffer);
  return VK_SUCCESS;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Integers beyond 64 bits are read as the nearest double, as JSON readers
// commonly do, but the parser refuses them: this copy marks every long
// integer outside strings as a decimal. Returns false when nothing changed.
bool MarkLongIntegers(std::string_view text, std::string* out) {
  out->clear();
  bool changed = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      j = j < text.size() ? j + 1 : text.size();
      out->append(text.substr(i, j - i));
      i = j;
      continue;
    }
    if (c == '-' || IsDigit(c)) {
      size_t j = i + (c == '-' ? 1 : 0);
      const size_t digitsStart = j;
      while (j < text.size() && IsDigit(text[j])) ++j;
      const size_t digits = j - digitsStart;
      const bool fraction = j < text.size() && (text[j] == '.' || text[j] == 'e' || text[j] == 'E');
      out->append(text.substr(i, j - i));
      if (digits >= 19 && !fraction) {
        out->append(".0");
        changed = true;
      }
      i = j;
      continue;
    }
    out->push_back(c);
    ++i;
  }
  return changed;
}

size_t RoundUp64(size_t n) { return (n + 63) & ~size_t(63); }

// The parser's buffers, as simdjson sizes them for its capacities.
size_t TapeBytes(const simdjson::dom::parser& parser) { return RoundUp64(parser.doc.capacity() + 3) * sizeof(uint64_t); }
size_t StringBytes(const simdjson::dom::parser& parser) {
  return RoundUp64(5 * parser.doc.capacity() / 3 + simdjson::SIMDJSON_PADDING);
}
size_t IndexBytes(const simdjson::dom::parser& parser) { return (RoundUp64(parser.capacity()) + 9) * sizeof(uint32_t); }

// Grows the parser and its document to size bytes of text; a kept parser
// that is large enough is used as it is.
void Reserve(simdjson::dom::parser& parser, size_t size) {
  if (size < simdjson::dom::MINIMAL_DOCUMENT_CAPACITY) size = simdjson::dom::MINIMAL_DOCUMENT_CAPACITY;
  const bool growIndex = parser.capacity() < size || parser.max_depth() != kParserDepth;
  const bool growDocument = parser.doc.capacity() < size;
  if (growIndex && parser.allocate(size, kParserDepth) != simdjson::SUCCESS) throw std::bad_alloc();
  if (growDocument && parser.doc.allocate(size) != simdjson::SUCCESS) throw std::bad_alloc();
  if (size < kLargePageText) return;
  if (growDocument) {
    PreferLargePages(parser.doc.tape.get(), TapeBytes(parser));
    PreferLargePages(parser.doc.string_buf.get(), StringBytes(parser));
  }
  if (growIndex && parser.implementation)
    PreferLargePages(parser.implementation->structural_indexes.get(), IndexBytes(parser));
}

// Parses text[0, size), padded, into a tree that lives in parser. Only a
// whole, valid UTF-8 JSON value within the depth limit parses.
bool ParseWhole(simdjson::dom::parser& parser, const char* text, size_t size, Value* root, std::string* spare) {
  Reserve(parser, size);
  simdjson::error_code error = parser.parse(text, size, false).get(*root);
  if (error == simdjson::NUMBER_ERROR && MarkLongIntegers(std::string_view(text, size), spare)) {
    Reserve(parser, spare->size());
    error = parser.parse(spare->data(), spare->size(), true).get(*root);
  }
  if (error == simdjson::MEMALLOC) throw std::bad_alloc();
  return error == simdjson::SUCCESS;
}

// The same for the text up to its first zero byte. Valid JSON holds no zero
// byte, not even in a string, so the text is only searched for one when the
// whole does not parse.
bool Parse(simdjson::dom::parser& parser, const char* text, size_t size, Value* root, std::string* spare) {
  if (ParseWhole(parser, text, size, root, spare)) return true;
  const void* zero = std::memchr(text, 0, size);
  return zero && ParseWhole(parser, text, static_cast<size_t>(static_cast<const char*>(zero) - text), root, spare);
}

// ---- parser memory kept between imports ----

// Faulting in and zeroing a fresh parser's tape, string store and structural
// index costs about as much as the parse itself, so each thread keeps its
// parser between imports, but never more than this much of its memory.
constexpr size_t kKeptParserBytes = size_t(128) << 20;

thread_local std::unique_ptr<simdjson::dom::parser> t_keptParser;

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Bytes of [start, start + bytes) that sit in memory; all of them when the
// kernel cannot tell.
size_t ResidentBytes(const void* start, size_t bytes) {
  if (!start || !bytes) return 0;
  const uintptr_t page = PageSize();
  const uintptr_t from = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
  std::vector<unsigned char> in((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return to - from;
  size_t resident = 0;
  for (unsigned char c : in) resident += c & 1;
  return resident * page;
}

// Hands the whole pages of a buffer back to the kernel; they read as zero
// when touched again.
void GiveBack(void* start, size_t bytes) {
  const uintptr_t page = PageSize();
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(page - 1);
  if (start && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// The thread's kept parser, or a new one: taken out of the thread's slot
// while an import uses it.
std::unique_ptr<simdjson::dom::parser> TakeParser() {
  if (t_keptParser) return std::move(t_keptParser);
  return std::make_unique<simdjson::dom::parser>();
}

// Keeps the parser for the thread's next import when its memory fits the
// limit. The structural index is only needed while parsing: when the tree
// fits but the index does not, the index's pages beyond the limit go back.
// Otherwise the parser goes, and so does one sized for a text beyond the
// limit, whose buffers would hold that much address space untouched.
void KeepParser(std::unique_ptr<simdjson::dom::parser> parser) {
  if (t_keptParser) return;  // an import nested on this thread kept its own
  if (parser->capacity() > kKeptParserBytes || parser->doc.capacity() > kKeptParserBytes) return;
  try {
    const size_t tree =
        ResidentBytes(parser->doc.tape.get(), TapeBytes(*parser)) +
        ResidentBytes(parser->doc.string_buf.get(), StringBytes(*parser));
    if (tree > kKeptParserBytes) return;
    char* index = parser->implementation
                      ? reinterpret_cast<char*>(parser->implementation->structural_indexes.get())
                      : nullptr;
    const size_t room = kKeptParserBytes - tree;
    if (index && ResidentBytes(index, IndexBytes(*parser)) > room)
      GiveBack(index + room, IndexBytes(*parser) - room);
    t_keptParser = std::move(parser);
  } catch (...) {
    // Short of memory: the parser goes.
  }
}

// ---- lenient member access: last duplicate wins, wrong kinds read as empty ----

bool IsObject(const Value& v) { return v.type() == element_type::OBJECT; }
bool IsArray(const Value& v) { return v.type() == element_type::ARRAY; }
bool IsString(const Value& v) { return v.type() == element_type::STRING; }
bool IsNull(const Value& v) { return v.type() == element_type::NULL_VALUE; }
bool IsNumber(const Value& v) {
  const element_type t = v.type();
  return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

double NumberOf(const Value& v) {
  switch (v.type()) {
    case element_type::INT64: return static_cast<double>(int64_t(v));
    case element_type::UINT64: return static_cast<double>(uint64_t(v));
    default: return double(v);
  }
}

std::string_view StringOf(const Value& v) { return v.get_string().value_unsafe(); }

// A member when present: a missing member and a non-object read as absent.
struct Found {
  Value value;
  bool present = false;
  explicit operator bool() const { return present; }
  const Value* operator->() const { return &value; }
  const Value& operator*() const { return value; }
};

Found MemberOf(const Value& object, const char* name, size_t length) {
  Found found;
  if (!IsObject(object)) return found;
  const std::string_view wanted(name, length);
  const simdjson::dom::object fields = object.get_object().value_unsafe();
  for (const auto field : fields) {
    if (field.key == wanted) {
      found.value = field.value;
      found.present = true;
    }
  }
  return found;
}

template <size_t N>
Found Member(const Value& object, const char (&name)[N]) {
  return MemberOf(object, name, N - 1);
}

// The members a reader uses, found in one pass over the object; of equal
// keys the last wins, as with Member. Names are indexed as the caller lists them.
template <size_t N>
class Fields {
 public:
  Fields(const Value& object, const std::string_view (&names)[N]) {
    if (!IsObject(object)) return;
    const simdjson::dom::object members = object.get_object().value_unsafe();
    for (const auto field : members) {
      for (size_t i = 0; i < N; ++i) {
        if (field.key == names[i]) {
          found_[i].value = field.value;
          found_[i].present = true;
          break;
        }
      }
    }
  }
  const Found& operator[](size_t i) const { return found_[i]; }

 private:
  Found found_[N];
};

// Truncated toward zero; numbers beyond 32 bits saturate rather than wrap.
int32_t IntOf(const Found& v) {
  if (!v || !IsNumber(*v)) return 0;
  if (v->type() == element_type::INT64) {
    const int64_t i = int64_t(*v);
    if (i >= INT32_MIN && i <= INT32_MAX) return static_cast<int32_t>(i);
  }
  double d = std::trunc(NumberOf(*v));
  if (!(d >= -2147483648.0)) return INT32_MIN;
  if (d > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(d);
}

template <size_t N>
int32_t IntMember(const Value& object, const char (&name)[N]) {
  return IntOf(Member(object, name));
}

uint32_t U32Of(const Found& v) { return static_cast<uint32_t>(IntOf(v)); }

double RealOf(const Found& v) { return v && IsNumber(*v) ? NumberOf(*v) : 0.0; }

template <size_t N>
double RealMember(const Value& object, const char (&name)[N]) {
  return RealOf(Member(object, name));
}

// Texts point into the parser's string store, each followed by a zero byte.
struct Text {
  const char* data = "";
  size_t size = 0;
};

Text TextOf(const Value& v) {
  const std::string_view s = StringOf(v);
  return Text{s.data(), s.size()};
}

Text TextOf(const Found& v) { return v && IsString(*v) ? TextOf(*v) : Text{}; }

template <size_t N>
Text TextMember(const Value& object, const char (&name)[N]) {
  return TextOf(Member(object, name));
}

// The items of an array member; anything else has none.
class Items {
 public:
  Items() = default;
  explicit Items(const Value& array) {
    const auto a = array.get_array().value_unsafe();
    begin_ = a.begin();
    end_ = a.end();
  }
  simdjson::dom::array::iterator begin() const { return begin_; }
  simdjson::dom::array::iterator end() const { return end_; }

 private:
  simdjson::dom::array::iterator begin_, end_;
};

Items ItemsOf(const Found& v) { return v && IsArray(*v) ? Items(*v) : Items(); }

template <size_t N>
Items ArrayMember(const Value& object, const char (&name)[N]) {
  return ItemsOf(Member(object, name));
}

// The members of a block, whatever its kind.
enum BlockField { kFType, kFBlockType, kFAttributes, kFListId, kFStops, kFContent, kFMarginals, kFId, kFRows,
                  kFColumns, kFCells, kBlockFields };
constexpr std::string_view kBlockNames[kBlockFields] = {"type", "blockType", "attributes", "listId", "stops", "content",
                                                        "marginals", "id", "rows", "columns", "cells"};
using BlockFields = Fields<kBlockFields>;

// ---- rebuilding ----

// Keys the rebuild stores under; each one's atom is looked up once per import.
enum Key { kKType, kKBlockType, kKListId, kKStops, kKLeft, kKContent, kKMarginals, kKId, kKRows, kKColumns, kKCells,
           kKObjectType, kKText, kKPosition, kKLists, kKMain, kKLevel, kKLevels, kKColSpan, kKRowSpan, kKStatus,
           kKPoint, kKLinkPoint, kKeys };
constexpr const char* kKeyNames[kKeys] = {"type",     "blockType", "listId",  "stops",      "left",   "content",
                                          "marginals", "id",       "rows",    "columns",    "cells",  "objectType",
                                          "text",      "position", "lists",   "main",       "level",  "levels",
                                          "colSpan",   "rowSpan",  "status",  "point",      "linkPoint"};

class Rebuilder {
 public:
  explicit Rebuilder(CVKDocCoreEditDocument& doc) : doc_(doc) {}

  int ReadMain(CVKDocCoreElement& owner, const Value& object);
  int ReadLists(CVKDocCoreElement& owner, const Value& object);
  int MergeMain(const Value& object);
  int MergeLists(const Value& object);

 private:
  // A value read and the atom it was stored under.
  using Cached = AtomValue;

  int ReadAttributesJson(CVKDocCoreElement& element, const Items& array);
  int ReadTriple(CVKDocCoreElement& element, const Value& triple, size_t position, std::vector<Cached>* stored);
  int ReadBlock(CVKDocCoreElement& target, const Value& object);
  int ReadBlockBody(CVKDocCoreElement& block, uint32_t blockType, const BlockFields& fields);
  int ReadBlocks(CVKDocCoreElement& owner, Key key, const Items& array);
  int ReadInline(CVKDocCoreElement& target, const Value& object);
  int ReadMarginal(CVKDocCoreElement& target, const Value& object);
  int ReadList(CVKDocCoreElement& target, const Value& object);
  int ReadCell(CVKDocCoreElement& target, const Value& object);
  int ReadListsInto(CVKDocCoreElement& collection, const Items& array);
  int ReadListsOf(CVKDocCoreElement& owner, const Items& array);
  int MergeBlock(CVKDocCoreElement& target, const Value& object);
  int NewElement(ElementPtr* out) { return doc_.NewElement(out); }
  // The key as its atom where the attribute calls take one (atoms up to
  // 0xFFFF), else its name.
  const char* KeyOf(Key key);
  // Structural values repeat endlessly; equal ones share one immutable object.
  int SetU32(CVKDocCoreElement& element, const char* key, uint32_t value);
  int SetText(CVKDocCoreElement& element, const char* key, const Text& text, bool share);
  // Stores an element reference, taking over the caller's.
  int SetElement(CVKDocCoreElement& element, Key key, ElementPtr&& value);
  int Store(CVKDocCoreElement& element, const char* key, const AttributePtr& value);

  CVKDocCoreEditDocument& doc_;
  uint32_t keyAtoms_[kKeys] = {};
  // Stored values are immutable and shareable: equal triples share one object.
  struct TripleKey {
    int word;
    std::string_view key;
    std::string_view value;
    bool operator==(const TripleKey& o) const { return word == o.word && key == o.key && value == o.value; }
  };
  struct TripleHash {
    size_t operator()(const TripleKey& k) const {
      std::hash<std::string_view> h;
      return h(k.value) * 31 + h(k.key) * 7 + static_cast<size_t>(k.word);
    }
  };
  std::unordered_map<TripleKey, Cached, TripleHash> cache_;
  // Neighbouring elements mostly list the same triples in the same order: the
  // last triple seen at each position is checked before hashing.
  struct Recent {
    TripleKey key{kRecentNone, {}, {}};
    Cached value{0, nullptr};
  };
  static constexpr int kRecentNone = -1;
  static constexpr size_t kRecentPositions = 32;
  Recent recent_[kRecentPositions];
  // Elements of one kind mostly carry the same attributes: a whole array of
  // plain triples is compared with the last ones read, as the bytes of its
  // strings, and stores what they stored.
  struct ArrayMemo {
    std::string_view strings;
    size_t triples = 0;
    std::vector<Cached> stored;
  };
  static constexpr size_t kArrayMemos = 8;
  ArrayMemo arrays_[kArrayMemos];
  size_t nextArray_ = 0;
  std::vector<Cached> storing_;
  // Kinds, counts and spans are mostly small numbers.
  static constexpr uint32_t kSmallU32 = 64;
  AttributePtr smallU32_[kSmallU32];
  std::unordered_map<uint32_t, AttributePtr> u32Cache_;
  AttributePtr sharedText_;
  std::string name_;
};

enum TypeWord { kUint32, kUint64, kInt32, kInt64, kFloat, kDouble, kBoolean, kString, kUnknown };

TypeWord ParseTypeWord(const Text& t) {
  auto is = [&t](const char(&word)[7]) { return std::memcmp(t.data, word, 6) == 0; };
  switch (t.size) {
    case 5:
      if (std::memcmp(t.data, "int32", 5) == 0) return kInt32;
      if (std::memcmp(t.data, "int64", 5) == 0) return kInt64;
      if (std::memcmp(t.data, "float", 5) == 0) return kFloat;
      return kUnknown;
    case 6:
      if (is("uint32")) return kUint32;
      if (is("uint64")) return kUint64;
      if (is("double")) return kDouble;
      if (is("string")) return kString;
      return kUnknown;
    case 7:
      return std::memcmp(t.data, "boolean", 7) == 0 ? kBoolean : kUnknown;
    default:
      return kUnknown;
  }
}

bool ContainsColor(const std::string& key) {
  static const char kWord[] = "color";
  if (key.size() < 5) return false;
  for (size_t i = 0; i + 5 <= key.size(); ++i) {
    size_t j = 0;
    while (j < 5 && (key[i + j] | 0x20) == kWord[j] && (key[i + j] >= 'A')) ++j;
    if (j == 5) return true;
  }
  return false;
}

// A value text that does not start with a number, or that is out of range of
// its conversion, cannot be stored.
constexpr int kBadNumber = VK_ERR_FORMAT;

int FillValue(TypeWord type, const Text& value, const std::string& key, const CVKDocCoreAttributesContext& context,
              CVKDocCoreAttribute& a) {
  const char* s = value.data;  // NUL-terminated in place by the parser
  char* end = nullptr;
  errno = 0;
  switch (type) {
    case kUint32: {
      unsigned long v = std::strtoul(s, &end, 10);
      if (end == s || errno == ERANGE) return kBadNumber;
      a.type = DOCCORE_ATTR_UINT32;
      a.value.u32 = static_cast<uint32_t>(v);
      return VK_SUCCESS;
    }
    case kUint64: {
      unsigned long long v = std::strtoull(s, &end, 10);
      if (end == s || errno == ERANGE) return kBadNumber;
      a.type = DOCCORE_ATTR_UINT64;
      a.value.u64 = v;
      return VK_SUCCESS;
    }
    case kInt32: {
      long v = std::strtol(s, &end, 10);
      if (end == s || errno == ERANGE) return kBadNumber;
      a.type = DOCCORE_ATTR_INT32;
      a.value.i32 = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(v)));
      return VK_SUCCESS;
    }
    case kInt64: {
      long long v = std::strtoll(s, &end, 10);
      if (end == s || errno == ERANGE) return kBadNumber;
      a.type = DOCCORE_ATTR_INT64;
      a.value.i64 = v;
      return VK_SUCCESS;
    }
    case kFloat: {
      float v = std::strtof(s, &end);
      if (end == s || (errno == ERANGE && std::isinf(v))) return kBadNumber;
      a.type = DOCCORE_ATTR_FLOAT;
      a.value.f = v;
      return VK_SUCCESS;
    }
    case kDouble: {
      double v = std::strtod(s, &end);
      if (end == s || (errno == ERANGE && std::isinf(v))) return kBadNumber;
      a.type = DOCCORE_ATTR_DOUBLE;
      a.value.d = v;
      return VK_SUCCESS;
    }
    case kBoolean:
      a.type = DOCCORE_ATTR_BOOL;
      a.value.i32 = value.size == 4 && std::memcmp(s, "true", 4) == 0 ? 1 : 0;
      return VK_SUCCESS;
    case kString:
      if (ContainsColor(key)) {
        if (!context.colors) return VK_ERR_NULL_POINTER;
        if (std::strlen(s) != value.size) return VK_ERR_INVALID_PARAMETER;  // NUL inside: no colour
        DocCoreColor color;
        VK_CHECK(context.colors->ParseColor(s, &color));
        a.type = DOCCORE_ATTR_COLOR;
        a.value.color = color;
        return VK_SUCCESS;
      }
      a.type = DOCCORE_ATTR_STRING;
      a.InlineText()->assign(value.data, value.size);
      return VK_SUCCESS;
    case kUnknown:
      break;
  }
  return VK_SUCCESS;
}

const char* Rebuilder::KeyOf(Key key) {
  uint32_t& atom = keyAtoms_[key];
  if (!atom) {
    try {
      atom = doc_.Atoms().AddName(kKeyNames[key]);
    } catch (...) {
      return kKeyNames[key];  // storing under the name reports the shortage
    }
  }
  return atom <= kLastAtom ? reinterpret_cast<const char*>(static_cast<uintptr_t>(atom)) : kKeyNames[key];
}

int Rebuilder::ReadTriple(CVKDocCoreElement& element, const Value& triple, size_t position,
                          std::vector<Cached>* stored) {
  // One pass over the members; a later duplicate overwrites an earlier one.
  Text type, key, value;
  if (IsObject(triple)) {
    const simdjson::dom::object members = triple.get_object().value_unsafe();
    for (const auto m : members) {
      const char* n = m.key.data();
      const size_t l = m.key.size();
      Text* target = l == 4 && std::memcmp(n, "type", 4) == 0    ? &type
                     : l == 3 && std::memcmp(n, "key", 3) == 0   ? &key
                     : l == 5 && std::memcmp(n, "value", 5) == 0 ? &value
                                                                 : nullptr;
      if (target) *target = IsString(m.value) ? TextOf(m.value) : Text{};
    }
  }
  TypeWord word = ParseTypeWord(type);
  if (word == kUnknown) return VK_SUCCESS;

  // The texts stay in the parsed tree for the whole import: views are enough.
  const TripleKey cacheKey{word, std::string_view(key.data, key.size), std::string_view(value.data, value.size)};
  Recent* recent = position < kRecentPositions ? &recent_[position] : nullptr;
  Cached found{0, nullptr};
  if (recent && recent->key == cacheKey) {
    found = recent->value;
  } else if (auto cached = cache_.find(cacheKey); cached != cache_.end()) {
    found = cached->second;
    if (recent) *recent = Recent{cacheKey, found};
  } else {
    name_.assign(1, '_');
    name_.append(key.data, key.size);
    AttributePtr attribute = NewAttribute(VK_SRC);
    if (!attribute) return VK_ERR_NO_MEMORY;
    int status = FillValue(word, value, name_, *element.Context(), *attribute);
    if (status != VK_SUCCESS) {
      attribute->Clear();
      return status;
    }
    found = Cached{element.Atoms().AddName(name_), attribute};
    cache_.emplace(cacheKey, found);
    if (recent) *recent = Recent{cacheKey, found};
  }
  VK_CHECK(element.SetAttributeByAtom(found.atom, found.value));
  if (stored) stored->push_back(found);
  return VK_SUCCESS;
}

int Rebuilder::Store(CVKDocCoreElement& element, const char* key, const AttributePtr& value) {
  uint32_t atom = 0;
  try {
    atom = element.Atoms().AddAtom(key);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return element.SetAttributeByAtom(atom, value);
}

int Rebuilder::SetU32(CVKDocCoreElement& element, const char* key, uint32_t value) {
  AttributePtr& cached = value < kSmallU32 ? smallU32_[value] : u32Cache_[value];
  if (!cached) {
    cached = NewAttribute(VK_SRC);
    if (!cached) return VK_ERR_NO_MEMORY;
    cached->type = DOCCORE_ATTR_UINT32;
    cached->value.u32 = value;
  }
  return Store(element, key, cached);
}

int Rebuilder::SetElement(CVKDocCoreElement& element, Key key, ElementPtr&& value) {
  AttributePtr attribute = NewAttribute(VK_SRC);
  if (!attribute) return VK_ERR_NO_MEMORY;
  attribute->type = DOCCORE_ATTR_ELEMENT;
  if (value) *attribute->InlineElement() = std::move(value);
  return Store(element, KeyOf(key), attribute);
}

int Rebuilder::SetText(CVKDocCoreElement& element, const char* key, const Text& text, bool share) {
  AttributePtr attribute;
  AttributePtr* slot = &attribute;
  if (share) {
    // Neighbouring paragraphs mostly repeat the same list identifier.
    if (!sharedText_ || sharedText_->value.text->compare(0, std::string::npos, text.data, text.size) != 0)
      sharedText_.reset();
    slot = &sharedText_;
  }
  if (!*slot) {
    *slot = NewAttribute(VK_SRC);
    if (!*slot) return VK_ERR_NO_MEMORY;
    (*slot)->type = DOCCORE_ATTR_STRING;
    (*slot)->InlineText()->assign(text.data, text.size);
  }
  return Store(element, key, *slot);
}

// The strings of an array of triples as they lie in the parser's string
// store (each after its four-byte length and before a zero byte), when every
// item is an object of three string members and no gap lies between them: two
// such arrays with the same bytes and count hold the same triples.
bool PlainTriples(const Items& array, std::string_view* strings, size_t* triples) {
  const char* begin = nullptr;
  const char* next = nullptr;
  size_t count = 0;
  auto follows = [&](std::string_view s) {
    const char* at = s.data() - sizeof(uint32_t);
    if (begin && at != next) return false;
    if (!begin) begin = at;
    next = s.data() + s.size() + 1;
    return true;
  };
  for (const Value item : array) {
    if (!IsObject(item)) return false;
    size_t members = 0;
    const simdjson::dom::object object = item.get_object().value_unsafe();
    for (const auto m : object) {
      if (!IsString(m.value) || !follows(m.key) || !follows(StringOf(m.value))) return false;
      ++members;
    }
    if (members != 3) return false;
    ++count;
  }
  if (!count) return false;
  *strings = std::string_view(begin, static_cast<size_t>(next - begin));
  *triples = count;
  return true;
}

int Rebuilder::ReadAttributesJson(CVKDocCoreElement& element, const Items& array) {
  std::string_view strings;
  size_t triples = 0;
  const bool plain = PlainTriples(array, &strings, &triples);
  if (plain) {
    for (const ArrayMemo& memo : arrays_) {
      if (memo.triples != triples || memo.strings.size() != strings.size() ||
          std::memcmp(memo.strings.data(), strings.data(), strings.size()) != 0)
        continue;
      return element.SetAttributesByAtom(memo.stored.data(), memo.stored.size());
    }
  }
  storing_.clear();
  size_t position = 0;
  for (const Value triple : array) VK_CHECK(ReadTriple(element, triple, position++, plain ? &storing_ : nullptr));
  if (plain) {
    ArrayMemo& memo = arrays_[nextArray_++ % kArrayMemos];
    memo.strings = strings;
    memo.triples = triples;
    memo.stored.swap(storing_);
  }
  return VK_SUCCESS;
}

int Rebuilder::ReadBlocks(CVKDocCoreElement& owner, Key key, const Items& array) {
  ElementPtr collection;
  VK_CHECK(NewElement(&collection));
  for (const Value item : array) VK_CHECK(ReadBlock(*collection, item));
  return SetElement(owner, key, std::move(collection));
}

int Rebuilder::ReadMain(CVKDocCoreElement& owner, const Value& object) {
  return ReadBlocks(owner, kKMain, ArrayMember(object, "main"));
}

int Rebuilder::ReadListsInto(CVKDocCoreElement& collection, const Items& array) {
  for (const Value item : array) VK_CHECK(ReadList(collection, item));
  return VK_SUCCESS;
}

int Rebuilder::ReadLists(CVKDocCoreElement& owner, const Value& object) {
  return ReadListsOf(owner, ArrayMember(object, "lists"));
}

int Rebuilder::ReadListsOf(CVKDocCoreElement& owner, const Items& array) {
  ElementPtr collection;
  VK_CHECK(NewElement(&collection));
  VK_CHECK(ReadListsInto(*collection, array));
  return SetElement(owner, kKLists, std::move(collection));
}

int Rebuilder::ReadBlock(CVKDocCoreElement& target, const Value& object) {
  ElementPtr block;
  VK_CHECK(NewElement(&block));
  const BlockFields fields(object, kBlockNames);
  uint32_t type = U32Of(fields[kFType]);
  uint32_t blockType = U32Of(fields[kFBlockType]);
  VK_CHECK(SetU32(*block, KeyOf(kKType), type));
  VK_CHECK(SetU32(*block, KeyOf(kKBlockType), blockType));
  VK_CHECK(ReadAttributesJson(*block, ItemsOf(fields[kFAttributes])));
  VK_CHECK(ReadBlockBody(*block, blockType, fields));
  return target.AppendChild(std::move(block));
}

int Rebuilder::ReadBlockBody(CVKDocCoreElement& block, uint32_t blockType, const BlockFields& fields) {
  switch (blockType) {
    case kBlockParagraph: {
      Text listId = TextOf(fields[kFListId]);
      VK_CHECK(SetText(block, KeyOf(kKListId), listId, true));
      ElementPtr stops, content;
      VK_CHECK(NewElement(&stops));
      for (const Value item : ItemsOf(fields[kFStops])) {
        ElementPtr stop;
        VK_CHECK(NewElement(&stop));
        VK_CHECK(stop->SetDOUBLE(KeyOf(kKLeft), RealMember(item, "left")));
        VK_CHECK(stops->AppendChild(std::move(stop)));
      }
      VK_CHECK(SetElement(block, kKStops, std::move(stops)));
      VK_CHECK(NewElement(&content));
      // A failing inline item is left out; the paragraph goes on.
      for (const Value item : ItemsOf(fields[kFContent])) ReadInline(*content, item);
      return SetElement(block, kKContent, std::move(content));
    }
    case kBlockSection: {
      ElementPtr marginals;
      VK_CHECK(NewElement(&marginals));
      for (const Value item : ItemsOf(fields[kFMarginals])) VK_CHECK(ReadMarginal(*marginals, item));
      VK_CHECK(SetElement(block, kKMarginals, std::move(marginals)));
      VK_CHECK(ReadBlocks(block, kKContent, ItemsOf(fields[kFContent])));
      Text id = TextOf(fields[kFId]);
      return SetText(block, KeyOf(kKId), id, false);
    }
    case kBlockTable: {
      Text id = TextOf(fields[kFId]);
      VK_CHECK(SetText(block, KeyOf(kKId), id, false));
      VK_CHECK(SetU32(block, KeyOf(kKRows), U32Of(fields[kFRows])));
      VK_CHECK(SetU32(block, KeyOf(kKColumns), U32Of(fields[kFColumns])));
      ElementPtr cells;
      VK_CHECK(NewElement(&cells));
      for (const Value item : ItemsOf(fields[kFCells])) VK_CHECK(ReadCell(*cells, item));
      return SetElement(block, kKCells, std::move(cells));
    }
    default:
      return VK_SUCCESS;
  }
}

int Rebuilder::ReadInline(CVKDocCoreElement& target, const Value& object) {
  ElementPtr item;
  VK_CHECK(NewElement(&item));
  static constexpr std::string_view kNames[] = {"type", "attributes", "objectType", "text"};
  const Fields<4> fields(object, kNames);
  uint32_t type = U32Of(fields[0]);
  VK_CHECK(SetU32(*item, KeyOf(kKType), type));
  VK_CHECK(ReadAttributesJson(*item, ItemsOf(fields[1])));
  if (type == kTypeObject) {
    VK_CHECK(SetU32(*item, KeyOf(kKObjectType), U32Of(fields[2])));
  } else if (type == kTypeTextRun) {
    Text text = TextOf(fields[3]);
    VK_CHECK(SetText(*item, KeyOf(kKText), text, false));
  } else {
    return VK_SUCCESS;  // other kinds are left out
  }
  return target.AppendChild(std::move(item));
}

int Rebuilder::ReadMarginal(CVKDocCoreElement& target, const Value& object) {
  ElementPtr marginal, lists;
  VK_CHECK(NewElement(&marginal));
  static constexpr std::string_view kNames[] = {"type", "position", "lists", "content"};
  const Fields<4> fields(object, kNames);
  VK_CHECK(SetU32(*marginal, KeyOf(kKType), U32Of(fields[0])));
  VK_CHECK(SetU32(*marginal, KeyOf(kKPosition), U32Of(fields[1])));
  VK_CHECK(ReadListsOf(*marginal, ItemsOf(fields[2])));
  VK_CHECK(ReadBlocks(*marginal, kKContent, ItemsOf(fields[3])));
  return target.AppendChild(std::move(marginal));
}

int Rebuilder::ReadList(CVKDocCoreElement& target, const Value& object) {
  ElementPtr list, levels;
  VK_CHECK(NewElement(&list));
  static constexpr std::string_view kNames[] = {"id", "attributes", "levels"};
  const Fields<3> fields(object, kNames);
  Text id = TextOf(fields[0]);
  VK_CHECK(SetText(*list, KeyOf(kKId), id, false));
  VK_CHECK(ReadAttributesJson(*list, ItemsOf(fields[1])));
  VK_CHECK(NewElement(&levels));
  for (const Value item : ItemsOf(fields[2])) {
    ElementPtr level;
    VK_CHECK(NewElement(&level));
    static constexpr std::string_view kLevelNames[] = {"level", "attributes"};
    const Fields<2> levelFields(item, kLevelNames);
    VK_CHECK(SetU32(*level, KeyOf(kKLevel), U32Of(levelFields[0])));
    VK_CHECK(ReadAttributesJson(*level, ItemsOf(levelFields[1])));
    VK_CHECK(levels->AppendChild(std::move(level)));
  }
  VK_CHECK(SetElement(*list, kKLevels, std::move(levels)));
  return target.AppendChild(std::move(list));
}

int Rebuilder::ReadCell(CVKDocCoreElement& target, const Value& object) {
  ElementPtr cell;
  VK_CHECK(NewElement(&cell));
  static constexpr std::string_view kNames[] = {"attributes", "colSpan", "rowSpan", "status", "point",
                                                "linkPoint",  "content", "lists"};
  const Fields<8> fields(object, kNames);
  VK_CHECK(ReadAttributesJson(*cell, ItemsOf(fields[0])));
  VK_CHECK(SetU32(*cell, KeyOf(kKColSpan), U32Of(fields[1])));
  VK_CHECK(SetU32(*cell, KeyOf(kKRowSpan), U32Of(fields[2])));
  VK_CHECK(SetU32(*cell, KeyOf(kKStatus), U32Of(fields[3])));
  const Found& point = fields[4];
  const int32_t column = point ? IntMember(*point, "column") : 0;
  const int32_t row = point ? IntMember(*point, "row") : 0;
  VK_CHECK(cell->SetPOINT(KeyOf(kKPoint), column, row));
  const Found& link = fields[5];
  if (link && !IsNull(*link))
    VK_CHECK(cell->SetPOINT(KeyOf(kKLinkPoint), IntMember(*link, "column"), IntMember(*link, "row")));
  VK_CHECK(ReadBlocks(*cell, kKContent, ItemsOf(fields[6])));
  VK_CHECK(ReadListsOf(*cell, ItemsOf(fields[7])));
  return target.AppendChild(std::move(cell));
}

// ---- later segments ----

int Rebuilder::MergeBlock(CVKDocCoreElement& target, const Value& object) {
  const BlockFields fields(object, kBlockNames);
  uint32_t type = U32Of(fields[kFType]);
  uint32_t blockType = U32Of(fields[kFBlockType]);
  if (blockType != kBlockSection) {
    ElementPtr block;
    VK_CHECK(NewElement(&block));
    VK_CHECK(SetU32(*block, KeyOf(kKType), type));
    VK_CHECK(SetU32(*block, KeyOf(kKBlockType), blockType));
    VK_CHECK(ReadAttributesJson(*block, ItemsOf(fields[kFAttributes])));
    if (blockType == kBlockTable || blockType == kBlockParagraph) VK_CHECK(ReadBlockBody(*block, blockType, fields));
    return target.AppendChild(std::move(block));
  }
  ElementPtr first, content;
  VK_CHECK(doc_.GetSection(0, &first));
  for (const Value m : ItemsOf(fields[kFMarginals])) {
    ElementPtr marginal, lists, marginalContent;
    VK_CHECK(CVKDocCoreEditDocument::FindMarginal(*first, IntMember(m, "type"), IntMember(m, "position"), &marginal));
    VK_CHECK(CVKDocCoreEditDocument::GetCollection(*marginal, "lists", &lists));
    VK_CHECK(ReadListsInto(*lists, ArrayMember(m, "lists")));
    VK_CHECK(CVKDocCoreEditDocument::GetCollection(*marginal, "content", &marginalContent));
    for (const Value block : ArrayMember(m, "content")) VK_CHECK(MergeBlock(*marginalContent, block));
  }
  VK_CHECK(CVKDocCoreEditDocument::GetCollection(*first, "content", &content));
  for (const Value block : ItemsOf(fields[kFContent])) VK_CHECK(MergeBlock(*content, block));
  return VK_SUCCESS;
}

int Rebuilder::MergeMain(const Value& object) {
  ElementPtr main;
  VK_CHECK(CVKDocCoreEditDocument::GetCollection(doc_, "main", &main));
  for (const Value block : ArrayMember(object, "main")) VK_CHECK(MergeBlock(*main, block));
  return VK_SUCCESS;
}

int Rebuilder::MergeLists(const Value& object) {
  ElementPtr lists;
  VK_CHECK(CVKDocCoreEditDocument::GetCollection(doc_, "lists", &lists));
  return ReadListsInto(*lists, ArrayMember(object, "lists"));
}

int StoreVersion(CVKDocCoreEditDocument& doc, const Value& object) {
  Text version = TextMember(object, "version");
  return doc.SetSTRINGLength("version", version.data, static_cast<int32_t>(version.size));
}

}  // namespace

namespace {

int Rebuild(CVKDocCoreEditDocument& doc, const Value& json);

}  // namespace

namespace {

int RebuildGuarded(CVKDocCoreEditDocument& doc, const Value& json) {
  try {
    // Tens of thousands of small objects: made, tracked and later freed page
    // by page; a leaked page is reported at this line.
    VkObjectPages pages(VK_SRC);
    return Rebuild(doc, json);
  } catch (...) {
    return 0;  // memory ran out while rebuilding
  }
}

}  // namespace

namespace {

// Parses text[0, size), padded, and rebuilds doc from it. The tree and its
// texts live in the parser, which outlives the rebuild.
int ImportText(CVKDocCoreEditDocument& doc, const char* text, size_t size) {
  try {
    std::unique_ptr<simdjson::dom::parser> parser = TakeParser();
    std::string spare;
    Value json;
    int status = VK_ERR_FORMAT;
    if (Parse(*parser, text, size, &json, &spare)) status = RebuildGuarded(doc, json);
    KeepParser(std::move(parser));
    return status;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace

int ImportJsonText(CVKDocCoreEditDocument& doc, const char* text) {
  const size_t size = std::strlen(text);
  TextBuffer copy = NewTextBuffer(size);
  if (!copy) return VK_ERR_NO_MEMORY;
  std::memcpy(copy.get(), text, size);
  return ImportText(doc, copy.get(), size);
}

int ImportJsonFile(CVKDocCoreEditDocument& doc, VKRHANDLE file, int64_t size) {
  TextBuffer text;
  VK_CHECK(ReadWholeFile(file, size, &text));
  return ImportText(doc, text.get(), static_cast<size_t>(size < 0 ? 0 : size));
}

size_t KeptJsonParserBytes() {
  if (!t_keptParser) return 0;
  const simdjson::dom::parser& parser = *t_keptParser;
  return ResidentBytes(parser.doc.tape.get(), TapeBytes(parser)) +
         ResidentBytes(parser.doc.string_buf.get(), StringBytes(parser)) +
         ResidentBytes(parser.implementation ? parser.implementation->structural_indexes.get() : nullptr,
                       IndexBytes(parser));
}

namespace {

int Rebuild(CVKDocCoreEditDocument& doc, const Value& json) {
  Rebuilder rebuilder(doc);
  auto rebuilt = [](int status) { return status == VK_SUCCESS ? VK_SUCCESS : 0; };

  const Found segments = Member(json, "segments");
  if (segments && !IsNull(*segments)) {
    if (!IsArray(*segments)) return VK_SUCCESS;
    bool first = true;
    for (const Value segment : Items(*segments)) {
      if (first) {
        VK_CHECK(StoreVersion(doc, segment));
        if (rebuilt(rebuilder.ReadMain(doc, segment)) != VK_SUCCESS) return 0;
        if (rebuilt(rebuilder.ReadLists(doc, segment)) != VK_SUCCESS) return 0;
        first = false;
      } else {
        if (rebuilt(rebuilder.MergeMain(segment)) != VK_SUCCESS) return 0;
        if (rebuilt(rebuilder.MergeLists(segment)) != VK_SUCCESS) return 0;
      }
    }
    return VK_SUCCESS;
  }
  VK_CHECK(StoreVersion(doc, json));
  if (rebuilt(rebuilder.ReadMain(doc, json)) != VK_SUCCESS) return 0;
  if (rebuilt(rebuilder.ReadLists(doc, json)) != VK_SUCCESS) return 0;
  return VK_SUCCESS;
}

}  // namespace
