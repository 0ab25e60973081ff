/*
 * Writes the numbered objects that describe the document as a whole and its pages, as PDF text
 * sent through the output functions of the document record. Each writer first calls
 * pdfwrt_beginObject, which records the current output position as that object's offset, then
 * emits the body up to endobj and returns the position behind it. Zero means the offset could not
 * be recorded and that object was not written. Objects refer to each other only by number, taken
 * from wellKnownObjects, the page record or the image and annotation tables, so those numbers must
 * be assigned before a writer that prints them runs.
 */
#include "PdfWrtDocObjects.h"

#include <cstring>
#include <string>

#include "PdfWrtDoc.h"
#include "PdfWrtFonts.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

// Slot 0 has no name: mode 0 means the catalog gets no /PageMode entry, and the range check in
// pdfwrt_writeCatalog keeps the null from reaching the format call.
const char* const kPageModes[] = {nullptr, "UseOutlines", "UseThumbs", "FullScreen", "UseOC", "UseAttachments"};
const char* const kPageLayouts[] = {"SinglePage", "OneColumn", "TwoColumnLeft", "TwoColumnRight", "TwoPageLeft",
                                    "TwoPageRight"};
const char* const kNonFullScreen[] = {"UseNone", "UseOutlines", "UseThumbs"};

// Writes only the tail of a destination array; the caller has already written the opening bracket
// and the page reference, and closes the array afterwards.
void WriteDestination(PDFWRTDoc* doc) {
  const PDFWRTViewerOptions& v = doc->viewer;
  switch (v.fitType) {
    case 0: pdfwrt_write(doc, "/Fit"); break;
    case 1: pdfwrt_printf(doc, "/FitH %0.2f", v.y); break;
    case 2: pdfwrt_printf(doc, "/FitV %0.2f", v.x); break;
    case 3: pdfwrt_printf(doc, "/FitBH %0.2f", v.y); break;
    case 4: pdfwrt_printf(doc, "/FitBV %0.2f", v.x); break;
    case 5: pdfwrt_write(doc, "/FitB null"); break;
    case 6:
      // With neither coordinate positive, null tells the viewer to keep its current position and
      // only the zoom applies. Otherwise both are written: x 0, y 700 and zoomPercent 150 give
      // "/XYZ 0.00 700.00 1.50".
      if (v.x <= 0 && v.y <= 0)
        pdfwrt_printf(doc, "/XYZ null null %0.2f", v.zoomPercent / 100.0);
      else
        pdfwrt_printf(doc, "/XYZ %0.2f %0.2f %0.2f", v.x, v.y, v.zoomPercent / 100.0);
      break;
    default: break;
  }
}

// Escapes the three characters that matter in element content. Quotes pass through unchanged, so
// the result belongs between tags, not inside an attribute value. A null text gives an empty
// string, which leaves the element present but empty.
std::string XmlEscaped(const PDFWRTInfoString& s) {
  std::string out;
  if (!s.text) return out;
  for (const char* p = s.text; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += *p;
    }
  }
  return out;
}

}  // namespace

