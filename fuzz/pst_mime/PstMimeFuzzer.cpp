// MIME text from memory through the message loader: the body document, the
// attachment walk with properties and the request for one part, in memory
// mode so no picture file is written.
#include <cstddef>
#include <cstdint>

#include "PstAttachments.h"
#include "PstFilter.h"
#include "PstMessage.h"
#include "PstMime.h"

namespace {

int Count(void* user, AccountedBuffer* data, PstText*, PropertyList*) {
  *static_cast<uint64_t*>(user) += data->Size();
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4 << 20)) return 0;
  {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t kind = kBodyNone;
    pstmsg::Mime_LoadMessage(data, size, &block, &kind, nullptr);
  }
  uint64_t total = 0;
  AttachmentRequest every = {-1, 1, Count, &total};
  AttachmentRequest second = {2, 0, Count, &total};
  for (const AttachmentRequest* r : {&every, &second}) {
    PstBlock block;
    block.tempFileMode = 0;
    int32_t kind = kBodyNone;
    pstmsg::Mime_LoadMessage(data, size, &block, &kind, r);
  }
  AttachmentEntryList entries(5, true);
  PstBlock block;
  block.tempFileMode = 0;
  int32_t kind = kBodyNone;
  AttachmentRequest all = {-1, 1, pstmsg::CollectAttachment, &entries};
  pstmsg::Mime_LoadMessage(data, size, &block, &kind, &all);
  for (uint64_t i = 0; i < entries.Count(); ++i) AttachmentInfoEntry_Release(&entries[i]);
  return 0;
}
