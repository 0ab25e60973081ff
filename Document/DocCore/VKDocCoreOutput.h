// Buffered sinks for JSON text: to a redirected file, or chunk by chunk to the
// host through its output record (optionally also into a file).
#ifndef VKDOCCORE_OUTPUT_H
#define VKDOCCORE_OUTPUT_H

#include <cstdint>

#include "VKDocCoreCommon.h"
#include "vkkrn_io.h"

class CVKDocCoreEditDocumentOutput {
 public:
  virtual ~CVKDocCoreEditDocumentOutput();
  virtual int ReserveBuffer(uint32_t size);
  virtual int Close() = 0;
  virtual int Flush() = 0;
  virtual int Write(const void* bytes, uint32_t length);
  virtual int Open(const void* target) = 0;

 protected:
  virtual bool IsOpen() const = 0;
  int ObtainBuffer(uint32_t capacity);
  void FreeBuffer();
  int OpenFile(const char* name);
  void CloseFile();
  int WriteBufferToFile();

  uint8_t* buffer_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t fill_ = 0;
  VKRHANDLE file_ = VK_INVALID_RHANDLE;
};

class CVKDocCoreEditDocumentOutputFile : public CVKDocCoreEditDocumentOutput {
 public:
  ~CVKDocCoreEditDocumentOutputFile() override;
  int Close() override;
  int Flush() override;
  int Open(const void* fileName) override;
  // Pieces of half the buffer or more go to the file as they are, after what
  // the buffer holds: the same bytes without copying them through it.
  int Write(const void* bytes, uint32_t length) override;

 protected:
  bool IsOpen() const override { return file_ != VK_INVALID_RHANDLE; }
};

class CVKDocCoreEditDocumentOutputCallback : public CVKDocCoreEditDocumentOutput {
 public:
  ~CVKDocCoreEditDocumentOutputCallback() override;
  int Close() override;
  int Flush() override;
  int Open(const void* record) override;

 protected:
  bool IsOpen() const override { return record_ != nullptr; }

 private:
  DocCoreOutputRecord* record_ = nullptr;
};

using OutputPtr = V_SHARED_PTR<CVKDocCoreEditDocumentOutput>;

#endif
