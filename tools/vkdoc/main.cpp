// vkdoc: the toolkit's command-line host. Describes files, renders pages and
// converts between formats through the file host (libvkfil).
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "CommandLine.h"
#include "VkdCommands.h"
#include "vkbitmap.h"
#include "vkdocwrt.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

int StatusPoll(int32_t, void*) { return g_interrupted ? VK_ERR_USER_ABORT : VK_SUCCESS; }

const char* FormatName(int32_t format) {
  switch (format) {
    case VK_FMT_PNG: return "PNG";
    case VK_FMT_JPEG: case VK_FMT_JPEG_420: case VK_FMT_JPEG_422: return "JPEG";
    case VK_FMT_GIF: return "GIF";
    case VK_FMT_BMP: return "BMP";
    case VK_FMT_TIFF: case VK_FMT_TIFF_LZW: case VK_FMT_CCITT_G4: case VK_FMT_CCITT_G3_1D: return "TIFF";
    case VK_FMT_DOCX: return "Word document (DOCX)";
    case VK_FMT_DOC: return "Word 97-2003 document (DOC)";
    case VK_FMT_XLSX: return "Excel workbook (XLSX)";
    case VK_FMT_XLS: return "Excel 97-2003 workbook (XLS)";
    case VK_FMT_PPTX: return "PowerPoint presentation (PPTX)";
    case VK_FMT_PPT: return "PowerPoint 97-2003 presentation (PPT)";
    case VK_FMT_RTF: return "Rich Text (RTF)";
    case VK_FMT_TEXT: return "Text";
    case VK_FMT_CSV: return "CSV";
    case VK_FMT_HTML: return "HTML";
    case VK_FMT_EPUB: return "EPUB";
    case VK_FMT_MOBI: return "MOBI";
    case VK_FMT_PDF: return "PDF";
    case VK_FMT_PST: return "Outlook mail store";
    case VK_FMT_MSG: return "Outlook message";
    case VK_FMT_MIME: return "Mail message";
    case VK_FMT_PCL: return "PCL";
    default: return "other";
  }
}

// Save format from the output name's extension; 0 when unknown.
int32_t FormatForOutput(const std::string& name) {
  const std::string ext = vkdoc::LowerExtension(name);
  if (ext == "png") return VK_FMT_PNG;
  if (ext == "jpg" || ext == "jpeg") return VK_FMT_JPEG;
  if (ext == "tif" || ext == "tiff") return VK_FMT_TIFF;
  if (ext == "bmp") return VK_FMT_BMP;
  if (ext == "gif") return VK_FMT_GIF;
  return 0;
}

int Fail(int status, const char* what) {
  const char* detail = V_FileHostLastError();
  if (status == VK_ERR_USER_ABORT) {
    std::fprintf(stderr, "vkdoc: cancelled\n");
    return 130;
  }
  // The host's text already names the file when it has one.
  if (detail && *detail)
    std::fprintf(stderr, "vkdoc: %s (status %d: %s)\n", detail, status, V_StatusText(status));
  else
    std::fprintf(stderr, "vkdoc: %s: failed (status %d: %s)\n", what, status, V_StatusText(status));
  return 1;
}

