// The message loader that turns one message into a body document; built
// elsewhere (with the message bodies and the MSG and MIME readers).
#pragma once
#include <cstdint>

struct PstBlock;
struct AttachmentRequest;

// Weak until it lands, so the plug-in links and answers "not available".
__attribute__((weak)) int Pst_LoadMessage(const char* fileName, PstBlock* block, int32_t* format, int32_t* index,
                    int32_t* bodyKind, int32_t plainText, int64_t handle,
                    const AttachmentRequest* request);

struct PstText;
struct PropertyList;
struct AccountedBuffer;

// Called for each attachment: 1 goes on, 2 stops with success, 0 or a
// negative status stops with it.
typedef int (*AttachmentCallback)(void* user, AccountedBuffer* data, PstText* name, PropertyList* properties);

struct AttachmentRequest {
  int32_t number;          // -1 every attachment, else 1-based
  int32_t withProperties;
  AttachmentCallback callback;
  void* user;
};

// Callbacks of the attachment exports; built elsewhere with the attachment
// property lists.
__attribute__((weak)) int AttachmentExtractRecord_Take(void* record, AccountedBuffer* data, PstText* name,
                                                       PropertyList* properties);
__attribute__((weak)) int AttachmentEntryList_Collect(void* list, AccountedBuffer* data, PstText* name,
                                                      PropertyList* properties);
