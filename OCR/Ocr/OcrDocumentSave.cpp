// Saving an OCR document through the document writer: an in-memory document
// is written page by page into a temporary intermediate document first.
#include <cstring>
#include <vector>

#include "OcrDocument.h"
#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrPageExport.h"
#include "OcrSettingManager.h"
#include "PageImage.h"
#include "ProgressCallbackHelper.h"
#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

int32_t LastResult(Internal::ProgressCallbackHelper* progress) { return progress ? progress->Status() : 1; }

int32_t SaveStep(void* context, int32_t step, int32_t pageIndex) {
  auto* document = static_cast<OcrDocument*>(context);
  Internal::ProgressCallbackHelper* progress = document->SaveProgress();
  if (!progress || !progress->HasCallback()) return 1;
  switch (step) {
    case 0:
      progress->NextStep();
      progress->BeginOperation(5, 0, 100);
      break;
    case 2:
      if (pageIndex != 0) progress->NextStep();
      progress->BeginOperation(6, 0, 100);
      break;
    case 4:
      progress->Finish();
      if (progress->Status() != 1) return progress->Status();
      progress->BeginOperation(7, 0, 100);
      break;
    default:
      if (step >= 1 && step <= 5) progress->Finish();
      break;
  }
  return LastResult(progress);
}

int32_t SavePercentage(int32_t percentage, void* context) {
  auto* document = static_cast<OcrDocument*>(context);
  Internal::ProgressCallbackHelper* progress = document->SaveProgress();
  if (!progress) return 1;
  if (progress->Status() != 1) return progress->Status();
  if (percentage >= 0) progress->ReportRange(static_cast<uint32_t>(percentage));
  return 1;
}

// The bitmap of the document's page at pageIndex, or null.
const BITMAPHANDLE* PageBitmapAt(void* context, int32_t pageIndex) {
  auto* document = static_cast<OcrDocument*>(context);
  OcrPage* page = nullptr;
  if (document->GetPageAt(pageIndex, &page) != 1 || !page) return nullptr;
  return page->Image()->PageBitmap();
}

// Lends the writer a copy of an in-memory page's bitmap; the writer frees it.
int32_t SavePageBitmap(void* context, int32_t, int32_t pageIndex, BITMAPHANDLE* bitmap) {
  if (!bitmap) return 0;
  memset(bitmap, 0, sizeof(*bitmap));
  const BITMAPHANDLE* source = PageBitmapAt(context, pageIndex);
  if (!source) return 0;
  if (!(source->Flags & 1)) return 1;
  if (V_CopyBitmap(bitmap, source, sizeof(BITMAPHANDLE), 0) != 1) {
    memset(bitmap, 0, sizeof(*bitmap));
    return 0;
  }
  return 1;
}

constexpr int32_t kTextFormat = 5;  // the document writer's plain text

// Lends the text writer, which reads only a page's size and resolution, the
// page bitmap's handle without its pixels (nothing for the writer to free).
int32_t SavePageSize(void* context, int32_t, int32_t pageIndex, BITMAPHANDLE* bitmap) {
  if (!bitmap) return 0;
  memset(bitmap, 0, sizeof(*bitmap));
  const BITMAPHANDLE* source = PageBitmapAt(context, pageIndex);
  if (!source) return 0;
  if (!(source->Flags & 1)) return 1;
  bitmap->uStructSize = sizeof(BITMAPHANDLE);
  bitmap->Width = source->Width;
  bitmap->Height = source->Height;
  bitmap->BitsPerPixel = source->BitsPerPixel;
  bitmap->XResolution = source->XResolution;
  bitmap->YResolution = source->YResolution;
  bitmap->ViewPerspective = source->ViewPerspective;
  return 1;
}

// A heap options record freed whole (its strings too) on every path.
struct OptionsCopy {
  int32_t format = -1;
  std::vector<uint64_t> storage;
  bool filled = false;
  ~OptionsCopy() {
    if (filled) DocWriterBridge_FreeOptions(format, storage.data());
  }
};

// Up to this many pages the intermediate document of a save without page
// images is kept in memory (about a megabyte a page of text): a file would be
// created, written, read back and removed in the work folder, which on a busy
// disk costs a page's save more than its writing.
constexpr uint32_t kMemoryIntermediatePages = 8;

