// Whole intermediate OCR documents: saving an object's entries, what a file
// holds, and appending one file to another.
#include <cstring>

#include "LdFileOperations.h"
#include "vkkrn.h"

namespace {

constexpr int kOpenCreate = 0;
constexpr int kOpenRead = 1;
constexpr int kOpenReadWrite = 2;

// Reads an SVG or raster entry of source into a record of its own and writes it to destination.
template <typename Entry>
int CopyRecord(DocumentWriterLD* source, DocumentWriterLD* destination, uint32_t index,
               int (DocumentWriterLD::*read)(uint32_t, Entry*), int (DocumentWriterLD::*write)(Entry*),
               void (DocumentWriterLD::*release)(Entry*)) {
  // Zeroed before the read because release runs even when the read failed and must not meet stray
  // pointers.
  Entry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.Info.uStructSize = sizeof entry;
  // The three member pointers have to belong to the same record type; Entry ties them together at
  // compile time.
  int status = (source->*read)(index, &entry);
  if (status == VK_SUCCESS) status = (destination->*write)(&entry);
  (source->*release)(&entry);
  return status;
}

// Reads entry index of source and writes it to destination, which numbers it
// by its position in the source.
int CopyEntry(DocumentWriterLD* source, DocumentWriterLD* destination, int32_t index) {
  LdEntryInfo info;
  std::memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  int status = source->GetEntryInfo(index, &info);
  if (status != VK_SUCCESS) return status;
  switch (info.nKind) {
    case LD_ENTRY_OCRPAGE: {
      LdPageRecord page;
      std::memset(&page, 0, sizeof page);
      page.Info.uStructSize = sizeof page;
      status = source->ReadPage(index, &page, 0);
      if (status == VK_SUCCESS) status = destination->WritePage(&page);
      source->FreePage(&page);
      return status;
    }
    case LD_ENTRY_SVGPAGE:
      return CopyRecord<LdSvgEntry>(source, destination, static_cast<uint32_t>(index), &DocumentWriterLD::ReadEntry1,
                                    &DocumentWriterLD::WriteEntry1, &DocumentWriterLD::FreeEntry1);
    case LD_ENTRY_EMPTYPAGE:
      // An empty page has no data beyond its info record, so that record is written as it was
      // read.
      return destination->WriteEntry2(&info);
    case LD_ENTRY_RASTERPAGE:
      return CopyRecord<LdRasterEntry>(source, destination, static_cast<uint32_t>(index),
                                       &DocumentWriterLD::ReadEntry3, &DocumentWriterLD::WriteEntry3,
                                       &DocumentWriterLD::FreeEntry3);
    default:
      return VK_ERR_INVALID_PARAMETER;
  }
}

// created: set when the file was made anew rather than appended to.
int SaveToLD(DocumentWriterLD* source, const char* path, bool* created) {
  OwnedLdObject destination;
  int status = destination.Create();
  if (status != VK_SUCCESS) return status;
  // If the path opens for reading and writing, the source is appended to it. Any failure to open,
  // a missing file included, leads to creating the file.
  if (destination->Open(path, kOpenReadWrite, 0) == VK_SUCCESS) {
    status = destination->Append(source);
    destination->Close();
    return status;
  }
  *created = true;
  // created is set before this call, so the guard in V_SaveToLD also covers a create that fails
  // halfway.
  status = destination->Open(path, kOpenCreate, 0);
  if (status != VK_SUCCESS) return status;
  // Copied in order from 1, so the entries keep their numbers. The first failure stops the loop,
  // and the file is still closed.
  uint32_t count = source->GetPageCount();
  for (uint32_t i = 1; i <= count && status == VK_SUCCESS; ++i)
    status = CopyEntry(source, destination.get(), static_cast<int32_t>(i));
  destination->Close();
  return status;
}

int FileInfo(const char* path, DOCWRTVKDFILEINFO* info) {
  OwnedLdObject object;
  int status = object.Create();
  if (status != VK_SUCCESS) return status;
  status = object->Open(path, kOpenRead, 0);
  if (status != VK_SUCCESS) return status;
  // Set before the kinds are read, so the caller has the count even when a later step fails.
  info->nPageCount = object->GetPageCount();
  LdEntryInfo entry;
  status = object->GetEntryInfo(1, &entry);
  if (status != VK_SUCCESS) return status;
  int32_t kind = entry.nKind;
  for (uint32_t i = 1; i <= info->nPageCount; ++i) {
    status = object->GetEntryInfo(static_cast<int32_t>(i), &entry);
    if (status != VK_SUCCESS) return status;
    // One differing entry decides it: OCR, OCR, SVG gives MIXED at the third. Empty pages count as
    // a kind too, so OCR with one empty page is also mixed.
    if (entry.nKind != kind) {
      info->DocumentType = DOCWRTVKDDOCUMENTTYPE_MIXED;
      return VK_SUCCESS;
    }
  }
  switch (kind) {
    case LD_ENTRY_OCRPAGE: info->DocumentType = DOCWRTVKDDOCUMENTTYPE_OCR; break;
    case LD_ENTRY_SVGPAGE: info->DocumentType = DOCWRTVKDDOCUMENTTYPE_SVG; break;
    case LD_ENTRY_RASTERPAGE: info->DocumentType = DOCWRTVKDDOCUMENTTYPE_RASTER; break;
    default: break;  // empty pages only: the caller's value stays
  }
  return VK_SUCCESS;
}

}  // namespace

