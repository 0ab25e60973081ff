// The owner definitions of the loader and its two attachment callbacks; kept
// apart so that test doubles of the same names can stand in for them.
#include "PstMessage.h"

int Pst_LoadMessage(const char* fileName, PstBlock* block, int32_t* format, int32_t* index, int32_t* bodyKind,
                    int32_t plainText, int64_t handle, const AttachmentRequest* request) {
  return pstmsg::LoadMessage(fileName, block, format, index, bodyKind, plainText, handle, request);
}

int AttachmentExtractRecord_Take(void* record, AccountedBuffer* data, PstText* name, PropertyList* properties) {
  return pstmsg::TakeAttachment(record, data, name, properties);
}

int AttachmentEntryList_Collect(void* list, AccountedBuffer* data, PstText* name, PropertyList* properties) {
  return pstmsg::CollectAttachment(list, data, name, properties);
}
