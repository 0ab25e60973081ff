// Store bytes of any kind through the message loader: body and text mode
// and the attachment walk, in memory mode so no picture file is written.
#include <cstddef>
#include <cstdint>

#include "PstAttachments.h"
#include "PstFilter.h"
#include "PstMessage.h"
#include "vkkrn_memory.h"

namespace {

int Count(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  *static_cast<uint64_t*>(user) += data->Size();
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8 << 20)) return 0;
  const uint8_t selector = size ? data[size - 1] : 0;
  for (int mode = 0; mode < 3; ++mode) {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t index = selector & 7, kind = kBodyNone;
    uint64_t total = 0;
    AttachmentRequest every = {-1, 1, Count, &total};
    pstmsg::LoadMessageFromMemory(data, size, &block, &index, &kind, mode == 1 ? 1 : 0,
                                  mode == 2 ? &every : nullptr);
  }
  AttachmentEntryList entries(5, true);
  PstBlock block;
  int32_t index = 0, kind = kBodyNone;
  AttachmentRequest all = {-1, 1, pstmsg::CollectAttachment, &entries};
  pstmsg::LoadMessageFromMemory(data, size, &block, &index, &kind, 1, &all);
  for (uint64_t i = 0; i < entries.Count(); ++i) AttachmentInfoEntry_Release(&entries[i]);
  return 0;
}
