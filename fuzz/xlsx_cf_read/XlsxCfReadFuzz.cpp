// Outside bytes as a worksheet's XML: its conditional formats are read into
// a list as the evaluation pass takes them. Nothing may crash; no kernel
// block may outlive the case.
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "XlsxCfRead.h"
#include "XlsxModel.h"
#include "vkkrn_memory.h"

namespace xlsx_cf_read_fuzz {

constexpr size_t kCfFuzzMaxInput = 1 << 20;

void RunCfCase(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return;
  XlsxSheet sheet{};
  XlsxWorkbook workbook{};
  sheet.xml = &doc;
  std::vector<VuviVodurezeduzov::XlsxCfBlock> formats;
  const int status = XlsxSheet::ReadX14ConditionalFormats(&sheet, &workbook, &formats);
  sheet.xml = nullptr;
  if (status > 1) std::abort();
  for (const auto& format : formats)
    if (status == 1 && format.rules.empty()) std::abort();
}

}  // namespace xlsx_cf_read_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size > xlsx_cf_read_fuzz::kCfFuzzMaxInput) return 0;
  const int64_t blocks = V_GetMemoryBlockCount();
  xlsx_cf_read_fuzz::RunCfCase(data, size);
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
