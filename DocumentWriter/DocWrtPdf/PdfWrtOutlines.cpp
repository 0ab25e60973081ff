/*
 * Builds the bookmark tree and writes it as PDF objects. New items get a page destination or an
 * action, then a title, and Link hangs them into the tree and updates the counts. At output
 * pdfwrt_numberOutlines must run before the root or an item is written, because items refer to
 * parents, siblings and children by object number. The tree owns its nodes and their strings until
 * pdfwrt_freeOutlines.
 */
#include "PdfWrtOutlines.h"

#include <cstdio>
#include <cstring>

#include "PdfWrtDoc.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

// Frees one node without looking at its links, so it suits items not yet linked, or those whose
// children are already gone.
void FreeItem(PDFWRTOutline* item) {
  if (item->destination) V_LocalFree(item->destination, __LINE__, __FILE__);
  if (item->title) V_LocalFree(item->title, __LINE__, __FILE__);
  V_LocalFree(item, __LINE__, __FILE__);
}

// Gives the item its own copy of the title. titleLength counts bytes without a terminator, since
// decoded and UTF-16 titles may contain zero bytes.
bool StoreTitle(PDFWRTDoc* doc, PDFWRTOutline* item, const char* title, int32_t unicode) {
  const char* text = title ? title : "";
  // Hex titles take precedence over the unicode flag.
  if (doc->hexTitles) {
    // The division drops an odd last digit and the extra bytes make up for it: 5 digits get 4
    // bytes.
    item->title = static_cast<uint8_t*>(V_LocalAlloc(std::strlen(text) / 2 + 2, 1, __LINE__, __FILE__));
    if (!item->title) return false;
    item->titleLength = pdfwrt_hexDecode(text, item->title);
    return true;
  }
  if (!unicode) {
    char* copy = nullptr;
    if (pdfwrt_duplicateString(&copy, text) != 1) return false;
    item->title = reinterpret_cast<uint8_t*>(copy);
    item->titleLength = static_cast<int64_t>(std::strlen(copy));
    return true;
  }
  PDFWRTInfoString s{};
  pdfwrt_setInfoString(&s, text);
  if (!s.utf16) {
    // An empty title: just the byte-order mark.
    item->title = static_cast<uint8_t*>(V_LocalAlloc(2, 1, __LINE__, __FILE__));
    if (!item->title) return false;
    item->title[0] = 0xFE;
    item->title[1] = 0xFF;
    item->titleLength = 2;
    return true;
  }
  item->title = s.utf16;
  item->titleLength = s.utf16Length - 2;  // without the terminating pair
  // The item owns the buffer now; clearing the pointer keeps pdfwrt_freeInfoString from releasing
  // the title.
  s.utf16 = nullptr;
  pdfwrt_freeInfoString(&s);
  return true;
}

// Links a new item and keeps the counts of visible descendants.
void Link(PDFWRTDoc* doc, PDFWRTOutline* item, PDFWRTOutline* reference, int32_t asChild) {
  // The direct parent counts the new child even while closed, but the count climbs further only
  // through open items. With C added under B, itself a child of top-level A: if B is open, B and A
  // both gain one; if B is closed, only B does.
  auto propagate = [doc](PDFWRTOutline* parent) {
    parent->count++;
    if (!parent->open) return;
    doc->outlineCount++;
    for (PDFWRTOutline* p = parent; p->open && p->parent; p = p->parent) p->parent->count++;
  };
  // Starts the tree. Later items need a reference, because this replaces the first and last
  // outline of the document.
  if (!reference) {
    doc->firstOutline = doc->lastOutline = item;
    doc->outlineCount++;
  } else if (asChild) {
    item->parent = reference;
    if (reference->count == 0 || !reference->first) reference->first = item;
    reference->last = item;
    propagate(reference);
  } else {
    // The reference has to be the last of its siblings: its next link is overwritten, and the end
    // of that level moves to the new item.
    item->prev = reference;
    item->parent = reference->parent;
    reference->next = item;
    if (item->parent) {
      item->parent->last = item;
      propagate(item->parent);
    } else {
      doc->outlineCount++;
      doc->lastOutline = item;
    }
  }
}

