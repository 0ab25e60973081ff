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
