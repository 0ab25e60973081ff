#include "HostDocument.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "BitmapBridge.h"
#include "HostError.h"
#include "HostOptions.h"
#include "HostServices.h"
#include "ImageCodecs.h"
#include "RowSink.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"
#include "vkvkrn.h"

namespace vkfil {
namespace {

constexpr size_t kSampleBytes = 64 * 1024;
constexpr size_t kCompoundScanBytes = 8 * 1024 * 1024;
constexpr int kMaxNesting = 8;

int ReadSample(VKRHANDLE h, FileSample& s) {
  const int64_t size = V_RedirectedSeek(h, 0, VK_SEEK_END);
  if (size < 0 || V_RedirectedSeek(h, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_SEEK;
  auto readAt = [&](int64_t at, size_t n, std::vector<uint8_t>& out) -> int {
    out.resize(n);
    if (V_RedirectedSeek(h, at, VK_SEEK_SET) != at) return VK_ERR_FILE_SEEK;
    size_t done = 0;
    while (done < n) {
      const int64_t got = V_RedirectedReadBig(h, out.data() + done, static_cast<int64_t>(n - done));
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    out.resize(done);
    return VK_SUCCESS;
  };
  const size_t total = static_cast<size_t>(size);
  int st = readAt(0, std::min(total, kSampleBytes), s.head);
  if (st == VK_SUCCESS && total > kSampleBytes)
    st = readAt(static_cast<int64_t>(total - std::min(total - kSampleBytes, kSampleBytes)),
                std::min(total - kSampleBytes, kSampleBytes), s.tail);
  // Compound files keep their stream names in directory sectors anywhere.
  static const uint8_t kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (st == VK_SUCCESS && s.head.size() >= 8 && std::memcmp(s.head.data(), kOle, 8) == 0)
    st = readAt(0, std::min(total, kCompoundScanBytes), s.whole);
  V_RedirectedSeek(h, 0, VK_SEEK_SET);
  return st;
}

// A PDF or zip package cut short shows it at its end: no "%%EOF" in the
// last 1024 bytes, no end-of-central-directory record in the last 64 KiB.
const char* VisibleDamage(const FileSample& s) {
  // A tail shorter than the sample joins the head: together the whole file.
  std::vector<uint8_t> end = s.tail;
  if (end.size() < kSampleBytes) end.insert(end.begin(), s.head.begin(), s.head.end());
  auto endHolds = [&](const char* text, size_t length, size_t window) {
    const size_t from = end.size() > window ? end.size() - window : 0;
    return std::search(end.begin() + static_cast<std::ptrdiff_t>(from), end.end(), text, text + length) != end.end();
  };
  const auto startsWith = [&](const char* text, size_t length) {
    return s.head.size() >= length && std::memcmp(s.head.data(), text, length) == 0;
  };
  if (startsWith("%PDF-", 5) && !endHolds("%%EOF", 5, 1024))
    return "it is cut short (no end-of-file marker at its end)";
  if (startsWith("PK\x03\x04", 4) && !endHolds("PK\x05\x06", 4, 65557))
    return "it is cut short (no zip directory at its end)";
  return "";
}

// Wraps the caller's password source: the decrypter asks again while the
// password is wrong, so an answer that never changes must end the loop.
struct PasswordBridge {
  PasswordSource record;
  PasswordSource* caller = nullptr;
  int attempts = 0;
  static int Ask(const char* fileName, char** text, void* user) {
    auto* self = static_cast<PasswordBridge*>(user);
    if (!self || !text) return VK_ERR_INVALID_PARAMETER;
    // No more answers: the password given (or answered) was wrong; with
    // none given at all, one is needed.
    if (!self->caller || !self->caller->Callback) {
      const bool given = self->caller && self->caller->Password && *self->caller->Password;
      return given ? VK_ERR_WRONG_PASSWORD : VK_ERR_NO_PASSWORD;
    }
    if (++self->attempts > kMaxPasswordAttempts) return VK_ERR_WRONG_PASSWORD;
    return self->caller->Callback(fileName, text, self->caller->UserData);
  }
  void Bind(PasswordSource* source) {
    std::memset(&record, 0, sizeof record);
    caller = source;
    attempts = 0;
    record.Password = source ? source->Password : nullptr;
    record.Callback = Ask;
    record.UserData = this;
  }
  static constexpr int kMaxPasswordAttempts = 3;
};

}  // namespace

int PollStatus(const StatusCallbackRecord* status) {
  if (!status || !status->Callback) return VK_SUCCESS;
  return status->Callback(0, status->UserData);
}

HostDocument::HostDocument() : m_slot(0) { V_InitFileInfo(&m_info); }

HostDocument::~HostDocument() {
  // Blocks go back to their owners before the file closes.
  m_slot.Release();
}

int HostDocument::Open(const char* path, const OpenParams& params, std::unique_ptr<HostDocument>& out) {
  if (!path || !*path) return HostError(VK_ERR_INVALID_PARAMETER, "no file name");
  // Nested requests re-enter here; a file that nests itself must not
  // exhaust the stack.
  thread_local int depth = 0;
  if (depth >= kMaxNesting) return HostError(VK_ERR_FORMAT, "%s: nested documents too deep", path);
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } nesting;
  std::unique_ptr<HostDocument> doc(new HostDocument());
  doc->m_path = path;
  doc->m_sheetFlags = ThreadSheetRenderFlags();
  // The caller's message is the outer document's: a body a store hands
  // back to the host is a document of its own.
  doc->m_message = depth == 1 ? ThreadMailMessage() : 0;
  doc->m_slides.Flags = params.slideFlags;
  int st = PollStatus(params.status);
  if (st != VK_SUCCESS) return HostError(st, "cancelled");
  st = doc->m_file.OpenRead(path);
  if (st != VK_SUCCESS) return HostError(st, "cannot open %s", path);
  FileSample sample;
  st = ReadSample(doc->m_file.Handle(), sample);
  if (st != VK_SUCCESS) return HostError(st, "cannot read %s", path);
  if (sample.head.empty()) return HostError(VK_ERR_FORMAT, "%s is empty", path);
  doc->m_damage = VisibleDamage(sample);
  const std::string ext = LowerExtension(path);
  const Codec codec = DetectCodec(sample.head.data(), sample.head.size());
  const bool imageBytes = codec != Codec::None;
  // The JPEG plug-in's own ids (Exif, RGB, CMYK) name JPEG files too.
  const bool imageWanted = params.expectedFormat > 0 &&
                           (CodecForFormat(params.expectedFormat) != Codec::None ||
                            (codec == Codec::Jpeg && IsPluginJpegFormat(params.expectedFormat)));
  if (imageBytes && (params.expectedFormat <= 0 || imageWanted)) {
    st = doc->OpenImage(params);
  } else if (params.expectedFormat <= 0 && FilterRegistry::IsEncryptedPackage(sample)) {
    return OpenEncryptedPackage(path, ext, params, out);
  } else if (FilterRegistry::Instance().Identify(sample, ext, params.expectedFormat, doc->m_entry)) {
    st = doc->OpenWithPlugin(params);
  } else {
    st = HostError(VK_ERR_FORMAT, "%s: unknown file format", path);
  }
  if (st != VK_SUCCESS) return st;
  out = std::move(doc);
  return VK_SUCCESS;
}

int HostDocument::OpenEncryptedPackage(const char* path, const std::string& ext, const OpenParams& params,
                                       std::unique_ptr<HostDocument>& out) {
  // The plug-ins decrypt with the password; one that finds another format
  // inside refuses it, and the next one is asked.
  int st = VK_ERR_FORMAT;
  bool missing = false;
  for (const FilterEntry& entry : FilterRegistry::Instance().EncryptedPackageEntries(ext)) {
    std::unique_ptr<HostDocument> doc(new HostDocument());
    doc->m_path = path;
    const int opened = doc->m_file.OpenRead(path);
    if (opened != VK_SUCCESS) return HostError(opened, "cannot open %s", path);
    doc->m_entry = entry;
    doc->m_sheetFlags = ThreadSheetRenderFlags();
    doc->m_message = ThreadMailMessage();
    doc->m_slides.Flags = params.slideFlags;
    st = doc->OpenWithPlugin(params);
    if (st == VK_SUCCESS) {
      out = std::move(doc);
      return VK_SUCCESS;
    }
    // A password that does not open the package opens it for none.
    if (st == VK_ERR_NOT_AVAILABLE) missing = true;
    else if (st != VK_ERR_FORMAT && st != VK_ERR_PACKAGE_FORMAT) return st;
  }
  // No installed plug-in took it: the one for the format inside is missing.
  if (missing)
    return HostError(VK_ERR_NOT_AVAILABLE,
                     "%s: encrypted Office Open XML package: the plug-in for its format is not installed", path);
  return st;
}

int HostDocument::OpenImage(const OpenParams& params) {
  m_image = true;
  int st = m_bytes.Load(m_file.Handle());
  if (st != VK_SUCCESS) return HostError(st, "cannot read %s", m_path.c_str());
  if (m_bytes.Mapped())
    m_pages.pagesRead = [this](size_t from, size_t to) {
      const std::pair<size_t, size_t> gone = m_bytes.LetPagesGo(from, to);
      return gone.first < gone.second ? gone.second : from;
    };
  const int32_t page = params.options && params.options->PageNumber > 1 &&
                               params.options->PageNumber != VK_PAGE_FIRST_ALIAS
                           ? params.options->PageNumber
                           : 1;
  // The header describes the picture; its pixels are decoded when a page loads.
  Picture pic;
  pic.headerOnly = true;
  ImageDetails details;
  st = DecodeImageFile(m_bytes.Data(), m_bytes.Size(), page, pic, details, &m_pages);
  // A JPEG file is described by the JPEG plug-in where it is installed.
  FilterFileInfo described;
  const bool byPlugin = st == VK_SUCCESS && details.codec == Codec::Jpeg && page == 1 &&
                        JpegDescribeFile(static_cast<int64_t>(m_file.Handle()), params.options, described) ==
                            VK_SUCCESS;
  m_file.Close();
  if (st != VK_SUCCESS)
    return HostError(st, st == VK_ERR_PAGE_RANGE ? "%s: no page %d" : "%s: damaged or truncated image (page %d)",
                     m_path.c_str(), page);
  if (byPlugin) return TakePluginDescription(described, params, page);
  m_info.Format = details.format;
  std::snprintf(m_info.Name, sizeof m_info.Name, "%s", m_path.c_str());
  m_info.Width = pic.width;
  m_info.Height = pic.height;
  m_info.BitsPerPixel = pic.bpp;
  m_info.SizeDisk = static_cast<uint64_t>(pic.height) * ((static_cast<uint64_t>(pic.width) * pic.bpp + 7) / 8);
  std::memcpy(m_info.Compression, details.compression, sizeof m_info.Compression);
  m_info.One = 1;
  m_info.PageNumber = page;
  m_info.TotalPages = details.pages;
  m_info.XResolution = pic.xdpi > 0 ? pic.xdpi : kDefaultPictureDpi;
  m_info.YResolution = pic.ydpi > 0 ? pic.ydpi : kDefaultPictureDpi;
  m_info.Flags = params.infoFlags | ((pic.transparentIndex >= 0 || pic.hasAlpha) ? VK_FI_TRANSPARENT : 0);
  // A picture that stores no resolution has no known size in inches: its
  // resolution above is only nominal, and the caller decides the real one.
  m_info.HasInches = pic.xdpi > 0 && pic.ydpi > 0 ? 1 : 0;
  m_info.PageWidthInches = static_cast<double>(pic.width) / m_info.XResolution;
  m_info.PageHeightInches = static_cast<double>(pic.height) / m_info.YResolution;
  m_info.InchesUnit = 1;
  return VK_SUCCESS;
}

int HostDocument::TakePluginDescription(const FilterFileInfo& d, const OpenParams& params, int32_t page) {
  m_info.Format = d.Format;
  std::snprintf(m_info.Name, sizeof m_info.Name, "%s", m_path.c_str());
  m_info.Width = d.Width;
  m_info.Height = d.Height;
  m_info.BitsPerPixel = d.BitsPerPixel;
  m_info.SizeDisk = d.SizeDisk;
  std::memcpy(m_info.Compression, d.Compression, sizeof m_info.Compression);
  m_info.Compression[sizeof m_info.Compression - 1] = 0;
  m_info.One = 1;
  m_info.PageNumber = page;
  m_info.TotalPages = d.TotalPages > 0 ? d.TotalPages : 1;
  m_info.ViewPerspective = d.ViewPerspective;
  m_info.Order = d.Order;
  m_info.ColorSpace = d.ColorSpace;
  m_info.Flags = params.infoFlags | d.Flags;
  // Flag 0x20000: the stream's density has no unit, so no real size: the
  // resolution is the host's nominal one, as for every such picture.
  const bool stored = !(d.Flags & 0x20000) && d.XResolution > 0 && d.YResolution > 0;
  m_info.XResolution = stored ? d.XResolution : kDefaultPictureDpi;
  m_info.YResolution = stored ? d.YResolution : kDefaultPictureDpi;
  m_info.HasInches = stored ? 1 : 0;
  m_info.PageWidthInches = static_cast<double>(m_info.Width) / m_info.XResolution;
  m_info.PageHeightInches = static_cast<double>(m_info.Height) / m_info.YResolution;
  m_info.InchesUnit = 1;
  return VK_SUCCESS;
}

void HostDocument::FillInfoRecord(FilterInfoRecord& r, const OpenParams& params, FilterLoadOptions& options) {
  std::memset(&r, 0, sizeof r);
  r.FileName = m_path.c_str();
  r.File = static_cast<int64_t>(m_file.Handle());
  r.FileInfo = &m_info;
  r.Slot = m_slot.Record();
  if (params.options) std::memcpy(&options, params.options, sizeof options);
  else DefaultLoadOptions(options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  r.Options = &options;
  r.Settings = ThreadRasterizeOptions();
  r.RenderFlags = m_sheetFlags;
  r.MessageNumber = m_message;
  r.SlideOptions = &m_slides;
  r.BitsPerPixel = 24;
  r.OutputBitsPerPixel = 24;
  r.Status = params.status;
  r.DocCore = params.docCore;
  r.TxtOptions = ThreadTextOptions();
  SeedCsvOptions(r.Csv);
  InstallHostFunctions(r);
}

namespace {

// DXF drawings: AC1009 and earlier, AC1015 and later.
constexpr int32_t kFormatDxf12 = 58;
constexpr int32_t kFormatDxf = 290;
bool IsDxf(int32_t format) { return format == kFormatDxf12 || format == kFormatDxf; }
// A file may name any number of layouts; pages past these are not offered.
constexpr int32_t kMaxDxfLayouts = 4096;

// A plug-in of several formats may tell one by the file's name: the text
// plug-in reads a .csv file as CSV, not as plain text.
int32_t FormatByExtension(const FilterEntry& entry, const std::string& path) {
  const bool csvToo = std::find(entry.formats.begin(), entry.formats.end(), VK_FMT_CSV) != entry.formats.end();
  if (csvToo && LowerExtension(path.c_str()) == "csv") return VK_FMT_CSV;
  return entry.format;
}

}  // namespace

int HostDocument::OpenWithPlugin(const OpenParams& params) {
  // These plug-ins measure text from their first call: the font
  // configuration is read meanwhile, while they and their libraries load.
  switch (m_entry.format) {
    case VK_FMT_DOC: case VK_FMT_DOCX: case VK_FMT_XLS: case VK_FMT_XLSX: case VK_FMT_XLSB: case VK_FMT_PPTX:
      V_Drw_PrepareFonts();
      break;
    default:
      break;
  }
  int st = FilterModule::Get(m_entry, m_module, m_path);
  if (st != VK_SUCCESS) return st;
  m_slot.Record()->KindValue = m_entry.kind;
  if (params.options && (params.options->Flags & VK_LO_SUBBLOCK_SUPPLIED) && params.options->SubBlock)
    m_slot.Seed(params.options->SubBlock, params.options->SubBlockSize, params.options->SubBlockKind);
  // The host says which format it expects; the text plug-in only takes
  // files the host called text.
  m_info.Format = params.expectedFormat > 0 ? params.expectedFormat : FormatByExtension(m_entry, m_path);
  std::snprintf(m_info.Name, sizeof m_info.Name, "%s", m_path.c_str());
  m_info.Flags = params.infoFlags;
  if (m_info.Format == VK_FMT_TEXT || m_info.Format == VK_FMT_CSV) m_info.Flags |= VK_FI_TEXT_EXPECTED;
  if (m_info.Format == VK_FMT_RTF_BODY) m_info.Format = VK_FMT_RTF;
  return DescribeWithPlugin(params);
}

int HostDocument::DescribeWithPlugin(const OpenParams& params) {
  m_slot.Record()->Flags = params.slotFlags;
  const int st = CallInfo(params, &m_info);
  if (st != VK_SUCCESS) return st;
  const bool pending = (params.slotFlags & VK_SLOT_COUNT_LATER) && (m_info.Flags & VK_FI_PAGES_PENDING);
  m_info.Flags &= ~VK_FI_PAGES_PENDING;
  if (IsDxf(m_info.Format)) CountLayouts();
  if (m_info.TotalPages < 1) m_info.TotalPages = 1;
  if (m_info.XResolution <= 0) m_info.XResolution = ThreadRasterizeOptions().XResolution;
  if (m_info.YResolution <= 0) m_info.YResolution = ThreadRasterizeOptions().YResolution;
  m_info.IsDocumentFormat = 1;
  // Last: callers that find no count pending read the record without a lock.
  m_countPending.store(pending, std::memory_order_release);
  return VK_SUCCESS;
}

int HostDocument::EnsureCounted(PasswordSource* password, StatusCallbackRecord* status) {
  if (!m_countPending.load(std::memory_order_acquire)) return VK_SUCCESS;
  std::lock_guard<std::mutex> hold(m_countLock);
  if (!m_countPending.load(std::memory_order_relaxed)) return VK_SUCCESS;
  // The open's own request again, now asking for every page.
  OpenParams params;
  params.password = password;
  params.status = status;
  params.slotFlags = VK_SLOT_COUNT_PAGES;
  const FilterFileInfo before = m_info;
  const int st = DescribeWithPlugin(params);
  if (st != VK_SUCCESS) {
    m_info = before;
    m_countPending.store(true, std::memory_order_release);
  }
  return st;
}

int HostDocument::EmitDocCore(const OpenParams& params, bool* handled) {
  *handled = false;
  if (!m_countPending.load(std::memory_order_acquire)) return VK_SUCCESS;
  // A count or another conversion at work: this one opens afresh.
  std::unique_lock<std::mutex> hold(m_countLock, std::try_to_lock);
  if (!hold.owns_lock() || !m_countPending.load(std::memory_order_relaxed)) return VK_SUCCESS;
  *handled = true;
  FilterFileInfo scratch = m_info;  // the open's record keeps its answer
  return CallInfo(params, &scratch);
}

int HostDocument::CallRecordExport(const char* name, void* record) {
  using RecordExport = int (*)(void*);
  auto call = m_module ? reinterpret_cast<RecordExport>(m_module->Symbol(name)) : nullptr;
  if (!call) return VK_ERR_NOT_AVAILABLE;
  return CallPlugin([&] { return call(record); });
}

int HostDocument::CountLayouts() {
  using LayoutCount = int (*)(const char*, int32_t*);
  auto count = reinterpret_cast<LayoutCount>(m_module->Symbol("V_VecGetLayoutCountA"));
  int32_t layouts = 0;
  // The plug-in's tables are process-wide: its calls run one at a time.
  const int st = count ? CallPlugin([&] { return count(m_path.c_str(), &layouts); }) : VK_ERR_NOT_AVAILABLE;
  if (st == VK_SUCCESS && layouts > 1) m_info.TotalPages = std::min(layouts, kMaxDxfLayouts);
  return st;
}

int HostDocument::CallInfo(const OpenParams& params, FilterFileInfo* fileInfo, const RenderSettings* settings,
                           FilterDataSlot* slot, int32_t layout) {
  FilterInfoRecord record;
  FilterLoadOptions options;
  FillInfoRecord(record, params, options);
  // Describe calls after the open (pages, a second conversion) may run on
  // many threads at once, and a plug-in's info call seeks and reads its
  // handle: each takes one of its own (the shared one if the name cannot
  // be opened again).
  RedirectedFile own;
  if (fileInfo != &m_info && own.OpenRead(m_path.c_str()) == VK_SUCCESS) record.File = static_cast<int64_t>(own.Handle());
  record.FileInfo = fileInfo;
  if (slot) record.Slot = slot;
  record.DxfLayoutIndex = layout;
  if (settings) record.Settings = *settings;
  PasswordBridge password;
  password.Bind(params.password);
  record.Password = &password.record;
  ScopedRasterizeOptions nested(record.Settings);
  ScopedCallerStatus nestedStatus(record.Status);
  int st = CallPlugin([&] { return m_module->info(&record); });
  if (st != VK_SUCCESS) {
    if (st == VK_ERR_DETAIL_STORED && record.DetailStatus < 0) st = record.DetailStatus;
    return HostError(st, "%s: cannot read this %s: %s (plug-in %s)", m_path.c_str(),
                     KindOfFile(m_entry, m_path).name.c_str(), PluginCauseOr(*m_damage ? m_damage : V_StatusText(st)),
                     m_entry.library.c_str());
  }
  return VK_SUCCESS;
}

int HostDocument::LoadImagePage(const PageParams& params, BITMAPHANDLE* bitmap) {
  Picture pic;
  ImageDetails details;
  int st = DecodeImageFile(m_bytes.Data(), m_bytes.Size(), params.page, pic, details, &m_pages);
  if (st != VK_SUCCESS)
    return HostError(st, st == VK_ERR_PAGE_RANGE ? "%s: no page %d" : "%s: damaged or truncated image (page %d)",
                     m_path.c_str(), params.page);
  // Without a caller's record the page only passes through (rows or engine).
  BITMAPHANDLE local;
  std::memset(&local, 0, sizeof local);
  const bool keep = bitmap && !params.engine;
  BITMAPHANDLE* target = keep ? bitmap : &local;
  st = PictureToBitmap(std::move(pic), target, params.bpp, params.order, params.view);
  if (st != VK_SUCCESS) return HostError(st, "cannot make a %d-bit bitmap of %s", params.bpp, m_path.c_str());
  if (params.engine) {
    // A picture is drawn into the host's engine at its own pixel size.
    VK_RECTD dest{0, 0, static_cast<double>(target->Width), static_cast<double>(target->Height)};
    VK_RECTD whole{0, 0, 0, 0};
    st = static_cast<vkdrw::Engine*>(params.engine)->DrawImage(target, &dest, &whole, 1.0);
  } else if (params.forward) {
    FilterFileInfo info = m_info;
    info.PageNumber = params.page;
    st = SendBitmapRows(target, params.forwardInfo ? params.forwardInfo : &info, params.forward, params.user);
  }
  if (!keep || st != VK_SUCCESS) V_FreeBitmap(target);
  return st;
}

namespace {

// Rows decoded between handing a mapped file's read pages back (a power of 2).
constexpr int32_t kRowsBetweenPageReturns = 64;

// The pages of a mapped file behind a row decode: TIFF, PNG and GIF
// decoders hand back what they read through the page index themselves; BMP
// rows are the file's own bytes, whose span is handed back; JPEG files,
// whose reader's place is the plug-in's, hand back the whole mapping.
class PagesBehindRows {
 public:
  PagesBehindRows(const FileBytes& bytes, Codec codec) : m_bytes(bytes), m_codec(codec) {}
  void Passed(const Picture& head, const uint8_t* row, int32_t y) {
    const uint8_t* data = m_bytes.Data();
    if (m_codec == Codec::Bmp && row >= data && row < data + m_bytes.Size()) {
      const size_t at = static_cast<size_t>(row - data);
      const size_t end = std::min(m_bytes.Size(), at + static_cast<size_t>(head.stride));
      m_from = std::min(m_from, at);
      m_to = std::max(m_to, end);
    }
    if ((y & (kRowsBetweenPageReturns - 1)) != kRowsBetweenPageReturns - 1) return;
    if (m_codec != Codec::Bmp) {
      if (m_codec == Codec::Jpeg) m_bytes.LetPagesGo();
      return;
    }
    if (m_from >= m_to) return;
    // What is left of the span is the page the next rows reach into: below
    // it for a file stored bottom-up, above it for one stored top-down.
    const std::pair<size_t, size_t> gone = m_bytes.LetPagesGo(m_from, m_to);
    if (gone.first == gone.second) return;
    const bool bottomUp = static_cast<size_t>(row - m_bytes.Data()) <= gone.first;
    if (bottomUp) m_to = gone.first;
    else m_from = gone.second;
  }

 private:
  const FileBytes& m_bytes;
  const Codec m_codec;
  size_t m_from = SIZE_MAX, m_to = 0;
};

// The requests a picture's rows can answer as they are decoded: a page as
// stored (any of a TIFF file's, the one of the others), with no engine
// drawing or forwarding it.
bool RowRoadRequest(const PageParams& params, Codec codec) {
  return (params.page == 1 || codec == Codec::Tiff) && !params.engine && !params.forward &&
         params.view == VK_VIEW_TOPLEFT;
}

}  // namespace

bool HostDocument::StreamsImageRows(const PageParams& params) const {
  if (!m_image) return false;
  const Codec codec = DetectCodec(m_bytes.Data(), m_bytes.Size());
  if (!RowRoadRequest(params, codec)) return false;
  const uint8_t* data = m_bytes.Data();
  const size_t size = m_bytes.Size();
  const int32_t depth = codec == Codec::Jpeg   ? JpegRowDepth(data, size)
                        : codec == Codec::Png  ? PngRowDepth(data, size)
                        : codec == Codec::Tiff ? TiffRowDepth(data, size, params.page, &m_pages)
                        : codec == Codec::Bmp  ? BmpRowDepth(data, size)
                        : codec == Codec::Gif  ? GifRowDepth(data, size)
                                               : 0;
  // Rows of another depth than asked would be the whole page's conversion.
  return depth != 0 && (params.bpp == 0 || params.bpp == depth);
}

// The rows LoadImagePage would collect, as they are decoded: JPEG files the
// host decodes itself, plain PNG files, TIFF pages in strips, plain BMP
// files and a GIF file's first frame. VK_ERR_NOT_AVAILABLE for the rest,
// which are decoded whole.
int HostDocument::LoadImageRows(const PageParams& params) {
  const Codec codec = DetectCodec(m_bytes.Data(), m_bytes.Size());
  if (!RowRoadRequest(params, codec) || (codec != Codec::Jpeg && codec != Codec::Png && codec != Codec::Tiff &&
                                         codec != Codec::Bmp && codec != Codec::Gif))
    return VK_ERR_NOT_AVAILABLE;
  BITMAPHANDLE page;
  std::memset(&page, 0, sizeof page);
  Picture head;
  ImageDetails details;
  PagesBehindRows behind(m_bytes, codec);
  const PictureRowSink rows = [&](const Picture& pic, const uint8_t* row, int32_t y) -> int {
    if (y == 0) {
      // Another depth is the whole page's conversion.
      if (params.bpp != 0 && params.bpp != pic.bpp) return VK_ERR_NOT_AVAILABLE;
      page.uStructSize = VK_BITMAPHANDLE_SIZE;
      page.Width = pic.width;
      page.Height = pic.height;
      page.BitsPerPixel = pic.bpp;
      page.Order = VK_ORDER_BGR;
      page.ViewPerspective = VK_VIEW_TOPLEFT;
      page.Palette = pic.bpp <= 8 ? const_cast<VK_RGBQUAD*>(pic.palette.data()) : nullptr;
      page.XResolution = pic.xdpi > 0 ? pic.xdpi : kDefaultPictureDpi;
      page.YResolution = pic.ydpi > 0 ? pic.ydpi : kDefaultPictureDpi;
      MarkTransparentIndex(pic, &page);
    }
    const int st = params.bands->Rows(page, row, y, 1);
    // The file's bytes behind the decode are not needed again.
    behind.Passed(pic, row, y);
    return st;
  };
  const uint8_t* data = m_bytes.Data();
  const size_t size = m_bytes.Size();
  int st = codec == Codec::Jpeg  ? JpegDecodeFileRows(data, size, head, details, rows)
           : codec == Codec::Png ? PngDecodeRows(data, size, head, details, rows, &m_pages)
           : codec == Codec::Tiff ? TiffDecodeRows(data, size, params.page, head, details, &m_pages, rows)
           : codec == Codec::Gif  ? GifDecodeRows(data, size, head, details, rows, &m_pages)
                                  : BmpDecodeRows(data, size, head, details, rows);
  if (st == VK_ERR_NOT_AVAILABLE || st == VK_ERR_USER_ABORT) return st;
  if (st != VK_SUCCESS)
    return HostError(st, "%s: damaged or truncated image (page %d)", m_path.c_str(), params.page);
  return VK_SUCCESS;
}

namespace {

// A page measured in inches drawn at xdpi x ydpi: its size in pixels. Most
// plug-ins draw at the host's size, the inches rounded; two draw a bitmap
// of their own size, which the description follows: the DOC plug-in
// truncates twips scaled to the resolution (its own pixels stand when it
// described the page at this resolution), and the PDF filter rounds the
// page's points outwards (its loads' Outwards).
void PagePixels(const FilterFileInfo& info, int32_t xdpi, int32_t ydpi, int32_t* w, int32_t* h) {
  if (!info.HasInches || info.PageWidthInches <= 0 || info.PageHeightInches <= 0) return;
  if (info.Format == VK_FMT_DOC && info.Width > 0 && info.Height > 0 && info.XResolution == xdpi &&
      info.YResolution == ydpi) {
    *w = info.Width;
    *h = info.Height;
    return;
  }
  if (info.Format == VK_FMT_PDF) {
    *w = static_cast<int32_t>(std::ceil(info.PageWidthInches * xdpi - 0.001));
    *h = static_cast<int32_t>(std::ceil(info.PageHeightInches * ydpi - 0.001));
    return;
  }
  *w = static_cast<int32_t>(info.PageWidthInches * xdpi + 0.5);
  *h = static_cast<int32_t>(info.PageHeightInches * ydpi + 0.5);
}

}  // namespace

FilterFileInfo HostDocument::DescribedInfo() const {
  FilterFileInfo info = m_info;
  // PTK pages take the size and resolution of their overlay pictures, not
  // the host's: the plug-in's own description stands.
  if (m_image || !info.HasInches || info.Format == VK_FMT_PTK) return info;
  // Plug-ins may describe a page in their own units (CSS pixels, points at
  // 96 dpi); the page is drawn at the host's resolution, which is what a
  // caller sizing it needs.
  const RenderSettings& settings = ThreadRasterizeOptions();
  const int32_t xdpi = settings.XResolution > 0 ? settings.XResolution : kDefaultRasterDpi;
  const int32_t ydpi = settings.YResolution > 0 ? settings.YResolution : kDefaultRasterDpi;
  int32_t w = info.Width, h = info.Height;
  PagePixels(info, xdpi, ydpi, &w, &h);
  if (w <= 0 || h <= 0) return info;
  info.Width = w;
  info.Height = h;
  info.XResolution = xdpi;
  info.YResolution = ydpi;
  return info;
}

int HostDocument::LoadPage(const PageParams& params, BITMAPHANDLE* bitmap) {
  if (params.page < 1 || params.page > m_info.TotalPages)
    return HostError(VK_ERR_PAGE_RANGE, "%s has %d page(s); page %d asked", m_path.c_str(), m_info.TotalPages,
                     params.page);
  int st = PollStatus(params.status);
  if (st != VK_SUCCESS) return HostError(st, "cancelled");
  if (m_image) return params.bands ? LoadImageRows(params) : LoadImagePage(params, bitmap);

  FilterLoadOptions options;
  if (params.options) std::memcpy(&options, params.options, sizeof options);
  else DefaultLoadOptions(options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = params.page;
  const RenderSettings& settings = params.settings ? *params.settings : ThreadRasterizeOptions();
  options.XResolution = settings.XResolution;
  options.YResolution = settings.YResolution;
  FilterFileInfo info = m_info;  // per call: the row callback's first argument
  // Sheets on their own paper differ page by page: the page's own size,
  // asked with the page's settings (a plug-in keeps its parse for them).
  // Page 1 too: the open described it at the open's resolution.
  const bool sheet = m_info.Format == VK_FMT_XLSX || m_info.Format == VK_FMT_XLSB || m_info.Format == VK_FMT_XLS;
  // Print jobs change paper and orientation page by page too.
  const bool job = m_info.Format == VK_FMT_PCL || m_info.Format == VK_FMT_PCLXL;
  if ((sheet && m_sheetFlags != 0) || (job && params.page != 1)) {
    FilterLoadOptions asked = options;
    OpenParams describe;
    describe.options = &asked;
    describe.password = params.password;
    describe.status = params.status;
    st = CallInfo(describe, &info, &settings);
    if (st != VK_SUCCESS) return st;
  }
  // A DXF page after the first is another layout: read and sized in a slot
  // of its own, so the open's cached drawing stays the first layout's.
  const bool dxf = IsDxf(m_info.Format);
  const int32_t layout = dxf ? params.page - 1 : 0;
  std::unique_ptr<FilterSlot> layoutSlot;
  struct SlotRelease {
    HostDocument* doc;
    std::unique_ptr<FilterSlot>& slot;
    ~SlotRelease() {
      if (slot) doc->CallPlugin([&] { slot->Release(); return 0; });
    }
  } releaseLayout{this, layoutSlot};
  if (layout > 0) {
    layoutSlot.reset(new FilterSlot(m_entry.kind));
    OpenParams describe;
    describe.options = &options;
    describe.password = params.password;
    describe.status = params.status;
    st = CallInfo(describe, &info, &settings, layoutSlot->Record(), layout);
    if (st != VK_SUCCESS) return st;
  }
  info.PageNumber = params.page;

  // Template: the page at the requested resolution.
  BITMAPHANDLE templ;
  std::memset(&templ, 0, sizeof templ);
  const int32_t bpp = params.bpp > 0 ? params.bpp : 24;
  const int32_t xdpi = settings.XResolution > 0 ? settings.XResolution : kDefaultRasterDpi;
  const int32_t ydpi = settings.YResolution > 0 ? settings.YResolution : kDefaultRasterDpi;
  int32_t w = info.Width, h = info.Height;
  PagePixels(info, xdpi, ydpi, &w, &h);
  // A page described in pixels at a resolution (a drawing without paper)
  // keeps its size in inches at another resolution.
  if (!info.HasInches && info.XResolution > 0 && info.YResolution > 0 &&
      (info.XResolution != xdpi || info.YResolution != ydpi)) {
    w = static_cast<int32_t>(static_cast<double>(info.Width) * xdpi / info.XResolution + 0.5);
    h = static_cast<int32_t>(static_cast<double>(info.Height) * ydpi / info.YResolution + 0.5);
  }
  if (w <= 0 || h <= 0) w = 1, h = 1;
  // A page no picture may hold is refused before the plug-in draws it.
  if (static_cast<int64_t>(w) * h > kMaxPixels)
    return HostError(VK_ERR_PAGE_TOO_LARGE, "%s: page %d is %d x %d pixels, more than a page may hold (%lld pixels)",
                     m_path.c_str(), params.page, w, h, static_cast<long long>(kMaxPixels));
  st = V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, w, h, bpp);
  if (st != VK_SUCCESS) return HostError(st, "cannot describe a %dx%d page", w, h);
  // The template of an indexed page owns a palette, which no row road takes.
  struct TemplateRelease {
    BITMAPHANDLE* bitmap;
    ~TemplateRelease() { V_FreeBitmap(bitmap); }
  } release{&templ};
  templ.Order = params.order;
  templ.XResolution = xdpi;
  templ.YResolution = ydpi;

  BITMAPHANDLE* dest = params.engine || params.bands ? nullptr : bitmap;
  RowSink sink(dest, params.view, params.forward, params.user, params.forwardInfo);
  sink.SetTemplate(&templ);
  sink.SetBands(params.bands);

  FilterLoadRecord record;
  std::memset(&record, 0, sizeof record);
  record.FileName = m_path.c_str();
  record.Bitmap = &templ;
  record.Callback = RowSink::Callback;
  record.UserData = &sink;
  record.PageWidth = w;
  record.PageHeight = h;
  record.FileInfo = &info;
  record.Slot = layoutSlot ? layoutSlot->Record() : m_slot.Record();
  record.DxfLayoutIndex = layout;
  record.Resolution = xdpi;
  record.Options = &options;
  record.Settings = settings;
  // The sheet page mode's flags and the caller's own.
  record.RenderFlags = m_sheetFlags | params.renderFlags;
  record.Engine = params.engine;
  record.MemoryTarget = params.memoryTarget;
  record.Status = params.status;
  record.SlideOptions = &m_slides;
  record.MessageNumber = m_message;
  record.TxtOptions = ThreadTextOptions();
  SeedCsvOptions(record.Csv);
  PasswordBridge password;
  password.Bind(params.password);
  record.Password = &password.record;
  InstallHostFunctions(record);
  {
    ScopedRasterizeOptions nested(settings);
    ScopedCallerStatus nestedStatus(record.Status);
    st = CallPlugin([&] { return m_module->load(&record); });
  }
  if (st != VK_SUCCESS) {
    if (st == VK_ERR_USER_ABORT) return HostError(st, "cancelled");
    return HostError(st, "%s: %s could not render page %d (%s)", m_path.c_str(), m_entry.library.c_str(),
                     params.page, PluginCauseOr(V_StatusText(st)));
  }
  if (params.engine) return VK_SUCCESS;
  return sink.Finish();
}

namespace {

// The plug-in finds the item array at offset 12 of the holder.
#pragma pack(push, 1)
struct ItemHolder {
  uint8_t reserved[12];
  MetaDataItem* items;
  int32_t count;
};
#pragma pack(pop)
static_assert(offsetof(ItemHolder, items) == 12, "item array at 12");

constexpr int32_t kMaxMetaDataItems = 256;

int MakeRoomForItems(void* holder, int32_t count) {
  auto* h = static_cast<ItemHolder*>(holder);
  if (!h || count < 0 || count > kMaxMetaDataItems || h->items) return VK_ERR_INVALID_PARAMETER;
  h->items = static_cast<MetaDataItem*>(V_LocalAllocInit(static_cast<size_t>(count ? count : 1), sizeof(MetaDataItem), VK_SRC));
  if (!h->items) return VK_ERR_NO_MEMORY;
  h->count = count;
  return VK_SUCCESS;
}

}  // namespace

int HostDocument::ReadMetaData(PasswordSource* password, std::vector<MetaDataItem>& items) {
  items.clear();
  if (m_image || !m_module || !m_module->metaData) return VK_SUCCESS;
  ItemHolder holder;
  std::memset(&holder, 0, sizeof holder);
  PasswordBridge bridge;
  bridge.Bind(password);
  MetaDataRequest request;
  std::memset(&request, 0, sizeof request);
  request.FileName = m_path.c_str();
  request.Holder = &holder;
  request.Callback = MakeRoomForItems;
  request.Slot = m_slot.Record();
  request.Password = &bridge.record;
  const int st = CallPlugin([&] { return m_module->metaData(&request); });
  if (holder.items) {
    for (int32_t i = 0; i < holder.count; ++i) {
      MetaDataItem item = holder.items[i];
      item.Name[sizeof item.Name - 1] = 0;
      item.Value[sizeof item.Value - 1] = 0;
      if (item.Name[0]) items.push_back(item);
    }
    V_LocalFree(holder.items, VK_SRC);
  }
  if (st != VK_SUCCESS)
    return HostError(st, "%s: %s could not read the document properties (%s)", m_path.c_str(),
                     m_entry.library.c_str(), V_StatusText(st));
  return VK_SUCCESS;
}

}  // namespace vkfil

namespace vkfil {

namespace {

// The formats whose plug-ins read a page into a caller's drawing (load mode 1).
bool IsVectorDocument(int32_t format) {
  return IsDxf(format) || format == VK_FMT_PCL || format == VK_FMT_HPGL || format == VK_FMT_PCLXL;
}

}  // namespace

int HostDocument::LoadVector(const PageParams& params, VectorHold& out) {
  if (m_image || !m_module || !IsVectorDocument(m_info.Format))
    return HostError(VK_ERR_NOT_AVAILABLE, "%s is not a drawing (DXF, PCL or HP-GL/2)", m_path.c_str());
  if (params.page < 1 || params.page > m_info.TotalPages)
    return HostError(VK_ERR_PAGE_RANGE, "%s has %d page(s); page %d asked", m_path.c_str(), m_info.TotalPages,
                     params.page);
  int st = PollStatus(params.status);
  if (st != VK_SUCCESS) return HostError(st, "cancelled");
  using VecCall = int (*)(VecDrawing*);
  const auto init = reinterpret_cast<VecCall>(m_module->Symbol("V_VecInit"));
  const auto release = reinterpret_cast<VecCall>(m_module->Symbol("V_VecFree"));
  if (!init || !release)
    return HostError(VK_ERR_NOT_AVAILABLE, "%s draws into no vector drawing", m_entry.library.c_str());
  std::unique_ptr<VecDrawing> drawing(new VecDrawing());
  st = init(drawing.get());
  if (st != VK_SUCCESS) return HostError(st, "cannot make a drawing");
  FilterLoadOptions options;
  DefaultLoadOptions(options);
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = params.page;
  FilterFileInfo info = m_info;
  info.PageNumber = params.page;
  FilterLoadRecord record;
  std::memset(&record, 0, sizeof record);
  record.FileName = m_path.c_str();
  record.FileInfo = &info;
  record.Options = &options;
  // No slot: a cached page would answer without filling the drawing.
  record.Mode = 1;
  record.VectorDrawing = drawing.get();
  record.DxfLayoutIndex = IsDxf(m_info.Format) ? params.page - 1 : 0;
  record.Settings = params.settings ? *params.settings : ThreadRasterizeOptions();
  record.Status = params.status;
  PasswordBridge password;
  password.Bind(params.password);
  record.Password = &password.record;
  InstallHostFunctions(record);
  st = CallPlugin([&] { return m_module->load(&record); });
  if (st != VK_SUCCESS) {
    release(drawing.get());
    if (st == VK_ERR_USER_ABORT) return HostError(st, "cancelled");
    return HostError(st, "%s: %s could not read page %d into a drawing (%s)", m_path.c_str(),
                     m_entry.library.c_str(), params.page, V_StatusText(st));
  }
  out.module = m_module;
  out.drawing = drawing.release();
  out.free = release;
  return VK_SUCCESS;
}

}  // namespace vkfil