// Takes a snapshot of the file as it is now, so the guard must be made before anything opens the
// path for writing.
OutputFileGuard::OutputFileGuard(const char* path) : path_(path) {
  existed_ = path && ::stat(path, &before_) == 0;
}

// Compares device and inode rather than names, so a link or another spelling of the same path is
// recognised. An output that did not exist matches nothing.
bool OutputFileGuard::IsFile(const char* path) const {
  struct stat other;
  return existed_ && path && ::stat(path, &other) == 0 && other.st_dev == before_.st_dev &&
         other.st_ino == before_.st_ino;
}

// Hands the status back unchanged; only a failure can lead to a deletion. rewritten says that the
// operation replaces old content instead of adding to it.
int OutputFileGuard::Finish(int status, bool rewritten) {
  if (status == VK_SUCCESS || !path_) return status;
  struct stat now;
  // Devices, pipes and directories named as output are left alone.
  if (::stat(path_, &now) != 0 || !S_ISREG(now.st_mode)) return status;
  bool changed = now.st_ino != before_.st_ino || now.st_size != before_.st_size ||
                 now.st_mtim.tv_sec != before_.st_mtim.tv_sec || now.st_mtim.tv_nsec != before_.st_mtim.tv_nsec;
  // A file that is new goes. An old one goes only if it was to be rewritten and did change, so a
  // call refused before writing, for instance for bad options, leaves it in place.
  if (!existed_ || (rewritten && changed)) V_DeleteTempFileA(path_);
  return status;
}

VK_API(int) V_SaveToLD(DocumentWriterLD* source, const char* path) {
  try {
    if (!source || !path) return VK_ERR_INVALID_PARAMETER;
    OutputFileGuard output(path);
    bool created = false;
    int status = SaveToLD(source, path, &created);
    // created tells the guard whether the old content was replaced; after a failed append an
    // existing file stays.
    return output.Finish(status, created);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriterGetVkdFileInfo(const char* path, DOCWRTVKDFILEINFO* info) {
  try {
    if (!path || !info) return VK_ERR_NULL_POINTER;
    // The caller has to set uStructSize before the call.
    if (info->uStructSize != sizeof *info) return VK_ERR_RECORD_SIZE;
    return FileInfo(path, info);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriterAppendVkdA(const char* sourcePath, const char* destinationPath) {
  try {
    if (!sourcePath || !destinationPath) return VK_ERR_INVALID_PARAMETER;
    OutputFileGuard output(destinationPath);
    OwnedLdObject object;
    int status = object.Create();
    // Nothing has been written at this point, so the guard need not be finished.
    if (status != VK_SUCCESS) return status;
    // Passing false means an existing destination is kept on failure, and only one made by this
    // call is removed.
    return output.Finish(object->CopyFile(sourcePath, 0, destinationPath, 0), false);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
