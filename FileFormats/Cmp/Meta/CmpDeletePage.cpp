// fltDeletePageTIF: a page taken out of a TIFF or BigTIFF file's IFD chain,
// the file written beside and renamed over it only when complete.
#include <vector>

#include "CMP/CmpSave.h"
#include "Meta/CmpMetaRecords.h"
#include "Meta/CmpMetadata.h"
#include "TifCom/TifComIfd.h"

namespace {

int32_t DeletePage(const CmpDeletePageRecord* r) {
  if (!r || !r->FileName || !*r->FileName || r->PageNumber < 1)
    return VK_ERR_INVALID_PARAMETER;
  std::vector<uint8_t> file, edited;
  int32_t status = CmpReadWholeFile(r->FileName, &file);
  if (status != 0)
    return status;
  // JPEG and CMP files hold one page, which is the file.
  if (file.size() < 4 || !((file[0] == 'I' && file[1] == 'I') || (file[0] == 'M' && file[1] == 'M')))
    return VK_ERR_NOT_AVAILABLE;
  if ((status = TifComDeletePage(file.data(), file.size(), r->PageNumber, &edited)) != VK_SUCCESS)
    return status;
  status = CmpWriteReplacing(r->FileName, edited);
  return status == 0 ? VK_SUCCESS : status;
}

}  // namespace

int fltDeletePageTIF(CmpDeletePageRecord* record) {
  return CmpMetaGuard([&] { return DeletePage(record); });
}
