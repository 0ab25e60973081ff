/* Recognises a picture and saves it as a searchable PDF (the picture over
 * its text) and as DOCX:
 *
 *   cc ocr_to_pdf.c $(pkg-config --cflags --libs vkocr vkfil) \
 *      -Wl,-rpath,$(pkg-config --variable=libdir vkocr) -o ocr_to_pdf
 *   ./ocr_to_pdf page.png page.pdf page.docx
 */
#include <stdio.h>
#include <string.h>

#include "vkbitmap.h" /* V_FreeBitmap */
#include "vkdocwrt.h" /* the PDF options */
#include "vkfil.h"    /* V_LoadBitmapA: the file host reads pictures */
#include "vkocr.h"
#include "vkstatus.h" /* VK_SUCCESS, V_StatusText */

static int Check(int status, const char* step) {
  if (status != VK_SUCCESS) fprintf(stderr, "%s: status %d (%s)\n", step, status, V_StatusText(status));
  return status == VK_SUCCESS;
}

/* The PDF shows the picture with the recognised text under it. */
static int UseImageOverText(VKOCRDOCUMENTMANAGER manager) {
  DOCWRTPDFOPTIONS pdf;
  int ok;
  memset(&pdf, 0, sizeof pdf);
  pdf.Options.uStructSize = sizeof pdf;
  if (!Check(V_OcrDocumentManager_GetFormatOptions(manager, DOCUMENTFORMAT_PDF, &pdf), "PDF options")) return 0;
  pdf.bImageOverText = 1;
  ok = Check(V_OcrDocumentManager_SetFormatOptions(manager, DOCUMENTFORMAT_PDF, &pdf), "PDF options");
  V_DocWriterFreeOptions(DOCUMENTFORMAT_PDF, &pdf.Options); /* the texts the getter allocated */
  return ok;
}

int main(int argc, char** argv) {
  VKOCRENGINE engine = NULL;
  VKOCRDOCUMENTMANAGER manager = NULL;
  VKOCRDOCUMENT document = NULL;
  VKOCRPAGE page = NULL;
  BITMAPHANDLE bitmap;
  int ok;
  if (argc != 4) {
    fprintf(stderr, "usage: %s picture output.pdf output.docx\n", argv[0]);
    return 2;
  }
  memset(&bitmap, 0, sizeof bitmap);
  ok = Check(V_OcrEngineManager_CreateEngine(0, &engine), "create engine") &&
       /* No engine directory: the language data installed with the library. */
       Check(V_OcrEngine_StartupA(engine, NULL, NULL), "start engine") &&
       Check(V_LoadBitmapA(argv[1], &bitmap, sizeof bitmap, 24, VK_ORDER_BGR, NULL, NULL), "load picture") &&
       /* Sharing mode 0: the bitmap stays ours and must outlive the page. */
       Check(V_OcrPage_FromBitmap(engine, &page, &bitmap, 0, NULL, NULL), "make page") &&
       Check(V_OcrPage_Recognize(page, NULL, NULL), "recognise") &&
       Check(V_OcrEngine_GetDocumentManager(engine, &manager), "document manager") &&
       Check(V_OcrDocumentManager_CreateDocumentA(manager, &document, 1, NULL), "create document");
  if (ok) {
    ok = Check(V_OcrDocument_AddPage(document, page), "add page");
    if (ok) page = NULL; /* the in-memory document destroys it */
  }
  ok = ok && UseImageOverText(manager) &&
       Check(V_OcrDocument_SaveA(document, argv[2], DOCUMENTFORMAT_PDF, NULL, NULL), "save PDF") &&
       Check(V_OcrDocument_SaveA(document, argv[3], DOCUMENTFORMAT_DOCX, NULL, NULL), "save DOCX");
  if (page) V_OcrPage_Destroy(page);
  if (document) V_OcrDocument_Destroy(document);
  if (bitmap.uStructSize) V_FreeBitmap(&bitmap); /* after the page that read it */
  if (engine) {
    if (V_OcrEngine_IsStarted(engine) == 1) V_OcrEngine_Shutdown(engine);
    V_OcrEngine_Destroy(engine);
  }
  return ok ? 0 : 1;
}
