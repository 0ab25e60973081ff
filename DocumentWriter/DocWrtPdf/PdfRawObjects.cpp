#include "PdfRawObjects.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <cstring>

#include <zlib.h>

#include "PdfWrtDoc.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

constexpr char kPlaceholderPrefix[] = "DocWrtPdf";

bool KeyIs(const PdfRawObject* key, const char* name) {
  return key && key->kind == PDFRAW_NAME && key->u.text && std::strcmp(key->u.text, name) == 0;
}

PdfRawObject* DictGet(const PdfRawObject* dict, const char* name) {
  PdfRawEntry* entries = dict->u.dict.entries;
  for (uint32_t i = 0; i < dict->u.dict.count; ++i)
    if (KeyIs(entries[i].key, name)) return entries[i].value;
  return nullptr;
}

PdfRawObject* NewObject(uint32_t kind) {
  auto* o = static_cast<PdfRawObject*>(V_LocalAllocInit(1, sizeof(PdfRawObject), __LINE__, __FILE__));
  if (!o) return nullptr;
  o->size = sizeof(PdfRawObject);
  o->kind = kind;
  o->refCount = 1;
  return o;
}

void Retain(PdfRawObject* o) {
  if (o) o->refCount++;
}

// Placeholder tags stand for the writer's own fonts: "DocWrtPdf1.<n>" a
// simple font, "DocWrtPdf0.<n>" a composite one, optionally in braces.
int32_t PlaceholderFont(PDFWRTDoc* doc, const char* tag) {
  if (!tag) return 0;
  std::string text(tag);
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
  const size_t prefix = sizeof kPlaceholderPrefix - 1;
  if (text.size() <= 12 || text.compare(0, prefix, kPlaceholderPrefix) != 0) return 0;
  if ((text[prefix] != '0' && text[prefix] != '1') || text[prefix + 1] != '.') return 0;
  // The index runs up to the first non-digit ("DocWrtPdf1.3.Helvetica").
  int64_t index = 0;
  size_t at = prefix + 2;
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    index = index * 10 + (text[at] - '0');
    if (index > INT32_MAX) return 0;
  }
  const PDFWRTFontState& fonts = doc->fonts;
  if (text[prefix] == '1')
    return index < fonts.fontInfoCount && static_cast<uint64_t>(index) < fonts.fontInfos.Count()
               ? fonts.fontInfos[index].objectNumber
               : 0;
  return fonts.type0Fonts && index < fonts.type0Count ? fonts.type0Fonts[index].objectNumber : 0;
}

bool Registered(PDFWRTDoc* doc, const PdfRawObject* o, uint64_t* index) {
  for (uint64_t i = 0; i < doc->rawObjects.Count(); ++i)
    if (doc->rawObjects[i].object == o) {
      if (index) *index = i;
      return true;
    }
  return false;
}

void WriteString(PDFWRTDoc* doc, PdfRawObject* o, int32_t n) {
  const uint64_t length = o->u.string.length;
  uint8_t* bytes = o->u.string.bytes;
  if (o->u.string.raw) {
    pdfwrt_writeRaw(doc, bytes, length);
    pdfwrt_write(doc, " ");
    return;
  }
  if (length == 0 || !bytes) {
    pdfwrt_write(doc, "() ");
    return;
  }
  pdfwrt_encryptForObject(doc, n, bytes, length);
  uint64_t printable = 0;
  for (uint64_t i = 0; i < length; ++i) printable += bytes[i] >= 32 && bytes[i] <= 126;
  std::string out;
  if (printable * 2 < length) {
    static const char kHex[] = "0123456789abcdef";
    out += '<';
    for (uint64_t i = 0; i < length; ++i) {
      out += kHex[bytes[i] >> 4];
      out += kHex[bytes[i] & 15];
    }
    out += "> ";
  } else {
    out += '(';
    for (uint64_t i = 0; i < length; ++i) {
      const uint8_t c = bytes[i];
      switch (c) {
        case '\b': case '\f': case '\t': out += static_cast<char>(c); break;
        case '\n': case '\r': out += '\r'; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default:
          out += '\\';
          out += static_cast<char>('0' + (c >> 6));
          out += static_cast<char>('0' + ((c >> 3) & 7));
          out += static_cast<char>('0' + (c & 7));
      }
    }
    out += ") ";
  }
  // Encryption changed the bytes in place; restore is not needed: each
  // string is written once.
  pdfwrt_writeRaw(doc, out.data(), out.size());
}

}  // namespace

