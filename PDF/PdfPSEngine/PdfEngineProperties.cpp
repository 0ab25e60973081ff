// Document properties: the Info dictionary and the XMP metadata stream
// written from a properties record, the XMP read back with the engine's
// own packet, replaced, and the Info entries enumerated.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfEngineFrame.h"
#include "PdfEngineSave.h"
#include "PdfEngineWriters.h"
#include "XmpPacket.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace pdf_engine_properties_detail {

using pdfengine::XmpProperty;
using pdfengine::XmpValueKind;

// Reads and writes a document's properties in their two places, the Info dictionary and the XMP
// metadata stream. On writing, values go into Info first and their rows are flagged; the flagged
// rows are then read back from Info and set in an existing XMP stream. On reading, the document's
// own packet is followed by one generated from Info. Rows, XMP places and input texts are matched
// by index alone, so their orders must agree. The public functions turn library errors into
// statuses and release or hand over the file objects they are given, also when they refuse the
// other arguments.
constexpr const char* kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr const char* kXmpBasic = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kAdobePdf = "http://ns.adobe.com/pdf/1.3/";

// Metadata streams larger than this are not rewritten.
constexpr size_t kLargestXmp = size_t(64) << 20;

struct PropertyRow {
  const char* infoKey;
  const char* xmpName;
  // Set once the Info value has been stored; UpdateXmpFromInfo skips rows where it is false, so
  // properties left alone keep their XMP form.
  bool written;
};

constexpr int kPropertyRows = 8;

// Copies the constant table, so flags set for one document do not reach the next. Rows 0 to 5
// follow the texts in WriteDocumentProperties, rows 6 and 7 its times, and kXmpPlaces keeps the
// same order.
void InitRows(PropertyRow rows[kPropertyRows]) {
  static const PropertyRow kRows[kPropertyRows] = {
      {"Author", "dc:creator", false},       {"Creator", "xmp:CreatorTool", false},
      {"Keywords", "pdf:Keywords", false},   {"Producer", "pdf:Producer", false},
      {"Subject", "dc:description", false},  {"Title", "dc:title", false},
      {"CreationDate", "xmp:CreateDate", false}, {"ModDate", "xmp:ModifyDate", false}};
  for (int i = 0; i < kPropertyRows; ++i) rows[i] = kRows[i];
}

// Builds a separate string in one pass, so the ampersands that the replacements bring in are not
// escaped again. Bytes of multi-byte characters pass through unchanged.
std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// "D:YYYYMMDDHHmmSS[Z|+HH'mm'|-HH'mm']" as an XMP date; false when the six
// numbers are not there.
bool PdfDateToXmp(const std::string& text, std::string* out) {
  if (text.compare(0, 2, "D:") != 0) return false;
  int y, mo, d, h, mi, s;
  int used = 0;
  // The %n stores how many characters were read but does not count as a conversion, so success is
  // 6. For D:20240305143000+02'30' used becomes 14, zone points at the plus sign, and the result
  // is 2024-03-05T14:30:00+02:30.
  if (sscanf(text.c_str() + 2, "%4d%2d%2d%2d%2d%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
  const char* zone = text.c_str() + 2 + used;
  char sign = '+';
  int zh = 0, zm = 0;
  if (*zone == '+' || *zone == '-') {
    sign = *zone;
    // One number is enough: +02 alone leaves the minutes at 0. A zone of Z or none at all skips
    // this block and comes out as +00:00.
    if (sscanf(zone + 1, "%2d'%2d", &zh, &zm) < 1) zh = zm = 0;
  }
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", y, mo, d, h, mi, s, sign, zh, zm);
  *out = buf;
  return true;
}

// Stores the bytes as a new stream object and points the root's Metadata at it. Library errors are
// passed on after cleanup, so callers need their own fz_try.
void PutMetadata(fz_context* ctx, pdf_document* doc, pdf_obj* root, const void* bytes, size_t n) {
  fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, static_cast<const unsigned char*>(bytes), n);
  pdf_obj* dict = nullptr;
  pdf_obj* ref = nullptr;
  fz_var(dict);
  fz_var(ref);
  fz_try(ctx) {
    dict = pdf_new_dict(ctx, doc, 2);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Metadata));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(XML));
    // The final 0 says the bytes are not already compressed. The root is touched only after this
    // succeeds, so a failure here leaves the old metadata in place.
    ref = pdf_add_stream(ctx, doc, buffer, dict, 0);
    pdf_dict_del(ctx, root, PDF_NAME(Metadata));
    pdf_dict_put(ctx, root, PDF_NAME(Metadata), ref);
  }
  fz_always(ctx) {
    // The root holds its own reference by now, so these drops release only the local ones; they
    // also run when a step above threw, with null for what was not yet made.
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, dict);
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

