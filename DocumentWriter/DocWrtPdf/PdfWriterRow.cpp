// The PDF row of the writer function table.
#include "DocWrt/WriterFunctionTable.h"

const DocWriterFunctionTable* PdfWriterRow() { return nullptr; }
