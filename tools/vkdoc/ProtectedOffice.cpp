/*
 * Recognises an encrypted Office Open XML package and, given a password, decrypts it in memory to
 * learn which application it belongs to. One result record is filled step by step: found comes
 * from the detection, status and format from the decryption. ReadHandle closes the file on every
 * return path.
 */
#include "ProtectedOffice.h"

#include "Decrypter.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace vkdoc {
namespace {

class ReadHandle {
 public:
  explicit ReadHandle(const std::string& path) : m_handle(V_RedirectedOpenA(path.c_str(), 0, 256)) {}
  ~ReadHandle() {
    if (m_handle != VK_INVALID_RHANDLE) V_RedirectedClose(m_handle);
  }
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
  VKRHANDLE Get() const { return m_handle; }

 private:
  VKRHANDLE m_handle;
};

const char* PackageFormat(int32_t kind) {
  switch (kind) {
    case kPackageDocx: return "Word document (DOCX)";
    case kPackageXlsx: return "Excel workbook (XLSX)";
    case kPackagePptx: return "PowerPoint presentation (PPTX)";
    default: return "";
  }
}

}  // namespace

ProtectedPackage InspectProtectedPackage(const std::string& path, const char* password) {
  ProtectedPackage result;
  ReadHandle file(path);
  if (file.Get() == VK_INVALID_RHANDLE) return result;
  int32_t kind = -1, encrypted = 0;
  if (Decrypter::DetectEncryptedCompoundFile(file.Get(), &kind, &encrypted) != VK_SUCCESS || kind != kOfficeOpenXml ||
      encrypted != 1)
    return result;
  result.found = true;
  // Here found is true while status is still 0, so a caller must check whether it gave a password
  // before reading 0 as decrypted, as FailProtectedPackage does.
  if (!password) return result;
  uint8_t* package = nullptr;
  uint64_t size = 0;
  int32_t packageKind = -1;
  result.status = Decrypter_DecryptPackage(file.Get(), password, &package, &size, &packageKind);
  // Only the kind is wanted; the bytes are released whatever the status.
  if (package) V_LocalFree(package, __LINE__, __FILE__);
  if (result.status == VK_SUCCESS) result.format = PackageFormat(packageKind);
  return result;
}

}  // namespace vkdoc
