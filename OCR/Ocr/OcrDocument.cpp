/*
 * Keeps the pages of an OCR document in one of two ways, chosen once in Open. With
 * kDocumentInMemory a vector owns the page objects, and they can be found, moved and removed.
 * Otherwise each inserted page is exported and written at once to a file through the writer
 * object, and the page stays with the caller. A non-null pages_ is what tells the two apart, so
 * the methods that work on page objects refuse a file document. Open must succeed before other
 * calls, and most calls check first that the engine is started.
 */
#include "OcrDocument.h"

#include <algorithm>
#include <cstring>

#include "ManagedCallbacks.h"
#include "OcrDocumentManager.h"
#include "OcrEngine.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrPageExport.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace vkocr {

// The managed side is told first, while the document is still whole. The writer object goes before
// the temporary file is deleted, so it no longer works on that file. Also runs on a document whose
// Open failed, so any member may still be unset.
OcrDocument::~OcrDocument() {
  if (CheckEngine() == 1 && manager_->Engine()->GetManagedCallbacks())
    manager_->Engine()->GetManagedCallbacks()->DocumentDestroyed(this);
  DocWriterBridge_DestroyObject(object_);
  object_ = nullptr;
  if (fileName_[0] && (flags_ & kDocumentTemporary)) V_DeleteTempFileA(fileName_);
  if (pages_) {
    for (OcrPage* page : *pages_) {
      // Detached first, so the page does not point back to a document that is being torn down.
      page->SetDocument(nullptr);
      DeleteTracked(__LINE__, __FILE__, page);
    }
    DeleteTracked(__LINE__, __FILE__, pages_);
  }
  SetManagedObject(nullptr);
}

int32_t OcrDocument::CheckEngine() const {
  if (!manager_ || !manager_->Engine()) return VK_ERR_INVALID_PARAMETER;
  return manager_->Engine()->CheckStarted();
}

// A failed Open may leave object_ set; the caller deletes the document and the destructor releases
// it. flags_ is stored only on success, so until then the destructor will not delete any file.
int32_t OcrDocument::Open(int32_t flags, const char* fileName) {
  if (flags & kDocumentInMemory) {
    pages_ = NewTracked<std::vector<OcrPage*>>(__LINE__, __FILE__);
    if (!pages_) return VK_ERR_NO_MEMORY;
    flags_ = flags;
    return 1;
  }
  int32_t status = DocWriterBridge_CreateObject(&object_);
  if (status != 1) return status;
  if (fileName && *fileName) {
    // The name must fit in fileName_ with its terminator: at most 259 bytes.
    if (strlen(fileName) >= sizeof(fileName_)) return VK_ERR_INVALID_PARAMETER;
    int32_t mode = (flags & kDocumentOpenExisting) ? 2 : 0;
    status = DocWriterBridge_Open(object_, fileName, mode, (flags & kDocumentTemporary) ? 1 : 0);
    if (status != 1) return status;
    // Stored only after the writer has opened the file, so fileName_ never names a file that
    // failed to open.
    strcpy(fileName_, fileName);
  } else {
    // Without a name the document gets a temporary file in the engine's work directory, marked so
    // that the destructor deletes it.
    status = V_GetTempFileName2A(manager_->Engine()->GetWorkDirectory(), "ocr", 0, fileName_);
    if (status != 1) {
      fileName_[0] = '\0';
      // A status such as 0 is neither success nor an error code, so it is turned into
      // VK_ERR_FILE_OPEN.
      return status < 0 ? status : VK_ERR_FILE_OPEN;
    }
    flags |= kDocumentTemporary;
    status = DocWriterBridge_Open(object_, fileName_, 0, 1);
    if (status != 1) {
      // Deleted by hand because flags_ does not yet carry kDocumentTemporary for the destructor to
      // see.
      V_DeleteTempFileA(fileName_);
      fileName_[0] = '\0';
      return status;
    }
  }
  flags_ = flags;
  return 1;
}

int32_t OcrDocument::GetPageCount(uint32_t* count) const {
  if (!count) return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  *count = pages_ ? static_cast<uint32_t>(pages_->size()) : DocWriterBridge_PageCount(object_);
  return 1;
}

