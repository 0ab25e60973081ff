// The naming table: kept as the font's bytes, queried for one name as UTF-8,
// rebuilt from a family and a style name.
#ifndef VK_DOCWRT_TTF_VNAME_H
#define VK_DOCWRT_TTF_VNAME_H

#include <cstdint>

#include "DocWrtTtf/FontTable.h"

struct NameRecord {
  uint16_t platformId, encodingId, languageId, nameId, length, offset;
};

// Records of a table being built, grown with memory accounting.
struct NameRecordList {
  AccountedArray<NameRecord> records{32};
  int Append(const NameRecord& r) { return records.Append(r); }
};

class VName final : public VFontTable {
 public:
  uint8_t* bytes = nullptr;

  VName() : VFontTable(kTableName) {}
  ~VName();
  int Read(FontObj& font) override;
  int Write(FontObj& font) override;
  int GetName(int nameId, int language, char** text) const;
  int SetFontName(const char* family, const char* style);
  // Drops the records above a name id (licence texts and the like) and their
  // strings; the table is unchanged when anything fails.
  int KeepNameIds(uint16_t highest);
  int ReplaceTable(const NameRecordList& list, const AccountedBuffer& storage);
  static int DecodeString(const uint8_t* storage, const NameRecord& record, char** text);
};

#endif
