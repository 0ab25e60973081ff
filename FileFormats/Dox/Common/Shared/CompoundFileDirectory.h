// The directory of a compound file: 128-byte entries whose storages keep
// their children in binary trees of sibling links, ordered by name.
#ifndef VK_DOX_COMPOUND_FILE_DIRECTORY_H
#define VK_DOX_COMPOUND_FILE_DIRECTORY_H

#include <string>
#include <vector>

#include "CompoundFileTypes.h"
#include "KernelAlloc.h"

class CfbFile;

// An entry's name as stored: UTF-16 code units, control characters kept.
using CfbName = std::u16string;

struct CfbDirEntry {
  bool valid = false;
  CfbName name;
  bool dir = false;  // storage or root
  uint64_t size = 0;
  uint64_t start = 0;
  uint64_t prev = 0;
  uint64_t next = 0;
  uint64_t child = 0;
};

class CfbDirectory : public KernelObject {
public:
  explicit CfbDirectory(uint64_t sector_size, CfbDocKind kind = CfbDocKind::None);

  void Clear(uint64_t sector_size);
  void Load(const uint8_t* bytes, uint64_t length);
  // Serialises the entries that fit in `capacity` bytes; the rest is zero.
  void Save(uint8_t* bytes, uint64_t capacity, uint64_t ministream_start, uint64_t ministream_size) const;
  void Flush(const std::vector<uint64_t>& chain, CfbFile& file, uint64_t sector_size,
             uint64_t ministream_start, uint64_t ministream_size);
  void MarkDirty(uint64_t entry, uint64_t sector_size);

  // The order of every sibling tree, as the format lays it down: a shorter
  // name first, then code unit by code unit upper-cased. The one comparison
  // of names for reading and writing; 0 means the same name.
  static int CompareNames(const CfbName& a, const CfbName& b);
  // Whether a stored name is the name asked for: the same name, or the same
  // once the stored name's leading control character is left out.
  static bool NameMatches(const CfbName& stored, const CfbName& wanted);
  // The simple upper-case form of one code unit; surrogates stay as they are.
  static uint16_t UpperUnit(uint16_t unit);

  // Callers name entries with 8-bit text. One byte is one code unit
  // (Latin-1), as it always was; a name holding a character beyond U+00FF
  // is given and listed as UTF-8 (lone surrogates encoded on their own).
  static CfbName Latin1Name(const std::string& text);
  // True, with the units, only for valid UTF-8 that holds a character beyond
  // U+00FF: the only strings whose UTF-8 reading is not their Latin-1 one.
  static bool Utf8Name(const std::string& text, CfbName& name);
  static std::string NameText(const CfbName& name);

  uint64_t FindSibling(uint64_t start, const CfbName& name, uint64_t& closest) const;
  uint64_t FindChild(uint64_t storage, const CfbName& name, uint64_t& closest) const;
  CfbDirEntry* FindOrCreateEntry(const std::string& path, bool create, uint64_t sector_size, CfbFile& file,
                                 uint64_t stream_size);
  uint64_t TakeUnusedEntry();

  void CollectSiblings(std::vector<uint64_t>& list, uint64_t index) const;
  std::vector<uint64_t> Children(uint64_t index) const;

  uint64_t FindSiblingOf(uint64_t entry, uint64_t tree_start) const;
  // False when the parent path does not resolve or the entry is not in its tree.
  bool FindParentAndSibling(uint64_t entry, const std::string& path, uint64_t& parent, uint64_t& sibling);
  bool DeleteEntry(CfbDirEntry* entry, const std::string& path, uint64_t sector_size);

  void ListAllStreams(std::vector<std::string>& list, uint64_t storage, const std::string& prefix) const;

  CfbDirEntry* Entry(uint64_t index) { return index < entries.size() ? &entries[index] : nullptr; }
  const CfbDirEntry* Entry(uint64_t index) const { return index < entries.size() ? &entries[index] : nullptr; }
  int64_t IndexOf(const CfbDirEntry* entry) const;
  uint64_t EntryCount() const { return entries.size(); }
  uint64_t CountUnused() const;
  bool IsDirty() const { return !changed_sectors.empty(); }

  CfbDocKind doc_kind = CfbDocKind::None;
  std::vector<CfbDirEntry> entries;
  std::vector<uint64_t> changed_sectors;

private:
  bool IsLink(uint64_t index) const { return index != 0 && index < entries.size(); }
  // A child named by caller text (Latin-1, else UTF-8); on a miss `name` is
  // the name to create and `closest` its place in the tree.
  uint64_t FindChildByText(uint64_t storage, const std::string& text, uint64_t& closest, CfbName& name) const;
  // Entry index for a path, without creating anything; -1 when missing.
  int64_t Lookup(const std::string& path) const;
  void SaveEntry(uint64_t index, uint8_t* out, uint64_t ministream_start, uint64_t ministream_size) const;
};

#endif
