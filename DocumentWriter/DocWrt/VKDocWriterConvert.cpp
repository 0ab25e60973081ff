// Converting an intermediate OCR document into an output format: recognised
// pages go through the OCR bridge, collected pages through the writer API.
#include <cstring>

#include "LdFileOperations.h"
#include "WriterContext.h"
#include "vkkrn.h"
#include "vksvg.h"

namespace {

constexpr int kOpenRead = 1;

// An SVG document owned by the conversion.
class OwnedSvg {
 public:
  ~OwnedSvg() { Reset(nullptr); }
  // Frees the node held so far and takes over the new one, so the argument must not be the node
  // already held.
  void Reset(HVKSVGNODE node) {
    if (node_) V_SvgFreeNode(node_);
    node_ = node;
  }
  HVKSVGNODE get() const { return node_; }
  // For library calls that fill in a handle. The object must be empty, since a node already held
  // would be overwritten without being freed.
  HVKSVGNODE* out() { return &node_; }

 private:
  // Owned, or null. The class must not be copied, as both copies would free the same node.
  HVKSVGNODE node_ = nullptr;
};

// Makes the document flat and its bounds valid, as the writer's SVG pages want them.
int PrepareSvg(OwnedSvg* svg, VKSVGBOUNDS* bounds) {
  int32_t flat = 0;
  int status = V_SvgIsFlatDocument(svg->get(), &flat);
  if (status != VK_SUCCESS) return status;
  // Flattening gives a new document. Reset then frees the original, so handles taken from svg
  // before this call are no longer valid.
  if (!flat) {
    HVKSVGNODE flattened = nullptr;
    status = V_SvgFlatDocument(svg->get(), &flattened, 0);
    if (status != VK_SUCCESS) {
      if (flattened) V_SvgFreeNode(flattened);
      return status;
    }
    svg->Reset(flattened);
  }
  std::memset(bounds, 0, sizeof *bounds);
  status = V_SvgGetBounds(svg->get(), bounds, 0);
  // Bounds marked invalid are calculated and read a second time; the first record would otherwise
  // be used without a size.
  if (status == VK_SUCCESS && !bounds->bValid) {
    status = V_SvgCalculateBounds(svg->get(), 0);
    if (status == VK_SUCCESS) status = V_SvgGetBounds(svg->get(), bounds, 0);
  }
  return status;
}

// Turns pixels into inches, with 96 for a missing resolution: 816 pixels give 8.5 inches. The
// resolution itself is passed on as 0, and V_DocWriterAddEmptyPage also takes that as 96, so it
// arrives at 816 pixels again.
int AddEmptyPage(DocWriterContext* writer, const LdEntryInfo& info) {
  DOCWRTEMPTYPAGE page;
  std::memset(&page, 0, sizeof page);
  page.Page.uStructSize = sizeof page;
  int xr = info.nXResolution ? info.nXResolution : 96;
  int yr = info.nYResolution ? info.nYResolution : 96;
  page.dPageWidth = static_cast<double>(info.nWidth) / xr;
  page.dPageHeight = static_cast<double>(info.nHeight) / yr;
  page.nXResolution = info.nXResolution;
  page.nYResolution = info.nYResolution;
  return V_DocWriterAddEmptyPage(writer, 0, &page, nullptr);
}

int AddRasterPage(DocWriterContext* writer, DocumentWriterLD* object, uint32_t index) {
  LdRasterEntry entry;
  std::memset(&entry, 0, sizeof entry);
  // The size is that of the whole raster record, although the field sits in its Info part.
  entry.Info.uStructSize = sizeof entry;
  int status = object->ReadEntry3(index, &entry);
  if (status == VK_SUCCESS) {
    DOCWRTRASTERPAGE page;
    std::memset(&page, 0, sizeof page);
    page.Page.uStructSize = sizeof page;
    page.pOverlayBitmap = entry.pBitmap;
    status = V_DocWriterAddRasterPage(writer, 0, &page, nullptr);
  }
  // Runs after a failed read too, which is why the entry is zeroed first, and only after the page
  // call, which uses the entry's bitmap.
  object->FreeEntry3(&entry);
  return status;
}

int AddSvgPage(DocWriterContext* writer, DocumentWriterLD* object, uint32_t index) {
  LdSvgEntry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.Info.uStructSize = sizeof entry;
  int status = object->ReadEntry1(index, &entry);
  // The SVG library takes a 32-bit length; larger data cannot be a page of ours.
  if (status == VK_SUCCESS && entry.uDataBytes > UINT32_MAX) status = VK_ERR_FORMAT;
  OwnedSvg svg;
  if (status == VK_SUCCESS)
    status = V_SvgLoadDocumentMemory(entry.pData, static_cast<uint32_t>(entry.uDataBytes), svg.out(), 0);
  // Filled only by PrepareSvg, and read below only when that succeeded.
  VKSVGBOUNDS bounds;
  if (status == VK_SUCCESS) status = PrepareSvg(&svg, &bounds);
  if (status == VK_SUCCESS) {
    DOCWRTSVGPAGE page;
    std::memset(&page, 0, sizeof page);
    page.Page.uStructSize = sizeof page;
    page.hSvgHandle = svg.get();
    page.pOverlayBitmap = entry.pBitmap;
    page.dPageWidth = bounds.dPageWidth;
    status = V_DocWriterAddSvgPage(writer, 0, &page);
  }
  // The SVG document was loaded from the entry's data, so it is released before the entry.
  svg.Reset(nullptr);
  object->FreeEntry1(&entry);
  return status;
}

// Collected pages (empty, raster, SVG) through the writer API.
int ConvertPages(DocumentWriterLD* object, const char* outputPath, int format, DOCWRTOPTIONS* options,
                 STATUSCALLBACK callback, void* userData) {
  LdFileHeader header;
  int status = object->GetHeader(&header);
  if (status != VK_SUCCESS) return status;
  DocWriterContext* writer = nullptr;
  status = V_DocWriterInitA(&writer, outputPath, format, options, callback, userData);
  if (status != VK_SUCCESS) return status;
  // Begins the document if InitA left that to the caller because of DOCWRT_FORCE_OPTIMIZEDFONTS;
  // otherwise it finds it begun and does nothing.
  status = V_DocWriterSetFonts(writer, nullptr, 0);
  // Positive results, such as 8 for fonts already set, are not failures.
  status = status > 0 ? VK_SUCCESS : status;
  // Repeated after the fonts call because the writer's data exists only now, so this time the
  // callback reaches the writer itself.
  if (status == VK_SUCCESS && callback) V_DocWriterSetCallBack(writer, callback, userData);
  // Entries are numbered from 1. The first failure stops the loop.
  for (uint32_t i = 1; i <= header.entryCount && status == VK_SUCCESS; ++i) {
    LdEntryInfo info;
    std::memset(&info, 0, sizeof info);
    info.uStructSize = sizeof info;
    status = object->GetEntryInfo(static_cast<int32_t>(i), &info);
    if (status != VK_SUCCESS) break;
    switch (info.nKind) {
      case LD_ENTRY_EMPTYPAGE: status = AddEmptyPage(writer, info); break;
      case LD_ENTRY_RASTERPAGE: status = AddRasterPage(writer, object, i); break;
      case LD_ENTRY_SVGPAGE: status = AddSvgPage(writer, object, i); break;
      default: status = VK_ERR_NOT_AVAILABLE; break;
    }
  }
  if (status == VK_SUCCESS) status = DocWriter_AddOptionAnnotations(writer, format, options);
  // Must run after a failure as well, since it frees the writer. A page error wins over its
  // result, and the guard in V_DocWriterConvertInternal then deals with the output file.
  int finished = V_DocWriterFinishA(writer);
  return status == VK_SUCCESS ? finished : status;
}

int Convert(const char* sourcePath, const char* outputPath, int format, DOCWRTOPTIONS* options,
            STATUSCALLBACK callback, void* userData) {
  OwnedLdObject object;
  int status = object.Create();
  if (status != VK_SUCCESS) return status;
  status = object->Open(sourcePath, kOpenRead, 0);
  if (status != VK_SUCCESS) return status;
  LdFileHeader header;
  status = object->GetHeader(&header);
  if (status != VK_SUCCESS) return status;
  if (header.entryCount == 0) return VK_SUCCESS;  // nothing to write, and no output
  LdEntryInfo first;
  status = object->GetEntryInfo(1, &first);
  if (status != VK_SUCCESS) return status;
  // The first entry picks the route for the whole document. If it is an OCR page the bridge takes
  // over, even for VKD output; an OCR page that turns up later in ConvertPages ends with
  // VK_ERR_NOT_AVAILABLE.
  if (first.nKind == LD_ENTRY_OCRPAGE)
    return V_DocWriterFromOcr(object.get(), nullptr, 0, nullptr, outputPath, format, options, callback, userData,
                              nullptr);
  // Same format in and out, so the entries are copied or appended without a writer; options and
  // callback play no part.
  if (format == DOCUMENTFORMAT_VKD) return V_SaveToLD(object.get(), outputPath);
  return ConvertPages(object.get(), outputPath, format, options, callback, userData);
}

}  // namespace

