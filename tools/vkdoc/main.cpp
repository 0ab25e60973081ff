// vkdoc: the toolkit's command-line host. Describes files, renders pages and
// converts between formats through the file host (libvkfil).
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Interrupts.h"
#include "OcrCommand.h"
#include "ProtectedOffice.h"
#include "StagedOutput.h"
#include "VkdCommands.h"
#include "vkbitmap.h"
#include "vkdocwrt.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

int StatusPoll(int32_t, void*) { return vkdoc::StopSignal() ? VK_ERR_USER_ABORT : VK_SUCCESS; }

const char* FormatName(int32_t format) {
  switch (format) {
    case VK_FMT_PNG: return "PNG";
    // The JPEG plug-in's ids: Exif, CIELab fax, RGB and CMYK streams.
    case VK_FMT_JPEG: case VK_FMT_JPEG_420: case VK_FMT_JPEG_422: case 98: case 101: case 171: case 172: case 173:
    case 182: case 391: case 392: case 393: return "JPEG";
    case VK_FMT_GIF: return "GIF";
    case VK_FMT_BMP: return "BMP";
    case VK_FMT_WMF: return "Windows metafile (WMF)";
    case VK_FMT_EMF: return "Enhanced metafile (EMF)";
    case VK_FMT_PICT: return "Macintosh picture (PICT)";
    case VK_FMT_TIFF: case VK_FMT_TIFF_LZW: case VK_FMT_CCITT_G4: case VK_FMT_CCITT_G3_1D: return "TIFF";
    case VK_FMT_DOCX: return "Word document (DOCX)";
    case VK_FMT_DOC: return "Word 97-2003 document (DOC)";
    case VK_FMT_XLSX: return "Excel workbook (XLSX)";
    case VK_FMT_XLSB: return "Excel binary workbook (XLSB)";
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
    case VK_FMT_PCLXL: return "PCL XL";
    case VK_FMT_HPGL: return "HP-GL/2 plot";
    case VK_FMT_DXF: case VK_FMT_DXF_R12: return "AutoCAD drawing (DXF)";
    case VK_FMT_AFP: return "AFP document";
    case VK_FMT_AFP_SEGMENTS: return "AFP page segments";
    case VK_FMT_PTK: return "PTK print stream";
    default: return "other";
  }
}

bool IsJpeg(int32_t format) { return std::strcmp(FormatName(format), "JPEG") == 0; }