// Where each row's value lives in XMP, in the order of the rows.
const XmpProperty kXmpPlaces[kPropertyRows] = {
    {kDublinCore, "dc", "creator", XmpValueKind::kOrderedList, {}},
    {kXmpBasic, "xmp", "CreatorTool", XmpValueKind::kText, {}},
    {kAdobePdf, "pdf", "Keywords", XmpValueKind::kText, {}},
    {kAdobePdf, "pdf", "Producer", XmpValueKind::kText, {}},
    {kDublinCore, "dc", "description", XmpValueKind::kLanguageAlternative, {}},
    {kDublinCore, "dc", "title", XmpValueKind::kLanguageAlternative, {}},
    {kXmpBasic, "xmp", "CreateDate", XmpValueKind::kText, {}},
    {kXmpBasic, "xmp", "ModifyDate", XmpValueKind::kText, {}}};

// The written rows' Info values set in the metadata stream; a stream that
// is not well-formed XMP is left as it is rather than damaged further.
void UpdateXmpFromInfo(fz_context* ctx, pdf_document* doc, const PropertyRow* rows, int count) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
  pdf_obj* metadata = pdf_dict_get(ctx, root, PDF_NAME(Metadata));
  // Without an existing stream there is nothing to keep in agreement: none is created, and Info
  // alone carries the values.
  if (!pdf_is_stream(ctx, metadata)) return;
  std::vector<XmpProperty> changes;
  for (int i = 0; i < count && i < kPropertyRows; ++i) {
    if (!rows[i].written) continue;
    // The value is taken from Info rather than from the caller's record, so Info must be written
    // before this runs.
    pdf_obj* value = pdf_dict_gets(ctx, info, rows[i].infoKey);
    if (!pdf_is_string(ctx, value)) continue;
    std::string text = pdf_to_text_string(ctx, value);
    if (text.empty()) continue;
    if (strstr(rows[i].infoKey, "Date")) {
      std::string converted;
      // A date that does not convert is carried over in its Info form.
      if (PdfDateToXmp(text, &converted)) text = converted;
    }
    changes.push_back(kXmpPlaces[i]);
    changes.back().value = text;
  }
  if (changes.empty()) return;
  bool tooLarge = false;
  fz_buffer* bytes = pdfengine::ReadStreamBounded(ctx, metadata, kLargestXmp, &tooLarge);
  std::string packet;
  fz_try(ctx) {
    unsigned char* data = nullptr;
    const size_t n = fz_buffer_storage(ctx, bytes, &data);
    // The packet is copied out because the library buffer is dropped below, while the edit needs a
    // string that can grow.
    packet.assign(reinterpret_cast<const char*>(data), n);
  }
  fz_always(ctx) fz_drop_buffer(ctx, bytes);
  fz_catch(ctx) fz_rethrow(ctx);
  // A stream over the limit must not be written back, since the bytes read may be only part of it.
  if (tooLarge || !pdfengine::SetXmpProperties(&packet, changes)) return;
  PutMetadata(ctx, doc, root, packet.data(), packet.size());
}

