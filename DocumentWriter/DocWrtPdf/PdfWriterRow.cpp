// The PDF row of the writer function table.
#include "DocWrt/WriterFunctionTable.h"
#include "PdfWriterData.h"
#include "PdfWriterDraw.h"
#include "PdfWriterOps.h"

namespace {

// Fills the ready slot, which has no work to do in this row, so a caller can use the slot without
// testing it for null.
int NoOperation(void*) { return VK_SUCCESS; }
// Accepts the link, draws nothing and reports success, so a hyperlink is dropped without an error.
int NoHyperlink(void*, const wchar_t*, const char*, LOGFONT*, LOGPEN*, LOGBRUSH*, double, double, double, double) {
  return VK_SUCCESS;
}
int NoPageFlag(void*, int) { return VK_SUCCESS; }

DocWriterFunctionTable MakeRow() {
  // Value initialization leaves any slot that is not assigned below as null.
  DocWriterFunctionTable row{};
  row.pWriterBeginDocument = PdfWriter_BeginDocument;
  row.pWriterEndDocument = PdfWriter_FinishDocument;
  row.pWriterFreeDocument = PdfWriter_FreeDocument;
  row.pWriterBeginPage = PdfWriter_BeginPage;
  row.pWriterReady = NoOperation;
  row.pWriterPolyline = PdfWriter_Polyline;
  row.pWriterPolygon = PdfWriter_Polygon;
  row.pWriterVertex = PdfWriter_Vertex;
  row.pWriterLine = PdfWriter_Line;
  row.pWriterArc = PdfWriter_Arc;
  row.pWriterEllipse = PdfWriter_Ellipse;
  row.pWriterRectangle = PdfWriter_Rectangle;
  row.pWriterPie = PdfWriter_Pie;
  row.pWriterText = PdfWriter_Text;
  row.pWriterBitmap = PdfWriter_Bitmap;
  row.pWriterClipPath = PdfWriter_ClipPath;
  row.pWriterSaveState = PdfWriter_SaveRestoreState;
  row.pWriterHyperlink = NoHyperlink;
  row.pWriterPolydraw = PdfWriter_Polydraw;
  row.pWriterOpacity = PdfWriter_SetOpacity;
  row.pWriterPageFlag = NoPageFlag;
  row.pWriterSetStatusCallback = PdfWriter_SetStatusCallback;
  row.pWriterAnnotations = PdfWriter_Annotations;
  return row;
}

}  // namespace

// Built on the first call and kept for the life of the process. Later calls return the same
// address, so the caller must not free it.
const DocWriterFunctionTable* PdfWriterRow() {
  static const DocWriterFunctionTable row = MakeRow();
  return &row;
}
