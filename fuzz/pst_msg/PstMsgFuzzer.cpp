// MSG images from memory through the message loader: the body document,
// text mode, the attachment walk with properties and the extraction of
// each attachment (embedded messages copied out), in memory mode.
#include <cstddef>
#include <cstdint>

#include "PstAttachments.h"
#include "PstFilter.h"
#include "PstMessage.h"

namespace {

int Count(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  *static_cast<uint64_t*>(user) += data->Size();
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (4 << 20)) return 0;
  for (int text = 0; text < 2; ++text) {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t kind = kBodyNone;
    pstmsg::LoadMsgFromMemory(data, size, &block, &kind, text, nullptr);
  }
  uint64_t total = 0;
  AttachmentRequest every = {-1, 0, Count, &total};
  AttachmentEntryList entries(5, true);
  AttachmentRequest info = {-1, 1, pstmsg::CollectAttachment, &entries};
  for (const AttachmentRequest* r : {&every, &info}) {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t kind = kBodyNone;
    pstmsg::LoadMsgFromMemory(data, size, &block, &kind, 1, r);
  }
  for (uint64_t i = 0; i < entries.Count(); ++i) AttachmentInfoEntry_Release(&entries[i]);
  return 0;
}