// The engine's XMP packet from the Info dictionary.
std::string InfoXmpPacket(fz_context* ctx, pdf_document* doc) {
  // This leading instruction comes before the packet header, so in V_PdfEngineGetXmp it falls
  // right after the document's own bytes. The escaped bytes in begin are the UTF-8 byte order
  // mark.
  std::string p = "<?vork_xmp_extra?><?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
  p += "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='XMP Core 5.5.0'>\n";
  p += "   <rdf:RDF xmlns:rdf = 'http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
  p += "      <rdf:Description rdf:about=''\n";
  p += "        xmlns:xmp='http://ns.adobe.com/xap/1.0/'\n";
  p += "        xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/'\n";
  p += "        xmlns:dc='http://purl.org/dc/elements/1.1/'\n";
  p += "        xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n";
  char line[64];
  // The version is one integer with the minor number in its last digit: 17 is written as 1.7.
  snprintf(line, sizeof line, "  <pdf:PDFVersion>%d.%d</pdf:PDFVersion>\n", doc->version / 10, doc->version % 10);
  p += line;
  pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
  PropertyRow rows[kPropertyRows];
  InitRows(rows);
  for (const PropertyRow& row : rows) {
    pdf_obj* value = pdf_dict_gets(ctx, info, row.infoKey);
    if (!value) continue;
    std::string text = pdf_to_text_string(ctx, value);
    if (strstr(row.infoKey, "Date")) {
      std::string converted;
      // Unlike in UpdateXmpFromInfo, a date that does not convert is left out of the packet
      // altogether.
      if (!PdfDateToXmp(text, &converted)) continue;
      text = converted;
    }
    p += std::string("  <") + row.xmpName + ">" + XmlEscape(text) + "</" + row.xmpName + ">\n";
  }
  p += "      </rdf:Description>\n   </rdf:RDF>\n</x:xmpmeta>\n";
  return p;
}

// Appends to a buffer the caller owns, moving it as it grows. *length must match what *buffer
// holds, and be 0 when *buffer is null. On a failed allocation neither is updated; with n of 0 a
// null buffer stays null.
bool AppendToCallerBuffer(char** buffer, uint64_t* length, const void* bytes, size_t n) {
  if (n == 0) return true;
  // One extra byte holds a terminating zero that *length does not count: 10 bytes plus 5 ask for
  // 16, the zero lands at index 15 and the length becomes 15.
  char* grown = static_cast<char*>(*buffer ? V_LocalRealloc(*buffer, size_t(*length) + n + 1, VK_SRC)
                                           : V_LocalAlloc(1, size_t(*length) + n + 1, VK_SRC));
  if (!grown) return false;
  memcpy(grown + *length, bytes, n);
  grown[*length + n] = 0;
  *buffer = grown;
  *length += n;
  return true;
}

// Raw bytes of an Info value: a string's bytes, a name's text, a stream's
// decoded contents (bounded), else nothing.
std::string InfoValueBytes(fz_context* ctx, pdf_obj* value) {
  // The explicit length keeps zero bytes inside the string, which UTF-16 text values contain.
  if (pdf_is_string(ctx, value)) return std::string(pdf_to_str_buf(ctx, value), pdf_to_str_len(ctx, value));
  if (pdf_is_name(ctx, value)) return pdf_to_name(ctx, value);
  if (pdf_is_stream(ctx, value)) {
    bool tooLarge = false;
    fz_buffer* b = pdfengine::ReadStreamBounded(ctx, value, size_t(16) << 20, &tooLarge);
    unsigned char* data = nullptr;
    const size_t n = fz_buffer_storage(ctx, b, &data);
    std::string out(reinterpret_cast<const char*>(data), n);
    fz_drop_buffer(ctx, b);
    return out;
  }
  return std::string();
}

}  // namespace pdf_engine_properties_detail

