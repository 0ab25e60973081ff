// Support of the drawing-object tests: a fixture workbook loaded as the
// plug-in loads it, LibreOffice's conversions of a fixture into a scratch
// folder, and a white page to draw on.
#ifndef VK_XLS_VIWER_TEST_SUPPORT_H
#define VK_XLS_VIWER_TEST_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "CfbTestSupport.h"
#include "ChartDrawTestSupport.h"
#include "DrawObjects.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "vkfil.h"

inline std::string XlsViwerSource(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

// A fixture of fixtures/ loaded, measuring texts on its own engine.
struct XlsViwerBook {
  explicit XlsViwerBook(const std::string& fixture) : measure(8, 8) {
    io.Start();
    wb.redirect = &io;
    wb.passwords = &passwords;
    std::snprintf(wb.fileName, sizeof wb.fileName, "%s", XlsViwerSource("fixtures/" + fixture).c_str());
    wb.engine = measure.engine();
    status = wb.Load();
  }
  ~XlsViwerBook() {
    wb.engine = nullptr;
    wb.FreeModel();
  }
  XlsViwerBook(const XlsViwerBook&) = delete;
  XlsViwerBook& operator=(const XlsViwerBook&) = delete;
  MultiRedirectIO io;
  PasswordSource passwords{};
  ChartTestCanvas measure;
  XlsWorkbook wb;
  int status = 0;
};

// LibreOffice converts fixtures/<fixture> to each format (pdf, xlsx) in a new
// scratch folder, then the shell command `then` runs there; the folder, or
// an empty text when a step failed.
inline std::string XlsViwerLibreOffice(const std::string& fixture, const char* const* formats, int count,
                                       const std::string& then, const std::string& scratch) {
  const std::string dir = TempPath(scratch);
  std::string command = "mkdir -p '" + dir + "' && cd '" + dir + "'";
  for (int i = 0; i < count; ++i)
    command += " && soffice --headless --norestore -env:UserInstallation=file://" + dir + "/profile --convert-to " +
               formats[i] + " --outdir . '" + XlsViwerSource("fixtures/" + fixture) + "' > /dev/null 2>&1";
  if (!then.empty()) command += " && " + then;
  return std::system(command.c_str()) == 0 ? dir : std::string();
}

inline void XlsViwerRemove(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

inline void XlsViwerPaintWhite(ChartTestCanvas* canvas) {
  vkdrw::Brush* white = nullptr;
  DrawObjs_MakeBrush(canvas->engine(), 0xFFFFFFFFu, 0, 0, &white);
  DrawObjs_Rectangle(canvas->engine(), nullptr, white, 0, 0, canvas->width(), canvas->height());
  DrawObjs_DisposeIfSet(canvas->engine(), white);
}

#endif
