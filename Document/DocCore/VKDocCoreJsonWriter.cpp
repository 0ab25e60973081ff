/*
 * Walks an editable document's element tree and writes it as compact JSON into an Out buffer.
 * Block writers call each other down through sections, marginals, tables and cells; typed getters
 * read the fixed keys through Peek, and WriteAttributesJson writes the attributes whose names
 * start with an underscore. The walk keeps caches for key atoms, key tails, value texts and the
 * empty paragraph, while the flags that steer inserted paragraphs live in the document and outlast
 * the writer. Text reaches the caller's string at Finish, or leaves earlier through the drain when
 * one is set. A failing status ends the walk at once, with partial text left in the buffer.
 */
#include "VKDocCoreJsonWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "VKDocCoreColor.h"
#include "VKDocCoreJsonText.h"

using vkjson::AppendInt;
using vkjson::AppendReal;
using vkjson::AppendString;
using vkjson::AppendUint;

namespace {

// Bits stored in doc_.contentFlags under a content element's serial: whether the last member
// written was a paragraph, and whether that content has been written at all.
constexpr uint32_t kFlagLastWasParagraph = 1;
constexpr uint32_t kFlagWritten = 2;

// By CVKDocCoreJsonWriter::Key.
const char* const kWalkKeyNames[] = {
    "type",       "blockType", "listId",  "stops",  "content", "left",      "text",    "objectType",
    "marginals",  "id",        "rows",    "columns", "cells",  "position",  "lists",   "colSpan",
    "rowSpan",    "status",    "point",   "linkPoint", "levels", "level",   "version", "main",
};

}  // namespace

namespace vkdoccore_json_writer {

// What opens an attribute of each type, up to its value: the form with the
// leading comma starts one past the first.
std::string_view AttributeHead(uint32_t type) {
  // Heads of numbers and booleans end inside an open quote, which the caller closes after the
  // value. For a uint32 of 5 the finished start is {"type":"uint32","value":"5" before the key
  // tail follows.
  switch (type) {
    case DOCCORE_ATTR_UINT32: return ",{\"type\":\"uint32\",\"value\":\"";
    case DOCCORE_ATTR_UINT64: return ",{\"type\":\"uint64\",\"value\":\"";
    case DOCCORE_ATTR_INT32: return ",{\"type\":\"int32\",\"value\":\"";
    case DOCCORE_ATTR_INT64: return ",{\"type\":\"int64\",\"value\":\"";
    case DOCCORE_ATTR_FLOAT: return ",{\"type\":\"float\",\"value\":\"";
    case DOCCORE_ATTR_DOUBLE: return ",{\"type\":\"double\",\"value\":\"";
    case DOCCORE_ATTR_BOOL: return ",{\"type\":\"boolean\",\"value\":\"";
    // Strings and colours share a head that stops before the quote, because AppendString writes
    // both quotes itself.
    case DOCCORE_ATTR_STRING:
    case DOCCORE_ATTR_COLOR: return ",{\"type\":\"string\",\"value\":";
    default: return {};  // types without a JSON form are left out
  }
}

}  // namespace vkdoccore_json_writer

// The text after an attribute's value, `,"key":"name"}`, is made once per
// atom for the walk; null for the keys export leaves out.
const std::string* CVKDocCoreJsonWriter::MakeKeyTail(const CVKDocCoreAtomTable& atoms, size_t slot) {
  // Slots belong to one atom table, so tails made for another table would give wrong names and are
  // dropped. The table is recognised by its address.
  if (&atoms != tailAtoms_) {
    keyTails_.clear();
    tailAtoms_ = &atoms;
  }
  // Growing the vector may move the strings, so a returned pointer holds only until the next call
  // that makes a tail; the caller appends it straight away.
  if (slot >= keyTails_.size()) keyTails_.resize(slot + 1);
  std::string& tail = keyTails_[slot];
  if (tail.empty()) {
    const std::string* name = atoms.StringAtomName(kFirstStringAtom + static_cast<uint32_t>(slot));
    // An attribute is exported when its name starts with an underscore, and the underscore is not
    // written: _size gives the tail ,"key":"size"}. Other names get a marker rather than an empty
    // string, since empty means not made yet and would repeat the lookup.
    if (!name || name->empty() || (*name)[0] != '_') {
      tail = "-";  // never a real tail, which starts with a comma
    } else {
      tail = ",\"key\":";
      AppendString(tail, name->data() + 1, name->size() - 1);
      tail += '}';
    }
  }
  return tail[0] == ',' ? &tail : nullptr;
}