// An openAction of -1 means the file has no opening destination. Any other value is the number of
// a second object, written straight after the catalog, and initialPageObject is the object number
// of the target page, not a page index.
uint64_t pdfwrt_writeCatalog(PDFWRTDoc* doc, int32_t catalog, int32_t openAction, int32_t initialPageObject) {
  if (!doc || !pdfwrt_beginObject(doc, catalog)) return 0;
  const PDFWRTViewerOptions& v = doc->viewer;
  pdfwrt_printf(doc, "<<\n/Type /Catalog\n/Pages %d 0 R\n", doc->wellKnownObjects[kObjPageTree]);
  if (doc->outlineCount) pdfwrt_printf(doc, "/Outlines %d 0 R\n", doc->wellKnownObjects[kObjOutlines]);
  if (openAction != -1) pdfwrt_printf(doc, "/OpenAction %d 0 R\n", openAction);
  if (v.pageMode >= 1 && v.pageMode <= 5) pdfwrt_printf(doc, "/PageMode /%s\n", kPageModes[v.pageMode]);
  // Unlike the page mode, the layout is written in every case; a value outside 0 to 5 falls back
  // to SinglePage.
  const int32_t layout = v.pageLayout >= 0 && v.pageLayout <= 5 ? v.pageLayout : 0;
  pdfwrt_printf(doc, "/PageLayout /%s\n", kPageLayouts[layout]);
  if (doc->pdfA) {
    pdfwrt_printf(doc, "/Metadata %d 0 R\n/OutputIntents %d 0 R\n/MarkInfo %s\n",
                  doc->wellKnownObjects[kObjMetadata], doc->wellKnownObjects[kObjOutputIntents],
                  "<</Marked true>>");
  }
  // Full-screen mode opens this dictionary even when no flag is set, because
  // /NonFullScreenPageMode, the mode used after leaving full screen, has to be written inside it.
  if (v.pageMode == 3 || v.hideToolbar || v.hideMenubar || v.hideWindowUI || v.fitWindow || v.centerWindow ||
      v.displayDocTitle) {
    pdfwrt_write(doc, "/ViewerPreferences <<\n");
    if (v.hideToolbar) pdfwrt_write(doc, "/HideToolbar true\n");
    if (v.hideMenubar) pdfwrt_write(doc, "/HideMenubar true\n");
    if (v.hideWindowUI) pdfwrt_write(doc, "/HideWindowUI true\n");
    if (v.fitWindow) pdfwrt_write(doc, "/FitWindow true\n");
    if (v.centerWindow) pdfwrt_write(doc, "/CenterWindow true\n");
    if (v.displayDocTitle) pdfwrt_write(doc, "/DisplayDocTitle true\n");
    if (v.pageMode == 3) {
      const int32_t mode = v.nonFullScreenPageMode >= 0 && v.nonFullScreenPageMode <= 2 ? v.nonFullScreenPageMode : 0;
      pdfwrt_printf(doc, "/NonFullScreenPageMode /%s\n", kNonFullScreen[mode]);
    }
    pdfwrt_write(doc, ">>\n");
  }
  pdfwrt_write(doc, ">>\nendobj\n");
  if (openAction != -1) {
    // The catalog must be closed by now, since an indirect object cannot start inside another one.
    if (!pdfwrt_beginObject(doc, openAction)) return 0;
    pdfwrt_printf(doc, "<<\n/S /GoTo /D [ %d 0 R ", initialPageObject);
    WriteDestination(doc);
    pdfwrt_write(doc, " ]>>\nendobj\n");
  }
  return doc->position;
}

// Writes a tree of a single level. /Count has to give the number of pages below the node, and it
// equals the number of kids only as long as each entry of kidsIndex is the object number of a page
// and not of a further tree node.
uint64_t pdfwrt_writePageTree(PDFWRTDoc* doc, int32_t n) {
  if (!pdfwrt_beginObject(doc, n)) return 0;
  pdfwrt_printf(doc, "<<\n/Type /Pages\n/Count %d\n/Kids [ ", doc->kidsCount);
  for (int32_t i = 0; i < doc->kidsCount; ++i) pdfwrt_printf(doc, "%d 0 R ", doc->kidsIndex[i]);
  pdfwrt_write(doc, "]\n>>\nendobj\n");
  return doc->position;
}

