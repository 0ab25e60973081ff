/*
 * Routes the colour helpers through one atomic pointer to a function table, which starts at the
 * chart library's own functions.
 */
#include "XlsxChartSeam.h"

#include <pugixml.hpp>

#include <atomic>

#include "ChartColor.h"

namespace xlsx_chart_seam_detail {

void RgbToHsl(uint32_t color, double* hue, double* saturation, double* luminance) {
  Chart_RgbToHsl(static_cast<int32_t>(color), hue, saturation, luminance);
}

const XlsxChartColorServices kChartServices = {Chart_ReadArgbHex, RgbToHsl, Chart_HslToColor, Chart_ReadSolidColor};
std::atomic<const XlsxChartColorServices*> gServices{&kChartServices};

}  // namespace xlsx_chart_seam_detail

const XlsxChartColorServices& XlsxChartColors() { return *xlsx_chart_seam_detail::gServices.load(); }

// Only the pointer is stored, so an installed table must outlive its use. References fetched
// earlier still point to the previous table.
void XlsxChartColors_Install(const XlsxChartColorServices* services) {
  xlsx_chart_seam_detail::gServices.store(services ? services : &xlsx_chart_seam_detail::kChartServices);
}
