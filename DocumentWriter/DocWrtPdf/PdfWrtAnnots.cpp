/*
 * Collects annotations in one array of records on the document and later writes each one as a PDF
 * object. The four basic add functions share a template that fills the slot after the last record,
 * attaches its index to the current page and then raises the count, so a failed step leaves no
 * visible record. Texts are copied, so callers keep their own buffers. Object numbers must be
 * assigned before an annotation is written. Converted annotations come in as raw object trees and
 * bypass the field-by-field output.
 */
#include "PdfWrtAnnots.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "PdfRawObjects.h"
#include "PdfWrtDoc.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

// Colour and border used when the caller passes no style. The kind indexes the table directly, so
// the rows must stay in the order of the kind constants. A null border ends up as the [0 0 1]
// written at output.
struct KindDefaults {
  float red, green, blue;
  const char* border;
};
const KindDefaults kDefaults[] = {{1, 1, 0, nullptr}, {0, 0, 1, "[0 0 0]"}, {0, 0, 1, nullptr}, {0, 0, 1, "[0 0 0]"}};

// Adds a zero byte that outLength does not count, so the copy also works as a C string: five bytes
// of input take six. False means the allocation failed.
bool CopyBytes(const void* bytes, size_t length, uint8_t** out, int64_t* outLength) {
  *out = static_cast<uint8_t*>(V_LocalAlloc(length + 1, 1, __LINE__, __FILE__));
  if (!*out) return false;
  if (length) std::memcpy(*out, bytes, length);
  (*out)[length] = 0;
  *outLength = static_cast<int64_t>(length);
  return true;
}

bool CopyText(const char* text, uint8_t** out, int64_t* outLength) {
  return CopyBytes(text ? text : "", text ? std::strlen(text) : 0, out, outLength);
}

// Two digits make one byte, so six digits decode to three bytes in a buffer of five.
bool HexBytes(const char* text, uint8_t** out, int64_t* outLength) {
  const char* t = text ? text : "";
  *out = static_cast<uint8_t*>(V_LocalAlloc(std::strlen(t) / 2 + 2, 1, __LINE__, __FILE__));
  if (!*out) return false;
  *outLength = pdfwrt_hexDecode(t, *out);
  return true;
}

// Nulls each pointer it frees, so a second call on the same record frees no text twice.
void FreeRecord(PDFWRTAnnotInfo& a) {
  for (void** p : {reinterpret_cast<void**>(&a.text), reinterpret_cast<void**>(&a.title),
                   reinterpret_cast<void**>(&a.border), reinterpret_cast<void**>(&a.borderStyle)}) {
    if (*p) V_LocalFree(*p, __LINE__, __FILE__);
    *p = nullptr;
  }
  PdfRawObject_Release(a.raw);
  a.raw = nullptr;
}

// Kind-specific texts are filled by the caller through fill.
template <typename Fill>
int AddAnnot(PDFWRTDoc* doc, int32_t kind, const PDFWRTAnnotStyle* style, float x1, float y1, float x2, float y2,
             Fill fill) {
  if (!doc) return VK_ERR_NULL_POINTER;
  const uint64_t index = doc->annotInfos.Count();
  // A list that cannot grow is a failure the caller must see.
  if (index >= doc->annotInfos.capacity && doc->annotInfos.Reserve(index + 1) != 1) return VK_ERR_NO_MEMORY;
  // The slot lies past the current count and stays invisible until length is raised, so the error
  // returns have nothing to remove from the array.
  PDFWRTAnnotInfo& a = doc->annotInfos.Items()[index];
  a = PDFWRTAnnotInfo{};
  a.kind = kind;
  a.x1 = x1;
  a.y1 = y1;
  a.x2 = x2;
  a.y2 = y2;
  const char* border = nullptr;
  if (style) {
    a.flags = style->flags;
    a.red = style->red;
    a.green = style->green;
    a.blue = style->blue;
    // A border style dictionary wins over a border array; at most one of the two is stored.
    if (style->borderStyle) {
      if (pdfwrt_duplicateString(&a.borderStyle, style->borderStyle) != 1) return VK_ERR_NO_MEMORY;
    } else {
      border = style->border;
    }
  } else {
    a.red = kDefaults[kind].red;
    a.green = kDefaults[kind].green;
    a.blue = kDefaults[kind].blue;
    border = kDefaults[kind].border;
  }
  bool ok = !border || pdfwrt_duplicateString(&a.border, border) == 1;
  // Runs before the page is touched, so a text that cannot be copied leaves no list entry pointing
  // at a missing record.
  ok = ok && fill(a);
  if (!ok) {
    FreeRecord(a);
    return VK_ERR_NO_MEMORY;
  }
  // Takes the current count as the index to attach, so it must run before length is raised below.
  const int rc = pdfwrt_attachAnnotToPage(doc, doc->currentPage);
  if (rc != 1) {
    FreeRecord(a);
    return rc;
  }
  a.ownerPage = doc->currentPage;
  doc->annotInfos.length = index + 1;
  doc->annotCount = static_cast<int32_t>(index + 1);
  return 1;
}

