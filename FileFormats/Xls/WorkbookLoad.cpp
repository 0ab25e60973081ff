// The whole workbook load: the stream copy, the two passes over the
// globals, every sheet, the shown sheets and their page numbers. Records are
// found in the stream copy's bytes in memory (the kernel's files are
// unbuffered); the globals readers read them through a memory handle.
#include <new>

#include "CompoundFile.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "WorkbookTableStyles.h"
#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_load_detail {

// Builds the workbook model from a file and tears it down again. XlsWorkbook::Load obtains a
// stream copy, views its bytes in memory, checks the opening BOF, then runs LoadGlobals and
// LoadSheets. The first pass over the globals counts entries so the arrays can be sized before the
// second pass fills them through XlsReadGlobalsEntry. Headers are scanned directly in streamBytes,
// while the entry readers get a MemoryStream handle placed at the record body. Bytes and handle
// last only for the load; the model stays until FreeModel.
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

int HeaderIn(const uint8_t* bytes, int64_t length, int64_t at, BiffHeader* h) {
  // Subtracting from length avoids overflow in at + 4 and also rejects streams under 4 bytes. With
  // a length of 10, offset 6 passes and 7 fails. Only the header is checked; a body that runs past
  // the end shows up at the next call.
  if (at < 0 || at > length - 4) return VK_ERR_FILE_READ;
  h->type = LoadU16(bytes + at);
  h->length = LoadU16(bytes + at + 2);
  return VK_SUCCESS;
}

// A read-only memory handle over the stream bytes for the record readers.
struct MemoryStream {
  VKRHANDLE redirect = 0;
  VKRHANDLE handle = VK_INVALID_RHANDLE;
  int Open(const uint8_t* bytes, int64_t length) {
    // LoadGlobals opens the same object again when the bytes have been replaced, so the earlier
    // handle and redirect must go first.
    Close();
    char name[64] = {};
    V_GetUniqueRedirectFileNameA(name);
    int status = V_StartRedirectToBuffer(&redirect, name, VK_RTB_INITIAL_DATA, bytes, length, length);
    if (status != VK_SUCCESS) {
      // Cleared so that Close does not stop a redirect that never started.
      redirect = 0;
      return status;
    }
    handle = V_RedirectedOpenA(name, 0, 0);
    // After a failed open the redirect is still active; Close or the destructor ends it.
    return handle == VK_INVALID_RHANDLE ? VK_ERR_FILE_READ : VK_SUCCESS;
  }
  void Close() {
    // The handle is closed before the redirect it reads from is stopped.
    if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
    handle = VK_INVALID_RHANDLE;
    if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
    redirect = 0;
  }
  int At(int64_t offset) const {
    // A seek succeeds only if it lands exactly on the requested offset.
    return V_RedirectedSeek(handle, offset, VK_SEEK_SET) == offset ? VK_SUCCESS : VK_ERR_FILE_SEEK;
  }
  ~MemoryStream() { Close(); }
};

template <typename T>
void DeleteModel(T** p) {
  // Free runs before delete, and the pointer ends up null, so a repeated call does nothing.
  if (!*p) return;
  (*p)->Free();
  delete *p;
  *p = nullptr;
}

}  // namespace workbook_load_detail

namespace wld = workbook_load_detail;