bool IsPictureFormat(int32_t format) {
  switch (format) {
    case VK_FMT_PNG: case VK_FMT_GIF: case VK_FMT_BMP:
    case VK_FMT_TIFF: case VK_FMT_TIFF_LZW: case VK_FMT_CCITT_G4: case VK_FMT_CCITT_G3_1D:
    case VK_FMT_WMF: case VK_FMT_EMF: return true;
    default: return IsJpeg(format);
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
  // An AC1012 drawing holding the page as a picture (the DXF plug-in's save).
  if (ext == "dxf") return VK_FMT_DXF;
  // Written from drawings only (the PCL plug-in's writers).
  if (ext == "plt" || ext == "hpgl") return VK_FMT_HPGL;
  if (ext == "pcl") return VK_FMT_PCL;
  return 0;
}

// Documents whose pages are read as drawings and written as drawings.
bool IsDrawingFormat(int32_t format) {
  return format == VK_FMT_DXF || format == VK_FMT_DXF_R12 || format == VK_FMT_PCL || format == VK_FMT_PCLXL ||
         format == VK_FMT_HPGL;
}

// A DXF page the plug-in wrote (it writes beside the target and renames, so
// it is not staged here): the drawing and the picture folder named after it.
void RemoveDxfPage(const std::string& target) {
  std::remove(target.c_str());
  const size_t slash = target.rfind('/'), dot = target.rfind('.');
  const bool named = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string folder = named ? target.substr(0, dot) : target + ".DIR";
  const std::string stem = folder.substr(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
  for (int i = 1; std::remove((folder + "/" + stem + "-" + std::to_string(i) + ".png").c_str()) == 0; ++i) {
  }
  rmdir(folder.c_str());
}

int Stopped() {
  std::fprintf(stderr, "vkdoc: stopped; no output written\n");
  const int signal = vkdoc::StopSignal();
  return signal ? 128 + signal : 130;
}

// detail: the host's text of the failure when another thread met it.
int Fail(int status, const char* what, const char* detail = nullptr) {
  if (status == VK_ERR_USER_ABORT || vkdoc::StopSignal()) return Stopped();
  if (!detail) detail = V_FileHostLastError();
  // The host's text already names the file when it has one.
  if (detail && *detail)
    std::fprintf(stderr, "vkdoc: %s (status %d: %s)\n", detail, status, V_StatusText(status));
  else
    std::fprintf(stderr, "vkdoc: %s: failed (status %d: %s)\n", what, status, V_StatusText(status));
  if (status == VK_ERR_PAGE_TOO_LARGE)
    std::fprintf(stderr, "vkdoc: a spreadsheet's sheets can be cut into the pages they print on: --sheet-pages printed (the default)\n");
  return 1;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VKDOC_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VKDOC_SANITIZED 1
#endif

// Ends a run whose output is complete and committed. The engine, the pages
// and the libraries' caches are then given back with the process instead of
// structure by structure, which costs a page's run several milliseconds.
// Sanitized builds tear down in full, so their leak checks still see every
// structure freed.
void EndCompletedRun() {
#ifndef VKDOC_SANITIZED
  std::fflush(nullptr);
  _exit(0);
#endif
}

// An output that is the input itself (by device and inode, whatever the
// names) is refused: replacing it would destroy the document being read.
int RefuseInputAsOutput(const vkdoc::Options& o, const std::string& target) {
  struct stat in, out;
  if (target.empty() || ::stat(o.input.c_str(), &in) != 0 || ::stat(target.c_str(), &out) != 0) return 0;
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return 0;
  std::fprintf(stderr, "vkdoc: %s is the input file; write the output under another name\n", target.c_str());
  return 1;
}

int CannotWrite(const std::string& target) {
  std::fprintf(stderr, "vkdoc: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
  return 1;
}

// Whether OUT can be created, before any page is worked on: a temporary file
// made and removed beside it. 0, or the exit code with the reason.
int CheckWritable(const std::string& target) {
  vkdoc::StagedOutput probe(target);
  return probe.Reserve() ? 0 : CannotWrite(target);
}

// "page N of M" on standard error, line by line as a log reads it: on a
// terminal, or wherever --progress asks for it.
class Progress {
 public:
  Progress(const vkdoc::Options& o, int pages) : m_on(o.progress || isatty(STDERR_FILENO)), m_pages(pages) {}
  void Page(int page) const {
    if (!m_on) return;
    std::fprintf(stderr, "page %d of %d\n", page, m_pages);
    std::fflush(stderr);
  }

 private:
  bool m_on;
  int m_pages;
};

bool NamesWorkbook(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "xlsx" || ext == "xlsm" || ext == "xlsb" || ext == "xls";
}

// A document page at --dpi larger than the host's page picture cap is
// refused before any rendering, with the limit and the resolution that fits.
int CheckResolution(const vkdoc::Options& o, const FilterFileInfo& info) {
  if (!o.dpi || !info.HasInches || IsPictureFormat(info.Format)) return 0;
  const double inches = info.PageWidthInches * info.PageHeightInches;
  const double w = info.PageWidthInches * o.dpi, h = info.PageHeightInches * o.dpi;
  if (inches <= 0 || w * h <= static_cast<double>(VK_FILEHOST_MAX_PIXELS)) return 0;
  const int fits = static_cast<int>(std::sqrt(static_cast<double>(VK_FILEHOST_MAX_PIXELS) / inches));
  std::fprintf(stderr,
               "vkdoc: %s: at %d dpi a %.2f x %.2f inch page is %.0f x %.0f pixels, more than the %lld pixels a "
               "page picture may have; use --dpi %d or less\n",
               o.input.c_str(), o.dpi, info.PageWidthInches, info.PageHeightInches, w, h,
               static_cast<long long>(VK_FILEHOST_MAX_PIXELS), fits);
  return 1;
}

// A protected Office Open XML file is named, with what is missing to read it.
int FailProtectedPackage(const vkdoc::Options& o, const vkdoc::ProtectedPackage& p) {
  if (!o.hasPassword) {
    std::fprintf(stderr,
                 "vkdoc: %s: password-protected Office Open XML document (DOCX, XLSX or PPTX); give --password to "
                 "tell which\n",
                 o.input.c_str());
  } else if (p.status != VK_SUCCESS) {
    std::fprintf(stderr, "vkdoc: %s: password-protected Office Open XML document: cannot decrypt it (status %d: %s)\n",
                 o.input.c_str(), p.status, V_StatusText(p.status));
  } else {
    std::fprintf(stderr,
                 "vkdoc: %s: password-protected %s: the plug-in for this format is not installed (status %d: %s)\n",
                 o.input.c_str(), p.format.empty() ? "Office Open XML document" : p.format.c_str(),
                 VK_ERR_NOT_AVAILABLE, V_StatusText(VK_ERR_NOT_AVAILABLE));
  }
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
  // describe false: no file information (a document's pages are then not counted).
  int Open(const vkdoc::Options& o, bool describe = true) {
    std::memset(&password, 0, sizeof password);
    password.Password = o.hasPassword ? o.password.c_str() : nullptr;
    std::memset(&status, 0, sizeof status);
    status.Callback = StatusPoll;
    V_SetSheetPageMode(o.sheetPages);
    V_SetHiddenSlides(o.hiddenSlides ? 1 : 0);
    V_SetMailMessage(o.message);
    if (o.dpi && NamesWorkbook(o.input)) {
      // A workbook's open describes its pages at the resolution they are
      // drawn at, so the plug-in keeps the parse it made for the open (the
      // sheets' parse is most of the run).
      RenderSettings settings;
      std::memset(&settings, 0, sizeof settings);
      settings.uStructSize = sizeof settings;
      V_GetRasterizeDocOptions(&settings);
      settings.XResolution = o.dpi;
      settings.YResolution = o.dpi;
      V_SetRasterizeDocOptions(&settings);
    }
    int st = V_FileHostOpenA(o.input.c_str(), &password, &status, &doc);
    if (st != VK_SUCCESS || !describe) return st;
    V_InitFileInfo(&info);
    st = V_FileHostGetInfo(doc, &info, VK_FILEINFO_SIZE);
    // A picture without a stored resolution has no real size: --dpi, a
    // paper size it matches, or 300 dpi give it one.
    if (st == VK_SUCCESS && IsPictureFormat(info.Format) && !info.HasInches)
      assumedDpi = V_DocWriterPictureResolution(info.Width, info.Height, o.dpi);
    return st;
  }
  int assumedDpi = 0;  // the resolution given to a picture that stores none
  // Open's failure as an exit code.
  int OpenFailed(const vkdoc::Options& o, int st) {
    const bool protectedPackage = st == VK_ERR_FORMAT || st == VK_ERR_NOT_AVAILABLE || st == VK_ERR_WRONG_PASSWORD ||
                                  st == VK_ERR_NO_PASSWORD;
    if (protectedPackage && !vkdoc::StopSignal()) {
      const vkdoc::ProtectedPackage p =
          vkdoc::InspectProtectedPackage(o.input, o.hasPassword ? o.password.c_str() : nullptr);
      if (p.found) return FailProtectedPackage(o, p);
    }
    return Fail(st, o.input.c_str());
  }
  // --message past the last message fails, as --page past the last page
  // does (the plug-in itself would draw the last one); 0, or the exit code.
  int CheckMessage(const vkdoc::Options& o) const {
    if (o.message <= 0) return 0;
    const bool store = info.Format == VK_FMT_PST;
    if (!store && info.Format != VK_FMT_MSG && info.Format != VK_FMT_MIME) {
      std::fprintf(stderr, "vkdoc: %s is not a mail store or message; --message does not apply\n", o.input.c_str());
      return 1;
    }
    const int count = store ? info.MessageCount : 1;
    if (o.message > count) {
      std::fprintf(stderr, "vkdoc: %s has %d message(s); there is no message %d\n", o.input.c_str(), count, o.message);
      return 1;
    }
    return 0;
  }
  // Opens the input and checks the asked page; 0, or the exit code.
  int OpenPages(const vkdoc::Options& o, int* pages) {
    const int st = Open(o);
    if (st != VK_SUCCESS) return OpenFailed(o, st);
    if (const int code = CheckMessage(o)) return code;
    *pages = info.TotalPages > 0 ? info.TotalPages : 1;
    if (o.page > *pages) {
      std::fprintf(stderr, "vkdoc: %s has %d page(s); there is no page %d\n", o.input.c_str(), *pages, o.page);
      return 1;
    }
    return CheckResolution(o, info);
  }
  // Page as a BGR bitmap; documents are rendered at --dpi when it is given.
  int LoadPage(const vkdoc::Options& o, int page, BITMAPHANDLE* bitmap) {
    const FileHostLoadRequest request = PageRequest(o, page);
    std::memset(bitmap, 0, sizeof *bitmap);
    // A picture's page carries the resolution its file stores, else the
    // assumed one, the same that info shows.
    const int st = V_FileHostLoadPage(doc, &request, bitmap);
    if (st == VK_SUCCESS && assumedDpi) bitmap->XResolution = bitmap->YResolution = assumedDpi;
    return st;
  }
  // The same page saved to path in format (BMP or PNG: written as it is drawn).
  int SavePage(const vkdoc::Options& o, int page, const std::string& path, int32_t format) {
    const FileHostLoadRequest request = PageRequest(o, page);
    return V_FileHostSavePageA(doc, &request, path.c_str(), format, assumedDpi);
  }

 private:
  static FileHostLoadRequest PageRequest(const vkdoc::Options& o, int page) {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = page;
    request.Order = VK_ORDER_BGR;
    if (o.acceptDamaged) request.RenderFlags = VK_RENDER_PDF_DAMAGED_OK;
    if (o.dpi) {
      // The host fills the record only when it carries its size.
      request.Settings.uStructSize = sizeof request.Settings;
      V_GetRasterizeDocOptions(&request.Settings);
      request.Settings.XResolution = o.dpi;
      request.Settings.YResolution = o.dpi;
    }
    return request;
  }
};

int RunInfo(const vkdoc::Options& o) {
  Session s;
  int st = s.Open(o);
  if (st != VK_SUCCESS) return s.OpenFailed(o, st);
  if (const int code = s.CheckMessage(o)) return code;
  std::printf("file:        %s\n", o.input.c_str());
  std::printf("format:      %s (%d)\n", FormatName(s.info.Format), s.info.Format);
  std::printf("pages:       %d\n", s.info.TotalPages);
  // Mail stores and messages: what --message and the attachment calls reach.
  if (s.info.Format == VK_FMT_PST || s.info.Format == VK_FMT_MSG || s.info.Format == VK_FMT_MIME) {
    if (s.info.Format == VK_FMT_PST) std::printf("messages:    %d\n", s.info.MessageCount);
    std::printf("attachments: %d\n", s.info.AttachmentCount);
  }
  std::printf("page size:   %d x %d pixels\n", s.info.Width, s.info.Height);
  std::printf("bits/pixel:  %d\n", s.info.BitsPerPixel);
  if (s.assumedDpi)
    std::printf("resolution:  %d x %d dpi (not stored in the file; assumed)\n", s.assumedDpi, s.assumedDpi);
  else
    std::printf("resolution:  %d x %d dpi\n", s.info.XResolution, s.info.YResolution);
  if (s.info.HasInches)
    std::printf("page inches: %.2f x %.2f\n", s.info.PageWidthInches, s.info.PageHeightInches);
  char compression[sizeof s.info.Compression + 1] = {0};
  std::memcpy(compression, s.info.Compression, sizeof s.info.Compression);
  if (*compression) std::printf("compression: %s\n", compression);
  // Pictures stored turned (Exif orientation): how they are to be viewed.
  if (s.info.ViewPerspective > 1) std::printf("view:        %d\n", s.info.ViewPerspective);
  MetaDataItem items[16];
  int32_t count = 0;
  st = V_FileHostGetMetaData(s.doc, items, 16, &count);
  if (st != VK_SUCCESS && st != VK_ERR_BUFFER_TOO_SMALL) return Fail(st, o.input.c_str());
  for (int32_t i = 0; i < count && i < 16; ++i) {
    const std::string label = std::string(items[i].Name) + ":";
    // Long names keep a space before their value.
    std::printf("%-13s%s%s\n", label.c_str(), label.size() >= 13 ? " " : "", items[i].Value);
  }
  return 0;
}

std::string PageFileName(const std::string& out, int page) {
  const size_t dot = out.rfind('.');
  return out.substr(0, dot) + "-" + std::to_string(page) + out.substr(dot);
}

bool IsPdfName(const std::string& name) { return vkdoc::LowerExtension(name) == "pdf"; }

// A page read on another thread, with the host's text of its failure
// (which is kept per thread).
struct LoadedPage {
  int status = VK_SUCCESS;
  BITMAPHANDLE bitmap;
  std::string error;
};

std::future<LoadedPage> LoadAhead(Session& s, const vkdoc::Options& o, int page) {
  return std::async(std::launch::async, [&s, &o, page] {
    LoadedPage loaded;
    loaded.status = s.LoadPage(o, page, &loaded.bitmap);
    if (loaded.status != VK_SUCCESS) {
      const char* error = V_FileHostLastError();
      loaded.error = error ? error : "";
      std::memset(&loaded.bitmap, 0, sizeof loaded.bitmap);
    }
    return loaded;
  });
}

// How many pages of a long run are drawn at once: one a core (at most 8),
// and no more than 256 MiB of page work in flight: a page's pixels and what
// its encoder holds beside them (a PNG's filtered rows and coded bytes), 8
// bytes a pixel. Screen pages all run at once; a 300 dpi Letter page takes
// 67 MB, so three run side by side.
int PagesInFlight(const vkdoc::Options& o, const FilterFileInfo& info, int pages) {
  const unsigned cores = std::thread::hardware_concurrency();
  int depth = cores == 0 ? 1 : static_cast<int>(cores < 8 ? cores : 8);
  double w = info.Width, h = info.Height;
  if (o.dpi && info.HasInches) w = info.PageWidthInches * o.dpi, h = info.PageHeightInches * o.dpi;
  const double bytes = std::max(1.0, w * h * 8);
  const double byMemory = static_cast<double>(256u << 20) / bytes;
  if (byMemory < depth) depth = static_cast<int>(byMemory);
  return std::max(1, std::min(depth, pages));
}

// Pages first..last read on up to `depth` threads at once and taken in
// page order: the pages in flight bound the memory.
class PageLoads {
 public:
  PageLoads(Session& s, const vkdoc::Options& o, int first, int last, int depth)
      : s_(s), o_(o), next_(first), last_(last), depth_(static_cast<size_t>(depth < 1 ? 1 : depth)) {
    Fill();
  }
  ~PageLoads() { Drop(); }
  PageLoads(const PageLoads&) = delete;
  PageLoads& operator=(const PageLoads&) = delete;

  // The next page in order, with another load started in its place.
  LoadedPage Take() {
    LoadedPage loaded = inFlight_.front().get();
    inFlight_.pop_front();
    Fill();
    return loaded;
  }
  // Waits for every page still in flight and frees it.
  void Drop() {
    for (std::future<LoadedPage>& f : inFlight_) {
      LoadedPage loaded = f.get();
      V_FreeBitmap(&loaded.bitmap);
    }
    inFlight_.clear();
  }

 private:
  void Fill() {
    while (inFlight_.size() < depth_ && next_ <= last_ && !vkdoc::StopSignal())
      inFlight_.push_back(LoadAhead(s_, o_, next_++));
  }
  Session& s_;
  const vkdoc::Options& o_;
  int next_, last_;
  size_t depth_;
  std::deque<std::future<LoadedPage>> inFlight_;
};

// The next page of the loads: -1 when it is good, else the exit code the
// run ends with (it and the pages in flight freed).
int TakePage(PageLoads& loads, const vkdoc::Options& o, LoadedPage* loaded) {
  *loaded = loads.Take();
  if (!vkdoc::StopSignal() && loaded->status == VK_SUCCESS) return -1;
  V_FreeBitmap(&loaded->bitmap);
  loads.Drop();
  if (vkdoc::StopSignal()) return Stopped();
  return Fail(loaded->status, o.input.c_str(), loaded->error.c_str());
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t block[65536];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes->insert(bytes->end(), block, block + got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Every page (or the asked one) as a page image of a PDF written through the
// document writer. Pictures stored without loss stay without loss; a failed
// or stopped conversion leaves no output behind.
int RunConvertToPdf(const vkdoc::Options& o) {
  Session s;
  int pages = 0;
  if (const int code = s.OpenPages(o, &pages)) return code;
  vkdoc::StagedOutput out(o.output);
  if (!out.Reserve()) return CannotWrite(o.output);
  int st = VK_SUCCESS;
  VKDOCWRTPDFOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.PdfOptions.Options.uStructSize = 260;
  st = V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_PDF, &options.PdfOptions.Options);
  if (st != VK_SUCCESS) return Fail(st, o.output.c_str());
  options.PdfOptions.Options.uStructSize = 260;
  options.PdfOptions.pwszCreator = const_cast<char*>("vkdoc");
  // JPEG pictures were lossy already; every other picture is kept exactly.
  options.PdfOptions.ColorImgCompression = IsJpeg(s.info.Format) ? 0 : 2;
  DocWriterContext* writer = nullptr;
  st = V_DocWriterInitA(&writer, out.Path().c_str(), DOCUMENTFORMAT_PDF, &options.PdfOptions.Options, StatusPoll,
                        nullptr);
  if (st != VK_SUCCESS) return Fail(st, o.output.c_str());
  const int first = o.page ? o.page : 1;
  const int last = o.page ? o.page : pages;
  std::vector<uint8_t> jpeg;
  if (IsJpeg(s.info.Format) && pages == 1 && !ReadWholeFile(o.input, &jpeg)) jpeg.clear();
  // The next pages are drawn while the writer codes this one.
  const Progress progress(o, pages);
  PageLoads loads(s, o, first, last, PagesInFlight(o, s.info, last - first + 1));
  for (int page = first; page <= last && st == VK_SUCCESS; ++page) {
    progress.Page(page);
    LoadedPage loaded = loads.Take();
    if (vkdoc::StopSignal()) {
      V_FreeBitmap(&loaded.bitmap);
      st = VK_ERR_USER_ABORT;
      break;
    }
    if (loaded.status != VK_SUCCESS) {
      loads.Drop();
      // Said before the writer ends, whose work would replace the host's text.
      const int code = Fail(loaded.status, o.input.c_str(), loaded.error.c_str());
      V_DocWriterFinishA(writer);
      return code;
    }
    // A JPEG picture's own data become its page: no second loss.
    if (jpeg.size() && page == 1) V_DocWriterSetPageJpeg(writer, jpeg.data(), jpeg.size());
    DOCWRTRASTERPAGE raster = {{sizeof raster, 0}, &loaded.bitmap};
    st = V_DocWriterAddRasterPage(writer, 0, &raster, nullptr);
    V_FreeBitmap(&loaded.bitmap);
  }
  loads.Drop();
  const int finish = V_DocWriterFinishA(writer);
  if (st == VK_SUCCESS) st = finish;
  if (st == VK_SUCCESS && vkdoc::StopSignal()) st = VK_ERR_USER_ABORT;
  if (st != VK_SUCCESS) return Fail(st, o.output.c_str());
  if (!out.Commit()) return CannotWrite(o.output);
  return 0;
}

bool IsJsonName(const std::string& name) { return vkdoc::LowerExtension(name) == "json"; }

// A document as document-core JSON, made by its plug-in through the file
// host; staged so that a failure leaves no file.
int RunConvertToJson(const vkdoc::Options& o) {
  Session s;
  // The file is described only when a message number is to be checked.
  const int opened = s.Open(o, o.message > 0);
  if (opened != VK_SUCCESS) return s.OpenFailed(o, opened);
  if (const int code = s.CheckMessage(o)) return code;
  vkdoc::StagedOutput out(o.output);
  if (!out.Reserve()) return CannotWrite(o.output);
  DocCoreOutputRecord record;
  std::memset(&record, 0, sizeof record);
  record.uStructSize = VK_DOCCOREOUTPUT_SIZE;
  record.OutputFile = out.Path().c_str();
  int st = V_FileHostLoadDocCore(s.doc, &record);
  if (st == VK_SUCCESS && vkdoc::StopSignal()) st = VK_ERR_USER_ABORT;
  if (st != VK_SUCCESS) return Fail(st, o.input.c_str());
  if (!out.Commit()) return CannotWrite(o.output);
  return 0;
}

bool IsPptName(const std::string& name) { return vkdoc::LowerExtension(name) == "ppt"; }

// Every page (or the one --page names) as a slide of one presentation,
// through the PPT plug-in: the first page makes it, each later one is
// appended. PNG pictures keep every page exactly. Staged, so a failed or
// stopped conversion leaves no output behind.
int RunConvertToPpt(const vkdoc::Options& o) {
  Session s;
  int pages = 0;
  if (const int code = s.OpenPages(o, &pages)) return code;
  vkdoc::StagedOutput out(o.output);
  if (!out.Reserve()) return CannotWrite(o.output);
  const int first = o.page ? o.page : 1;
  const int last = o.page ? o.page : pages;
  const Progress progress(o, pages);
  // The next pages are drawn while this one is saved.
  PageLoads loads(s, o, first, last, PagesInFlight(o, s.info, last - first + 1));
  for (int page = first; page <= last; ++page) {
    progress.Page(page);
    LoadedPage loaded;
    if (const int code = TakePage(loads, o, &loaded); code >= 0) return code;
    FilterSaveOptions options;
    std::memset(&options, 0, sizeof options);
    options.uStructSize = sizeof options;
    options.PageNumber = page - first + 1;
    const int st = V_SaveBitmapA(out.Path().c_str(), &loaded.bitmap, VK_FMT_PPT_PNG, 0, 0, &options);
    V_FreeBitmap(&loaded.bitmap);
    if (st != VK_SUCCESS) {
      loads.Drop();
      return Fail(st, o.output.c_str());
    }
  }
  if (vkdoc::StopSignal()) return Stopped();
  if (!out.Commit()) return CannotWrite(o.output);
  return 0;
}

// Pages first..last, each written by write(page, path, target) (0 or the
// exit code of its failure), up to `depth` pages at once on threads of
// their own (write must then be safe to run side by side). Every page file
// is staged and they all appear together once every page is written, none
// when one fails; DXF pages (direct) keep the picture folder named after
// them, so are written in place, one at a time.
template <typename Write>
int WritePages(const vkdoc::Options& o, int pages, bool all, bool direct, int depth, Write&& write) {
  const int first = o.page ? o.page : 1;
  const int last = all ? pages : first;
  if (direct) depth = 1;
  const Progress progress(o, pages);
  std::vector<std::unique_ptr<vkdoc::StagedOutput>> outputs;
  std::vector<std::string> drawings;
  struct Running {
    int page;
    std::string target;
    std::future<int> code;
  };
  std::deque<Running> running;
  auto finish = [&](int code) {
    for (Running& r : running) r.code.wait();
    running.clear();
    for (const std::string& d : drawings) RemoveDxfPage(d);
    return code;
  };
  int next = first;
  // Starts the next page; 0, or the exit code when its output cannot be made.
  auto start = [&]() -> int {
    const int page = next++;
    const std::string target = all ? PageFileName(o.output, page) : o.output;
    if (const int code = RefuseInputAsOutput(o, target)) return code;
    std::string path = target;
    if (!direct) {
      outputs.push_back(std::make_unique<vkdoc::StagedOutput>(target));
      if (!outputs.back()->Reserve()) return CannotWrite(target);
      path = outputs.back()->Path();
    }
    if (depth == 1) {
      std::promise<int> done;
      done.set_value(write(page, path, target));
      running.push_back({page, target, done.get_future()});
    } else {
      running.push_back({page, target, std::async(std::launch::async, [&write, page, path, target] {
                           return write(page, path, target);
                         })});
    }
    return 0;
  };
  while (next <= last || !running.empty()) {
    while (next <= last && static_cast<int>(running.size()) < depth && !vkdoc::StopSignal())
      if (const int code = start()) return finish(code);
    if (vkdoc::StopSignal() || running.empty()) return finish(Stopped());
    Running done = std::move(running.front());
    running.pop_front();
    const int code = done.code.get();
    if (code != 0) return finish(code);
    progress.Page(done.page);
    if (direct) drawings.push_back(done.target);
  }
  if (vkdoc::StopSignal()) return finish(Stopped());
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]->Commit()) continue;
    const int code = CannotWrite(outputs[i]->Target());
    for (size_t k = 0; k < i; ++k) std::remove(outputs[k]->Target().c_str());
    return code;
  }
  return 0;
}

// A drawing's pages (DXF layouts, PCL or HP-GL/2 pages) read as drawings and
// written by the plug-in owning the output's format.
int ConvertDrawings(const vkdoc::Options& o, Session& s, int32_t format, int pages) {
  if (format == VK_FMT_DXF && o.dxfVersion == 12) format = VK_FMT_DXF_R12;
  const bool direct = format == VK_FMT_DXF || format == VK_FMT_DXF_R12;
  return WritePages(o, pages, o.page == 0, direct, 1, [&](int page, const std::string& path, const std::string& target) {
    void* drawing = nullptr;
    int st = V_FileHostLoadVector(s.doc, page, &drawing);
    if (st != VK_SUCCESS) return Fail(st, o.input.c_str());
    st = V_FileHostSaveVectorA(path.c_str(), drawing, format);
    V_FileHostFreeVector(drawing);
    // The plot writer refuses pages it would write without their pictures or text.
    if (st == VK_ERR_NOT_AVAILABLE && format == VK_FMT_HPGL) {
      std::fprintf(stderr, "vkdoc: %s: page %d holds pictures or text that an HP-GL/2 plot cannot carry; nothing written\n",
                   target.c_str(), page);
      return 1;
    }
    return st == VK_SUCCESS ? 0 : Fail(st, target.c_str());
  });
}

int RunRenderOrConvert(const vkdoc::Options& o) {
  if (o.command == "convert" && IsPdfName(o.output)) return RunConvertToPdf(o);
  if (o.command == "convert" && IsJsonName(o.output)) return RunConvertToJson(o);
  if (o.command == "convert" && IsPptName(o.output)) return RunConvertToPpt(o);
  const int32_t format = FormatForOutput(o.output);
  if (!format) {
    const std::string ext = vkdoc::LowerExtension(o.output);
    if (o.command == "render" && (ext == "pdf" || ext == "json" || ext == "ppt"))
      std::fprintf(stderr, "vkdoc: render writes one page as a picture (.png, .jpg, .tif, .bmp, .gif or .dxf); "
                           "to write '%s', use vkdoc convert\n", o.output.c_str());
    else
      std::fprintf(stderr, "vkdoc: cannot tell the output format from '%s' (use .png, .jpg, .tif, .bmp or .gif; convert also .pdf, .json, .ppt, .dxf, .plt and .pcl)\n",
                   o.output.c_str());
    return 2;
  }
  Session s;
  int pages = 0;
  if (const int code = s.OpenPages(o, &pages)) return code;
  const bool drawingOut = format == VK_FMT_DXF || format == VK_FMT_HPGL || format == VK_FMT_PCL;
  if (o.command == "convert" && drawingOut && IsDrawingFormat(s.info.Format)) return ConvertDrawings(o, s, format, pages);
  if (format == VK_FMT_HPGL || format == VK_FMT_PCL) {
    std::fprintf(stderr, "vkdoc: %s is written from drawings (DXF, PCL or HP-GL/2 input); %s is not one\n",
                 o.output.c_str(), o.input.c_str());
    return 2;
  }
  // One naming rule whatever the page count: convert numbers every page.
  const bool all = o.command == "convert" && o.page == 0;
  // Pictures are drawn and written on several pages at once.
  const int depth = all ? PagesInFlight(o, s.info, pages) : 1;
  return WritePages(o, pages, all, format == VK_FMT_DXF, depth, [&](int page, const std::string& path, const std::string& target) {
    if (format == VK_FMT_BMP || format == VK_FMT_PNG) {
      const int st = s.SavePage(o, page, path, format);
      return st == VK_SUCCESS ? 0 : Fail(st, target.c_str());
    }
    BITMAPHANDLE bitmap;
    int st = s.LoadPage(o, page, &bitmap);
    if (st == VK_SUCCESS) {
      // A JPEG's quality factor: the tables scaled by F / 50 (15 is cjpeg's 85).
      const int32_t quality = format == VK_FMT_JPEG ? (o.quality >= 0 ? o.quality : 15) : 0;
      FilterSaveOptions lossless;
      std::memset(&lossless, 0, sizeof lossless);
      lossless.uStructSize = sizeof lossless;
      lossless.Flags = VK_SO_JPEG_LOSSLESS;
      st = V_SaveBitmapA(path.c_str(), &bitmap, format, 0, quality, format == VK_FMT_JPEG && quality == 0 ? &lossless : nullptr);
      V_FreeBitmap(&bitmap);
    }
    return st == VK_SUCCESS ? 0 : Fail(st, target.c_str());
  });
}

// Every page (or the one --page names) recognised and saved in OUT's
// format; a failure leaves no output file.
int RunOcr(const vkdoc::Options& o) {
  const int format = vkdoc::OcrFormatForOutput(o.output);
  if (format < 0) {
    std::fprintf(stderr, "vkdoc: cannot tell the output format from '%s' (ocr writes %s)\n", o.output.c_str(),
                 vkdoc::OcrFormatList());
    return 2;
  }
  Session s;
  int pages = 0;
  if (const int code = s.OpenPages(o, &pages)) return code;
  // Said before any page is recognised, not after the work.
  if (const int code = CheckWritable(o.output)) return code;
  const int first = o.page ? o.page : 1, last = o.page ? o.page : pages;
  const Progress progress(o, pages);
  // The first page is read while the engine starts, each next one while
  // the one before is recognised.
  // One page ahead: recognition takes the cores.
  PageLoads loads(s, o, first, last, 1);
  vkdoc::OcrSession ocr;
  int st = ocr.Start();
  if (st != VK_SUCCESS) {
    loads.Drop();
    return Fail(st, "OCR engine");
  }
  for (int page = first; page <= last; ++page) {
    progress.Page(page);
    LoadedPage loaded;
    if (const int code = TakePage(loads, o, &loaded); code >= 0) return code;
    std::string note;
    st = ocr.AddPage(loaded.bitmap, &note);
    if (st != VK_SUCCESS) {
      loads.Drop();
      return Fail(st, o.input.c_str());
    }
    if (!note.empty()) std::fprintf(stderr, "vkdoc: %s: page %d: %s\n", o.input.c_str(), page, note.c_str());
  }
  if (vkdoc::StopSignal()) return Stopped();
  // The writer saves under a new name beside OUT and replaces OUT only once
  // complete; the document keeps OUT's own name (an HTML page's title).
  st = ocr.Save(o.output, format);
  if (st != VK_SUCCESS) return Fail(st, o.output.c_str());
  EndCompletedRun();
  return 0;
}

int RunVkd(const vkdoc::Options& o, const DOCWRTVKDFILEINFO& info) {
  if (o.command == "info") return vkdoc::RunVkdInfo(o, info);
  if (o.command == "convert") return vkdoc::RunVkdConvert(o, info, StatusPoll);
  std::fprintf(stderr, "vkdoc: %s is an intermediate OCR document; convert it to PDF instead\n", o.input.c_str());
  return 2;
}

// Only regular files that can be read are opened: a FIFO or a device would
// block or never end, and a folder is not a document. 0, or the exit code.
int CheckInput(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) != 0)) {
    std::fprintf(stderr, "vkdoc: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  if (S_ISREG(st.st_mode)) return 0;
  std::fprintf(stderr, "vkdoc: %s is %s, not a regular file\n", path.c_str(),
               S_ISDIR(st.st_mode) ? "a directory" : S_ISFIFO(st.st_mode) ? "a pipe (FIFO)" : "a device or socket");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Page-sized buffers go back to the system when freed. With glibc's
  // moving threshold a freed page image raises it, later pages and masks
  // come from the heap and stay there, and the peak grows by each.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // The smaller blocks a page's stages free are kept for the next stage
  // rather than handed back and faulted in again a page at a time (a grey
  // A4 page: about a fifth fewer faults, 5 MB more at the peak).
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
  vkdoc::Options options;
  const std::string error = vkdoc::ParseCommandLine(argc, argv, options);
  if (!error.empty()) {
    std::fprintf(stderr, "vkdoc: %s\nsee 'vkdoc --help' for the commands and options\n", error.c_str());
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
  vkdoc::InstallStopHandlers();
  if (const int code = CheckInput(options.input)) return code;
  if (const int code = RefuseInputAsOutput(options, options.output)) return code;
  DOCWRTVKDFILEINFO vkd;
  int code;
  if (vkdoc::ReadVkdInfo(options.input, &vkd)) {
    code = RunVkd(options, vkd);
  } else if (vkdoc::LowerExtension(options.input) == "vkd") {
    std::fprintf(stderr, "vkdoc: %s is not a readable intermediate OCR document\n", options.input.c_str());
    code = 1;
  } else {
    code = options.command == "info" ? RunInfo(options)
           : options.command == "ocr" ? RunOcr(options)
                                      : RunRenderOrConvert(options);
  }
  V_FileHostShutdown();
  return code;
}
