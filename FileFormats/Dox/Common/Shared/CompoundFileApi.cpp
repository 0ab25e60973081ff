// Path operations of a compound file (open stream, exists, list, delete)
// and the handle-level functions that the plug-ins call.
#include "CompoundFile.h"

namespace {
// Nesting deeper than this only comes from a damaged directory.
constexpr int kMaxStorageDepth = 1024;
}  // namespace

CfbStream* CfbFile::OpenStream(const std::string& path, bool create, uint64_t stream_size) {
  if (path.empty() || !IsComplete()) return nullptr;
  CfbDirEntry* entry = directory->FindOrCreateEntry(path, create, SectorSize(), *this, stream_size);
  if (!entry || entry->dir) return nullptr;
  CfbStream* stream = KernelNew<CfbStream>(this, entry);
  if (stream) stream->stream_path = path;
  return stream;
}

bool CfbFile::DeleteEntry(const std::string& path) {
  if (!IsComplete()) return false;
  CfbDirEntry* entry = directory->FindOrCreateEntry(path, false, SectorSize(), *this, 0);
  // The root stays: the directory cannot work without it.
  if (!entry || directory->IndexOf(entry) <= 0) return false;
  const bool done = entry->dir ? DeleteStorageEntry(entry, path) : DeleteStreamEntry(entry, path);
  if (!done) return false;
  return Flush();
}

bool CfbFile::DeleteStreamEntry(CfbDirEntry* entry, const std::string& path) {
  const bool mini = entry->size < header->threshold;
  const std::vector<uint64_t> chain = (mini ? mini_fat : fat)->FollowChain(entry->start);
  // Unlink first: a chain freed for an entry that stays linked would be reused under it.
  if (!directory->DeleteEntry(entry, path, SectorSize())) return false;
  FreeChain(chain, mini);
  return true;
}

namespace {
struct StorageDeletion {
  CfbFile& file;
  uint64_t budget;  // entries that may still be deleted: bounds cyclic trees

  bool Delete(uint64_t index, const std::string& path, int depth) {
    if (depth > kMaxStorageDepth) return false;
    CfbDirectory& dir = *file.directory;
    const std::string prefix = !path.empty() && path.back() == '/' ? path : path + "/";
    for (;;) {
      const uint64_t child = dir.entries[index].child;
      if (child == 0 || child >= dir.EntryCount()) break;
      if (budget == 0) return false;
      --budget;
      CfbDirEntry* entry = dir.Entry(child);
      const std::string child_path = prefix + CfbDirectory::NameText(entry->name);
      const bool done = entry->dir ? Delete(child, child_path, depth + 1)
                                   : file.DeleteStreamEntry(entry, child_path);
      if (!done) return false;
    }
    return dir.DeleteEntry(dir.Entry(index), path, file.SectorSize());
  }
};
}  // namespace

bool CfbFile::DeleteStorageEntry(CfbDirEntry* entry, const std::string& path) {
  const int64_t index = directory->IndexOf(entry);
  if (index <= 0) return false;
  StorageDeletion deletion{*this, directory->EntryCount()};
  return deletion.Delete(static_cast<uint64_t>(index), path, 0);
}

bool CfbFile::DeleteEntryChecked(const std::string& path) {
  if (path.empty() || !writable) return false;
  return DeleteEntry(path);
}

bool CfbFile::Exists(CfbFile** handle, const std::string& path) {
  if (!handle || !*handle || !(*handle)->IsComplete()) return false;
  CfbFile& file = **handle;
  return file.directory->FindOrCreateEntry(path, false, file.SectorSize(), file, 0) != nullptr;
}

bool CfbFile::IsStorage(CfbFile** handle, const std::string& path) {
  if (!handle || !*handle || !(*handle)->IsComplete()) return false;
  CfbFile& file = **handle;
  const CfbDirEntry* entry = file.directory->FindOrCreateEntry(path, false, file.SectorSize(), file, 0);
  return entry && entry->dir;
}

void CfbFile::ListEntries(std::vector<std::string>& names, CfbFile** handle, const std::string& path) {
  names.clear();
  if (!handle || !*handle || !(*handle)->IsComplete()) return;
  CfbFile& file = **handle;
  const CfbDirEntry* entry = file.directory->FindOrCreateEntry(path, false, file.SectorSize(), file, 0);
  if (!entry || !entry->dir) return;
  for (uint64_t child : file.directory->Children(static_cast<uint64_t>(file.directory->IndexOf(entry))))
    names.push_back(CfbDirectory::NameText(file.directory->entries[child].name));
}

bool CfbFile_OpenPtr(CfbFile** handle, bool writable, bool create) {
  return handle && *handle && (*handle)->Open(writable, create);
}

void CfbFile_Close(CfbFile** handle) {
  if (handle && *handle) (*handle)->CloseIfOpen();
}

bool CfbFile_Flush(CfbFile** handle) { return handle && *handle && (*handle)->Flush(); }

bool CfbFile_FlushIfAny(CfbFile** handle) { return handle && *handle && (*handle)->Flush(); }

void CfbFile_ListAllStreams(std::vector<std::string>& paths, CfbFile** handle, const std::string& path) {
  paths.clear();
  if (!handle || !*handle || !(*handle)->IsComplete()) return;
  CfbFile& file = **handle;
  const CfbDirEntry* entry = file.directory->FindOrCreateEntry(path, false, file.SectorSize(), file, 0);
  if (!entry || !entry->dir) return;
  std::string prefix = path;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  file.directory->ListAllStreams(paths, static_cast<uint64_t>(file.directory->IndexOf(entry)), prefix);
}

void CfbFile_OpenStreamTo(CfbStream** out, CfbFile** handle, const std::string& path, bool create,
                          int32_t stream_size) {
  if (!out) return;
  *out = handle && *handle ? (*handle)->OpenStream(path, create, static_cast<uint64_t>(static_cast<int64_t>(stream_size)))
                           : nullptr;
}

bool CfbFile_DeleteEntry(CfbFile** handle, const std::string& path) {
  return handle && *handle && (*handle)->DeleteEntryChecked(path);
}

CfbResult CfbFile_Result(CfbFile** handle) {
  return handle && *handle ? (*handle)->result : CfbResult::OpenFailed;
}

bool CfbFile_IsWritable(CfbFile** handle) { return handle && *handle && (*handle)->writable; }

void CfbFile_GetStats(CfbFile** handle, uint64_t* entries, uint64_t* unused_entries, uint64_t* fat_entries,
                      uint64_t* free_fat_entries, uint64_t* mini_fat_entries, uint64_t* free_mini_fat_entries) {
  if (!handle || !*handle || !(*handle)->IsComplete()) return;
  const CfbFile& file = **handle;
  if (entries) *entries = file.directory->EntryCount();
  if (unused_entries) *unused_entries = file.directory->CountUnused();
  if (fat_entries) *fat_entries = file.fat->Count();
  if (free_fat_entries) *free_fat_entries = file.fat->CountFree();
  if (mini_fat_entries) *mini_fat_entries = file.mini_fat->Count();
  if (free_mini_fat_entries) *free_mini_fat_entries = file.mini_fat->CountFree();
}