// The length goes in by address because escaping and encryption can change the byte count. Null
// bytes write nothing, which leaves the caller's parentheses empty.
void WriteLiteral(PDFWRTDoc* doc, int32_t n, uint8_t* bytes, int64_t length) {
  if (!bytes) return;
  char* escaped = pdfwrt_encryptString(doc, n, 0, bytes, &length);
  if (!escaped) return;
  pdfwrt_writeRaw(doc, escaped, static_cast<uint64_t>(length));
  V_LocalFree(escaped, __LINE__, __FILE__);
}

}  // namespace

// Attaches the record about to be added, whose index equals the present count: with three records
// it adds index 3. An index already in the list counts as success and is not added twice.
int pdfwrt_attachAnnotToPage(PDFWRTDoc* doc, int32_t page) {
  PDFWRTPageInfo* p = pdfwrt_page(doc, page);
  if (!p) return VK_ERR_NULL_POINTER;
  const int32_t index = static_cast<int32_t>(doc->annotInfos.Count());
  for (PdfListNode* node = p->annots; node; node = node->next)
    if (node->index == index) return 1;
  if (pdfwrt_listAppend(&p->annots, index) != 1) return -1;
  p->annotCount++;
  return 1;
}

int pdfwrt_addTextNote(PDFWRTDoc* doc, const char* title, const char* contents, const PDFWRTAnnotStyle* style,
                       float x1, float y1, float x2, float y2) {
  return AddAnnot(doc, PDFWRT_ANNOT_TEXT, style, x1, y1, x2, y2, [&](PDFWRTAnnotInfo& a) {
    // In hex mode both strings are taken as hex digits and decoded, with no line-end conversion.
    if (doc->hexTitles) return HexBytes(contents, &a.text, &a.textLength) && HexBytes(title, &a.title, &a.titleLength);
    std::string text;
    // A lone CR or LF becomes CR LF, so a line feed between two letters gives four stored bytes.
    for (const char* c = contents ? contents : ""; *c; ++c) {
      if (*c == '\r' || *c == '\n')
        text += "\r\n";
      else
        text += *c;
    }
    return CopyBytes(text.data(), text.size(), &a.text, &a.textLength) && CopyText(title, &a.title, &a.titleLength);
  });
}

int pdfwrt_addUriLink(PDFWRTDoc* doc, const char* uri, const PDFWRTAnnotStyle* style, float x1, float y1, float x2,
                      float y2) {
  return AddAnnot(doc, PDFWRT_ANNOT_URI, style, x1, y1, x2, y2,
                  [&](PDFWRTAnnotInfo& a) { return CopyText(uri, &a.text, &a.textLength); });
}