void PdfRawObject_Destroy(PdfRawObject* o) {
  if (!o) return;
  switch (o->kind) {
    case PDFRAW_STRING:
      if (o->u.string.bytes) V_LocalFree(o->u.string.bytes, __LINE__, __FILE__);
      break;
    case PDFRAW_NAME:
    case PDFRAW_KEYWORD:
      if (o->u.text) V_LocalFree(o->u.text, __LINE__, __FILE__);
      break;
    case PDFRAW_ARRAY: {
      PdfRawObject** items = o->u.array.items;
      for (uint32_t i = 0; items && i < o->u.array.count; ++i) PdfRawObject_Release(items[i]);
      if (items) V_LocalFree(items, __LINE__, __FILE__);
      break;
    }
    case PDFRAW_DICTIONARY:
    case PDFRAW_STREAM: {
      PdfRawEntry* entries = o->u.dict.entries;
      for (uint32_t i = 0; entries && i < o->u.dict.count; ++i) {
        PdfRawObject_Release(entries[i].key);
        PdfRawObject_Release(entries[i].value);
      }
      if (entries) V_LocalFree(entries, __LINE__, __FILE__);
      if (o->kind == PDFRAW_STREAM && o->u.dict.data) V_LocalFree(o->u.dict.data, __LINE__, __FILE__);
      break;
    }
    case PDFRAW_REFERENCE: {
      if (o->u.ref.owned) V_LocalFree(o->u.ref.owned, __LINE__, __FILE__);
      PdfRawObject_Release(o->u.ref.target);
      break;
    }
    default:
      break;
  }
  if (o->tag) V_LocalFree(o->tag, __LINE__, __FILE__);
  V_LocalFree(o, __LINE__, __FILE__);
}

void PdfRawObject_Release(PdfRawObject* o) {
  if (!o) return;
  if (--o->refCount <= 0) PdfRawObject_Destroy(o);
}

int PdfRawObject_NewName(PdfRawObject** out, const char* text) {
  *out = NewObject(PDFRAW_NAME);
  if (!*out) return -1;
  if (text && *text && pdfwrt_duplicateString(&(*out)->u.text, text) != 1) {
    PdfRawObject_Release(*out);
    *out = nullptr;
    return -1;
  }
  return 1;
}

int PdfRawObject_NewInteger(PdfRawObject** out, int64_t value) {
  *out = NewObject(PDFRAW_INTEGER);
  if (!*out) return -1;
  (*out)->u.integer = value;
  return 1;
}

int PdfRawObject_DictSet(PdfRawObject* o, PdfRawObject* key, PdfRawObject* value) {
  if (!o || (o->kind != PDFRAW_DICTIONARY && o->kind != PDFRAW_STREAM)) return -1;
  PdfRawEntry* entries = o->u.dict.entries;
  for (uint32_t i = 0; i < o->u.dict.count; ++i) {
    if (PdfObjectEqual(entries[i].key, key)) {
      Retain(value);
      PdfRawObject_Release(entries[i].value);
      entries[i].value = value;
      return 1;
    }
  }
  if (o->u.dict.count >= o->u.dict.capacity) {
    const uint32_t capacity = std::max(o->u.dict.capacity + 16, o->u.dict.count + 1);
    auto* grown = static_cast<PdfRawEntry*>(V_LocalAllocInit(capacity, sizeof(PdfRawEntry), __LINE__, __FILE__));
    if (!grown) return -1;
    if (entries) {
      std::memcpy(grown, entries, sizeof(PdfRawEntry) * o->u.dict.count);
      V_LocalFree(entries, __LINE__, __FILE__);
    }
    o->u.dict.entries = grown;
    o->u.dict.capacity = capacity;
  }
  Retain(key);
  Retain(value);
  o->u.dict.entries[o->u.dict.count++] = PdfRawEntry{key, value};
  return 1;
}

