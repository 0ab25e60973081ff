// An OCR document: pages kept in memory (owned by the document) or written
// at once into an intermediate OCR document file of the document writer.
#ifndef VKOCR_OCRDOCUMENT_H
#define VKOCR_OCRDOCUMENT_H

#include <cstdint>
#include <vector>

#include "OcrDocWriterBridge.h"
#include "vkocr.h"

namespace vkocr {

class OcrDocumentManager;
namespace Internal {
class ProgressCallbackHelper;
}

enum { kDocumentInMemory = 1, kDocumentTemporary = 2, kDocumentOpenExisting = 4 };

class OcrDocument {
 public:
  explicit OcrDocument(OcrDocumentManager* manager) : manager_(manager) {}
  virtual ~OcrDocument();
  OcrDocument(const OcrDocument&) = delete;
  OcrDocument& operator=(const OcrDocument&) = delete;

  int32_t Open(int32_t flags, const char* fileName);
  int32_t CheckEngine() const;
  bool InMemory() const { return (flags_ & kDocumentInMemory) != 0; }
  const char* FileName() const { return fileName_; }
  OcrLdObject* Object() const { return object_; }
  OcrDocumentManager* Manager() const { return manager_; }

  int32_t GetPageCount(uint32_t* count) const;
  int32_t InsertPage(int32_t index, OcrPage* page);
  int32_t IndexOfPage(const OcrPage* page, int32_t* index) const;
  int32_t GetPageAt(int32_t index, OcrPage** page) const;
  int32_t RemovePage(OcrPage* page);
  int32_t ClearPages();
  int32_t MovePage(OcrPage* page, int32_t index);

  void* ManagedObject() const { return managed_ ? *static_cast<void**>(managed_) : nullptr; }
  void SetManagedObject(void* object);
  // A managed layer's document-writer object; stored, never released here.
  void* ManagedWriterObject() const { return managedWriter_; }
  void SetManagedWriterObject(void* object) { managedWriter_ = object; }

  Internal::ProgressCallbackHelper* SaveProgress() const { return saveProgress_; }
  void SetSaveProgress(Internal::ProgressCallbackHelper* progress) { saveProgress_ = progress; }

 private:
  OcrDocumentManager* manager_;
  int32_t flags_ = 0;
  char fileName_[260] = {};
  std::vector<OcrPage*>* pages_ = nullptr;
  OcrLdObject* object_ = nullptr;
  Internal::ProgressCallbackHelper* saveProgress_ = nullptr;
  void* managed_ = nullptr;  // kernel global block holding the managed object
  void* managedWriter_ = nullptr;
};

// Saves through the document writer; options null uses the manager's record.
int32_t OcrDocument_Save(OcrDocument* document, const char* fileName, int32_t format, const void* options,
                         OcrProgressCallback callback, void* user);

}  // namespace vkocr

#endif
