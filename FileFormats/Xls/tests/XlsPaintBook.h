// A workbook file loaded for painting as fltLoad would: a measuring engine,
// 96 dpi, the given layout mode (2: the sheets cut into pages).
#ifndef VK_XLS_TESTS_XLS_PAINT_BOOK_H
#define VK_XLS_TESTS_XLS_PAINT_BOOK_H

#include <cstdio>
#include <string>

#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "vkdrw.h"
#include "vkfil.h"

struct XlsPaintBook {
  explicit XlsPaintBook(const std::string& path, int32_t layoutMode = 0) {
    io.Start();
    wb.redirect = &io;
    std::snprintf(wb.fileName, sizeof wb.fileName, "%s", path.c_str());
    V_Drw_Create(V_Drw_GetDefaultEngine(), &wb.engine);
    wb.passwords = &source;
    wb.layoutMode = layoutMode;
    status = wb.Load();
  }
  ~XlsPaintBook() {
    wb.FreeModel();
    if (wb.engine) V_Drw_Destroy(wb.engine);
  }
  XlsPaintBook(const XlsPaintBook&) = delete;
  XlsPaintBook& operator=(const XlsPaintBook&) = delete;
  MultiRedirectIO io;
  PasswordSource source{};
  XlsWorkbook wb;
  int status = 0;
};

#endif