int PdfObjectEqual(const PdfRawObject* a, const PdfRawObject* b) {
  if (a == b) return 1;
  if (!a || !b) return (a ? a : b)->kind == PDFRAW_NULL;
  if (a->kind != b->kind) return 0;
  switch (a->kind) {
    case PDFRAW_NULL:
    case PDFRAW_MARK: return 1;
    case PDFRAW_BOOLEAN: return a->u.boolean == b->u.boolean;
    case PDFRAW_INTEGER: return a->u.integer == b->u.integer;
    case PDFRAW_REAL: return std::fabs(a->u.real - b->u.real) < 0.00001;
    case PDFRAW_STRING:
      return a->u.string.length == b->u.string.length &&
             (a->u.string.length == 0 || std::memcmp(a->u.string.bytes, b->u.string.bytes, a->u.string.length) == 0);
    case PDFRAW_NAME:
    case PDFRAW_KEYWORD:
      return std::strcmp(a->u.text ? a->u.text : "", b->u.text ? b->u.text : "") == 0;
    case PDFRAW_ARRAY:
      if (a->u.array.count != b->u.array.count) return 0;
      for (uint32_t i = 0; i < a->u.array.count; ++i)
        if (!PdfObjectEqual(a->u.array.items[i], b->u.array.items[i])) return 0;
      return 1;
    case PDFRAW_STREAM:
      if (a->u.dict.dataLength != b->u.dict.dataLength) return 0;
      if (a->u.dict.data && b->u.dict.data && std::memcmp(a->u.dict.data, b->u.dict.data, a->u.dict.dataLength) != 0)
        return 0;
      [[fallthrough]];
    case PDFRAW_DICTIONARY: {
      if (a->u.dict.count != b->u.dict.count) return 0;
      for (uint32_t i = 0; i < a->u.dict.count; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < b->u.dict.count && !found; ++j)
          found = PdfObjectEqual(a->u.dict.entries[i].key, b->u.dict.entries[j].key) &&
                  PdfObjectEqual(a->u.dict.entries[i].value, b->u.dict.entries[j].value);
        if (!found) return 0;
      }
      return 1;
    }
    case PDFRAW_REFERENCE: {
      if (a->u.ref.number || b->u.ref.number) return a->u.ref.number == b->u.ref.number;
      const char* na = static_cast<const char*>(a->u.ref.owned);
      const char* nb = static_cast<const char*>(b->u.ref.owned);
      if (na && nb) return std::strcmp(na, nb) == 0;
      if (na || nb) return 0;
      return PdfObjectEqual(a->u.ref.target, b->u.ref.target);
    }
    default:
      return 0;
  }
}

int32_t PdfRawObject_Number(PDFWRTDoc* doc, int32_t n, PdfRawObject* o) {
  if (!o) return n;
  switch (o->kind) {
    case PDFRAW_NULL: {
      const int32_t font = PlaceholderFont(doc, o->tag);
      if (font > 0) {
        o->kind = PDFRAW_REFERENCE;
        o->u.ref = {};
        o->u.ref.number = font;
      }
      return n;
    }
    case PDFRAW_ARRAY:
      for (uint32_t i = 0; i < o->u.array.count; ++i) n = PdfRawObject_Number(doc, n, o->u.array.items[i]);
      return n;
    case PDFRAW_DICTIONARY:
    case PDFRAW_STREAM:
      if (o->tag || o->kind == PDFRAW_STREAM) {
        if (Registered(doc, o, nullptr)) return n;
        const int32_t font = PlaceholderFont(doc, o->tag);
        if (doc->rawObjects.Append(PDFWRTRawObjectEntry{font > 0 ? font : n, 0, o}) != 1) return n;
        if (font <= 0) ++n;
      }
      for (uint32_t i = 0; i < o->u.dict.count; ++i) n = PdfRawObject_Number(doc, n, o->u.dict.entries[i].value);
      return n;
    default:
      return n;
  }
}