namespace pdfengine {

namespace prd = pdf_engine_properties_detail;

// Writes the given properties into Info, then carries them into the XMP stream. Null or empty
// texts and times that are not positive mean keep what is there, so this cannot clear a property.
void WriteDocumentProperties(fz_context* ctx, pdf_document* doc, const PdfEngineDocumentProperties* p) {
  if (!p) return;
  prd::PropertyRow rows[prd::kPropertyRows];
  prd::InitRows(rows);
  const char* texts[6] = {p->author, p->creator, p->keywords, p->producer, p->subject, p->title};
  bool anything = p->creationTime > 0 || p->modTime > 0;
  // Info is created only if at least one value will be stored, so an empty record adds no object.
  for (const char* text : texts) anything = anything || (text && *text);
  pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info));
  // A document without Info gets one: the properties must not vanish.
  if (anything && !pdf_is_dict(ctx, info)) {
    info = pdf_add_new_dict(ctx, doc, 8);
    // The trailer takes over the reference, and info stays usable because the trailer keeps the
    // object alive.
    pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), info);
  }
  if (pdf_is_dict(ctx, info)) {
    for (int i = 0; i < 6; ++i) {
      if (!texts[i] || !*texts[i]) continue;
      pdf_dict_puts_drop(ctx, info, rows[i].infoKey, pdf_new_text_string(ctx, texts[i]));
      rows[i].written = true;
    }
    const int64_t times[2] = {p->creationTime, p->modTime};
    for (int i = 0; i < 2; ++i) {
      // Zero (a record cleared to zero) and negative times keep the date.
      if (times[i] <= 0) continue;
      // The time is read as seconds since 1970 and broken down in UTC, hence the Z: 86400 becomes
      // D:19700102000000Z.
      const time_t t = time_t(times[i]);
      struct tm when = {};
      if (!gmtime_r(&t, &when)) continue;
      char text[40];
      snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
               when.tm_hour, when.tm_min, when.tm_sec);
      pdf_dict_puts_drop(ctx, info, rows[6 + i].infoKey, pdf_new_string(ctx, text, strlen(text)));
      rows[6 + i].written = true;
    }
  }
  fz_try(ctx) prd::UpdateXmpFromInfo(ctx, doc, rows, prd::kPropertyRows);
  fz_catch(ctx) {
    // Trouble with the XMP does not undo the Info values already set; only running out of memory
    // is passed on to the caller.
    if (fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
  }
}

// Calls back once per named Info entry, in dictionary order. A document without Info gives a
// length of 0 and so succeeds with no calls. The file is used up even when the callback is
// missing.
int EnumDocumentInfo(PdfEngineFileObject* file, PdfEngineInfoCallback callback, void* user) {
  if (!file) return VK_ERR_NULL_POINTER;
  if (!callback) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NULL_POINTER;
  }
  EntryDocument entry;
  int status = entry.Open(file, nullptr, nullptr, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  fz_try(ctx) {
    pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, entry.doc), PDF_NAME(Info));
    const int n = pdf_dict_len(ctx, info);
    for (int i = 0; i < n; ++i) {
      pdf_obj* key = pdf_dict_get_key(ctx, info, i);
      const std::string k = pdf_is_name(ctx, key) ? pdf_to_name(ctx, key) : "";
      if (k.empty()) continue;
      const std::string v = prd::InfoValueBytes(ctx, pdf_dict_get_val(ctx, info, i));
      // Key and value live only for this call, so the callback must copy what it keeps. They come
      // with lengths because values may hold zero bytes. An answer of 1 continues; any other stops
      // and becomes the result.
      const int answer = callback(k.data(), int32_t(k.size()), v.data(), int32_t(v.size()), user);
      if (answer != 1) {
        status = answer;
        // This leaves only the for loop, so fz_try still ends normally; a return from inside it
        // would leave the library's error stack unbalanced.
        break;
      }
    }
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  return status;
}

}  // namespace pdfengine

using pdfengine::WriterEntry;

VK_API(int) V_PdfEngineSetDocumentProperties(PdfEngineFileObject* file, const char* outputPath,
                                             PdfEnginePasswordCallback password, void* passwordUser,
                                             const PdfEngineDocumentProperties* properties, int32_t) {
  if (!file) return VK_ERR_NULL_POINTER;
  // A path that cannot be used is a failure, not a success without a file.
  if (!outputPath || !*outputPath) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NO_MEMORY;
  }
  WriterEntry entry;
  // The properties are passed to the opening step, so the document is ready to save once this
  // succeeds.
  int status = entry.OpenWithProperties(file, password, passwordUser, properties);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  pdfengine::EngineSaveOptions options{};
  options.pretty = options.compress = options.clean = options.garbage = 1;
  return pdfengine::SaveEngineDocument(ctx, entry.doc, outputPath, &options);
}

