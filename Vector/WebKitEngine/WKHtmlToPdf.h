// The engine's only road to the outside converter: an abstract converter
// with typed helpers, and its implementation over libwkhtmltox. One
// WKHtmlToPdf lives for one conversion.
#ifndef VK_WEBKITENGINE_WKHTMLTOPDF_H
#define VK_WEBKITENGINE_WKHTMLTOPDF_H

#include <cstdint>
#include <string>

#include "wkhtmltox/pdf.h"

namespace vkkwhtml {

class WKHtmlConverter {
 public:
  virtual ~WKHtmlConverter() = default;
  virtual int Init() = 0;
  virtual int Convert(const char* inputPath, const char* outputPath, int32_t outputKind, int32_t memory,
                      const char* htmlText, void** outputBlock, uint64_t* outputLength) = 0;
  virtual int SetGlobalSetting(const char* name, const char* value) = 0;
  virtual int SetObjectSetting(const char* name, const char* value) = 0;

  int SetPageSize(double width, double height);
  int SetMargins(double left, double top, double right, double bottom);
  int EnableJavascript(int flag);
  // Local files the page may read: only below these folders (the rest of
  // the machine stays out of the rendered pages).
  int AllowFolderOf(const char* path);
  // 8.5 and "in" give "8.5in"; 11 gives "11in".
  static std::string FormatLength(double value, const char* unit);
};

class WKHtmlToPdf : public WKHtmlConverter {
 public:
  WKHtmlToPdf() = default;
  ~WKHtmlToPdf() override;
  WKHtmlToPdf(const WKHtmlToPdf&) = delete;
  WKHtmlToPdf& operator=(const WKHtmlToPdf&) = delete;

  int Init() override;
  int Convert(const char* inputPath, const char* outputPath, int32_t outputKind, int32_t memory,
              const char* htmlText, void** outputBlock, uint64_t* outputLength) override;
  int SetGlobalSetting(const char* name, const char* value) override;
  int SetObjectSetting(const char* name, const char* value) override;

 private:
  wkhtmltopdf_global_settings* m_global = nullptr;
  wkhtmltopdf_object_settings* m_object = nullptr;
  wkhtmltopdf_converter* m_converter = nullptr;
};

}  // namespace vkkwhtml

#endif
