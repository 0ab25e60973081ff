// The plug-in's exports under the host's family names: each checks its
// record pointer (null is -13) and hands the record to its target
// unchanged.
#include "Buffer/CmpBuffer.h"
#include "Buffer/CmpCmyk.h"
#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "Meta/CmpMetaRecords.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace {

// Gives each C-linkage export one shared path to its implementation. Record is deduced from both
// arguments, so an export compiles only when its target takes exactly the same pointer type. The
// target's status comes back as it is, and nothing is kept between calls. An export's name usually
// matches its target's apart from the suffix, so check the target before relying on the name.
template <typename Record>
int Forward(Record* record, int (*target)(Record*)) {
  return record ? target(record) : VK_ERR_INVALID_PARAMETER;
}

}  // namespace

extern "C" {

VK_EXPORT int fltInfo(FilterInfoRecord* record) { return Forward(record, fltInfoCMP); }
VK_EXPORT int fltLoad(FilterLoadRecord* record) { return Forward(record, fltLoadCMP); }
VK_EXPORT int fltSave(FilterSaveRecord* record) { return Forward(record, fltSaveCMP); }
VK_EXPORT int fltGetStamp(CmpStampRecord* record) { return Forward(record, fltGetStampCMP); }
VK_EXPORT int fltSetStamp(CmpStampRecord* record) { return Forward(record, fltSetStampCMP); }
VK_EXPORT int fltStartCompressBuffer(CmpCompressStart* start) { return Forward(start, fltStartCompressBufferCMP); }
VK_EXPORT int fltCompressBuffer(CmpCompressRecord* record) { return Forward(record, fltCompressBufferCMP); }
// Record is void* here, so the null test covers the address of the caller's handle variable and
// not the handle in it; a null handle still reaches the target.
VK_EXPORT int fltEndCompressBuffer(void** handle) { return Forward(handle, fltEndCompressBufferCMP); }
VK_EXPORT int fltComment(CmpCommentRecord* record) { return Forward(record, fltCommentCMP); }
VK_EXPORT int fltSetComment(CmpSetCommentRecord* record) { return Forward(record, fltSetCommentCMP); }
VK_EXPORT int fltGetTag(CmpTagRecord* record) { return Forward(record, fltGetTagCMP); }
VK_EXPORT int fltSetTag(CmpTagRecord* record) { return Forward(record, fltSetTagCMP); }
// The 2 exists only on the export; the target is the plain fltEnumTagsCMP, with the same record
// type as the other tag calls.
VK_EXPORT int fltEnumTags2(CmpTagRecord* record) { return Forward(record, fltEnumTagsCMP); }
VK_EXPORT int fltDeleteComment(CmpCommentRecord* record) { return Forward(record, fltDeleteCommentCMP); }
VK_EXPORT int fltDeleteTag(CmpTagRecord* record) { return Forward(record, fltDeleteTagCMP); }
VK_EXPORT int fltGetMarkers(CmpMarkerRecord* record) { return Forward(record, fltGetMarkersCMP); }
// This one leads to a TIF target, unlike its neighbours.
VK_EXPORT int fltDeletePage(CmpDeletePageRecord* record) { return Forward(record, fltDeletePageTIF); }
VK_EXPORT int fltGetExtension(CmpExtensionRecord* record) { return Forward(record, fltGetExtensionCMP); }
VK_EXPORT int fltLoadCMYKArray(CmpCmykLoadRecord* record) { return Forward(record, fltLoadCMYKArrayCMP); }
VK_EXPORT int fltSaveCMYKArray(CmpCmykSaveRecord* record) { return Forward(record, fltSaveCMYKArrayCMP); }

}  // extern "C"
