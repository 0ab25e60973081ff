// MSG files ([MS-OXMSG]): property streams, the reader into a message view
// with its attachments, and the copy of an embedded message's storage.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PendingPstLoader.h"
#include "PstMessage.h"

struct PstBlock;
class CfbFile;

namespace pstmsg {

// One message as the readers collect it; every text is UTF-8.
struct MessageView {
  std::string sender, address, author, to, cc, bcc, subject, date, importance;
  std::string plain, body;
  int32_t kind = 3;  // BodyKind: none yet
  int32_t deferredStatus = 1;
  int32_t attachmentCount = 0;
  std::vector<AttachmentNote> attachments;  // named in the header block
};

// Where an attachment is referred to in an HTML body: "cid:" + content id
// (case-sensitive), else the file name.
struct HtmlAttachmentLocator {
  const std::string* body = nullptr;
  size_t offset = std::string::npos;
  std::string found;
  // 1 found (offset and text set), 2 not found or nothing to search.
  int Locate(const char* fileName, const char* contentId);
};

// A whole stream; 1, 2 when it is missing, -7 when it reads short.
int MsgStream_ReadAll(CfbFile** file, const std::string& path, std::string& out);
// "__substg1.0_XXXX" + 001F (UTF-16 to UTF-8), 001E or 0102 in that order;
// `storage` ends with "/" or is empty. 1, 2 when none exists, or -7.
int MsgStream_ReadString(CfbFile** file, const std::string& storage, uint16_t id, std::string& out);
// Opens a file through the host's redirected files, read-only (0400); a
// sharing or lock violation gets one more try with 0600. The handle or -1.
int64_t File_OpenForReading(const char* path);
// The message of an MSG file (by name when the handle is -1 or 0), or its
// attachments to the request. 1, or a negative status.
int Msg_LoadFile(MessageView& view, PstBlock* block, const char* fileName, int64_t handle,
                 const AttachmentRequest* request);
// The same over an MSG image in memory.
int Msg_LoadMemory(MessageView& view, PstBlock* block, const uint8_t* data, size_t size,
                   const AttachmentRequest* request);
// Copies a storage (at most 64 levels); the root property stream of an
// embedded message gains the 8 bytes of a top-level header. 1, 2 for an
// empty source, -7 short read, -5 short write, -9 too deep, -1.
int Msg_CopyStorage(CfbFile** dst, const std::string& dstPath, CfbFile** src, const std::string& srcPath,
                    int depth = 0);

}  // namespace pstmsg
