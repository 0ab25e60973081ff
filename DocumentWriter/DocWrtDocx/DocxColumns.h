// Pages whose recognised blocks stand side by side: written as a section of
// text columns, so that readers lay the columns out beside each other
// instead of one under the other.
#ifndef VK_DOCWRTDOCX_DOCXCOLUMNS_H
#define VK_DOCWRTDOCX_DOCXCOLUMNS_H

#include <cstdint>
#include <vector>

#include "DocWrt/TxtOrg.h"

namespace vkdocx {

// Items [begin, end) of the organised list: one recognised block.
struct DocxItemRange {
  uint32_t begin = 0, end = 0;
};

struct DocxColumnPlan {
  std::vector<DocxItemRange> before;                // blocks across the columns, above them
  std::vector<std::vector<DocxItemRange>> columns;  // each column's blocks, left to right
  std::vector<DocxItemRange> after;                 // blocks across the columns, below them
  std::vector<double> starts;                       // left edge of each column, points
  std::vector<double> widths, spaces;               // points; one space fewer than widths
};

// The plan of an organised page (the organiser and copies of its items,
// sorted by block, in points) for a text area from left to right (points);
// false when its blocks do not stand side by side or make no clean columns.
bool PlanColumns(const TxtOrg& org, const std::vector<TxtOrgItem>& items, int yResolution, double left,
                 double right, DocxColumnPlan* plan);

}  // namespace vkdocx

#endif