VK_API(int) V_DocWriterConvertInternal(const char* sourcePath, const char* outputPath, int format,
                                       DOCWRTOPTIONS* options, STATUSCALLBACK pfnStatus, void* pUserData,
                                       int reserved) {
  (void)reserved;
  try {
    if (!sourcePath || !outputPath) return VK_ERR_INVALID_PARAMETER;
    // A conversion that fails leaves no half-written output behind; a
    // document saved to an existing intermediate file is appended to and
    // cut back by the save itself.
    OutputFileGuard output(outputPath);
    // A writer would empty the file it is still reading.
    if (format != DOCUMENTFORMAT_VKD && output.IsFile(sourcePath)) return VK_ERR_INVALID_PARAMETER;
    int status = Convert(sourcePath, outputPath, format, options, pfnStatus, pUserData);
    // For formats other than VKD a failure may remove an existing target that was changed; a VKD
    // target is removed only if it was not there before.
    return output.Finish(status, format != DOCUMENTFORMAT_VKD);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int) V_DocWriterConvertA(const char* sourcePath, const char* outputPath, int format, DOCWRTOPTIONS* options,
                                STATUSCALLBACK pfnStatus, void* pUserData) {
  return V_DocWriterConvertInternal(sourcePath, outputPath, format, options, pfnStatus, pUserData, 0);
}
