// Helpers of the whole-document operations on intermediate OCR documents:
// an owned document object and the output file that a failed call removes.
#ifndef VK_DOCWRT_LDFILEOPERATIONS_H
#define VK_DOCWRT_LDFILEOPERATIONS_H

#include <sys/stat.h>

#include <cstdint>

#include "vkdocwrt.h"

// A document object made for one call and destroyed with it.
class OwnedLdObject {
 public:
  OwnedLdObject() = default;
  ~OwnedLdObject() {
    if (object_) V_DocWriter_DestroyLDObject(object_);
  }
  OwnedLdObject(const OwnedLdObject&) = delete;
  OwnedLdObject& operator=(const OwnedLdObject&) = delete;

  int Create() { return V_DocWriter_CreateLDObject(&object_); }
  DocumentWriterLD* operator->() const { return object_; }
  DocumentWriterLD* get() const { return object_; }

 private:
  DocumentWriterLD* object_ = nullptr;
};

// Notes how an output file looked before a call, so that a call that fails
// removes the file it created or rewrote and leaves other files alone.
class OutputFileGuard {
 public:
  explicit OutputFileGuard(const char* path);
  // Passes status through. On a failure a file this call created goes, and
  // so does one that existed when rewritten is set and the call changed it.
  int Finish(int status, bool rewritten);
  // True when the output already exists as the file at path.
  bool IsFile(const char* path) const;

 private:
  const char* path_;
  bool existed_ = false;
  struct stat before_ = {};
};

#endif