// A direct-mapped cache: type and value bits pick one of 256 slots, and a value that lands on an
// occupied slot simply replaces it. Nothing goes to out_ before the text is complete, so after
// false the caller can still write the attribute the general way.
bool CVKDocCoreJsonWriter::WriteValueText(const CVKDocCoreAttribute& a) {
  // Starts at zero because the memcpy of a float fills just part of it; leftover bits would make
  // equal values miss. Comparing bits rather than numbers also keeps 0.0 and -0.0 apart, whose
  // texts differ.
  uint64_t bits = 0;
  switch (a.type) {
    case DOCCORE_ATTR_UINT32:
    case DOCCORE_ATTR_INT32:
    case DOCCORE_ATTR_BOOL: bits = a.value.u32; break;
    case DOCCORE_ATTR_FLOAT: std::memcpy(&bits, &a.value.f, sizeof a.value.f); break;
    case DOCCORE_ATTR_UINT64:
    case DOCCORE_ATTR_INT64:
    case DOCCORE_ATTR_DOUBLE: bits = a.value.u64; break;
    case DOCCORE_ATTR_COLOR: std::memcpy(&bits, &a.value.color, sizeof a.value.color); break;
    default: return false;
  }
  if (valueTexts_.empty()) valueTexts_.resize(kValueTexts);  // type 0 marks empty
  // The type goes into the top byte so that equal bits of different types tend to part, and the
  // multiplication spreads all of it upwards. The top eight bits then give an index from 0 to 255,
  // which fits kValueTexts exactly.
  const uint64_t mixed = (bits ^ (uint64_t{a.type} << 56)) * 0x9E3779B97F4A7C15ull;
  ValueText& slot = valueTexts_[mixed >> 56];
  // Different values can share an index, so both type and bits must match before the stored text
  // is used.
  if (slot.type != a.type || slot.bits != bits) {
    // Formatted once here through the general writers, then reused.
    std::string unused;
    // Serves as a scratch buffer: Finish is never called on it, so the string stays empty.
    vkjson::Out text(unused);
    const std::string_view head = vkdoccore_json_writer::AttributeHead(a.type);
    text.append(head.data() + 1, head.size() - 1);
    switch (a.type) {
      case DOCCORE_ATTR_UINT32: AppendUint(text, a.value.u32); break;
      case DOCCORE_ATTR_UINT64: AppendUint(text, a.value.u64); break;
      case DOCCORE_ATTR_INT32: AppendInt(text, a.value.i32); break;
      case DOCCORE_ATTR_INT64: AppendInt(text, a.value.i64); break;
      case DOCCORE_ATTR_FLOAT: AppendReal(text, static_cast<double>(a.value.f), false); break;
      case DOCCORE_ATTR_DOUBLE: AppendReal(text, a.value.d, false); break;
      case DOCCORE_ATTR_BOOL: text += a.value.i32 != 0 ? "true" : "false"; break;
      case DOCCORE_ATTR_COLOR:
        // Leaves before the slot is touched, so a failed colour cannot damage the entry stored
        // there.
        if (CVKDocCoreHTMLColorMap::FormatColor(a.value.color, &colorText_) != VK_SUCCESS) return false;
        AppendString(text, colorText_);
        break;
    }
    if (a.type != DOCCORE_ATTR_COLOR) text += '"';
    // Numbers fit: the longest uint64 has 20 digits and takes 26 + 20 + 1 = 47 bytes of the 64.
    // Text that does not fit is left to the general path, and the slot keeps its old entry.
    if (text.size() > sizeof slot.text) return false;
    std::memcpy(slot.text, text.data(), text.size());
    slot.length = static_cast<uint32_t>(text.size());
    slot.bits = bits;
    slot.type = a.type;
  }
  // Room must cover all 64 bytes although fewer may count. With a length of 28, Advance moves on
  // by 28 and the next append overwrites the other 36.
  std::memcpy(out_.Room(sizeof slot.text), slot.text, sizeof slot.text);
  out_.Advance(slot.length);
  return true;
}