struct Session {
  VkFileHostDocument* doc = nullptr;
  PasswordSource password{};
  StatusCallbackRecord status{};
  FilterFileInfo info{};
  ~Session() {
    if (doc) V_FileHostClose(doc);
  }
  int Open(const vkdoc::Options& o) {
    std::memset(&password, 0, sizeof password);
    password.Password = o.hasPassword ? o.password.c_str() : nullptr;
    std::memset(&status, 0, sizeof status);
    status.Callback = StatusPoll;
    int st = V_FileHostOpenA(o.input.c_str(), &password, &status, &doc);
    if (st != VK_SUCCESS) return st;
    V_InitFileInfo(&info);
    return V_FileHostGetInfo(doc, &info, VK_FILEINFO_SIZE);
  }
  // Opens the input and checks the asked page; 0, or the exit code.
  int OpenPages(const vkdoc::Options& o, int* pages) {
    const int st = Open(o);
    if (st != VK_SUCCESS) return Fail(st, o.input.c_str());
    *pages = info.TotalPages > 0 ? info.TotalPages : 1;
    if (o.page > *pages) {
      std::fprintf(stderr, "vkdoc: %s has %d page(s); there is no page %d\n", o.input.c_str(), *pages, o.page);
      return 1;
    }
    return 0;
  }
  // Page as a BGR bitmap; documents are rendered at --dpi when it is given.
  int LoadPage(const vkdoc::Options& o, int page, BITMAPHANDLE* bitmap) {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = page;
    request.Order = VK_ORDER_BGR;
    if (o.dpi) {
      V_GetRasterizeDocOptions(&request.Settings);
      request.Settings.XResolution = o.dpi;
      request.Settings.YResolution = o.dpi;
    }
    std::memset(bitmap, 0, sizeof *bitmap);
    return V_FileHostLoadPage(doc, &request, bitmap);
  }
};

int RunInfo(const vkdoc::Options& o) {
  Session s;
  int st = s.Open(o);
  if (st != VK_SUCCESS) return Fail(st, o.input.c_str());
  std::printf("file:        %s\n", o.input.c_str());
  std::printf("format:      %s (%d)\n", FormatName(s.info.Format), s.info.Format);
  std::printf("pages:       %d\n", s.info.TotalPages);
  std::printf("page size:   %d x %d pixels\n", s.info.Width, s.info.Height);
  std::printf("bits/pixel:  %d\n", s.info.BitsPerPixel);
  std::printf("resolution:  %d x %d dpi\n", s.info.XResolution, s.info.YResolution);
  if (s.info.HasInches)
    std::printf("page inches: %.2f x %.2f\n", s.info.PageWidthInches, s.info.PageHeightInches);
  char compression[sizeof s.info.Compression + 1] = {0};
  std::memcpy(compression, s.info.Compression, sizeof s.info.Compression);
  if (*compression) std::printf("compression: %s\n", compression);
  MetaDataItem items[16];
  int32_t count = 0;
  st = V_FileHostGetMetaData(s.doc, items, 16, &count);
  if (st != VK_SUCCESS && st != VK_ERR_BUFFER_TOO_SMALL) return Fail(st, o.input.c_str());
  for (int32_t i = 0; i < count && i < 16; ++i) {
    const std::string label = std::string(items[i].Name) + ":";
    std::printf("%-13s%s\n", label.c_str(), items[i].Value);
  }
  return 0;
}

std::string PageFileName(const std::string& out, int page) {
  const size_t dot = out.rfind('.');
  return out.substr(0, dot) + "-" + std::to_string(page) + out.substr(dot);
}

bool IsPdfName(const std::string& name) { return vkdoc::LowerExtension(name) == "pdf"; }

// Every page (or the asked one) as a page image of a PDF written through the
// document writer. A failed conversion leaves no output behind.
int RunConvertToPdf(const vkdoc::Options& o) {
  Session s;
  int pages = 0;
  if (const int code = s.OpenPages(o, &pages)) return code;
  int st = VK_SUCCESS;
  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.PdfOptions.Options.uStructSize = 260;
  st = V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options);
  if (st != VK_SUCCESS) return Fail(st, o.output.c_str());
  options.PdfOptions.Options.uStructSize = 260;
  options.PdfOptions.pwszCreator = const_cast<char*>("vkdoc");
  DocWriterContext* writer = nullptr;
  st = V_DocWriterInitA(&writer, o.output.c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options, StatusPoll,
                        nullptr);
  if (st != VK_SUCCESS) return Fail(st, o.output.c_str());
  const int first = o.page ? o.page : 1;
  const int last = o.page ? o.page : pages;
  for (int page = first; page <= last && st == VK_SUCCESS; ++page) {
    BITMAPHANDLE bitmap;
    st = s.LoadPage(o, page, &bitmap);
    if (st != VK_SUCCESS) break;
    // Pictures without a resolution are taken at 96 dpi.
    if (bitmap.XResolution <= 0) bitmap.XResolution = 96;
    if (bitmap.YResolution <= 0) bitmap.YResolution = 96;
    DOCWRTRASTERPAGE raster = {{sizeof raster, 0}, &bitmap};
    st = V_DocWriterAddRasterPage(writer, 0, &raster, nullptr);
    V_FreeBitmap(&bitmap);
  }
  const int finish = V_DocWriterFinishA(writer);
  if (st == VK_SUCCESS) st = finish;
  if (st != VK_SUCCESS) {
    std::remove(o.output.c_str());
    return Fail(st, o.output.c_str());
  }
  return 0;
}

