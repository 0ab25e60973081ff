// Store bytes of any kind: opened from memory, the folder list built and
// every message's properties, recipients, attachments and embedded
// messages read; every step answers a status and nothing is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PstModel.h"
#include "PstStore.h"

namespace {

// Reads one message and, through recursion, the messages embedded in its attachments. The text,
// bytes and number variables are scratch that later reads reuse; a failed property read does not
// stop the ones after it.
void ReadMessage(pst::PstStore& s, pst::MessageObject& m, int depth) {
  std::string text;
  std::vector<uint8_t> bytes;
  uint64_t v = 0;
  uint16_t t = 0;
  pst::Message_ReadSubject(m, s, text);
  for (uint16_t id : {0x0C1A, 0x0C1F, 0x1000, 0x0E04}) pst::PropertyContext_ReadText(m.pc, s, id, text);
  pst::PropertyContext_ReadValue(m.pc, s, 0x1013, bytes, &t);
  pst::PropertyContext_ReadInteger(m.pc, s, 0x0039, &v, &t);
  pst::PropertyContext_ReadInteger(m.pc, s, 0x0017, &v, &t);
  if (pst::Message_LoadRecipients(m, s) == 1)
    for (auto& r : m.recipients) {
      pst::PropertyContext_ReadText(r.pc, s, 0x3001, text);
      pst::PropertyContext_ReadInteger(r.pc, s, 0x0C15, &v, &t);
    }
  if (pst::Message_LoadAttachments(m, s) == 1)
    for (auto& a : m.attachments) {
      pst::Attachment_ReadFileName(a, s, text);
      pst::PropertyContext_ReadValue(a.pc, s, 0x3701, bytes, &t);
      pst::MessageObject* e = nullptr;
      // The depth test stands first, so at depth 4 neither call runs. Folder messages enter at 0,
      // so levels 0 to 4 are read, which bounds the recursion however deep the store nests.
      if (depth < 4 && pst::Attachment_IsEmbeddedMessage(a, s) &&
          pst::Attachment_OpenEmbeddedMessage(a, s, &e) == 1)
        ReadMessage(s, *e, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8 << 20)) return 0;
  pst::PstStore s;
  if (pst::PstStore_OpenMemory(s, data, size) != 1) return 0;
  pst::NameIdMap* map = nullptr;
  if (pst::PstStore_GetNameIdMap(s, &map) == 1) {
    pst::NamedProperty p;
    // Looks up sixteen ids, 0x8000 to 0x800F, reusing one result record.
    for (uint16_t id = 0x8000; id < 0x8010; ++id) pst::NameIdMap_Lookup(*map, s, id, &p);
  }
  int folders = 0;
  pst::PstStore_GetFolderCount(s, &folders);
  for (int i = 0; i < folders; ++i) {
    pst::FolderRecord* f = nullptr;
    // A folder that cannot be fetched or counted is skipped, and the loop goes on with the next.
    if (pst::PstStore_GetFolder(s, i, &f) != 1) continue;
    int n = 0;
    if (pst::PstStore_GetMessageCount(s, *f, &n) != 1) continue;
    // The count comes from the input, so it is capped: a folder claiming 5000 messages has k run
    // from 0 to 999.
    for (int k = 0; k < n && k < 1000; ++k) {
      pst::MessageObject* m = nullptr;
      if (pst::PstStore_GetMessage(s, *f, k, &m) == 1) ReadMessage(s, *m, 0);
    }
  }
  pst::PstStore_Close(s);
  return 0;
}
