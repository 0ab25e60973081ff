// Records of the two attachment exports, as the host lays them out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "DocWrt/AccountedBuffer.h"
#include "vkfil_attachments.h"

// The entries the information walk collects before the list is built.
using AttachmentEntryList = AccountedArray<AttachmentInfoEntry>;

void AttachmentInfoEntry_Release(AttachmentInfoEntry* entry);
int Pst_ExtractAttachment(AttachmentExtractRecord* record);
int Pst_GetAttachmentInfo(AttachmentInfoRequest* request);