int pdfwrt_deflateInto(AccountedBuffer* buffer, const uint8_t* bytes, uint64_t length, int32_t level) {
  const uint64_t room = length * 97 / 100;
  if (room == 0 || buffer->Reserve(room) != 1) return 0;
  uLongf size = static_cast<uLongf>(room);
  if (compress2(buffer->Bytes(), &size, bytes, static_cast<uLong>(length), level) != Z_OK) return 0;
  buffer->length = size;
  return 1;
}

int PdfRawObject_PrepareStream(int32_t compress, int32_t pdfA, PdfRawObject** stream) {
  PdfRawObject* s = *stream;
  const PdfRawObject* lengthValue = DictGet(s, "/Length");
  const bool hasFilter = DictGet(s, "/Filter") != nullptr;
  const bool lengthRight = lengthValue && lengthValue->kind == PDFRAW_INTEGER &&
                           static_cast<uint64_t>(lengthValue->u.integer) == s->u.dict.dataLength;
  if (lengthRight && (!compress || hasFilter)) return 0;
  PdfRawObject* copy = NewObject(PDFRAW_STREAM);
  if (!copy) return 0;
  copy->u.dict.capacity = s->u.dict.count + 2;
  copy->u.dict.entries =
      static_cast<PdfRawEntry*>(V_LocalAllocInit(copy->u.dict.capacity, sizeof(PdfRawEntry), __LINE__, __FILE__));
  if (!copy->u.dict.entries) {
    PdfRawObject_Release(copy);
    return 0;
  }
  for (uint32_t i = 0; i < s->u.dict.count; ++i) {
    Retain(s->u.dict.entries[i].key);
    Retain(s->u.dict.entries[i].value);
    copy->u.dict.entries[i] = s->u.dict.entries[i];
  }
  copy->u.dict.count = s->u.dict.count;
  PdfRawObject *lengthKey = nullptr, *lengthNumber = nullptr;
  bool ok = PdfRawObject_NewName(&lengthKey, "/Length") == 1;
  const uint64_t dataLength = s->u.dict.dataLength;
  AccountedBuffer packed(1024);
  const bool deflated = ok && compress && !hasFilter && dataLength > 63 &&
                        pdfwrt_deflateInto(&packed, s->u.dict.data, dataLength, pdfA ? 1 : Z_DEFAULT_COMPRESSION) &&
                        packed.length + 30 < dataLength;
  const uint8_t* data = deflated ? packed.Bytes() : s->u.dict.data;
  const uint64_t length = deflated ? packed.length : dataLength;
  ok = ok && PdfRawObject_NewInteger(&lengthNumber, static_cast<int64_t>(length)) == 1 &&
       PdfRawObject_DictSet(copy, lengthKey, lengthNumber) == 1;
  if (ok && deflated) {
    PdfRawObject *filterKey = nullptr, *filterName = nullptr;
    ok = PdfRawObject_NewName(&filterKey, "/Filter") == 1 && PdfRawObject_NewName(&filterName, "/FlateDecode") == 1 &&
         PdfRawObject_DictSet(copy, filterKey, filterName) == 1;
    PdfRawObject_Release(filterKey);
    PdfRawObject_Release(filterName);
  }
  PdfRawObject_Release(lengthKey);
  PdfRawObject_Release(lengthNumber);
  if (ok && length) {
    copy->u.dict.data = static_cast<uint8_t*>(V_LocalAlloc(length, 1, __LINE__, __FILE__));
    ok = copy->u.dict.data != nullptr;
    if (ok) std::memcpy(copy->u.dict.data, data, length);
  }
  if (!ok) {
    PdfRawObject_Release(copy);
    return 0;
  }
  copy->u.dict.dataLength = length;
  *stream = copy;
  return 1;
}