uint64_t pdfwrt_writePage(PDFWRTDoc* doc, const PDFWRTPageInfo* page) {
  if (!pdfwrt_beginObject(doc, page->objectNumber)) return 0;
  // The /Resources dictionary opened here stays open across the colour space, graphics state, font
  // and image entries; the ">>" after /ProcSet closes it.
  pdfwrt_printf(doc, "<<\n/Type /Page\n/Parent %d 0 R\n/Resources <<\n", page->parentNumber);
  if (doc->pdfA) pdfwrt_write(doc, "/ColorSpace <<\n/DeviceRGB /DeviceRGB\n>>\n");
  if (!doc->extGStates.Empty()) {
    pdfwrt_write(doc, "/ExtGState<<\n");
    // Each page lists all graphics states of the document, named by their table index: entry 2
    // becomes /GS2. Content streams select a state by that name, so entries must not be reordered
    // or removed once content uses them.
    for (uint64_t i = 0; i < doc->extGStates.Count(); ++i) {
      const PDFWRTExtGState& g = doc->extGStates[i];
      // PDF/A-1 does not allow transparency, so the stored alphas are replaced by 1.0. In the
      // other branch ca takes the fill alpha and CA the stroke alpha.
      if (doc->pdfA)
        pdfwrt_printf(doc, "/GS%d<</Type/ExtGState/BM/%s /ca 1.0 /CA 1.0>>\n", static_cast<int>(i), g.blendMode);
      else
        pdfwrt_printf(doc, "/GS%d<</Type/ExtGState/BM/%s /ca %.2f /CA %.2f>>\n", static_cast<int>(i), g.blendMode,
                      g.fillAlpha, g.strokeAlpha);
    }
    pdfwrt_write(doc, ">>\n");
  }
  pdfwrt_writeFontResources(doc, page);
  if (page->imageCount > 0) {
    pdfwrt_write(doc, "/XObject <<\n");
    // The list holds indexes into imageInfos, and negative ones are skipped. The name written here
    // is the one a content stream must use to draw the image.
    for (const PdfListNode* node = page->images; node; node = node->next) {
      if (node->index < 0) continue;
      const PDFWRTImageInfo& e = doc->imageInfos[node->index];
      pdfwrt_printf(doc, "/%s %d 0 R\n", e.name, e.objectNumber);
    }
    pdfwrt_write(doc, ">>\n");
  }
  pdfwrt_printf(doc, "/ProcSet %d 0 R >>\n", doc->wellKnownObjects[kObjProcSet]);
  // The fallback is US Letter in points: 8.5 by 11 inches at 72 points each gives 612 by 792. Each
  // box falls back on its own, so a page with only a media box of another size still gets a Letter
  // crop box.
  const char* mediaBox = page->mediaBox ? page->mediaBox : "0 0 612 792";
  const char* cropBox = page->cropBox ? page->cropBox : "0 0 612 792";
  pdfwrt_printf(doc, "/MediaBox [%s]\n", mediaBox);
  // A crop box equal to the media box is what readers assume without one.
  if (std::strcmp(mediaBox, cropBox) != 0) pdfwrt_printf(doc, "/CropBox [%s]\n", cropBox);
  if (page->rotation != 0) pdfwrt_printf(doc, "/Rotate %d\n", page->rotation);
  pdfwrt_printf(doc, "/Contents %d 0 R\n", page->contentNumber);
  if (page->annotCount > 0) {
    pdfwrt_write(doc, "/Annots [ ");
    for (const PdfListNode* node = page->annots; node; node = node->next)
      if (node->index >= 0) pdfwrt_printf(doc, "%d 0 R ", doc->annotInfos[node->index].objectNumber);
    pdfwrt_write(doc, "]\n");
  }
  // Zero and the -1.0 that stands for no duration both leave the entry out.
  if (page->duration > 0) pdfwrt_printf(doc, "/Dur %.3f\n", page->duration);
  if (page->transition) pdfwrt_printf(doc, "/Trans << %s >>\n", page->transition);
  pdfwrt_write(doc, ">>\nendobj\n");
  return doc->position;
}

// The one array that the pages share. Its image names come from flags gathered over the whole
// document, so they must be complete before this runs. Flags of 3 give "[/PDF /Text /ImageB
// /ImageC ]".
uint64_t pdfwrt_writeProcSet(PDFWRTDoc* doc, int32_t n) {
  if (!pdfwrt_beginObject(doc, n)) return 0;
  if (doc->imageCount > 0 || doc->inlineImageCount > 0) {
    pdfwrt_write(doc, "[/PDF /Text ");
    if (doc->procSetImageFlags & 1) pdfwrt_write(doc, "/ImageB ");
    if (doc->procSetImageFlags & 2) pdfwrt_write(doc, "/ImageC ");
    if (doc->procSetImageFlags & 4) pdfwrt_write(doc, "/ImageI ");
    pdfwrt_write(doc, "]\n");
  } else {
    pdfwrt_write(doc, "[/PDF /Text]\n");
  }
  pdfwrt_write(doc, "endobj\n");
  return doc->position;
}