// In memory the document takes over the page, and only -1 appends. In a file any negative index
// appends, and only a copy of the page's data is written, so the caller keeps the page.
int32_t OcrDocument::InsertPage(int32_t index, OcrPage* page) {
  if (!page) return VK_ERR_INVALID_PARAMETER;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (!pages_) {
    DocPageExportData data;
    status = OcrPage_ExportForDocument(page, &data, true);
    if (status == 1) status = OcrPage_AdjustLowResolution(page, &data);
    if (status != 1) return status;
    // The writer counts from 1 and takes 0 as append: index 0 becomes position 1, and -1 becomes
    // 0.
    return DocWriterBridge_WritePage(object_, data.page, index < 0 ? 0 : index + 1);
  }
  // A page belongs to one document at most; sharing it would have two destructors delete it.
  if (page->Document()) return VK_ERR_INVALID_PARAMETER;
  if (index == -1) index = static_cast<int32_t>(pages_->size());
  if (index < 0 || static_cast<size_t>(index) > pages_->size()) return VK_ERR_INVALID_PARAMETER;
  pages_->insert(pages_->begin() + index, page);
  page->SetDocument(this);
  return 1;
}

int32_t OcrDocument::IndexOfPage(const OcrPage* page, int32_t* index) const {
  if (!page || !index || !pages_) return VK_ERR_INVALID_PARAMETER;
  *index = -1;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (page->Document() != this) return VK_ERR_INVALID_PARAMETER;
  auto found = std::find(pages_->begin(), pages_->end(), page);
  if (found != pages_->end()) *index = static_cast<int32_t>(found - pages_->begin());
  return 1;
}

int32_t OcrDocument::GetPageAt(int32_t index, OcrPage** page) const {
  if (!page || !pages_) return VK_ERR_INVALID_PARAMETER;
  *page = nullptr;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (index < 0 || static_cast<size_t>(index) >= pages_->size()) return VK_ERR_INVALID_PARAMETER;
  *page = (*pages_)[index];
  return 1;
}

// Deletes the page as well as taking it out, so the caller's pointer is dead after a return of 1.
int32_t OcrDocument::RemovePage(OcrPage* page) {
  if (!page || !pages_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (page->Document() != this) return VK_ERR_INVALID_PARAMETER;
  auto found = std::find(pages_->begin(), pages_->end(), page);
  if (found == pages_->end()) return VK_ERR_INVALID_PARAMETER;
  pages_->erase(found);
  page->SetDocument(nullptr);
  DeleteTracked(__LINE__, __FILE__, page);
  return 1;
}

// Stops at the first page that cannot be removed and returns that status; the remaining pages
// stay.
int32_t OcrDocument::ClearPages() {
  if (!pages_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = CheckEngine();
  while (status == 1 && !pages_->empty()) status = RemovePage(pages_->front());
  return status;
}

// index is the page's final position, counted after it has been taken out. Moving A to 2 in A B C
// D leaves B C D, then gives B C A D.
int32_t OcrDocument::MovePage(OcrPage* page, int32_t index) {
  if (!page || !pages_) return VK_ERR_INVALID_PARAMETER;
  int32_t status = CheckEngine();
  if (status != 1) return status;
  if (page->Document() != this) return VK_ERR_INVALID_PARAMETER;
  auto found = std::find(pages_->begin(), pages_->end(), page);
  if (found == pages_->end() || index < 0 || static_cast<size_t>(index) >= pages_->size())
    return VK_ERR_INVALID_PARAMETER;
  int32_t from = static_cast<int32_t>(found - pages_->begin());
  if (from == index) return 1;
  pages_->erase(found);
  pages_->insert(pages_->begin() + index, page);
  return 1;
}

// The handle is a kernel global block holding the object; a new object
// replaces (and frees) the block of the old one.
void OcrDocument::SetManagedObject(void* object) {
  if (managed_) V_GlobalFree(managed_);
  managed_ = nullptr;
  if (!object) return;
  managed_ = V_GlobalAllocInit(sizeof(void*), __LINE__, __FILE__);
  // If the allocation fails the handle stays null, and ManagedObject then returns null as if
  // nothing had been set.
  if (managed_) *static_cast<void**>(managed_) = object;
}

}  // namespace vkocr