// Stores the page number, not an object number, so the link may point at a page created later; the
// object is looked up when the annotation is written.
int pdfwrt_addPageLink(PDFWRTDoc* doc, int32_t page, const char* view, const PDFWRTAnnotStyle* style, float x1,
                       float y1, float x2, float y2) {
  return AddAnnot(doc, PDFWRT_ANNOT_GOTO, style, x1, y1, x2, y2, [&](PDFWRTAnnotInfo& a) {
    a.pageNumber = page;
    return CopyText(view, &a.text, &a.textLength);
  });
}

// The action text is placed as it stands inside the /A dictionary, so the caller supplies finished
// PDF dictionary entries.
int pdfwrt_addActionLink(PDFWRTDoc* doc, const char* action, const PDFWRTAnnotStyle* style, float x1, float y1,
                         float x2, float y2) {
  return AddAnnot(doc, PDFWRT_ANNOT_ACTION, style, x1, y1, x2, y2,
                  [&](PDFWRTAnnotInfo& a) { return CopyText(action, &a.text, &a.textLength); });
}

// Returns 0 on success, where the other add functions return 1. A null path, a file that does not
// open or a missing buffer gives -1.
int pdfwrt_addTextNoteFromFile(PDFWRTDoc* doc, const char* title, const char* path, const PDFWRTAnnotStyle* style,
                               float x1, float y1, float x2, float y2) {
  if (!path) return -1;
  FILE* file = std::fopen(path, "r");
  if (!file) return -1;
  pdfwrtMemBuf* text = pdfwrt_memBufCreate();
  if (!text) {
    std::fclose(file);
    return -1;
  }
  char buffer[4096];
  size_t n;
  int rc = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    if ((rc = pdfwrt_memBufAppend(text, buffer, n)) != 0) break;
  std::fclose(file);
  if (rc == 0) {
    // The note makes its own copy of the text, so the buffer can be destroyed right after.
    rc = pdfwrt_addTextNote(doc, title, text->data, style, x1, y1, x2, y2);
    if (rc == 1) rc = 0;
  }
  pdfwrt_memBufDestroy(text);
  return rc;
}

uint64_t pdfwrt_writeAnnotObject(PDFWRTDoc* doc, PDFWRTAnnotInfo* a) {
  if (!pdfwrt_beginObject(doc, a->objectNumber)) return doc->position;
  const int32_t n = a->objectNumber;
  // A raw tree brings its own dictionary, so none of the record's fields below apply to it.
  if (a->raw) {
    pdfwrt_writeRawTree(doc, a->raw, n);
    return doc->position;
  }
  pdfwrt_write(doc, "<<\n/Type /Annot\n");
  const char* subtype = a->kind == PDFWRT_ANNOT_TEXT ? "/Subtype /Text\n" : "/Subtype /Link\n";
  if (a->kind >= PDFWRT_ANNOT_TEXT && a->kind <= PDFWRT_ANNOT_ACTION) {
    pdfwrt_write(doc, subtype);
    // Coordinates are rounded to whole units: 10.6 becomes 11.
    pdfwrt_printf(doc, "/Rect [%.0f %.0f %.0f %.0f]\n", a->x1, a->y1, a->x2, a->y2);
  }
  switch (a->kind) {
    case PDFWRT_ANNOT_TEXT:
      pdfwrt_write(doc, "/T (");
      WriteLiteral(doc, n, a->title, a->titleLength);
      pdfwrt_write(doc, ")\n/Contents (");
      WriteLiteral(doc, n, a->text, a->textLength);
      pdfwrt_write(doc, ")\n");
      break;
    case PDFWRT_ANNOT_URI:
      pdfwrt_write(doc, "/A << /S /URI\n/URI (");
      WriteLiteral(doc, n, a->text, a->textLength);
      pdfwrt_write(doc, ")\n>>\n");
      break;
    // The view text follows the page reference: page object 12 with the view /Fit gives /Dest [12
    // 0 R /Fit].
    case PDFWRT_ANNOT_GOTO: {
      // A destination page that was never created gets no destination.
      if (const PDFWRTPageInfo* page = pdfwrt_page(doc, a->pageNumber))
        pdfwrt_printf(doc, "/Dest [%d 0 R %s]\n", page->objectNumber, a->text ? reinterpret_cast<char*>(a->text) : "");
      break;
    }
    case PDFWRT_ANNOT_ACTION:
      pdfwrt_printf(doc, "/A <<\n%s\n>>\n", a->text ? reinterpret_cast<char*>(a->text) : "");
      break;
    default:
      break;
  }
  if (a->borderStyle)
    pdfwrt_printf(doc, "/BS <<\n%s\n>>\n", a->borderStyle);
  else if (a->border)
    pdfwrt_printf(doc, "/Border %s\n", a->border);
  else
    pdfwrt_write(doc, "/Border [0 0 1]\n");
  pdfwrt_printf(doc, "/C [%.4f %.4f %.4f]\n/F %d\n>>\nendobj\n", a->red, a->green, a->blue, a->flags);
  return doc->position;
}