int XlsIsWorkbookFile(VKRHANDLE file) {
  if (file == 0 || file == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  try {
    CfbFile* cfb = nullptr;
    // The handle may have been read before, so the probe starts from the beginning.
    V_RedirectedSeek(file, 0, VK_SEEK_SET);
    CfbFile_NewFromHandle(&cfb, file);
    if (!cfb) return VK_ERR_FILE_READ;
    int status = VK_ERR_FORMAT;
    // BIFF8 files name the stream "Workbook", BIFF5 files "Book"; either one is enough. Both
    // outcomes fall through to the delete below.
    if (CfbFile_OpenPtr(&cfb, false, false) &&
        (CfbFile::Exists(&cfb, "Workbook") || CfbFile::Exists(&cfb, "Book")))
      status = VK_SUCCESS;
    CfbFile_Delete(&cfb);
    return status;
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}

void XlsWorkbook::FreeModel() {
  if (sheets) {
    // Each sheet releases its own contents before the array goes; sheetCount must therefore still
    // be valid here.
    for (int32_t i = 0; i < sheetCount; ++i) sheets[i].Free();
    delete[] sheets;
    sheets = nullptr;
  }
  sheetCount = 0;
  if (visibleSheets) V_LocalFree(visibleSheets, __LINE__, __FILE__);
  visibleSheets = nullptr;
  visibleCount = 0;
  pageTotal = 0;
  wld::DeleteModel(&globals);
  wld::DeleteModel(&sharedStrings);
  wld::DeleteModel(&drawingGroup);
  if (password) V_LocalFree(password, __LINE__, __FILE__);
  password = nullptr;
  XlsCFile_Close(this);
  // The stream handle is borrowed from cfile, which has just been closed, so it is only forgotten
  // here.
  stream = 0;
  // Only an input opened by Load is closed. A handle supplied by the caller stays open and remains
  // set for another load.
  if (ownsInput && input != 0 && input != VK_INVALID_RHANDLE) V_RedirectedClose(input);
  if (ownsInput) input = VK_INVALID_RHANDLE;
  ownsInput = 0;
}

namespace workbook_load_detail {

// Both passes over the globals substream from start (after its BOF).
int LoadGlobals(XlsWorkbook* wb, MemoryStream* memory, int64_t start) {
  BiffHeader h;
  int32_t counts[5] = {};  // sheets, names, fonts, books, xfs
  int status = VK_SUCCESS;
  for (int64_t at = start;;) {
    // The loop ends only at the EOF record 0x000A or on an error, so a substream without EOF fails
    // once the offset leaves the stream.
    status = HeaderIn(wb->streamBytes, wb->streamLength, at, &h);
    if (status != VK_SUCCESS) return status;
    const int64_t data = at + 4, next = data + h.length;
    if (h.type == 0x000A) break;
    switch (h.type) {
      case 0x0085: ++counts[0]; break;
      case 0x0018: ++counts[1]; break;
      case 0x0031: ++counts[2]; break;
      case 0x01AE: ++counts[3]; break;
      case 0x00E0: ++counts[4]; break;
      case 0x002F:
        status = wb->ReadFilePass(h, at);
        // Success must leave streamBytes pointing at plainStream; otherwise the rest of the scan
        // would run over bytes that are still encrypted.
        if (status == VK_SUCCESS && wb->streamBytes != wb->plainStream) status = VK_ERR_FORMAT;
        // The old handle still shows the former bytes, so a new one is opened over the plain copy,
        // and the context's stream has to follow it. The scan continues at the same offsets.
        if (status == VK_SUCCESS) status = memory->Open(wb->streamBytes, wb->streamLength);
        wb->stream = memory->handle;
        break;
      case 0x0092:
        status = memory->At(data);
        if (status == VK_SUCCESS) status = wb->globals->ReadPalette(memory->handle, h);
        break;
      case 0x0896:
        status = memory->At(data);
        if (status == VK_SUCCESS) status = XlsReadThemeRecord(wb->globals, memory->handle, h);
        break;
      case 0x00EB:
        // A repeated record replaces the earlier model instead of leaking it. The shared strings
        // below are handled the same way.
        DeleteModel(&wb->drawingGroup);
        wb->drawingGroup = new (std::nothrow) XlsDrawingGroup();
        if (!wb->drawingGroup) return VK_ERR_NO_MEMORY;
        status = memory->At(data);
        if (status == VK_SUCCESS) status = wb->drawingGroup->Read(memory->handle, h);
        break;
      case 0x00FC:
        DeleteModel(&wb->sharedStrings);
        wb->sharedStrings = new (std::nothrow) XlsSharedStrings();
        if (!wb->sharedStrings) return VK_ERR_NO_MEMORY;
        status = memory->At(data);
        if (status == VK_SUCCESS) status = wb->sharedStrings->Read(memory->handle, h);
        break;
      default: break;
    }
    if (status != VK_SUCCESS) return status;
    // Readers that take CONTINUE records leave them to be passed over as records.
    at = next;
  }
  status = XlsCallStatusCallback(wb);
  if (status != VK_SUCCESS) return status;
  XlsGlobals* g = wb->globals;
  // The counts from the first pass fix the array sizes, which is why the entries themselves wait
  // for the second pass.
  status = g->CreateArrays(wb, counts[0], counts[1], counts[2], counts[3], counts[4]);
  if (status != VK_SUCCESS) return status;
  // Starting at -1 lets the increment before use give the first entry of each kind index 0.
  int32_t index[5] = {-1, -1, -1, -1, -1};
  for (int64_t at = start;;) {
    status = HeaderIn(wb->streamBytes, wb->streamLength, at, &h);
    if (status != VK_SUCCESS) return status;
    const int64_t data = at + 4, next = data + h.length;
    // Advanced before the switch, because the continue statements below would otherwise read the
    // same record forever.
    at = next;
    if (h.type == 0x000A) break;
    int32_t kind = -1;
    switch (h.type) {
      case 0x0085: kind = 0; break;
      case 0x0018: kind = 1; break;
      case 0x0031: kind = 2; break;
      case 0x01AE: kind = 3; break;
      case 0x00E0: kind = 4; break;
      // These records need no slot number: kind stays -1 and they go straight to the reader.
      case 0x041E: case 0x0017: case 0x088E: case 0x0022: break;
      default: continue;
    }
    // With three fonts counted, indexes 0, 1 and 2 are read and anything beyond is passed over, so
    // no reader gets an index outside its array.
    if (kind >= 0 && ++index[kind] >= counts[kind]) continue;
    status = memory->At(data);
    if (status == VK_SUCCESS) status = XlsReadGlobalsEntry(wb, memory->handle, h, index);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace workbook_load_detail

int XlsReadGlobalsEntry(XlsWorkbook* wb, VKRHANDLE s, const BiffHeader& h, const int32_t index[5]) {
  XlsGlobals* g = wb->globals;
  int status = VK_SUCCESS;
  switch (h.type) {
    case 0x0085: return g->ReadBoundSheet(s, h, index[0]);
    case 0x0018: return g->ReadName(s, h, index[1]);
    case 0x0031: return g->ReadFont(wb, h, index[2]);
    case 0x01AE: return g->ReadSupBook(s, h, index[3]);
    case 0x00E0: return g->ReadXf(s, h, index[4]);
    // ReadFormat reads from wb->stream and not from s, so both must be the same handle, already
    // placed at the record body.
    case 0x041E: return g->ReadFormat(wb, h);
    case 0x0017: return g->ReadExternSheet(s, h);
    case 0x088E:
      // Created by the first such record and reused by later ones.
      if (!g->tableStyles) {
        g->tableStyles = new (std::nothrow) XlsTableStyles();
        if (!g->tableStyles) return VK_ERR_NO_MEMORY;
        XlsTableStyles::Init(g->tableStyles, &status);
        if (status != VK_SUCCESS) return status;
      }
      return g->tableStyles->ReadTableStyles(wb, h);
    case 0x0022: {
      uint8_t d[2];
      if (h.length < 2 || V_RedirectedRead(s, d, 2) != 2) return VK_ERR_FILE_READ;
      g->date1904 = wld::LoadU16(d);
      return VK_SUCCESS;
    }
    default: return VK_SUCCESS;
  }
}

namespace workbook_load_detail {

// Each sheet's records are read once: their pages go back after the sheet.
int LoadSheets(XlsWorkbook* wb, const XlsStreamView* view) {
  const int32_t count = wb->globals->sheetCount;
  if (count <= 0 || !wb->globals->sheets) return VK_SUCCESS;
  wb->sheets = new (std::nothrow) XlsSheet[count];
  if (!wb->sheets) return VK_ERR_NO_MEMORY;
  // Set as soon as the array exists, so that after an error below FreeModel still frees every
  // sheet.
  wb->sheetCount = count;
  wb->pageTotal = 0;
  for (int32_t i = 0; i < count; ++i) {
    // LoadSheet takes no argument; this member tells it which sheet to fill.
    wb->loadingSheet = i;
    const int status = wb->LoadSheet();
    // Comes before the status test so the pages are given back after a failed sheet too.
    XlsCFile_DropViewPages(view);
    if (status != VK_SUCCESS) return status;
    // Visibility 0 means shown; other values mark hidden sheets, which count as visible only when
    // loadHidden is set.
    wb->sheets[i].visible = wb->loadHidden ? 1 : wb->globals->sheets[i].visibility == 0;
    char* name = nullptr;
    if (wb->globals->sheets[i].name && XlsWideToUtf8(&name, wb->globals->sheets[i].name) == 1 && name) {
      try {
        wb->sheets[i].sheetName = name;
      } catch (const std::bad_alloc&) {
        // This return bypasses the release after the block, so the name is freed here.
        V_LocalFree(name, __LINE__, __FILE__);
        return VK_ERR_NO_MEMORY;
      }
    }
    if (name) V_LocalFree(name, __LINE__, __FILE__);
  }
  // Sheet i is still the workbook's sheet i here, as chart references count them.
  const int chartStatus = XlsResolveChartData(wb);
  if (chartStatus != VK_SUCCESS) return chartStatus;
  int32_t kept = 0;
  for (int32_t i = 0; i < wb->sheetCount; ++i) {
    if (wb->sheets[i].skip) {
      // Freed now, because a later sheet may move into this slot or the slot may fall beyond the
      // reduced sheetCount, where FreeModel does not look.
      wb->sheets[i].Free();
      continue;
    }
    // Closes the gaps in order: if sheet 1 of 0 to 3 is skipped, 2 moves to 1 and 3 to 2, leaving
    // three. The old slot is emptied so the contents are not held twice.
    if (kept != i) {
      wb->sheets[kept] = wb->sheets[i];
      wb->sheets[i] = XlsSheet();
    }
    ++kept;
  }
  wb->sheetCount = kept;
  int32_t shown = 0;
  for (int32_t i = 0; i < kept; ++i) shown += wb->sheets[i].visible ? 1 : 0;
  wb->visibleCount = shown;
  // With no sheet shown, visibleSheets stays null and the load still succeeds.
  if (shown > 0) {
    wb->visibleSheets = static_cast<int32_t*>(V_LocalAlloc(static_cast<size_t>(shown), sizeof(int32_t), __LINE__, __FILE__));
    if (!wb->visibleSheets) return VK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0, j = 0; i < kept; ++i) {
    XlsSheet& s = wb->sheets[i];
    if (!s.visible) continue;
    // In layout mode 2 sheets are numbered by their pages: page counts 3 and 2 give first pages 1
    // and 4. In other modes each shown sheet counts as one, giving 1 and 2.
    s.firstPage = wb->layoutMode == 2 ? wb->pageTotal + 1 : j + 1;
    wb->pageTotal += s.pageCount;
    wb->visibleSheets[j++] = i;
  }
  return VK_SUCCESS;
}

}  // namespace workbook_load_detail

int XlsWorkbook::Load() {
  // One load per context: a model already loaded is freed first (FreeModel).
  if (globals || sheets || sharedStrings || drawingGroup) return VK_ERR_INVALID_PARAMETER;
  try {
    if (input == 0 || input == VK_INVALID_RHANDLE || reopen) {
      if (!fileName[0]) return VK_ERR_INVALID_PARAMETER;
      // An input opened by an earlier load is closed before its handle is overwritten.
      if (ownsInput && input != 0 && input != VK_INVALID_RHANDLE) V_RedirectedClose(input);
      input = V_RedirectedOpenA(fileName, 0x8000, 0x100);
      if (input == VK_INVALID_RHANDLE) {
        ownsInput = 0;
        return VK_ERR_FILE_OPEN;
      }
      ownsInput = 1;
    }
    int status = XlsCFile_Open(this);
    // The plug-in's own reader goes first; the shared reader is the fallback for any failure, and
    // its status replaces the first one.
    if (status != VK_SUCCESS) status = CopyWorkbookStream();
    if (status != VK_SUCCESS) return status;
    stream = cfile.workbookStream.handle;
    status = XlsCallStatusCallback(this);
    if (status != VK_SUCCESS) return status;
    XlsStreamView view;
    status = XlsCFile_ViewStream(this, cfile.workbookStream, &view);
    if (status != VK_SUCCESS) return status == VK_ERR_FORMAT ? VK_ERR_FILE_READ : status;
    streamBytes = view.bytes;
    streamLength = view.length;
    wld::MemoryStream memory;
    // The lambda turns each early return and exception into a status, so the cleanup after it runs
    // on every path.
    status = [&]() -> int {
      try {
      BiffHeader h;
      int s = wld::HeaderIn(streamBytes, streamLength, 0, &h);
      if (s != VK_SUCCESS) return s;
      if (h.type != 0x0809) return VK_ERR_FORMAT;
      // The version and substream type need 4 bytes, and the whole BOF body must lie inside the
      // stream.
      if (h.length < 4 || 4 + static_cast<int64_t>(h.length) > streamLength) return VK_ERR_FILE_READ;
      const uint8_t* bof = streamBytes + 4;
      // Substream type 0x0005 is the workbook globals; a stream that opens with a lone worksheet
      // is refused.
      if (wld::LoadU16(bof + 2) != 0x0005) return VK_ERR_FORMAT;
      // BIFF5 writes version 0x0500 and BIFF8 0x0600, so the limit separates the two.
      biff5 = wld::LoadU16(bof) <= 0x05FF ? 1 : 0;
      // The year sits at offset 6 and exists only in a body of at least 8 bytes; 0 means unknown.
      bofYear = h.length >= 8 ? wld::LoadU16(bof + 6) : 0;
      globals = new (std::nothrow) XlsGlobals();
      if (!globals) return VK_ERR_NO_MEMORY;
      globals->Init(biff5);
      s = memory.Open(streamBytes, streamLength);
      if (s != VK_SUCCESS) return s;
      // Readers that take the context read its stream: the memory handle.
      stream = memory.handle;
      s = wld::LoadGlobals(this, &memory, 4 + h.length);
      if (s == VK_SUCCESS) s = XlsCallStatusCallback(this);
      if (s == VK_SUCCESS) s = XlsCallStatusCallback(this);
      XlsCFile_DropViewPages(&view);
      if (s == VK_SUCCESS) s = wld::LoadSheets(this, &view);
      stream = cfile.workbookStream.handle;
      return s;
      } catch (...) {
        return VK_ERR_READER_EXCEPTION;
      }
    }();
    // Repeated here because an early return or exception in the lambda skips its own reset, and
    // the memory handle is about to close.
    stream = cfile.workbookStream.handle;
    // The memory handle is closed before the plain copy and the view, since it was opened over one
    // of them.
    memory.Close();
    streamBytes = nullptr;
    streamLength = 0;
    if (plainStream) V_LocalFree(plainStream, __LINE__, __FILE__);
    plainStream = nullptr;
    XlsCFile_ReleaseView(&view);
    // A failed load keeps its partial model, so FreeModel must run before Load accepts another
    // attempt.
    if (status != VK_SUCCESS) return status;
    return XlsCallStatusCallback(this);
  } catch (...) {
    return VK_ERR_READER_EXCEPTION;
  }
}
