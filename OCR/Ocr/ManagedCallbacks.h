// The bridge to a managed-language binding: documents, pages and
// auto-recognize jobs tell it about their lives and, in jobs, let it do
// their document and page work on the binding's own objects.
#ifndef VKOCR_MANAGEDCALLBACKS_H
#define VKOCR_MANAGEDCALLBACKS_H

#include <cstdint>

#include "vkocr.h"
#include "vkstatus.h"

namespace vkocr {
namespace Internal {

// What the OCR code asks of a binding. In an auto-recognize run a bridge replaces the native calls
// instead of adding to them, so an implementation must itself create, load, add, save and destroy.
// Where a call answers a status, the run takes 1 as success and anything else as failure.
class ManagedCallbacks {
 public:
  // Bridges are held through base pointers, and the virtual functions also let the exports find a
  // MyManagedCallbacks by dynamic_cast.
  virtual ~ManagedCallbacks() = default;
  // Flags 4 come with the image file's name when that file is itself an OCR document; flags 2 with
  // a null name ask for a new document.
  virtual int32_t CreateJobDocument(void* job, VKOCRDOCUMENT* document, int32_t flags, const char* fileName) = 0;
  virtual void DestroyJobDocument(void* job, VKOCRDOCUMENT document) = 0;
  // When this fails, the caller frees the bitmap if its allocated flag is still set, so an
  // implementation that frees it must clear that flag too.
  virtual int32_t CreateJobPage(void* job, VKOCRPAGE* page, BITMAPHANDLE* bitmap) = 0;
  // In a threaded run the position is 1-based and pages may arrive out of order: the third page
  // brings 3 even when it comes first. A run without threads passes 0 and adds its pages in order.
  virtual int32_t AddJobPage(void* job, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position) = 0;
  virtual void DestroyJobPage(void* job, VKOCRPAGE page) = 0;
  // Opens a bracket around preprocessing, zoning or recognizing a page. PopJobPageBitmapChanged
  // follows only when this answers 1; otherwise the work inside the bracket is not started.
  virtual int32_t PushJobPageBitmapChanged(void* job, VKOCRPAGE page) = 0;
  virtual void PopJobPageBitmapChanged(void* job, VKOCRPAGE page) = 0;
  virtual void JobCreated(void* job) = 0;
  // Sent after a run unless the job's own cleanup function ran for it, so a job that is run twice
  // can bring it twice.
  virtual void JobDestroyed(void* job) = 0;
  // The exported setter allocates the handle and frees the one it replaces; an implementation only
  // has to store it by job.
  virtual void SetJobObject(void* job, void* handle, int32_t flag) = 0;
  virtual int32_t CreateDocument(void* object, VKOCRDOCUMENT* document, int32_t flags, const char* fileName) = 0;
  virtual void DestroyDocument(void* object, VKOCRDOCUMENT document) = 0;
  virtual void DestroyPage(void* object, VKOCRPAGE page) = 0;
  virtual int32_t CreatePage(void* object, VKOCRPAGE* page, BITMAPHANDLE* bitmap) = 0;
  virtual int32_t AddPage(void* object, VKOCRDOCUMENT document, VKOCRPAGE page, int32_t position) = 0;
  virtual int32_t PushPageBitmapChanged(void* object, VKOCRPAGE page) = 0;
  virtual void PopPageBitmapChanged(void* object, VKOCRPAGE page) = 0;
  virtual void* GetJobObject(void* job) = 0;
  // Sent even for a run that its callback refused or that was aborted at the start; JobCompleted
  // closes it in those cases as well.
  virtual void JobStarted(void* job) = 0;
  virtual void JobCompleted(void* job) = 0;
  // Tells that an end page of -1, or one past the end, was replaced by the page count: pages 1 to
  // 10 of a 4-page file report 4.
  virtual void JobLastPageChanged(void* job, int32_t pageNumber) = 0;
  // Unlike the native save, this is also reached for a document that has no pages.
  virtual int32_t SaveJobDocument(void* job, VKOCRDOCUMENT document, const char* fileName, int32_t format) = 0;
  virtual int32_t GetJobFileInfo(void* job, const char* fileName, int32_t* format, int32_t* pageCount) = 0;
  // A bitmap left allocated together with a failing status is freed by the caller.
  virtual int32_t LoadJobPage(void* job, BITMAPHANDLE* bitmap, const char* fileName, int32_t pageNumber) = 0;
  virtual void DocumentInitialized(VKOCRDOCUMENT document) = 0;
  virtual void DocumentDestroyed(VKOCRDOCUMENT document) = 0;
  virtual void PageCreated(VKOCRPAGE page) = 0;
  virtual void PageDestroyed(VKOCRPAGE page) = 0;
};

// Forwards every operation to the binding's record (a copy it keeps). A
// function the binding left null does nothing: statuses are -16, the job
// object null.
class MyManagedCallbacks : public ManagedCallbacks {
 public:
  explicit MyManagedCallbacks(const OcrManagedCallbacksRecord& record) : record_(record) {}
  const OcrManagedCallbacksRecord& Record() const { return record_; }