// Room is reserved before the page is attached, so nothing can fail once the list entry exists. On
// an error the caller still owns raw.
int pdfwrt_addRawAnnot(PDFWRTDoc* doc, int32_t page, PdfRawObject* raw) {
  if (!doc || !raw) return VK_ERR_NULL_POINTER;
  const uint64_t index = doc->annotInfos.Count();
  if (index >= doc->annotInfos.capacity && doc->annotInfos.Reserve(index + 1) != 1) return VK_ERR_NO_MEMORY;
  const int rc = pdfwrt_attachAnnotToPage(doc, page);
  if (rc != 1) return rc;
  PDFWRTAnnotInfo& a = doc->annotInfos.Items()[index];
  a = PDFWRTAnnotInfo{};
  a.pageNumber = page;
  a.ownerPage = page;
  a.firstPage = page == 1;
  a.raw = raw;  // the record owns the reference from now on
  doc->annotInfos.length = index + 1;
  doc->annotCount = static_cast<int32_t>(index + 1);
  return 1;
}

// Releases what the records own but leaves the array and its count in place.
int pdfwrt_freeAnnots(PDFWRTDoc* doc) {
  for (uint64_t i = 0; i < doc->annotInfos.Count(); ++i) FreeRecord(doc->annotInfos[i]);
  return 0;
}

// Builds the transition entries as text: style 4 with duration 1.5 and direction 90 gives /S /Wipe
// /D 1.500 /Di 90.00. A style outside 1 to 6 becomes a plain replacement. Returns 0 on success.
int pdfwrt_setPageTransition(PDFWRTDoc* doc, uint32_t style, int32_t dimension, int32_t motion, float duration,
                             float direction) {
  PDFWRTPageInfo* p = pdfwrt_page(doc, doc ? doc->currentPage : 0);
  if (!p) return VK_ERR_NULL_POINTER;
  const char* dm = dimension ? "/H" : "/V";
  const char* m = motion ? "/I" : "/O";
  char text[128];
  switch (style) {
    case 1: std::snprintf(text, sizeof text, "/S /Split /D %.3f /Dm %s /M %s", duration, dm, m); break;
    case 2: std::snprintf(text, sizeof text, "/S /Blinds /D %.3f /Dm %s", duration, dm); break;
    case 3: std::snprintf(text, sizeof text, "/S /Box /D %.3f /M %s", duration, m); break;
    case 4: std::snprintf(text, sizeof text, "/S /Wipe /D %.3f /Di %.2f", duration, direction); break;
    case 5: std::snprintf(text, sizeof text, "/S /Dissolve /D %.3f", duration); break;
    case 6: std::snprintf(text, sizeof text, "/S /Glitter /D %.3f /Di %.2f", duration, direction); break;
    default: std::snprintf(text, sizeof text, "/S /R"); break;
  }
  // The old text goes first, so a failed copy leaves the page with no transition.
  if (p->transition) V_LocalFree(p->transition, __LINE__, __FILE__);
  p->transition = nullptr;
  return pdfwrt_duplicateString(&p->transition, text) == 1 ? 0 : -1;
}
