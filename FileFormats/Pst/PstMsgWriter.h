// Store messages as MSG files in memory, for embedded-message attachments.
#pragma once
#include <string>

namespace pst {
struct PstStore;
struct MessageObject;
struct AttachmentObject;
}  // namespace pst

namespace pstmsg {

// The message as an MSG image: 1, -814 for a null message, -1490 when the
// image cannot be made, -1904, -37 (multi-valued strings out of order), -5
// or a store status.
int Msg_WriteFile(pst::PstStore& store, std::string& out, pst::MessageObject* message);
// The bytes an embedded-object attachment is delivered as: a stored message
// written as MSG, else the object's own bytes.
int Attachment_EmbeddedToMsg(pst::PstStore& store, pst::AttachmentObject& attachment, std::string& out);

}  // namespace pstmsg