uint64_t pdfwrt_writeInfo(PDFWRTDoc* doc, int32_t n) {
  if (!pdfwrt_beginObject(doc, n)) return 0;
  char date[40] = "D:";
  pdfwrt_dateString(0, date + 2);
  std::strcat(date, "Z");
  // Each key after the first starts with the ")" that ends the value before it, and the last value
  // is closed after the loop. The first entry must therefore stay without the ")" if the table is
  // reordered.
  struct Entry {
    const char* key;
    int slot;  // -1: the date
  };
  static const Entry kEntries[] = {{"/Creator (", kInfoCreator},   {")\n/CreationDate (", -1},
                                   {")\n/Producer (", kInfoProducer}, {")\n/Author (", kInfoAuthor},
                                   {")\n/Title (", kInfoTitle},       {")\n/Subject (", kInfoSubject},
                                   {")\n/Keywords (", kInfoKeywords}};
  pdfwrt_write(doc, "<<\n");
  for (const Entry& e : kEntries) {
    pdfwrt_write(doc, e.key);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(date);
    int64_t length = static_cast<int64_t>(std::strlen(date));
    if (e.slot >= 0) {
      // The stored text keeps its terminating NUL pair out of the string.
      bytes = doc->info[e.slot].utf16;
      length = doc->info[e.slot].utf16Length > 2 ? doc->info[e.slot].utf16Length - 2 : 0;
    }
    // Skipping an empty value still gives valid syntax, because the next key closes the string: an
    // unset creator comes out as "/Creator ()".
    if (!bytes || length <= 0) continue;
    // The object number goes along with the text, so the call must name the object the string is
    // written in. The length is passed by address and read again for the write, as the result may
    // differ in size from the input. The returned block is freed here.
    char* escaped = pdfwrt_encryptString(doc, n, 0, bytes, &length);
    if (escaped) {
      pdfwrt_writeRaw(doc, escaped, static_cast<uint64_t>(length));
      V_LocalFree(escaped, __LINE__, __FILE__);
    }
  }
  pdfwrt_write(doc, ")\n>>\nendobj\n");
  return doc->position;
}

uint64_t pdfwrt_writeMetadata(PDFWRTDoc* doc, int32_t n) {
  if (!pdfwrt_beginObject(doc, n)) return 0;
  char now[32];
  pdfwrt_dateString(1, now);
  // The packet is built in memory first because /Length stands before the stream data and needs
  // the final byte count.
  std::string x;
  x += "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 4.0-c316 44.253921, Sun Oct 01 2006 17:14:39\">\n";
  x += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  x += "<rdf:Description rdf:about=\"\"\n xmlns:xap=\"http://ns.adobe.com/xap/1.0/\">\n";
  x += "<xap:CreateDate>" + std::string(now) + "Z</xap:CreateDate>\n";
  // The values come from the same info slots as the information dictionary, but from the text
  // member instead of the UTF-16 one. Both forms of a slot have to be kept in step, since PDF/A
  // expects the two places to agree.
  x += "<xap:CreatorTool>" + XmlEscaped(doc->info[kInfoCreator]) + "</xap:CreatorTool>\n";
  x += "<xap:MetadataDate>" + std::string(now) + "Z</xap:MetadataDate>\n";
  x += "</rdf:Description>\n<rdf:Description rdf:about=\"\"\n xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  x += "<dc:format>application/pdf</dc:format>\n<dc:description>\n<rdf:Alt>\n<rdf:li xml:lang=\"x-default\">";
  x += XmlEscaped(doc->info[kInfoSubject]) + "</rdf:li>\n</rdf:Alt>\n</dc:description>\n";
  x += "<dc:creator>\n<rdf:Seq>\n<rdf:li>" + XmlEscaped(doc->info[kInfoAuthor]) +
       "</rdf:li>\n</rdf:Seq>\n</dc:creator>\n";
  x += "<dc:title>\n<rdf:Alt>\n<rdf:li xml:lang=\"x-default\">" + XmlEscaped(doc->info[kInfoTitle]) +
       "</rdf:li>\n</rdf:Alt>\n</dc:title>\n";
  x += "</rdf:Description>\n<rdf:Description rdf:about=\"\"\n xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  x += "<pdf:Keywords>" + XmlEscaped(doc->info[kInfoKeywords]) + "</pdf:Keywords>\n";
  x += "<pdf:Producer>" + XmlEscaped(doc->info[kInfoProducer]) + "</pdf:Producer>\n</rdf:Description>\n";
  x += "<rdf:Description rdf:about=\"\"\n xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
  // Declares conformance to PDF/A-1b, which the opaque graphics states written for each page also
  // serve.
  x += "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n</rdf:Description>\n";
  x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  pdfwrt_printf(doc, "<</Subtype/XML/Length %d/Type/Metadata>>stream\n", static_cast<int>(x.size()));
  pdfwrt_writeRaw(doc, x.data(), x.size());
  // The line break before endstream is not part of the data and is not counted in /Length.
  pdfwrt_write(doc, "\nendstream\nendobj\n");
  return doc->position;
}