// Appends the document's own metadata packet, if it has one, and then the packet generated from
// Info to the caller's buffer.
VK_API(int) V_PdfEngineGetXmp(PdfEngineFileObject* file, char** buffer, uint64_t* length) {
  namespace prd = pdf_engine_properties_detail;
  if (!file) return VK_ERR_NULL_POINTER;
  if (!buffer || !length) {
    V_PdfFileFreeFile(file);
    return VK_ERR_NULL_POINTER;
  }
  pdfengine::EntryDocument entry;
  int status = entry.Open(file, nullptr, nullptr, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  fz_context* ctx = entry.ctx;
  std::string packet;
  bool hadStream = false;
  fz_try(ctx) {
    pdf_obj* metadata = pdf_dict_getp(ctx, pdf_trailer(ctx, entry.doc), "Root/Metadata");
    // Only a stream marked both Metadata and XML is copied; otherwise the caller gets the
    // generated packet alone.
    if (pdf_is_stream(ctx, metadata) && pdf_name_eq(ctx, pdf_dict_get(ctx, metadata, PDF_NAME(Type)), PDF_NAME(Metadata)) &&
        pdf_name_eq(ctx, pdf_dict_get(ctx, metadata, PDF_NAME(Subtype)), PDF_NAME(XML))) {
      bool tooLarge = false;
      fz_buffer* b = pdfengine::ReadStreamBounded(ctx, metadata, size_t(64) << 20, &tooLarge);
      unsigned char* data = nullptr;
      const size_t n = fz_buffer_storage(ctx, b, &data);
      const bool ok = prd::AppendToCallerBuffer(buffer, length, data, n);
      // Dropped before the throw below, which jumps straight to fz_catch and would skip a later
      // release.
      fz_drop_buffer(ctx, b);
      if (!ok) fz_throw(ctx, FZ_ERROR_MEMORY, "XMP copy");
      hadStream = true;
    }
    packet = prd::InfoXmpPacket(ctx, entry.doc);
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  // Bytes appended before the error stay in the caller's buffer, which the caller still has to
  // release.
  if (status != VK_SUCCESS) return status;
  if (!prd::AppendToCallerBuffer(buffer, length, packet.data(), packet.size())) return hadStream ? VK_ERR_NO_MEMORY : 0;
  return VK_SUCCESS;
}

// Replaces the input's metadata with the given bytes, unparsed, and saves to the output's handle
// or path. A count of 0 is accepted and stores an empty stream.
VK_API(int) V_PdfEngineSetXmp(PdfEngineFileObject* input, PdfEngineFileObject* output, const void* bytes,
                              int64_t count) {
  if (!input || !output || !bytes || count < 0) {
    V_PdfFileFreeFile(input);
    V_PdfFileFreeFile(output);
    return VK_ERR_NULL_POINTER;
  }
  pdfengine::EntryDocument entry;
  int status = entry.Open(input, nullptr, nullptr, nullptr, nullptr);
  if (status != VK_SUCCESS) {
    // Opening has taken charge of the input, so only the output is left to release here.
    V_PdfFileFreeFile(output);
    return status;
  }
  fz_context* ctx = entry.ctx;
  fz_try(ctx) {
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, entry.doc), PDF_NAME(Root));
    if (!pdf_is_dict(ctx, root)) {
      status = VK_ERR_NULL_POINTER;
    } else {
      pdf_engine_properties_detail::PutMetadata(ctx, entry.doc, root, bytes, size_t(count));
    }
  }
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (status == VK_SUCCESS) {
    // An open handle takes precedence over the path; -1 means there is none.
    if (output->handle != -1) {
      fz_output* out = nullptr;
      fz_var(out);
      fz_try(ctx) {
        out = v_pdf_new_redirected_output(ctx, intptr_t(output->handle), 0);
        pdf_write_options options = pdf_default_write_options;
        pdf_write_document(ctx, entry.doc, out, &options);
        // Closing flushes the buffered bytes and can fail, so it belongs inside the try; the drop
        // afterwards only frees the output.
        fz_close_output(ctx, out);
      }
      fz_always(ctx) fz_drop_output(ctx, out);
      fz_catch(ctx) status = v_pdf_status_from_error(ctx);
    } else if (!output->path || !*output->path) {
      status = VK_ERR_FILE_CREATE;
    } else {
      status = pdfengine::SaveEngineDocument(ctx, entry.doc, output->path, nullptr);
    }
  }
  // Released last, because the handle and path above are read from it.
  V_PdfFileFreeFile(output);
  return status;
}