// Takes over destination and frees it when the allocation fails. A null destination gives null as
// well, so callers can pass the result of an allocating call straight in.
PDFWRTOutline* NewItem(int32_t open, int32_t page, char* destination) {
  if (!destination) return nullptr;
  auto* item = static_cast<PDFWRTOutline*>(V_LocalAllocInit(1, sizeof(PDFWRTOutline), __LINE__, __FILE__));
  if (!item) {
    V_LocalFree(destination, __LINE__, __FILE__);
    return nullptr;
  }
  item->open = open;
  item->pageNumber = page;
  item->destination = destination;
  return item;
}

}  // namespace

// Returns the part of a /Dest array that follows the page reference, as heap text the caller owns.
// Type 1 with 72, 720 and 1.5 gives "/XYZ 72 720 1.500"; an unknown type gives nulls, which keep
// the viewer's position and zoom.
char* pdfwrt_outlineDestination(int32_t type, float n1, float n2, float n3, float n4) {
  char text[128];
  switch (type) {
    case 1: std::snprintf(text, sizeof text, "/XYZ %.0f %.0f %.3f", n1, n2, n3); break;
    case 2: std::snprintf(text, sizeof text, "/Fit"); break;
    case 3: std::snprintf(text, sizeof text, "/FitH %.0f", n1); break;
    case 4: std::snprintf(text, sizeof text, "/FitV %.0f", n1); break;
    case 5: std::snprintf(text, sizeof text, "/FitR %.0f %.0f %.0f %.0f", n1, n2, n3, n4); break;
    case 6: std::snprintf(text, sizeof text, "/FitB"); break;
    case 7: std::snprintf(text, sizeof text, "/FitBH %.0f", n1); break;
    case 8: std::snprintf(text, sizeof text, "/FitBV %.0f", n1); break;
    case 9: std::snprintf(text, sizeof text, "/XYZ null %.0f null", n1); break;
    default: std::snprintf(text, sizeof text, "/XYZ null null null"); break;
  }
  char* copy = nullptr;
  return pdfwrt_duplicateString(&copy, text) == 1 ? copy : nullptr;
}

PDFWRTOutline* pdfwrt_addOutline(PDFWRTDoc* doc, PDFWRTOutline* reference, int32_t asChild, int32_t open,
                                 int32_t page, const char* title, float n1, float n2, float n3, float n4,
                                 int32_t destinationType, int32_t unicode) {
  // Pages count from 1 and must lie within the current page count. The item keeps the page number,
  // which is turned into an object number only when the item is written.
  if (!doc || page < 1 || page > doc->pageCount) return nullptr;
  PDFWRTOutline* item = NewItem(open, page, pdfwrt_outlineDestination(destinationType, n1, n2, n3, n4));
  if (!item) return nullptr;
  if (!StoreTitle(doc, item, title, unicode)) {
    FreeItem(item);
    return nullptr;
  }
  Link(doc, item, reference, asChild);
  return item;
}

PDFWRTOutline* pdfwrt_addOutlineAction(PDFWRTDoc* doc, PDFWRTOutline* reference, int32_t asChild, int32_t open,
                                       const char* action, const char* title) {
  if (!doc || !action) return nullptr;
  char* copy = nullptr;
  if (pdfwrt_duplicateString(&copy, action) != 1) return nullptr;
  // Page -1 marks an action item: destination then holds the body of the action dictionary instead
  // of a view.
  PDFWRTOutline* item = NewItem(open, -1, copy);
  if (!item) return nullptr;
  if (!StoreTitle(doc, item, title, 0)) {
    FreeItem(item);
    return nullptr;
  }
  Link(doc, item, reference, asChild);
  return item;
}

