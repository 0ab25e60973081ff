// The two ways the image code talks to the file host: its output captured
// in memory under the name "Memory", and the thread's redirected file I/O
// switched off while the host reads our own temporary files.
#ifndef VK_DOCWRTPDF_PDFWRTHOSTIO_H
#define VK_DOCWRTPDF_PDFWRTHOSTIO_H

#include <cstdint>

#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

constexpr int kCaptureNewGrowing = VK_RTB_KERNEL_BUFFER | VK_RTB_WRITE | VK_RTB_GROW;  // 25

// Saves under "Memory" land in a kernel block between Start and Stop; the
// block is freed with the object.
class PdfHostCapture {
 public:
  PdfHostCapture() = default;
  PdfHostCapture(const PdfHostCapture&) = delete;
  PdfHostCapture& operator=(const PdfHostCapture&) = delete;
  ~PdfHostCapture() {
    Stop();
    if (m_bytes) V_GlobalFree(m_bytes);
  }
  int Start() {
    const int rc = V_StartRedirectToBuffer(&m_redirect, "Memory", kCaptureNewGrowing, nullptr, 0, 0);
    m_started = rc == VK_SUCCESS;
    return rc;
  }
  void Stop() {
    if (!m_started) return;
    m_started = false;
    void* block = nullptr;
    int64_t size = 0, capacity = 0;
    if (V_StopRedirectToBuffer(m_redirect, &block, &size, &capacity) == VK_SUCCESS) {
      m_bytes = static_cast<uint8_t*>(block);
      m_size = size;
    }
  }
  uint8_t* Bytes() const { return m_bytes; }
  int64_t Size() const { return m_bytes ? m_size : 0; }

 private:
  VKRHANDLE m_redirect = VK_INVALID_RHANDLE;
  bool m_started = false;
  uint8_t* m_bytes = nullptr;
  int64_t m_size = 0;
};

// Exchanges the thread's redirection table for the plain temporary-file one
// and back: the second exchange restores what was in force.
class PdfRedirectSuspension {
 public:
  PdfRedirectSuspension() {
    m_table.uStructSize = sizeof m_table;
    m_on = V_GetRedirectFunctions(&m_table, sizeof m_table, VK_REDIRECT_TEMP2, 0) == VK_SUCCESS &&
           V_SetRedirectFunctions(&m_table, 0, 0) == VK_SUCCESS;
  }
  PdfRedirectSuspension(const PdfRedirectSuspension&) = delete;
  PdfRedirectSuspension& operator=(const PdfRedirectSuspension&) = delete;
  ~PdfRedirectSuspension() {
    if (m_on) V_SetRedirectFunctions(&m_table, 0, 0);
  }

 private:
  VK_REDIRECT_TABLE m_table{};
  bool m_on = false;
};

#endif
