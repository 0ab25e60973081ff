/*
 * Writes PowerPoint test files from plain numbers and opens them for the tests. Small builders
 * turn values into records and nest them; the document builder lays the records out in one stream
 * and notes their offsets, and the file builder wraps that stream in a compound file. The result
 * is read either directly through PptOpened or through the plug-in entry points with PptCall. The
 * edit offset passed to the file builder must come from the same document stream.
 */
#include "PptTestSupport.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CompoundFile.h"
#include "CompoundFileStream.h"
#include "PptEntry.h"
#include "VkFixtureCache.h"
#include "vkkrn.h"
#include "vkbitmap_handle.h"
#include "vkkrn_io.h"

extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltLoad(FilterLoadRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

// Lowest byte first on any host: 0x12345678 becomes 78 56 34 12.
Bytes PptLe32(uint32_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
Bytes PptLe16(uint16_t v) { return Bytes{uint8_t(v), uint8_t(v >> 8)}; }

Bytes PptCat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

namespace {

// The version takes the low 4 bits and the instance the 12 above, as the shift binds tighter than
// the or: version 0xF with instance 1 gives 0x001F. The length leaves out these 8 header bytes.
Bytes Header(uint16_t ver, uint16_t type, uint16_t instance, uint32_t length) {
  return PptCat({PptLe16(static_cast<uint16_t>(ver | instance << 4)), PptLe16(type), PptLe32(length)});
}

}  // namespace

Bytes PptAtom(uint16_t type, uint16_t instance, const Bytes& data) {
  return PptCat({Header(0, type, instance, static_cast<uint32_t>(data.size())), data});
}

// Version 0xF sets a container apart from an atom. Children are whole records, headers included;
// an empty one adds no bytes, which is how unset extras drop out.
Bytes PptContainer(uint16_t type, uint16_t instance, const std::vector<Bytes>& children) {
  const Bytes body = PptCat(children);
  return PptCat({Header(0xF, type, instance, static_cast<uint32_t>(body.size())), body});
}

Bytes PptTest_BuildDocumentStream(const PptSynthOptions& o, uint32_t* editOffset) {
  Bytes slideList;
  for (int32_t i = 0; i < o.slides; ++i) {
    // Slide i names persist id 2 + i, which must agree with its place in the offsets below.
    slideList = PptCat({slideList, PptAtom(kPptSlidePersistAtom, 0,
                                           PptCat({PptLe32(2 + i), PptLe32(0), PptLe32(0), PptLe32(256 + i), PptLe32(0)})),
                        o.slideText});
  }
  Bytes docAtom = PptCat({PptLe32(static_cast<uint32_t>(o.width)), PptLe32(static_cast<uint32_t>(o.height)),
                          PptLe32(3240), PptLe32(5760), PptLe32(1), PptLe32(2), PptLe32(0), PptLe32(0),
                          PptLe16(1), PptLe16(0), Bytes{0, 0, 0, 0}});
  const Bytes document = PptContainer(kPptDocument, 0,
                                      {PptAtom(kPptDocumentAtom, 1, docAtom),
                                       PptContainer(kPptSlideListWithText, 0, {slideList}), o.documentExtra,
                                       PptAtom(kPptEndDocumentAtom, 0, {})});
  Bytes drawing = o.drawing;
  if (drawing.empty()) {
    const Bytes fsp = PptAtom(kODrawFsp, 1, PptCat({PptLe32(1025), PptLe32(0x0A00)}));
    const Bytes anchor = PptAtom(kODrawClientAnchor, 0, PptCat({PptLe16(10), PptLe16(20), PptLe16(110), PptLe16(220)}));
    const Bytes sp = PptContainer(kODrawSpContainer, 0, {fsp, anchor});
    const Bytes group = PptContainer(kODrawSpgrContainer, 0, {sp});
    drawing = PptContainer(kODrawDgContainer, 0, {PptAtom(kODrawFdg, 1, PptCat({PptLe32(1), PptLe32(1025)})), group});
  }
  Bytes stream = document;
  // Entry k holds the offset of persist id k + 1: the Document at 0, then the slides, then the
  // extra objects. Each offset is taken just before its record is appended.
  std::vector<uint32_t> offsets{0};
  for (int32_t i = 0; i < o.slides; ++i) {
    offsets.push_back(static_cast<uint32_t>(stream.size()));
    const Bytes slideAtom = PptCat({PptLe32(0), Bytes(8, 0), PptLe32(o.masterIdRef), PptLe32(0), PptLe16(0), PptLe16(0)});
    stream = PptCat({stream, PptContainer(kPptSlide, 0,
                                          {PptAtom(kPptSlideAtom, 2, slideAtom), o.slideExtra,
                                           PptContainer(kPptDrawing, 0, {drawing})})});
  }
  for (const Bytes& object : o.objects) {
    offsets.push_back(static_cast<uint32_t>(stream.size()));
    stream = PptCat({stream, object});
  }
  // One run of ids: the first id, 1, in the low 20 bits and the count above them. Two slides
  // without extra objects make three offsets, hence 0x00300001. The count has 12 bits, so 4095
  // entries at most.
  Bytes entries = PptLe32(1u | static_cast<uint32_t>(offsets.size()) << 20);
  for (uint32_t off : offsets) entries = PptCat({entries, PptLe32(off)});
  // Taken before the directory is appended, because the edit must point at the directory's header.
  const uint32_t dirAt = static_cast<uint32_t>(stream.size());
  stream = PptCat({stream, PptAtom(kPptPersistDirectoryAtom, 0, entries)});
  *editOffset = static_cast<uint32_t>(stream.size());
  // After the directory's offset come the Document's persist id and the first id not in use.
  const Bytes edit = PptCat({PptLe32(0), PptLe16(0), Bytes{0, 3}, PptLe32(0), PptLe32(dirAt), PptLe32(1),
                             PptLe32(static_cast<uint32_t>(offsets.size()) + 1), PptLe16(1), PptLe16(0)});
  return PptCat({stream, PptAtom(kPptUserEditAtom, 0, edit)});
}

Bytes PptTest_BuildFile(const Bytes& document, uint32_t editOffset, bool currentUser, const Bytes& pictures) {
  std::vector<SynthNode> nodes;
  nodes.push_back(SynthNode{"PowerPoint Document", false, document, {}});
  if (!pictures.empty()) nodes.push_back(SynthNode{"Pictures", false, pictures, {}});
  // No other stream holds editOffset, so a file built without this one makes the reader find the
  // edit another way.
  if (currentUser) {
    const Bytes atom = PptAtom(kPptCurrentUserAtom, 0,
                               PptCat({PptLe32(20), PptLe32(0xE391C05Fu), PptLe32(editOffset), PptLe16(0),
                                       PptLe16(0x3F4), Bytes{3, 0}, PptLe16(0)}));
    nodes.push_back(SynthNode{"Current User", false, atom, {}});
  }
  SyntheticCfb cfb(9);
  return cfb.Build(nodes);
}

Bytes PptTest_BuildDeck(const PptSynthOptions& options) {
  uint32_t edit = 0;
  const Bytes document = PptTest_BuildDocumentStream(options, &edit);
  return PptTest_BuildFile(document, edit, options.currentUser, options.pictures);
}

// The handle comes from the memory file, which therefore lives as long as this object; ownsHandle
// stays false.
PptOpened::PptOpened(const Bytes& bytes, int32_t page) {
  memory = new MemoryFile(bytes);
  handle = memory->handle();
  p.handle = handle;
  p.requestedPage = page;
}

PptOpened::PptOpened(const std::string& path, int32_t page) {
  handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  ownsHandle = true;
  p.handle = handle;
  std::snprintf(p.fileName, sizeof p.fileName, "%s", path.c_str());
  p.requestedPage = page;
}

// The presentation carries the handle, so it is released before the handle or its memory goes.
PptOpened::~PptOpened() {
  PptPresentation_Release(&p);
  if (ownsHandle && handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
  delete memory;
}

int32_t PptOpened::Load() { return PptReader_LoadSlides(&p); }

// The stream stays null if the compound file does not open, so tests check it before reading.
PptStreamOver::PptStreamOver(const Bytes& data) {
  SyntheticCfb synth(9);
  cfb = new OpenedCfb(synth.Build({SynthNode{"S", false, data, {}}}));
  if (cfb->ok) CfbFile_OpenStreamTo(&stream, &cfb->file, "S", false, 0);
}

PptStreamOver::~PptStreamOver() {
  CfbStream_Free(stream);
  delete cfb;
}

namespace {

// The result is in inches whatever other unit is asked for: 25.4 mm or 96 pixels at 96 dpi give 1.
double Convert(int32_t, int32_t fromDpi, int32_t fromUnit, int32_t, int32_t toUnit, double value) {
  // Inches, millimetres and pixels to inches: all the tests ask.
  if (fromUnit == toUnit) return value;
  if (fromUnit == 2) return value / 25.4;
  if (fromUnit == 0) return value / fromDpi;
  return value;
}

}  // namespace

// The records point into this object, so it must not be copied or moved. File names come from the
// member path, as the argument may be a temporary; pw is not copied and must outlive the calls.
PptCall::PptCall(const std::string& file, int32_t dpi, int32_t page, const char* pw) : path(file) {
  info.uStructSize = sizeof info;
  options.uStructSize = sizeof options;
  options.PageNumber = page;
  handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  password.Password = pw;
  record.FileName = path.c_str();
  record.File = handle;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.uStructSize = sizeof(RenderSettings);
  record.Settings.XResolution = record.Settings.YResolution = dpi;
  record.UnitConvert = Convert;
  record.Password = &password;
  load.FileName = record.FileName;
  load.Callback = PptRows::Collect;
  load.UserData = &rows;
  load.FileInfo = &info;
  load.Slot = &slot;
  load.Options = &options;
  // A copy: later changes to record.Settings do not reach the load, whereas info, slot and options
  // are shared by both calls.
  load.Settings = record.Settings;
  load.UnitConvert = Convert;
  load.Password = &password;
}

PptCall::~PptCall() {
  FreeSlot();
  if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
}

int PptCall::Info() { return fltInfo(&record); }

// A plain callback has no object, so user carries the PptRows. Only width * 3 bytes are kept,
// without row padding, which lets tests find a pixel at (y * width + x) * 3.
int PptRows::Collect(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t, int32_t count,
                     void* user) {
  auto* self = static_cast<PptRows*>(user);
  self->count += count;
  self->width = bitmap->Width;
  self->flags.push_back(flags);
  self->pixels.insert(self->pixels.end(), row, row + static_cast<size_t>(bitmap->Width) * 3);
  return 1;
}
int PptCall::Load() { return fltLoad(&load); }

// Clearing the pointers makes a second call harmless; the destructor calls this again after a test
// has.
void PptCall::FreeSlot() {
  if (slot.Block) fltFreeData(slot.Block, 0);
  slot.Block = nullptr;
  if (slot.Password) V_FreeBuffer(slot.Password);
  slot.Password = nullptr;
}

// Names come in directory order, which is unspecified, and the list is empty if the directory
// cannot be opened.
std::vector<std::string> PptTest_TempFiles() {
  char dir[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(dir, sizeof dir);
  std::vector<std::string> files;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (std::strncmp(e->d_name, "TEMP", 4) == 0) files.emplace_back(e->d_name);
    closedir(d);
  }
  return files;
}

bool PptTest_WriteDeck(const PptSynthOptions& options, const std::string& path) {
  const Bytes bytes = PptTest_BuildDeck(options);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may fail only at closing, so that result counts too. fclose stands first so that
  // a short write still closes the file.
  return std::fclose(f) == 0 && written;
}