// Writes the member without a comma before or after it; the callers place those. With nothing to
// export it still writes an empty array.
int CVKDocCoreJsonWriter::WriteAttributesJson(const CVKDocCoreElement& element) {
  out_ += "\"attributes\":[";
  bool first = true;
  const CVKDocCoreAtomTable& atoms = element.Atoms();
  const AttributeEntries& entries = element.Entries();
  std::string colorText;
  // Integer atoms sort first and have no names to write.
  auto named = std::lower_bound(entries.begin(), entries.end(), uint32_t{kFirstStringAtom},
                                [](const AtomValue& v, uint32_t a) { return v.atom < a; });
  for (; named != entries.end(); ++named) {
    const CVKDocCoreAttribute* a = named->value.get();
    const std::string* tail = KeyTail(atoms, named->atom - kFirstStringAtom);
    if (!tail) continue;
    // Strings are excluded because their comma comes with the head, chosen further down.
    if (!first && a->type != DOCCORE_ATTR_STRING) {
      // Types without a JSON form write nothing, not even the comma.
      if (vkdoccore_json_writer::AttributeHead(a->type).empty()) continue;
      out_ += ',';
    }
    // False here covers strings, types the cache does not hold, colours that fail to format and
    // texts too long for a slot. In each case no part of the value has been written yet, so the
    // code below can start from the head.
    if (a->type != DOCCORE_ATTR_STRING && WriteValueText(*a)) {
      out_ += *tail;
      first = false;
      continue;
    }
    const std::string_view head = vkdoccore_json_writer::AttributeHead(a->type);
    if (head.empty()) continue;
    // For other types the separator is already in the buffer, so taking the head's comma as well
    // would double it.
    const bool comma = !first && a->type == DOCCORE_ATTR_STRING;
    out_.append(head.data() + (comma ? 0 : 1), head.size() - (comma ? 0 : 1));
    switch (a->type) {
      case DOCCORE_ATTR_UINT32: AppendUint(out_, a->value.u32); break;
      case DOCCORE_ATTR_UINT64: AppendUint(out_, a->value.u64); break;
      case DOCCORE_ATTR_INT32: AppendInt(out_, a->value.i32); break;
      case DOCCORE_ATTR_INT64: AppendInt(out_, a->value.i64); break;
      case DOCCORE_ATTR_FLOAT: AppendReal(out_, static_cast<double>(a->value.f), false); break;
      case DOCCORE_ATTR_DOUBLE: AppendReal(out_, a->value.d, false); break;
      case DOCCORE_ATTR_BOOL: out_ += a->value.i32 != 0 ? "true" : "false"; break;
      case DOCCORE_ATTR_STRING:
        if (a->value.text)
          AppendString(out_, *a->value.text);
        else
          out_ += "\"\"";
        break;
      case DOCCORE_ATTR_COLOR:
        // A colour that failed in WriteValueText is formatted again here, because that method
        // returns just false and this call yields the status to pass up.
        VK_CHECK(CVKDocCoreHTMLColorMap::FormatColor(a->value.color, &colorText));
        AppendString(out_, colorText);
        break;
    }
    if (a->type != DOCCORE_ATTR_STRING && a->type != DOCCORE_ATTR_COLOR) out_ += '"';
    out_ += *tail;
    first = false;
  }
  out_ += ']';
  return VK_SUCCESS;
}

const CVKDocCoreAttribute* CVKDocCoreJsonWriter::Peek(const CVKDocCoreElement& element, Key key) {
  // Key is used as an index into the names, so the two lists must also keep the same order, which
  // this count check cannot see.
  static_assert(sizeof kWalkKeyNames / sizeof kWalkKeyNames[0] == kKeyCount, "one name a key");
  const CVKDocCoreAtomTable& atoms = element.Atoms();
  // Atoms are numbers of one table; when an element brings another table, all cached ones are
  // forgotten.
  if (&atoms != keyAtoms_) {
    std::fill(std::begin(keyAtom_), std::end(keyAtom_), 0u);
    keyAtoms_ = &atoms;
  }
  uint32_t atom = keyAtom_[key];
  if (atom == 0) {
    // A name the table does not know yet is asked again next time.
    atom = atoms.FindAtom(kWalkKeyNames[key]);
    // The miss is not stored, so a name added to the table later is still found.
    if (atom == 0) return nullptr;
    keyAtom_[key] = atom;
  }
  return element.PeekByAtom(atom);
}

