// The underline page of the restoration tests: a bar from x 10 to 190 at
// the row's baseline, letters standing on it at x 40, 100 and 150 (the last
// one narrow), and one row whose end blobs frame the page.
#ifndef ENGINE_TESTS_UNDERLINE_PAGE_H
#define ENGINE_TESTS_UNDERLINE_PAGE_H

#include <utility>
#include <vector>

#include "page_rows_support.h"
#include "row_builders.h"

struct UnderlinePage {
  TO_TEXT_BLOCK* block;
  TO_ROW* row;
  BLOBNBOX* bar;  // on the block's underline list
};

inline UnderlinePage MakeUnderlinePage(TextordFixture* f, PageBlock* page) {
  auto art = BlankArt(200, 60);
  FillArt(&art, 10, 31, 180, 3);
  for (auto l : std::vector<std::pair<int, int>>{{40, 6}, {100, 8}, {150, 3}}) FillArt(&art, l.first, 14, l.second, 17);
  TO_TEXT_BLOCK* block = page->Add(0, 0, 200, 60, 20);
  TO_ROW* row = MakeRow({BOX16(5, 30, 8, 42), BOX16(195, 30, 198, 42)});
  FlatBaseline(row, 30);
  row->x_height = 12;
  row->ascender_rise = 4;
  row->descender_drop = -5;
  block->row_list.append_element(row);
  BLOBNBOX* bar = new BLOBNBOX(ArtBlob(f, art));
  block->underline_list.append_element(bar);
  return {block, row, bar};
}

#endif