int RunRenderOrConvert(const vkdoc::Options& o) {
  if (o.command == "convert" && IsPdfName(o.output)) return RunConvertToPdf(o);
  const int32_t format = FormatForOutput(o.output);
  if (!format) {
    std::fprintf(stderr, "vkdoc: cannot tell the output format from '%s' (use .png, .jpg, .tif, .bmp or .gif; convert also .pdf)\n",
                 o.output.c_str());
    return 2;
  }
  Session s;
  int pages = 0;
  if (const int code = s.OpenPages(o, &pages)) return code;
  int st = VK_SUCCESS;
  const bool all = o.command == "convert" && o.page == 0 && pages > 1;
  const int first = o.page ? o.page : 1;
  const int last = all ? pages : first;
  const bool terminal = isatty(STDERR_FILENO);
  for (int page = first; page <= last; ++page) {
    const std::string target = all ? PageFileName(o.output, page) : o.output;
    if (terminal) std::fprintf(stderr, "page %d/%d -> %s ...", page, pages, target.c_str()), std::fflush(stderr);
    BITMAPHANDLE bitmap;
    st = s.LoadPage(o, page, &bitmap);
    if (st == VK_SUCCESS) {
      st = V_SaveBitmapA(target.c_str(), &bitmap, format, 0, 0, nullptr);
      V_FreeBitmap(&bitmap);
    }
    if (terminal) std::fprintf(stderr, st == VK_SUCCESS ? " done\n" : " failed\n");
    if (st != VK_SUCCESS) return Fail(st, target.c_str());
  }
  return 0;
}

int RunVkd(const vkdoc::Options& o, const DOCWRTVKDFILEINFO& info) {
  if (o.command == "info") return vkdoc::RunVkdInfo(o, info);
  if (o.command == "convert") return vkdoc::RunVkdConvert(o, info, StatusPoll);
  std::fprintf(stderr, "vkdoc: %s is an intermediate OCR document; convert it to PDF instead\n", o.input.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vkdoc::Options options;
  const std::string error = vkdoc::ParseCommandLine(argc, argv, options);
  if (!error.empty()) {
    std::fprintf(stderr, "vkdoc: %s\n%s", error.c_str(), vkdoc::UsageText());
    return 2;
  }
  if (options.command == "version") {
    std::printf("vkdoc 0.2 (file host libvkfil)\n");
    return 0;
  }
  if (options.command == "help") {
    std::fputs(vkdoc::UsageText(), stdout);
    return 0;
  }
  std::signal(SIGINT, OnInterrupt);
  DOCWRTVKDFILEINFO vkd;
  int code;
  if (vkdoc::ReadVkdInfo(options.input, &vkd)) {
    code = RunVkd(options, vkd);
  } else if (vkdoc::LowerExtension(options.input) == "vkd") {
    std::fprintf(stderr, "vkdoc: %s is not a readable intermediate OCR document\n", options.input.c_str());
    code = 1;
  } else {
    code = options.command == "info" ? RunInfo(options) : RunRenderOrConvert(options);
  }
  V_FileHostShutdown();
  return code;
}