// A temporary intermediate document removed on every path: a memory buffer
// under a unique name, or a file in the work folder.
struct TemporaryObject {
  OcrLdObject* object = nullptr;
  char path[260] = {};
  VKRHANDLE memory = 0;
  ~TemporaryObject() {
    DocWriterBridge_DestroyObject(object);  // closes its handle first
    if (memory > 0)
      V_StopRedirectToBuffer(memory, nullptr, nullptr, nullptr);
    else if (path[0])
      V_DeleteTempFileA(path);
  }
  int32_t Name(const char* workDirectory, bool inMemory) {
    if (inMemory && V_GetUniqueRedirectFileNameA(path) == VK_SUCCESS &&
        V_StartRedirectToBuffer(&memory, path, VK_RTB_KERNEL_BUFFER | VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0,
                                kMemoryStartBytes) == VK_SUCCESS)
      return 1;
    memory = 0;
    if (V_GetTempFileName2A(workDirectory, "ld", 0, path) != 1) {
      path[0] = '\0';
      return VK_ERR_FILE_CREATE;
    }
    return 1;
  }
  static constexpr int64_t kMemoryStartBytes = 256 * 1024;
};

}  // namespace

int32_t OcrDocument_Save(OcrDocument* document, const char* fileName, int32_t format, const void* options,
                         OcrProgressCallback callback, void* user) {
  if (!document || !fileName || !*fileName) return VK_ERR_INVALID_PARAMETER;
  uint32_t count = 0;
  int32_t status = document->GetPageCount(&count);
  if (status != 1) return status;
  if (count == 0) return VK_ERR_INVALID_PARAMETER;
  OcrDocumentManager* manager = document->Manager();
  OcrEngine* engine = manager->Engine();

  OptionsCopy copy;
  void* record = nullptr;
  if (options) {
    uint32_t size = DocWriterBridge_OptionsSize(format);
    if (format == -1 || size == 0) return VK_ERR_INVALID_PARAMETER;
    if (format == 1) size = kOptionsStorageBytes;
    copy.format = format;
    copy.storage.assign((kOptionsStorageBytes + 7) / 8, 0);
    memcpy(copy.storage.data(), &size, 4);
    if (DocWriterBridge_CopyOptions(format, options, copy.storage.data()) != 1) return VK_ERR_INVALID_PARAMETER;
    copy.filled = true;
    record = copy.storage.data();
  } else {
    record = manager->StoredOptions(format);
  }

  Internal::ProgressCallbackHelper progress;
  status = progress.SetCallback(callback, user, 0, static_cast<int32_t>(count) - 1);
  if (status != 1) return status;

  TemporaryObject temporary;
  OcrLdObject* object = document->Object();
  if (document->InMemory()) {
    status = DocWriterBridge_CreateObject(&temporary.object);
    if (status != 1) return status;
    // Page images (the intermediate format's own) are written through the
    // file's descriptor: those saves keep the file.
    status = temporary.Name(engine->GetWorkDirectory(), format != 0 && count <= kMemoryIntermediatePages);
    if (status != 1) return status;
    status = DocWriterBridge_Open(temporary.object, temporary.path, 0, 1);
    for (uint32_t i = 0; status == 1 && i < count; ++i) {
      OcrPage* page = nullptr;
      status = document->GetPageAt(static_cast<int32_t>(i), &page);
      if (status != 1) break;
      DocPageExportData data;
      status = OcrPage_ExportForDocument(page, &data, format == 0);
      if (status == 1) status = DocWriterBridge_WritePage(temporary.object, data.page, 0);
    }
    if (status != 1) return status;
    object = temporary.object;
  }

  int32_t maximumMemory = 0;
  if (engine->GetSettingManager()->GetIntegerValue("Recognition.MaximumPageConventionalMemorySize", &maximumMemory) !=
      1)
    maximumMemory = 0;
  DocWriterBridge_SetMaxMemory(object, maximumMemory);
  int32_t mobile = 0;
  if (engine->GetSettingManager()->GetBooleanValue("Recognition.Preprocess.MobileImagePreprocess", &mobile) != 1)
    mobile = 0;

  document->SetSaveProgress(&progress);
  DocWriterBitmapCallback lend = nullptr;
  if (document->InMemory()) lend = format == kTextFormat ? SavePageSize : SavePageBitmap;
  status = DocWriterBridge_Convert(object, document, SaveStep, lend,
                                   fileName, format, record, SavePercentage, mobile);
  document->SetSaveProgress(nullptr);
  if (status == 1 && progress.Status() != 1) status = progress.Status();
  return status;
}

}  // namespace vkocr