void PdfRawObject_Write(PDFWRTDoc* doc, PdfRawObject* o, AccountedArray<int32_t>* pending, int32_t top, int32_t n) {
  if (!o) {
    pdfwrt_write(doc, "null ");
    return;
  }
  uint64_t index = 0;
  if (!top && (o->kind == PDFRAW_DICTIONARY || o->kind == PDFRAW_STREAM) && Registered(doc, o, &index)) {
    PDFWRTRawObjectEntry& entry = doc->rawObjects[index];
    pdfwrt_printf(doc, "%d 0 R ", entry.number);
    if (!entry.written) {
      pending->Append(static_cast<int32_t>(index));
      entry.written = 1;
    }
    return;
  }
  switch (o->kind) {
    case PDFRAW_NULL: pdfwrt_write(doc, "null "); break;
    case PDFRAW_BOOLEAN: pdfwrt_write(doc, o->u.boolean ? "true " : "false "); break;
    case PDFRAW_INTEGER: pdfwrt_printf(doc, "%d ", static_cast<int>(o->u.integer)); break;
    case PDFRAW_REAL: pdfwrt_printf(doc, "%f ", o->u.real); break;
    case PDFRAW_STRING: WriteString(doc, o, n); break;
    case PDFRAW_NAME:
    case PDFRAW_KEYWORD:
      pdfwrt_write(doc, o->u.text ? o->u.text : "");
      pdfwrt_write(doc, " ");
      break;
    case PDFRAW_ARRAY:
      pdfwrt_write(doc, "[ ");
      for (uint32_t i = 0; i < o->u.array.count; ++i) PdfRawObject_Write(doc, o->u.array.items[i], pending, top, n);
      pdfwrt_write(doc, "] ");
      break;
    case PDFRAW_DICTIONARY:
    case PDFRAW_STREAM: {
      PdfRawObject* s = o;
      const bool prepared = o->kind == PDFRAW_STREAM && PdfRawObject_PrepareStream(doc->compress, doc->pdfA, &s) == 1;
      pdfwrt_write(doc, "<< ");
      for (uint32_t i = 0; i < s->u.dict.count; ++i) {
        PdfRawObject_Write(doc, s->u.dict.entries[i].key, pending, 0, n);
        PdfRawObject_Write(doc, s->u.dict.entries[i].value, pending, 0, n);
      }
      pdfwrt_write(doc, ">> ");
      if (s->kind == PDFRAW_STREAM) {
        pdfwrt_write(doc, "\nstream\n");
        if (s->u.dict.dataLength) {
          pdfwrt_encryptForObject(doc, n, s->u.dict.data, s->u.dict.dataLength);
          pdfwrt_writeRaw(doc, s->u.dict.data, s->u.dict.dataLength);
        }
        pdfwrt_write(doc, "\nendstream\n");
      }
      if (prepared) PdfRawObject_Release(s);
      break;
    }
    case PDFRAW_REFERENCE:
      if (o->u.ref.number > 0) pdfwrt_printf(doc, "%d 0 R ", o->u.ref.number);
      break;
    case PDFRAW_MARK: pdfwrt_write(doc, "mark "); break;
    default: break;
  }
}

void pdfwrt_writeRawTree(PDFWRTDoc* doc, PdfRawObject* object, int32_t n) {
  AccountedArray<int32_t> pending(16);
  PdfRawObject_Write(doc, object, &pending, 1, n);
  pdfwrt_write(doc, "\nendobj\n");
  for (uint64_t i = 0; i < pending.Count(); ++i) {
    PDFWRTRawObjectEntry entry = doc->rawObjects[pending[i]];
    if (!pdfwrt_beginObject(doc, entry.number)) break;
    PdfRawObject_Write(doc, entry.object, &pending, 1, entry.number);
    pdfwrt_write(doc, "\nendobj\n");
  }
}