// The typed getters tell a missing attribute from one of the wrong type and leave *value untouched
// in both cases. No conversion is made: an int32 under the key is refused here.
int CVKDocCoreJsonWriter::GetUint(const CVKDocCoreElement& element, Key key, uint32_t* value) {
  const CVKDocCoreAttribute* a = Peek(element, key);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  if (a->type != DOCCORE_ATTR_UINT32) return VK_ERR_INVALID_PARAMETER;
  *value = a->value.u32;
  return VK_SUCCESS;
}

// Success can still deliver a null pointer, when the attribute is a string without text; callers
// must check for it.
int CVKDocCoreJsonWriter::GetText(const CVKDocCoreElement& element, Key key, const std::string** value) {
  const CVKDocCoreAttribute* a = Peek(element, key);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  if (a->type != DOCCORE_ATTR_STRING) return VK_ERR_INVALID_PARAMETER;
  *value = a->value.text;
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::GetPoint(const CVKDocCoreElement& element, Key key, int32_t* value) {
  const CVKDocCoreAttribute* a = Peek(element, key);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  if (a->type != DOCCORE_ATTR_POINT) return VK_ERR_INVALID_PARAMETER;
  // A point uses the first two of the attribute's integers, so value must have room for two.
  std::memcpy(value, a->value.i4, 2 * sizeof(int32_t));
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::GetReal(const CVKDocCoreElement& element, Key key, double* value) {
  const CVKDocCoreAttribute* a = Peek(element, key);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  if (a->type != DOCCORE_ATTR_DOUBLE) return VK_ERR_INVALID_PARAMETER;
  *value = a->value.d;
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::Collection(const CVKDocCoreElement& owner, Key key, const CVKDocCoreElement** out) {
  const CVKDocCoreAttribute* a = Peek(owner, key);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  if (a->type != DOCCORE_ATTR_ELEMENT) return VK_ERR_INVALID_PARAMETER;
  // An attribute of the right type may still hold no object, or one that is not an element; both
  // end as an invalid parameter, so on success *out is not null.
  CVKDocCoreObject* object = a->value.element ? a->value.element->get() : nullptr;
  *out = object ? object->AsElement() : nullptr;
  return *out ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

// member carries its own punctuation, such as ,"id":, and is written after the lookup succeeds, so
// a failed lookup adds nothing. A string attribute without text becomes "".
int CVKDocCoreJsonWriter::WriteStringMember(const CVKDocCoreElement& element, Key key, const char* member) {
  const std::string* text = nullptr;
  int status = GetText(element, key, &text);
  if (status != VK_SUCCESS) return status == VK_ERR_NULL_POINTER ? VK_ERR_INVALID_PARAMETER : status;
  out_ += member;
  if (text)
    AppendString(out_, *text);
  else
    out_ += "\"\"";
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteUintMember(const CVKDocCoreElement& element, Key key, const char* member) {
  uint32_t value = 0;
  VK_CHECK(GetUint(element, key, &value));
  out_ += member;
  // The value is written as signed: 4294967295 comes out as -1, while values up to 2147483647 are
  // unchanged.
  AppendInt(out_, static_cast<int32_t>(value));
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteDocument() {
  // On failure Finish is not reached, so the caller's string receives nothing from the buffer.
  VK_CHECK(WriteDocumentUnfinished());
  out_.Finish();
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteDocumentUnfinished() {
  // Flags left by an earlier export would suppress or add empty paragraphs, so a whole export
  // starts without them.
  doc_.contentFlags.clear();
  out_ += '{';
  VK_CHECK(WriteStringMember(doc_, kKeyVersion, "\"version\":"));
  out_ += ',';
  VK_CHECK(WriteMain(true));
  out_ += ',';
  VK_CHECK(WriteListsJson(doc_));
  out_ += '}';
  return VK_SUCCESS;
}

// Segment 0 carries the version and the attributes of top-level sections; later numbers leave both
// out. Unlike the whole form, this does not clear contentFlags, so content written before keeps
// its flags and the paragraph rule carries on from them.
int CVKDocCoreJsonWriter::WriteSegment(uint32_t number) {
  out_ += "{\"segmentBegin\":\"";
  AppendUint(out_, number);
  out_ += "\",";
  if (number == 0) {
    VK_CHECK(WriteStringMember(doc_, kKeyVersion, "\"version\":"));
    out_ += ',';
  }
  VK_CHECK(WriteMain(number == 0));
  out_ += ',';
  VK_CHECK(WriteListsJson(doc_));
  out_ += ",\"segmentEnd\":\"";
  AppendUint(out_, number);
  out_ += "\"}";
  out_.Finish();
  return VK_SUCCESS;
}

// Only between blocks: the one mark the walk takes back to (an inline item
// left out) lies inside a paragraph.
int CVKDocCoreJsonWriter::DrainIfFull() {
  // A chunk the size of a few pages: the buffer's pages are reused instead
  // of a new one touched for every 4 KiB of text.
  constexpr size_t kDrainAt = 256 * 1024;
  // Without a drain the buffer just grows. With one, 262143 bytes still wait and 262144 are handed
  // over.
  if (!drain_ || out_.size() < kDrainAt) return VK_SUCCESS;
  const int status = drain_(drainContext_, out_.data(), out_.size());
  // The buffer is emptied even when the drain fails, and any mark taken before this point is no
  // longer valid.
  out_.resize(0);
  return status;
}

int CVKDocCoreJsonWriter::WriteMain(bool sectionAttributes) {
  const CVKDocCoreElement* main = nullptr;
  VK_CHECK(Collection(doc_, kKeyMain, &main));
  out_ += "\"main\":[";
  bool first = true;
  for (const ElementPtr& block : main->ChildItems()) {
    // The separator precedes a block rather than following it, so it may go out in a later chunk
    // than the block before it.
    if (!first) out_ += ',';
    VK_CHECK(WriteBlockJson(*block, sectionAttributes));
    VK_CHECK(DrainIfFull());
    first = false;
  }
  out_ += ']';
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteBlockJson(const CVKDocCoreElement& block, bool sectionAttributes) {
  uint32_t type = 0, blockType = 0;
  VK_CHECK(GetUint(block, kKeyType, &type));
  VK_CHECK(GetUint(block, kKeyBlockType, &blockType));
  out_ += "{\"type\":";
  AppendInt(out_, static_cast<int32_t>(type));
  out_ += ",\"blockType\":";
  AppendInt(out_, static_cast<int32_t>(blockType));
  // A section without its attributes goes straight from blockType to marginals; other kinds of
  // block write theirs regardless of the parameter.
  if (blockType != kBlockSection || sectionAttributes) {
    out_ += ',';
    VK_CHECK(WriteAttributesJson(block));
  }
  switch (blockType) {
    case kBlockParagraph: {
      VK_CHECK(WriteStringMember(block, kKeyListId, ",\"listId\":"));
      const CVKDocCoreElement *stops = nullptr, *content = nullptr;
      VK_CHECK(Collection(block, kKeyStops, &stops));
      out_ += ",\"stops\":[";
      bool first = true;
      for (const ElementPtr& stop : stops->ChildItems()) {
        double left = 0;
        VK_CHECK(GetReal(*stop, kKeyLeft, &left));
        out_ += first ? "{\"left\":" : ",{\"left\":";
        // Tab positions are bare numbers, and JSON has no infinity or NaN, so those become null.
        // Attribute reals stand in quotes and are written without this replacement.
        AppendReal(out_, left, true);
        out_ += '}';
        first = false;
      }
      VK_CHECK(Collection(block, kKeyContent, &content));
      out_ += "],\"content\":[";
      first = true;
      for (const ElementPtr& item : content->ChildItems()) {
        // Taken before the comma, so that leaving an item out removes its separator too. A run, a
        // skipped item and a run give two objects with one comma between them.
        size_t mark = out_.size();
        if (!first) out_ += ',';
        int status = WriteInline(*item);
        // Has to be tested before VK_CHECK, as 0 means passed over and is not a failure to report.
        if (status == 0) {
          out_.resize(mark);  // an item of another kind is left out
          continue;
        }
        VK_CHECK(status);
        first = false;
      }
      out_ += ']';
      break;
    }
    case kBlockSection: {
      const CVKDocCoreElement* marginals = nullptr;
      VK_CHECK(Collection(block, kKeyMarginals, &marginals));
      out_ += ",\"marginals\":[";
      bool first = true;
      for (const ElementPtr& m : marginals->ChildItems()) {
        if (!first) out_ += ',';
        VK_CHECK(WriteMarginal(*m));
        first = false;
      }
      out_ += "],";
      // Shares the paragraph rule with cells and marginals; the section's own id follows its
      // content.
      VK_CHECK(WriteBlockContentJson(block));
      VK_CHECK(WriteStringMember(block, kKeyId, ",\"id\":"));
      break;
    }
    case kBlockTable: {
      VK_CHECK(WriteStringMember(block, kKeyId, ",\"id\":"));
      VK_CHECK(WriteUintMember(block, kKeyRows, ",\"rows\":"));
      VK_CHECK(WriteUintMember(block, kKeyColumns, ",\"columns\":"));
      const CVKDocCoreElement* cells = nullptr;
      VK_CHECK(Collection(block, kKeyCells, &cells));
      out_ += ",\"cells\":[";
      bool first = true;
      for (const ElementPtr& cell : cells->ChildItems()) {
        if (!first) out_ += ',';
        VK_CHECK(WriteCell(*cell));
        first = false;
      }
      out_ += ']';
      break;
    }
    default:
      // Block types without a case of their own end after their attributes.
      break;
  }
  out_ += '}';
  return VK_SUCCESS;
}

// 1 written, 0 passed over (not a run, tab or image), or a failing status.
int CVKDocCoreJsonWriter::WriteInline(const CVKDocCoreElement& item) {
  uint32_t type = 0;
  VK_CHECK(GetUint(item, kKeyType, &type));
  if (type == kTypeTextRun) {
    out_ += '{';
    VK_CHECK(WriteAttributesJson(item));
    out_ += ",\"type\":0";
    VK_CHECK(WriteStringMember(item, kKeyText, ",\"text\":"));
    out_ += '}';
    return VK_SUCCESS;
  }
  if (type == kTypeObject) {
    uint32_t objectType = 0;
    // Read before anything is written, so a missing object type leaves no half-opened object
    // behind.
    VK_CHECK(GetUint(item, kKeyObjectType, &objectType));
    out_ += "{\"objectType\":";
    AppendInt(out_, static_cast<int32_t>(objectType));
    out_ += ',';
    VK_CHECK(WriteAttributesJson(item));
    out_ += ",\"type\":2}";
    return VK_SUCCESS;
  }
  return 0;
}

int CVKDocCoreJsonWriter::WriteMarginal(const CVKDocCoreElement& marginal) {
  VK_CHECK(WriteUintMember(marginal, kKeyType, "{\"type\":"));
  VK_CHECK(WriteUintMember(marginal, kKeyPosition, ",\"position\":"));
  out_ += ',';
  VK_CHECK(WriteListsJson(marginal));
  out_ += ',';
  VK_CHECK(WriteBlockContentJson(marginal));
  out_ += '}';
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteCell(const CVKDocCoreElement& cell) {
  out_ += '{';
  VK_CHECK(WriteAttributesJson(cell));
  VK_CHECK(WriteUintMember(cell, kKeyColSpan, ",\"colSpan\":"));
  VK_CHECK(WriteUintMember(cell, kKeyRowSpan, ",\"rowSpan\":"));
  VK_CHECK(WriteUintMember(cell, kKeyStatus, ",\"status\":"));
  int32_t point[2];
  VK_CHECK(GetPoint(cell, kKeyPoint, point));
  out_ += ",\"point\":{\"row\":";
  // The stored point is column first: {2, 5} is written as row 5, column 2.
  AppendInt(out_, point[1]);
  out_ += ",\"column\":";
  AppendInt(out_, point[0]);
  out_ += "},\"linkPoint\":";
  // The link is optional: any failure to read it, whether absent or of another type, gives null
  // instead of ending the export.
  if (GetPoint(cell, kKeyLinkPoint, point) == VK_SUCCESS) {
    out_ += "{\"row\":";
    AppendInt(out_, point[1]);
    out_ += ",\"column\":";
    AppendInt(out_, point[0]);
    out_ += '}';
  } else {
    out_ += "null";
  }
  out_ += ',';
  VK_CHECK(WriteBlockContentJson(cell));
  out_ += ',';
  VK_CHECK(WriteListsJson(cell));
  out_ += '}';
  return VK_SUCCESS;
}

// The collection itself is required, so an owner without one fails; an empty one gives "lists":[].
int CVKDocCoreJsonWriter::WriteListsJson(const CVKDocCoreElement& owner) {
  const CVKDocCoreElement* lists = nullptr;
  VK_CHECK(Collection(owner, kKeyLists, &lists));
  out_ += "\"lists\":[";
  bool first = true;
  for (const ElementPtr& list : lists->ChildItems()) {
    if (!first) out_ += ',';
    VK_CHECK(WriteList(*list));
    first = false;
  }
  out_ += ']';
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteList(const CVKDocCoreElement& list) {
  VK_CHECK(WriteStringMember(list, kKeyId, "{\"id\":"));
  out_ += ',';
  VK_CHECK(WriteAttributesJson(list));
  const CVKDocCoreElement* levels = nullptr;
  VK_CHECK(Collection(list, kKeyLevels, &levels));
  out_ += ",\"levels\":[";
  bool first = true;
  for (const ElementPtr& level : levels->ChildItems()) {
    out_ += first ? "{" : ",{";
    VK_CHECK(WriteAttributesJson(*level));
    VK_CHECK(WriteUintMember(*level, kKeyLevel, ",\"level\":"));
    out_ += '}';
    first = false;
  }
  out_ += "]}";
  return VK_SUCCESS;
}

int CVKDocCoreJsonWriter::WriteEmptyParagraph() {
  if (emptyParagraph_.empty()) {
    // Made as V_DCE_CreateParagraph makes one, from the defaults as they stand.
    ElementPtr paragraph;
    VK_CHECK(doc_.MakeParagraph(&paragraph));
    std::string text;
    {
      // A second writer keeps this text apart from what out_ already holds. It has no drain, so
      // the paragraph stays whole, and it needs an explicit Finish because Out's destructor just
      // frees the buffer.
      CVKDocCoreJsonWriter nested(doc_, text);
      VK_CHECK(nested.WriteBlockJson(*paragraph));
      nested.out_.Finish();
    }
    // Reached after success only, so a failure leaves the cache empty and the next call tries
    // again.
    emptyParagraph_.swap(text);
  }
  out_ += emptyParagraph_;
  return VK_SUCCESS;
}

// Marginals and cells carry no "blockType": they read as 0 and never receive
// the rule's empty paragraphs; only sections do.
int CVKDocCoreJsonWriter::WriteBlockContentJson(const CVKDocCoreElement& container) {
  const CVKDocCoreElement* content = nullptr;
  VK_CHECK(Collection(container, kKeyContent, &content));
  // The flags are copied and stored again by serial at the end, since nested blocks add entries of
  // their own to the map meanwhile.
  const uint64_t serial = content->Serial();
  auto found = doc_.contentFlags.find(serial);
  uint32_t flags = found == doc_.contentFlags.end() ? 0 : found->second;
  uint32_t containerType = 0;
  bool containerTypeRead = false;
  auto readContainerType = [&]() {
    // Read at most once, and not at all for an empty container that was written before.
    if (!containerTypeRead) {
      if (GetUint(container, kKeyBlockType, &containerType) != VK_SUCCESS) containerType = 0;
      containerTypeRead = true;
    }
    return containerType;
  };

  out_ += "\"content\":[";
  bool first = true;
  const auto& members = content->ChildItems();
  // Empty content gets its paragraph on the first write; once kFlagWritten is set, writing it
  // again while empty gives [].
  if (!(flags & kFlagWritten) && members.empty()) {
    if (readContainerType() != 0) {
      VK_CHECK(WriteEmptyParagraph());
      first = false;
      flags |= kFlagLastWasParagraph;
    }
  } else {
    for (const ElementPtr& member : members) {
      uint32_t memberType = 0;
      if (readContainerType() != 0) {
        VK_CHECK(GetUint(*member, kKeyBlockType, &memberType));
        // In a section, a block of non-zero type needs a paragraph before it. Two tables in fresh
        // content give paragraph, table, paragraph, table; a paragraph followed by a table gets
        // nothing added.
        if (memberType != 0 && !(flags & kFlagLastWasParagraph)) {
          if (!first) out_ += ',';
          VK_CHECK(WriteEmptyParagraph());
          first = false;
        }
      }
      if (!first) out_ += ',';
      VK_CHECK(WriteBlockJson(*member));
      VK_CHECK(DrainIfFull());
      first = false;
      // Follows the member itself, not the inserted paragraph: after a table the bit is clear, so
      // a table coming next gets a paragraph of its own.
      if (GetUint(*member, kKeyBlockType, &memberType) == VK_SUCCESS && memberType == 0)
        flags |= kFlagLastWasParagraph;
      else
        flags &= ~kFlagLastWasParagraph;
    }
  }
  out_ += ']';
  // Adding a map entry can throw when memory runs out; the exception is turned into a status like
  // the walk's other failures.
  try {
    doc_.contentFlags[serial] = flags | kFlagWritten;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}