// Numbers an item, then its children, then its next sibling: from 10, A gets 10, its child 11 and
// A's sibling 12. pdfwrt_writeOutlines walks in the same order, so the objects come out with
// rising numbers.
void pdfwrt_numberOutlines(int32_t* next, PDFWRTOutline* first) {
  for (PDFWRTOutline* item = first; item; item = item->next) {
    item->objectNumber = (*next)++;
    pdfwrt_numberOutlines(next, item->first);
  }
}

uint64_t pdfwrt_writeOutlinesRoot(PDFWRTDoc* doc, int32_t n) {
  if (!pdfwrt_beginObject(doc, n)) return doc->position;
  pdfwrt_printf(doc, "<<\n/Type /Outlines\n/Count %d\n", doc->outlineCount);
  if (doc->outlineCount && doc->firstOutline)
    pdfwrt_printf(doc, "/First %d 0 R\n/Last %d 0 R\n", doc->firstOutline->objectNumber,
                  doc->lastOutline->objectNumber);
  pdfwrt_write(doc, ">>\nendobj\n");
  return doc->position;
}

uint64_t pdfwrt_writeOutlineItem(PDFWRTDoc* doc, PDFWRTOutline* item) {
  if (!pdfwrt_beginObject(doc, item->objectNumber)) return doc->position;
  // Top-level items have no parent pointer; their parent in the file is the outlines root.
  pdfwrt_printf(doc, "<<\n/Parent %d 0 R\n",
                item->parent ? item->parent->objectNumber : doc->wellKnownObjects[kObjOutlines]);
  if (item->pageNumber >= 0) {
    const PDFWRTPageInfo* page = pdfwrt_page(doc, item->pageNumber);
    pdfwrt_printf(doc, "/Dest [%d 0 R %s]\n", page ? page->objectNumber : 0, item->destination);
  } else {
    pdfwrt_printf(doc, "/A <<\n%s\n>>\n", item->destination);
  }
  pdfwrt_write(doc, "/Title (");
  int64_t length = item->titleLength;
  // The item's object number goes into the encryption, so it must be final by now. The length is
  // passed in and out because the result can be longer than the title.
  char* escaped = pdfwrt_encryptString(doc, item->objectNumber, 0, item->title, &length);
  if (escaped) {
    pdfwrt_writeRaw(doc, escaped, static_cast<uint64_t>(length));
    V_LocalFree(escaped, __LINE__, __FILE__);
  }
  pdfwrt_write(doc, ")\n");
  if (item->next) pdfwrt_printf(doc, "/Next %d 0 R\n", item->next->objectNumber);
  if (item->prev) pdfwrt_printf(doc, "/Prev %d 0 R\n", item->prev->objectNumber);
  if (item->first) pdfwrt_printf(doc, "/First %d 0 R\n", item->first->objectNumber);
  if (item->last) pdfwrt_printf(doc, "/Last %d 0 R\n", item->last->objectNumber);
  // The minus sign marks a closed item; in memory count stays positive and open alone tells the
  // state.
  if (item->count) pdfwrt_printf(doc, item->open ? "/Count %d\n" : "/Count -%d\n", item->count);
  pdfwrt_write(doc, ">>\nendobj\n");
  return doc->position;
}

void pdfwrt_writeOutlines(PDFWRTDoc* doc, PDFWRTOutline* first) {
  for (PDFWRTOutline* item = first; item; item = item->next) {
    pdfwrt_writeOutlineItem(doc, item);
    pdfwrt_writeOutlines(doc, item->first);
  }
}

// Frees the children before their parent and reads next before the node goes. Pointers to the tree
// held elsewhere, such as firstOutline, are not reset.
void pdfwrt_freeOutlines(PDFWRTOutline* first) {
  PDFWRTOutline* item = first;
  while (item) {
    PDFWRTOutline* next = item->next;
    pdfwrt_freeOutlines(item->first);
    FreeItem(item);
    item = next;
  }
}