  int32_t CreateJobDocument(void* j, VKOCRDOCUMENT* d, int32_t f, const char* n) override {
    return record_.CreateJobDocument ? record_.CreateJobDocument(j, d, f, n) : VK_ERR_NOT_AVAILABLE;
  }
  void DestroyJobDocument(void* j, VKOCRDOCUMENT d) override {
    if (record_.DestroyJobDocument) record_.DestroyJobDocument(j, d);
  }
  // Without this function no page can be made from a loaded bitmap, so the page's load step fails.
  int32_t CreateJobPage(void* j, VKOCRPAGE* p, BITMAPHANDLE* b) override { return record_.CreateJobPage ? record_.CreateJobPage(j, p, b) : VK_ERR_NOT_AVAILABLE; }
  int32_t AddJobPage(void* j, VKOCRDOCUMENT d, VKOCRPAGE p, int32_t i) override { return record_.AddJobPage ? record_.AddJobPage(j, d, p, i) : VK_ERR_NOT_AVAILABLE; }
  void DestroyJobPage(void* j, VKOCRPAGE p) override {
    if (record_.DestroyJobPage) record_.DestroyJobPage(j, p);
  }
  // A null function is a failure here and not a neutral default: the page step inside the bracket
  // is then skipped with this status.
  int32_t PushJobPageBitmapChanged(void* j, VKOCRPAGE p) override { return record_.PushJobPageBitmapChanged ? record_.PushJobPageBitmapChanged(j, p) : VK_ERR_NOT_AVAILABLE; }
  void PopJobPageBitmapChanged(void* j, VKOCRPAGE p) override {
    if (record_.PopJobPageBitmapChanged) record_.PopJobPageBitmapChanged(j, p);
  }
  void JobCreated(void* j) override {
    if (record_.JobCreated) record_.JobCreated(j);
  }
  void JobDestroyed(void* j) override {
    if (record_.JobDestroyed) record_.JobDestroyed(j);
  }
  void SetJobObject(void* j, void* h, int32_t f) override {
    if (record_.SetJobObject) record_.SetJobObject(j, h, f);
  }
  int32_t CreateDocument(void* o, VKOCRDOCUMENT* d, int32_t f, const char* n) override {
    return record_.CreateDocument ? record_.CreateDocument(o, d, f, n) : VK_ERR_NOT_AVAILABLE;
  }
  void DestroyDocument(void* o, VKOCRDOCUMENT d) override {
    if (record_.DestroyDocument) record_.DestroyDocument(o, d);
  }
  void DestroyPage(void* o, VKOCRPAGE p) override {
    if (record_.DestroyPage) record_.DestroyPage(o, p);
  }
  int32_t CreatePage(void* o, VKOCRPAGE* p, BITMAPHANDLE* b) override { return record_.CreatePage ? record_.CreatePage(o, p, b) : VK_ERR_NOT_AVAILABLE; }
  int32_t AddPage(void* o, VKOCRDOCUMENT d, VKOCRPAGE p, int32_t i) override { return record_.AddPage ? record_.AddPage(o, d, p, i) : VK_ERR_NOT_AVAILABLE; }
  int32_t PushPageBitmapChanged(void* o, VKOCRPAGE p) override { return record_.PushPageBitmapChanged ? record_.PushPageBitmapChanged(o, p) : VK_ERR_NOT_AVAILABLE; }
  void PopPageBitmapChanged(void* o, VKOCRPAGE p) override {
    if (record_.PopPageBitmapChanged) record_.PopPageBitmapChanged(o, p);
  }
  // Null also means that no handle is stored for the job yet; the caller can't tell the two cases
  // apart.
  void* GetJobObject(void* j) override { return record_.GetJobObject ? record_.GetJobObject(j) : nullptr; }
  void JobStarted(void* j) override {
    if (record_.JobStarted) record_.JobStarted(j);
  }
  void JobCompleted(void* j) override {
    if (record_.JobCompleted) record_.JobCompleted(j);
  }
  void JobLastPageChanged(void* j, int32_t n) override {
    if (record_.JobLastPageChanged) record_.JobLastPageChanged(j, n);
  }
  int32_t SaveJobDocument(void* j, VKOCRDOCUMENT d, const char* n, int32_t f) override {
    return record_.SaveJobDocument ? record_.SaveJobDocument(j, d, n, f) : VK_ERR_NOT_AVAILABLE;
  }
  int32_t GetJobFileInfo(void* j, const char* n, int32_t* f, int32_t* c) override {
    return record_.GetJobFileInfo ? record_.GetJobFileInfo(j, n, f, c) : VK_ERR_NOT_AVAILABLE;
  }
  int32_t LoadJobPage(void* j, BITMAPHANDLE* b, const char* n, int32_t i) override {
    return record_.LoadJobPage ? record_.LoadJobPage(j, b, n, i) : VK_ERR_NOT_AVAILABLE;
  }
  void DocumentInitialized(VKOCRDOCUMENT d) override {
    if (record_.DocumentInitialized) record_.DocumentInitialized(d);
  }
  void DocumentDestroyed(VKOCRDOCUMENT d) override {
    if (record_.DocumentDestroyed) record_.DocumentDestroyed(d);
  }
  void PageCreated(VKOCRPAGE p) override {
    if (record_.PageCreated) record_.PageCreated(p);
  }
  void PageDestroyed(VKOCRPAGE p) override {
    if (record_.PageDestroyed) record_.PageDestroyed(p);
  }

 private:
  // Held by value, so the reference from Record() stays good for the bridge's whole life.
  OcrManagedCallbacksRecord record_;
};

}  // namespace Internal
}  // namespace vkocr

#endif
