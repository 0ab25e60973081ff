// The DOCX row of the writer function table.
#include "DocWrt/WriterFunctionTable.h"
#include "DocxWriter.h"

namespace {

// Never looks at its argument, so it succeeds even for null data, unlike the two setters below.
int NoOperation(void*) { return VK_SUCCESS; }

int StorePageFlag(void* data, int on) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  static_cast<vkdocx::DocxWriterState*>(data)->pageFlag = on;
  return VK_SUCCESS;
}

// Callback and user pointer are replaced together and nothing is called here. A null callback is
// stored like any other value.
int StoreStatusCallback(void* data, STATUSCALLBACK callback, void* userData) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  auto* s = static_cast<vkdocx::DocxWriterState*>(data);
  s->statusCallback = callback;
  s->statusUser = userData;
  return VK_SUCCESS;
}

DocWriterFunctionTable MakeRow() {
  using namespace vkdocx;
  // The empty braces value-initialise the row, so a slot without an assignment below does not hold
  // an indeterminate pointer.
  DocWriterFunctionTable row{};
  row.pWriterBeginDocument = Docx_BeginDocument;
  row.pWriterEndDocument = Docx_Finish;
  row.pWriterFreeDocument = Docx_Free;
  row.pWriterBeginPage = Docx_BeginPage;
  row.pWriterReady = NoOperation;
  row.pWriterPolyline = Docx_Polyline;
  row.pWriterPolygon = Docx_Polygon;
  row.pWriterVertex = Docx_Vertex;
  row.pWriterLine = Docx_Line;
  row.pWriterArc = Docx_Arc;
  row.pWriterEllipse = Docx_Ellipse;
  row.pWriterRectangle = Docx_Rectangle;
  row.pWriterPie = Docx_Pie;
  row.pWriterText = Docx_AddText;
  row.pWriterBitmap = Docx_Bitmap;
  row.pWriterPolydraw = Docx_Polydraw;
  row.pWriterOpacity = Docx_SetOpacity;
  row.pWriterPageFlag = StorePageFlag;
  row.pWriterSetStatusCallback = StoreStatusCallback;
  return row;
}

}  // namespace

const DocWriterFunctionTable* DocxWriterRow() {
  // Built on the first call and then shared: each caller gets the same address and must not free
  // it.
  static const DocWriterFunctionTable row = MakeRow();
  return &row;
}
