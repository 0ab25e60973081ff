// The two passes over an AFP stream: the indexing pass that finds where each
// page starts, and the drawing pass over the selected page with its
// resources, overlays, page segments and medium maps.
#include <cmath>
#include <cstring>

#include "AfpDocument.h"
#include "AfpRasterFonts.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Each value is the last two bytes of a three-byte structured field identifier, so D3A8AF, which
// begins a page, appears as 0xA8AF. The high byte gives the kind of field: A8 begins something, A9
// ends it, A6 describes it, AB maps, AF includes and EE carries data. The low byte names the
// object, which is why begin and end of one object differ in the high byte alone.
enum : uint16_t {
  kPresentationTextDescriptor2 = 0xA69B,
  kPresentationTextDescriptor1 = 0xB19B,
  kPageDescriptor = 0xA6AF,
  kImInputDescriptor = 0xA67B,
  kBeginPageSegment = 0xA85F,
  kBeginImImage = 0xA87B,
  kBeginDocument = 0xA8A8,
  kBeginPage = 0xA8AF,
  kBeginActiveEnvironment = 0xA8C9,
  kBeginMediumMap = 0xA8CC,
  kBeginResource = 0xA8CE,
  kBeginOverlay = 0xA8DF,
  kEndPageSegment = 0xA95F,
  kEndPage = 0xA9AF,
  kEndResourceGroup = 0xA9C6,
  kEndMediumMap = 0xA9CC,
  kEndResource = 0xA9CE,
  kEndOverlay = 0xA9DF,
  kMapCodedFont2 = 0xAB8A,
  kMapDataResource = 0xABC3,
  kInvokeMediumMap = 0xABCC,
  kImCellPosition = 0xAC7B,
  kIncludePageSegment = 0xAF5F,
  kIncludeObject = 0xAFC3,
  kIncludePageOverlay = 0xAFD8,
  kMapCodedFont1 = 0xB18A,
  kMapMediumOverlay = 0xB1DF,
  kPresentationTextData = 0xEE9B,
  kGraphicsData = 0xEEBB,
  kBeginGraphics = 0xA8BB,
  kGraphicsDataDescriptor = 0xA6BB,
  kEndGraphics = 0xA9BB,
  kObjectAreaDescriptor = 0xA66B,
  kImageDataDescriptor = 0xA6FB,
  kImOutputControl = 0xA77B,
  kBeginImageObject = 0xA8FB,
  kEndImImage = 0xA97B,
  kEndImageObject = 0xA9FB,
  kMapImageObject = 0xABFB,
  kObjectAreaPosition = 0xAC6B,
  kImRasterData = 0xEE7B,
  kObjectContainerData = 0xEE92,
  kEndObjectContainer = 0xA992,
  kImagePictureData = 0xEEFB,
};

// A field's data on the heap: the readers nest through includes.
struct FieldBuffer {
  uint8_t* bytes = nullptr;
  // An empty field still asks for one byte, so a null pointer here means that memory ran out and
  // not that the field had no data.
  explicit FieldBuffer(int32_t n) : bytes(static_cast<uint8_t*>(V_LocalAlloc(n > 0 ? n : 1, 1, VK_SRC))) {}
  ~FieldBuffer() {
    if (bytes) V_LocalFree(bytes, VK_SRC);
  }
  // A copy would free the same block twice.
  FieldBuffer(const FieldBuffer&) = delete;
  FieldBuffer& operator=(const FieldBuffer&) = delete;
};

// The result is unsigned, 0 to 65535. A caller that needs a signed offset casts to int16_t itself.
int32_t Be16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int32_t Be24(const uint8_t* p) { return p[0] << 16 | p[1] << 8 | p[2]; }

// Reads at most capacity bytes of the current field's data, zero-filling
// the rest, so descriptors never read past their field.
int ReadData(AfpDocument* d, uint8_t* buffer, int32_t capacity, int32_t* length) {
  std::memset(buffer, 0, capacity);
  return AfpReadFieldData(d, buffer, capacity, length);
}

// Reads at most eight bytes and hands the count actually read to CopyResourceName, so a shorter
// field yields a shorter name.
int ReadName(AfpDocument* d, char name[9]) {
  uint8_t data[8];
  int32_t n = 0;
  const int status = ReadData(d, data, 8, &n);
  if (status != 1) return status;
  CopyResourceName(data, n, name);
  return 1;
}

// Both named lists keep the entry found last at their tail, where the
// walk takes its current resource and current medium map.
template <typename Node>
Node* FindAndMoveToTail(Node*& head, Node*& tail, const char name[9]) {
  Node* previous = nullptr;
  for (Node* n = head; n; previous = n, n = n->next) {
    // All nine bytes are compared, not just the text up to a terminator. Both names must therefore
    // have been filled the same way, which in this file is the work of CopyResourceName.
    if (std::memcmp(n->name, name, 9) != 0) continue;
    // Unlinks the node and hangs it behind the old tail: in a list A, B, C a search for A leaves
    // B, C, A. A node without a successor is the tail already and stays where it is. A search that
    // finds nothing leaves the order, and so the current entry, unchanged.
    if (n->next) {
      if (previous) previous->next = n->next;
      else head = n->next;
      tail->next = n;
      n->next = nullptr;
      tail = n;
    }
    return n;
  }
  return nullptr;
}

template <typename Node>
Node* AppendNamed(Node*& head, Node*& tail, int32_t& count, const char name[9], int64_t offset) {
  // Null is returned both at the bound and when allocation fails. The count goes up only after a
  // successful allocation, which lets NamedEntryFailure tell the two apart from the count alone.
  if (count >= kAfpMaxNamedEntries) return nullptr;
  auto* n = static_cast<Node*>(V_LocalAllocInit(1, sizeof(Node), VK_SRC));
  if (!n) return nullptr;
  ++count;
  std::memcpy(n->name, name, 9);
  n->offset = offset;
  if (tail) tail->next = n;
  else head = n;
  tail = n;
  return n;
}

// Not a plain lookup: a hit also becomes d->currentResource, which EndOverlay later takes as the
// overlay it is finishing.
AfpResource* FindResource(AfpDocument* d, const char name[9]) {
  return FindAndMoveToTail(d->resources, d->currentResource, name);
}

AfpResource* AppendResource(AfpDocument* d, const char name[9], int64_t offset) {
  return AppendNamed(d->resources, d->currentResource, d->resourceCount, name, offset);
}

// A list at its bound is a malformed stream; otherwise memory ran out.
int NamedEntryFailure(int32_t count) { return count >= kAfpMaxNamedEntries ? kAfpMalformed : VK_ERR_NO_MEMORY; }

MediumMapEntry* FindMediumMapEntry(AfpDocument* d, const char name[9]) {
  return FindAndMoveToTail(d->mediumMaps, d->mediumMapsTail, name);
}

MediumMapEntry* AppendMediumMap(AfpDocument* d, const char name[9], int64_t offset) {
  return AppendNamed(d->mediumMaps, d->mediumMapsTail, d->mediumMapCount, name, offset);
}

// The medium maps whose overlay is this resource learn where it starts.
void NoteOverlayOffset(AfpDocument* d, const char name[9], int64_t offset) {
  // The loop goes on after a match because several medium maps can name the same overlay. A map
  // changed here no longer points at its own begin field but into the overlay, so its body then
  // ends at the overlay's end field; EndsBody allows for that.
  for (MediumMapEntry* m = d->mediumMaps; m; m = m->next)
    if (std::memcmp(m->overlayName, name, 9) == 0) m->offset = offset;
}

// Reads the twelve bytes shared by page and text descriptors: two unit bases, two 16-bit unit
// counts and two 24-bit extents. It fills out[0] to out[4] and leaves the last two elements unset.
int ReadGeometry(AfpDocument* d, int32_t out[7], bool page) {
  const int32_t n = d->header.DataLength();
  if (n <= 0) return VK_ERR_NO_MEMORY;
  if (n > 65534) return kAfpMalformed;
  uint8_t data[12];
  int32_t got = 0;
  const int status = ReadData(d, data, 12, &got);
  if (status != 1) return status;
  // For a page both axes must use the same unit base, because a single value is kept for the two.
  if (page && data[0] != data[1]) return kAfpMalformed;
  out[0] = data[0] != 0 ? 1 : 0;
  out[1] = Be16(data + 2);
  out[2] = Be16(data + 4);
  out[3] = Be24(data + 6);
  out[4] = Be24(data + 9);
  // The scale factors derive from the units just read, so they count as stale until
  // ComputeUnitScale runs again.
  d->scaleReady = 0;
  return 1;
}

int ReadPageDescriptor(AfpDocument* d) {
  int32_t v[7];
  const int status = ReadGeometry(d, v, true);
  if (status != 1) return status;
  AfpGeometry& g = d->pageGeometry;
  g.unitBase = v[0];
  g.xUnits = v[1];
  g.yUnits = v[2];
  // Width and height hold units at this point. ComputePageSize later overwrites them with pixels,
  // while xSize and ySize keep the units so that the conversion can be repeated.
  g.width = g.xSize = v[3];
  g.height = g.ySize = v[4];
  return 1;
}

int ReadPresentationTextDescriptor(AfpDocument* d) {
  int32_t v[7];
  const int status = ReadGeometry(d, v, false);
  if (status != 1) return status;
  AfpTextGeometry& t = d->textGeometry;
  t.unitBase = v[0];
  t.xUnits = v[1];
  t.yUnits = v[2];
  t.xSize = v[3];
  t.ySize = v[4];
  return 1;
}

void LogPlacement(AfpDocument* d, const AfpResource* r, int32_t x, int32_t y) {
  AfpDrawLog& log = d->drawLog;
  if (log.count < AfpDrawLog::kMax) {
    std::memcpy(log.names[log.count], r->name, 9);
    log.x[log.count] = x;
    log.y[log.count] = y;
  }
  // Counts on after the arrays are full, so the total stays true but may exceed the number of
  // stored entries. A reader has to stop at kMax.
  ++log.count;
}

// Every placement is recorded for the tests; the image code draws it.
int PlaceResource(AfpDocument* d, AfpResource* r, int32_t x, int32_t y, int32_t mode) {
  LogPlacement(d, r, x, y);
  return DrawResourceRaster(d, r, x, y, mode);
}

// Undoes the V_ResourceAdd made when the placement was queued, before the memory itself goes.
void FreePlacement(OverlayPlacement* p) {
  V_ResourceRemove(VK_RESOURCE_HANDLE, p, VK_SRC);
  V_LocalFree(p, VK_SRC);
}

// Called twice for each include, before and after the body is drawn. The first call reserves the
// resource's place in the queue; the second, with loaded set, draws it. If A includes B, the queue
// is A, B: B's second call finds A at the head and leaves, and A's second call draws A and then B,
// so the nested resource lands on top of the one that holds it.
int QueueResourcePlacement(AfpDocument* d, AfpResource* r, int32_t x, int32_t y) {
  // x arrives in page units but the origin is kept in pixels, hence the multiplication back to
  // units. With a factor of 3, an outer resource at 300 units sets the origin to 100 pixels, and
  // an inner one at 60 comes out at 60 + 100 * 3 = 360 units.
  x += static_cast<int32_t>(d->originX * d->xFactor);
  y += static_cast<int32_t>(d->originY * d->yFactor);
  if (r->loaded && (!d->placements || d->placements->resource == r)) {
    int status = PlaceResource(d, r, x, y, 1);
    bool first = true;
    // The head entry belongs to the resource placed just above, so it is freed without being drawn
    // again; the entries behind it are placed in queue order. After a failure the loop still runs
    // to free the rest, but places no more of them.
    while (d->placements) {
      OverlayPlacement* p = d->placements;
      // Clearing the flag makes the next include of an image resource queue up again before its
      // body is read, instead of being placed at once.
      if (first && p->resource->loaded && p->resource->hasImage) p->resource->loaded = 0;
      first = false;
      d->placements = p->next;
      FreePlacement(p);
      if (d->placements && status == 1)
        status = PlaceResource(d, d->placements->resource, d->placements->x, d->placements->y, d->placements->mode);
    }
    d->placementsTail = nullptr;
    return status;
  }
  // A resource already waiting keeps its first position in the queue. This is also where the
  // second call for a nested resource ends while the outer one is still at the head.
  for (OverlayPlacement* p = d->placements; p; p = p->next)
    if (p->resource == r) return 1;
  auto* p = static_cast<OverlayPlacement*>(V_LocalAllocInit(1, sizeof(OverlayPlacement), VK_SRC));
  if (!p) return VK_ERR_NO_MEMORY;
  V_ResourceAdd(VK_RESOURCE_HANDLE, p, VK_SRC);
  p->resource = r;
  p->x = x;
  p->y = y;
  p->mode = 1;
  if (d->placementsTail) d->placementsTail->next = p;
  else d->placements = p;
  d->placementsTail = p;
  return 1;
}

// What an include or a medium overlay may change through descriptors in its body. The scale flag
// is kept with the geometry so that a scale marked stale before the include is still marked stale
// after it.
struct SavedEnvironment {
  AfpGeometry page;
  AfpTextGeometry text;
  int32_t scaleReady;
};

SavedEnvironment SaveEnvironment(const AfpDocument* d) { return {d->pageGeometry, d->textGeometry, d->scaleReady}; }

void RestoreEnvironment(AfpDocument* d, const SavedEnvironment& saved) {
  d->pageGeometry = saved.page;
  d->textGeometry = saved.text;
  d->scaleReady = saved.scaleReady;
}

bool IsTextOrGraphics(uint16_t code) { return code == kPresentationTextData || code == kGraphicsData; }

// Runs once per page, since the begin-page field clears the flag. It waits for the first text or
// graphics data because the descriptors that set the page's units and extent come after the
// begin-page field and must have been read before the size is converted.
void PrepareFirstObject(AfpDocument* d) {
  if (d->textObjectSeen) return;
  d->textObjectSeen = 1;
  PrepareExternalPageImage(d, d->fileName);
  ResetTextState(d);
}

// The font maps of a page or resource; included resources read theirs into
// the same lists (the environment copy around includes is the text code's).
int ReadFontMap(AfpDocument* d) {
  switch (d->header.code) {
    case kMapCodedFont1: return ReadMapCodedFont1(d);
    case kMapCodedFont2: return ReadMapCodedFont2(d);
    case kMapDataResource: return ReadMapDataResource(d);
    default: return 1;
  }
}

// Declared ahead because the walk is recursive: DrawBodyFields calls both functions, and each of
// them can lead back to DrawBodyFields for another body.
int DispatchObjectField(AfpDocument* d);
int IncludeResource(AfpDocument* d);

// Refuses a resource already being drawn further up, and nesting past the
// bound: self-including segments and overlays would recurse without end.
int EnterResource(AfpDocument* d, AfpResource* r) {
  // A refusal changes neither the mark nor the depth, so the caller returns without LeaveResource;
  // a success must be paired with it. If A includes B and B includes A, the second A is refused
  // here, whatever the depth.
  if (r->drawing || d->nesting >= kAfpMaxNesting) return kAfpMalformed;
  r->drawing = 1;
  ++d->nesting;
  return 1;
}

// Has to run when the body failed too, or the resource would stay marked and later includes of it
// would be refused.
void LeaveResource(AfpDocument* d, AfpResource* r) {
  r->drawing = 0;
  --d->nesting;
}

// The fields of a resource body (page segment, overlay, resource) or of a
// medium map up to the field that ends it. A resource without a page
// bitmap only sets up state; a medium map hands every object field on.
enum class BodyKind { kResource, kMediumMap };

bool EndsBody(BodyKind kind, uint16_t code) {
  // The three ends are treated alike because a resource entry stores where its body starts but not
  // which kind of begin field stands there.
  if (kind == BodyKind::kResource) return code == kEndPageSegment || code == kEndOverlay || code == kEndResource;
  return code == kEndMediumMap || code == kEndOverlay;
}

// Walks the fields from the current position until EndsBody accepts one, and returns 1 then. Any
// status below 1 from the reader or a handler stops the walk and is passed up unchanged.
int DrawBodyFields(AfpDocument* d, BodyKind kind) {
  bool prepared = false;
  for (;;) {
    // The depth bound alone does not limit the work: if every level included the next one ten
    // times, five levels would already mean 100,000 bodies. This total runs across all nested
    // bodies and is not wound back when one ends.
    if (++d->nestedFields > kAfpMaxNestedFields) return kAfpMalformed;
    int status = ReadStructuredFieldHeader(d, &d->header);
    if (status < 1) return status;
    // Handlers that walk another body read into d->header. The copy keeps this field's own end for
    // the seek at the bottom of the loop.
    const StructuredFieldHeader h = d->header;
    if (EndsBody(kind, h.code)) return 1;
    status = AfpCountNestedField(d, h);
    if (status < 1) return status;
    switch (h.code) {
      case kPresentationTextDescriptor1:
      case kPresentationTextDescriptor2: status = ReadPresentationTextDescriptor(d); break;
      case kPageDescriptor: status = ReadPageDescriptor(d); break;
      case kMapCodedFont1:
      case kMapCodedFont2:
      case kMapDataResource: status = ReadFontMap(d); break;
      case kIncludePageSegment:
      case kIncludePageOverlay: status = IncludeResource(d); break;
      case kPresentationTextData:
        // Without a bitmap the body is left at its first text field and reported as done; the
        // fields behind it are not read.
        if (!d->pageBitmap) return 1;
        // In a resource the page size is worked out once, before its first text field; in a medium
        // map it is repeated for every text field.
        if (!prepared || kind == BodyKind::kMediumMap) PrepareExternalPageImage(d, d->fileName);
        prepared = true;
        status = AfpProcessTextData(d);
        break;
      default:
        if (d->pageBitmap || kind == BodyKind::kMediumMap) status = DispatchObjectField(d);
        break;
    }
    if (status < 1) return status;
    // The position is set from the header and not from what the handler consumed, so a handler may
    // read part of its field or none of it.
    if (AfpSeek(d, h.End()) != 1) return kAfpShortRead;
  }
}

int DrawResourceBody(AfpDocument* d) {
  ComputeUnitScale(d);
  return DrawBodyFields(d, BodyKind::kResource);
}

// A nested body drawn from the page set-up's text state; the includer's
// text state is put back afterwards.
int DrawWithNestedText(AfpDocument* d, int (*body)(AfpDocument*)) {
  AfpSavedTextState text;
  AfpEnterNestedText(d, &text);
  // The text state is put back even if the body failed. A failure of the body then takes
  // precedence over one from restoring.
  const int drawn = body(d);
  const int restored = AfpLeaveNestedText(d, &text);
  return drawn == 1 ? restored : drawn;
}

// An included resource's body: its text starts from the page set-up's
// state, on copies of the font lists; the includer's text state and lists
// are as before afterwards.
int DrawIncludedBody(AfpDocument* d) {
  // The font lists are saved outside the text state and restored after it. When saving fails
  // nothing has been drawn yet, so there is nothing to undo.
  AfpSavedFontLists fonts;
  const int saved = AfpSaveFontLists(d, &fonts);
  if (saved != 1) return saved;
  const int status = DrawWithNestedText(d, DrawResourceBody);
  AfpRestoreFontLists(d, &fonts);
  return status;
}

int DrawMediumMapBody(AfpDocument* d) {
  // Draws for the requested page and the page count just before it, because the count is raised
  // only when a page begins. With page 5 requested, the body is skipped while currentPage is 3 and
  // drawn when it is 4 or 5.
  if (d->currentPage < d->requestedPage - 1) return 1;
  ComputeUnitScale(d);
  ++d->drawLog.mediumMapBodies;
  return DrawBodyFields(d, BodyKind::kMediumMap);
}

// An unknown or already processed map counts as success. The lookup itself has an effect: it moves
// the map to the tail, where DrawMediumOverlays takes its current map from.
int InvokeMediumMap(AfpDocument* d, const char name[9]) {
  MediumMapEntry* m = FindMediumMapEntry(d, name);
  if (!m || m->processed) return 1;
  // Set before the body is drawn, so a map that invokes itself from its own body stops at the test
  // above. It also limits a map to one drawing.
  m->processed = 1;
  if (m->offset == 0) return kAfpPageNotFound;
  if (d->nesting >= kAfpMaxNesting) return kAfpMalformed;
  const int64_t back = AfpTell(d);
  const StructuredFieldHeader saved = d->header;
  if (AfpSeek(d, m->offset) != 1) return kAfpShortRead;
  ++d->nesting;
  const int status = DrawWithNestedText(d, DrawMediumMapBody);
  --d->nesting;
  d->header = saved;
  // Position and header go back before the body's status is returned; if the seek fails, that
  // error replaces the status.
  if (AfpSeek(d, back) != 1) return kAfpShortRead;
  return status;
}

int InvokeNamedMediumMap(AfpDocument* d) {
  char name[9];
  const int status = ReadName(d, name);
  if (status != 1) return status;
  return InvokeMediumMap(d, name);
}

// Looks behind the eight-byte page name for triplets, each made of a length byte that counts
// itself, an identifier byte and data. A field of eight bytes or fewer has no room for one.
int InvokePageMediumMap(AfpDocument* d) {
  const int32_t n = d->header.DataLength();
  if (n <= 8) return 1;
  FieldBuffer buffer(n);
  if (!buffer.bytes) return VK_ERR_NO_MEMORY;
  uint8_t* data = buffer.bytes;
  int32_t got = 0;
  const int status = ReadData(d, data, n, &got);
  if (status != 1) return status;
  for (int32_t i = 8; i < n;) {
    const int32_t length = data[i];
    // A length of 0 would keep the loop on the same byte for good, and one that runs past the
    // field would read outside the buffer. Either ends the scan without an error.
    if (length < 2 || i + length > n) break;
    // The name fills what remains after the four leading bytes: a triplet of length 12 carries
    // eight characters. Longer names are passed over, since the local array holds eight and one
    // more byte.
    if (data[i + 1] == 0x02 && length >= 4 && data[i + 2] == 0x8D && data[i + 3] == 0x00 && length - 4 <= 8) {
      char name[9];
      CopyResourceName(data + i + 4, length - 4, name);
      MediumMapEntry* m = FindMediumMapEntry(d, name);
      if (!m || m->processed) return 1;
      const int invoked = InvokeMediumMap(d, name);
      if (invoked < 1) return invoked;
    }
    if (n - i == length) break;
    i += length;
  }
  return 1;
}

// Draws a named resource in place and then continues behind the include field. The body lies
// elsewhere in the stream, so position, header, geometry, origin and flags are saved first and put
// back whether or not the body succeeded.
int IncludeResource(AfpDocument* d) {
  const int32_t n = d->header.DataLength();
  if (n > 65534) return kAfpMalformed;
  if (!d->scaleReady) ComputeUnitScale(d);
  uint8_t data[14];
  int32_t got = 0;
  int status = ReadData(d, data, 14, &got);
  if (status != 1) return status;
  char name[9];
  CopyResourceName(data, got, name);
  std::memcpy(d->includedName, name, 9);
  // The name takes bytes 0 to 7, and each offset is taken from the low two of its three bytes.
  // Bytes FF FF F6 at 8 to 10 thus give FFF6, which the cast turns into -10. In a field that ends
  // after the name the zero fill yields 0, 0.
  const int32_t x = static_cast<int16_t>(Be16(data + 9));
  const int32_t y = static_cast<int16_t>(Be16(data + 12));
  AfpResource* r = FindResource(d, name);
  // A name that is not in the list leaves the page to go on without it.
  if (!r) return 1;
  status = EnterResource(d, r);
  if (status != 1) return status;
  // Its failure is not returned here: the steps below test the status, so control still passes
  // LeaveResource and the restoring lines.
  status = QueueResourcePlacement(d, r, x, y);
  const int64_t back = AfpTell(d);
  const StructuredFieldHeader savedHeader = d->header;
  const AfpGeometry page = d->pageGeometry;
  const AfpTextGeometry text = d->textGeometry;
  const double originX = d->originX, originY = d->originY;
  const int32_t inResource = d->inResource, overlay = d->drawingMediumOverlay;
  if (status == 1) status = AfpSeek(d, r->offset);
  if (status == 1) {
    d->inResource = 0;
    d->drawingMediumOverlay = 0;
    // The origin moves by the include's offset in pixels, so positions inside the body add up over
    // all levels of nesting.
    d->originX += x / d->xFactor;
    d->originY += y / d->yFactor;
    status = DrawIncludedBody(d);
  }
  LeaveResource(d, r);
  d->pageGeometry = page;
  d->textGeometry = text;
  d->originX = originX;
  d->originY = originY;
  d->inResource = inResource;
  d->drawingMediumOverlay = overlay;
  d->header = savedHeader;
  if (status < 1) return status;
  // Must come before the second queue call, which draws only a resource that is marked as loaded.
  r->loaded = 1;
  status = QueueResourcePlacement(d, r, x, y);
  if (status != 1) return status;
  // The body may have left factors based on its own units; with the geometry restored, this brings
  // back the includer's.
  status = ComputeUnitScale(d);
  if (AfpSeek(d, back) != 1) return kAfpShortRead;
  return status;
}

// Byte 0 gives the length of a repeating group, and the groups start at byte 4. With a length of
// 18 they stand at 4, 22 and so on, and their names, four bytes in, at 8 and 26. Without a current
// medium map there is nowhere to note the overlay name, so nothing is drawn.
int DrawMediumOverlays(AfpDocument* d) {
  if (!d->mediumMapsTail) return 1;
  const int32_t n = d->header.DataLength();
  if (n <= 4) return 1;
  FieldBuffer buffer(n);
  if (!buffer.bytes) return VK_ERR_NO_MEMORY;
  uint8_t* data = buffer.bytes;
  int32_t got = 0;
  int status = ReadData(d, data, n, &got);
  if (status != 1) return status;
  const int32_t group = data[0];
  if (group > n - 4) return 1;
  // A group length of 0 would not advance, so it ends the loop at once.
  for (int32_t at = 4; at < n && group > 0; at += group) {
    if (at + 12 > n) break;
    // Fetched again for each group, because an overlay body can invoke another medium map and so
    // change the tail.
    MediumMapEntry* map = d->mediumMapsTail;
    CopyResourceName(data + at + 4, 8, map->overlayName);
    AfpResource* r = FindResource(d, map->overlayName);
    if (!r) continue;
    status = EnterResource(d, r);
    if (status != 1) return status;
    status = QueueResourcePlacement(d, r, 0, 0);
    const int64_t back = AfpTell(d);
    const StructuredFieldHeader savedHeader = d->header;
    const AfpGeometry page = d->pageGeometry;
    const AfpTextGeometry text = d->textGeometry;
    if (status == 1) status = AfpSeek(d, r->offset);
    if (status == 1) {
      d->drawingMediumOverlay = 1;
      status = DrawIncludedBody(d);
      d->drawingMediumOverlay = 0;
      ++d->drawLog.overlayBodies;
    }
    LeaveResource(d, r);
    d->header = savedHeader;
    // Leaves before the geometry is put back below; the caller in DispatchObjectField restores it
    // from its own copy.
    if (status < 1) return status;
    r->loaded = 1;
    status = QueueResourcePlacement(d, r, 0, 0);
    d->pageGeometry = page;
    d->textGeometry = text;
    if (AfpSeek(d, back) != 1) return kAfpShortRead;
    ComputeUnitScale(d);
    if (status != 1) return status;
  }
  return 1;
}

int BeginResourceRender(AfpDocument* d, bool overlay) {
  // Inside a resource envelope the enclosing begin-resource field has already registered the
  // entry, so an overlay found there needs none of its own.
  if (overlay && (!d->imageDocument || d->inResource)) return 1;
  char name[9];
  const int status = ReadName(d, name);
  if (status != 1) return status;
  AfpResource* r = FindResource(d, name);
  // A resource's offset points at its begin field, so drawing a body passes that field again. It
  // ends up here and no second entry is made.
  if (r) {
    if (!r->loaded) d->inResource = 1;
    return 1;
  }
  if (!AppendResource(d, name, d->header.start)) return NamedEntryFailure(d->resourceCount);
  // Maps get the position behind the begin field, while the resource entry above keeps the
  // position of the field itself.
  NoteOverlayOffset(d, name, d->header.End());
  d->inResource = 1;
  if (overlay) d->overlayDefined = 1;
  return 1;
}

int EndOverlay(AfpDocument* d) {
  if (!d->overlayDefined || !d->inResource) return 1;
  AfpResource* r = d->currentResource;
  // One raster is made per overlay, and only when it has text.
  if (r && r->hasText && !r->rasterMade) {
    // The raster is the overlay's page at the output resolution: units
    // below 10 per inch-tenth would divide by zero or ask for gigapixels.
    const AfpGeometry& g = d->pageGeometry;
    if (g.xUnits < 10 || g.yUnits < 10) return kAfpMalformed;
    // The unit count covers ten inches, so dividing it by 10 gives units per inch. An extent of
    // 12240 at 14400 units is 12240 / 1440 = 8.5 inches, or 2550 pixels at a resolution of 300.
    // The value stays a double until the limits are checked, since a conversion to int could
    // overflow.
    const double w = static_cast<double>(g.xSize) / (g.xUnits / 10) * d->resolution;
    const double h = static_cast<double>(g.ySize) / (g.yUnits / 10) * d->resolution;
    if (w > kAfpMaxPageSide || h > kAfpMaxPageSide || w * h > kAfpMaxPagePixels) return kAfpMalformed;
    auto* raster = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), VK_SRC));
    if (!raster) return VK_ERR_NO_MEMORY;
    const int made = V_CreateBitmap(raster, sizeof(BITMAPHANDLE), 1, static_cast<int32_t>(w), static_cast<int32_t>(h),
                                    1, 1, nullptr, 1, nullptr, 0);
    if (made <= 0) {
      // The structure is not attached to the resource yet, so it has to be freed here. After a
      // success the resource owns it, and AfpFreeLists frees both pixels and structure.
      V_LocalFree(raster, VK_SRC);
      return made;
    }
    V_FillBitmap(raster, 0xFFFFFF);
    r->raster = raster;
    r->rasterMade = 1;
  }
  d->inResource = 0;
  d->overlayDefined = 0;
  return 1;
}

int BeginMediumMapRender(AfpDocument* d) {
  char name[9];
  const int status = ReadName(d, name);
  if (status != 1) return status;
  if (!FindMediumMapEntry(d, name) && !AppendMediumMap(d, name, d->header.start))
    return NamedEntryFailure(d->mediumMapCount);
  d->mediumMapSeen = 1;
  return 1;
}

// Handles the fields that mean the same on a page, in a resource body and in a medium map. A code
// without a case returns 1, so it is stepped over and does not stop the walk.
int DispatchObjectField(AfpDocument* d) {
  switch (d->header.code) {
    case kBeginMediumMap: return BeginMediumMapRender(d);
    case kBeginResource: return BeginResourceRender(d, false);
    case kBeginOverlay: return BeginResourceRender(d, true);
    case kEndResource: d->inResource = 0; return 1;
    case kEndOverlay: return EndOverlay(d);
    case kInvokeMediumMap: return InvokeNamedMediumMap(d);
    case kMapMediumOverlay: {
      const SavedEnvironment saved = SaveEnvironment(d);
      const int status = DrawMediumOverlays(d);
      RestoreEnvironment(d, saved);
      return status;
    }
    case kPresentationTextData: return AfpProcessTextData(d);
    case kBeginGraphics: return BeginGraphicsObject(d);
    case kGraphicsDataDescriptor: return ReadGraphicsDataDescriptor(d);
    case kGraphicsData: return ReadGraphicsData(d);
    case kEndGraphics: EndGraphicsObject(d); return 1;
    case kObjectAreaDescriptor: return ReadObjectAreaDescriptor(d);
    case kImInputDescriptor: return ReadImInputDescriptor(d);
    case kImageDataDescriptor: return ReadImageDataDescriptor(d);
    case kImOutputControl: return ReadImOutputControl(d);
    case kBeginImImage: return BeginImImage(d);
    case kBeginImageObject: return BeginImageObject(d);
    case kEndImImage: return EndImImage(d);
    case kEndImageObject: return EndImageObject(d);
    case kMapImageObject: return ReadMapImageObject(d);
    case kObjectAreaPosition: return ReadObjectAreaPosition(d);
    case kImCellPosition: return ReadImCellPosition(d);
    case kIncludeObject: return IncludeObject(d);
    case kImRasterData: return DrawImRasterData(d);
    case kObjectContainerData: return ReadObjectContainerData(d);
    case kEndObjectContainer: return EndObjectContainer(d);
    case kImagePictureData: return AppendImageData(d);
    default: return 1;
  }
}

// The outer layer for fields read directly from a page. Descriptors and includes are handled with
// or without a bitmap, while object fields and font maps need one, so a run without a bitmap
// gathers geometry and draws nothing.
int DispatchPageField(AfpDocument* d) {
  switch (d->header.code) {
    case kPresentationTextDescriptor1:
    case kPresentationTextDescriptor2: return ReadPresentationTextDescriptor(d);
    case kPageDescriptor: return ReadPageDescriptor(d);
    case kBeginPage: {
      // The status is kept until both flags are set. Clearing textObjectSeen after the medium map
      // has run makes the page's first object do its set-up again.
      const int status = InvokePageMediumMap(d);
      d->inPage = 1;
      d->textObjectSeen = 0;
      return status;
    }
    case kEndPage: d->inPage = 0; return 1;
    case kIncludePageSegment:
    case kIncludePageOverlay: {
      const SavedEnvironment saved = SaveEnvironment(d);
      const int status = IncludeResource(d);
      RestoreEnvironment(d, saved);
      return status;
    }
    case kBeginActiveEnvironment: return 1;
    case kGraphicsData: {
      if (!d->pageBitmap) return 1;
      const int status = ReadGraphicsData(d);
      // On the page itself graphics orders are drawn as soon as they are read; in a body,
      // DispatchObjectField just reads them.
      return status == 1 ? DrawGraphicsOrders(d) : status;
    }
    case kMapCodedFont2:
    case kMapDataResource:
    case kMapCodedFont1: return d->pageBitmap ? ReadFontMap(d) : 1;
    default: return d->pageBitmap ? DispatchObjectField(d) : 1;
  }
}

// The indexing pass draws nothing. It notes which kinds of objects occur and registers medium maps
// and resources with their offsets, so that includes met later can seek to them.
int PrescanField(AfpDocument* d) {
  const StructuredFieldHeader& h = d->header;
  switch (h.code) {
    case kBeginPageSegment: d->flags |= kAfpPageSegmentSeen; return 1;
    case kBeginImImage: d->flags |= kAfpImImageSeen; return 1;
    case kBeginDocument: d->flags |= kAfpDocumentSeen; return 1;
    case kBeginPage: d->flags |= kAfpPageSeen; return 1;
    case kBeginMediumMap: {
      if (h.DataLength() <= 0) return VK_ERR_NO_MEMORY;
      char name[9];
      const int status = ReadName(d, name);
      if (status != 1) return status;
      if (!FindMediumMapEntry(d, name) && !AppendMediumMap(d, name, h.start))
        return NamedEntryFailure(d->mediumMapCount);
      d->mediumMapSeen = 1;
      return 1;
    }
    case kBeginResource: {
      // Stays set until the end-resource field, so that IndexingPass does not take an include
      // inside a resource for the start of page one.
      d->flags |= kAfpInResourceGroup;
      if (h.DataLength() <= 0) return VK_ERR_NO_MEMORY;
      char name[9];
      const int status = ReadName(d, name);
      if (status != 1) return status;
      if (FindResource(d, name)) {
        d->inResource = 0;
      } else {
        if (!AppendResource(d, name, h.start)) return NamedEntryFailure(d->resourceCount);
        d->inResource = 1;
      }
      return 1;
    }
    case kEndResource:
      d->inResource = 0;
      d->flags &= static_cast<uint8_t>(~kAfpInResourceGroup);
      return 1;
    default: return 1;
  }
}

// 1 when the requested page was reached, 0 at the end of the data, or a
// failure.
int IndexingPass(AfpDocument* d, AfpPageIndex* index, int* endStatus) {
  for (;;) {
    const int read = ReadStructuredFieldHeader(d, &d->header);
    // The end of the data, or a header that cannot be read, is not a failure of the pass. It
    // returns 0 so that the caller can keep the pages found so far, and the reader's status is
    // used only if there are none.
    if (read < 1) {
      *endStatus = read;
      return 0;
    }
    if (read == 2) d->validStream = 1;
    if (read == 8) {
      d->validStream = 1;
      d->imageDocument = 1;
    }
    const StructuredFieldHeader h = d->header;
    int status = PrescanField(d);
    if (status < 1) return status;
    // Before the first page begins, the first entry follows the point where page one's fields
    // start. A begin-document field or the end of a resource replaces an earlier value; an include
    // or a medium map invocation sets it only if nothing is known yet.
    if (d->currentPage == 0) {
      if (index->starts.count < 1 && index->starts.Resize(1) != 1) return VK_ERR_NO_MEMORY;
      int64_t& first = index->starts.items[0];
      if (h.code == kBeginDocument) first = h.start;
      else if (h.code == kEndResourceGroup || h.code == kEndResource) first = h.End();
      else if ((h.code == kInvokeMediumMap || h.code == kIncludePageSegment || h.code == kIncludeObject ||
                h.code == kIncludePageOverlay) &&
               first == -1 && !(d->flags & kAfpInResourceGroup))
        first = h.start;
    }
    if (h.code == kBeginPage || h.code == kEndPage) {
      // At an end-page field currentPage already counts the page that ends, so the entry touched
      // is the next page's. After page 1, b is 2 and the second entry becomes the position behind
      // the end field.
      const int32_t b = d->currentPage + 1;
      if (b < 1) return kAfpMalformed;
      if (index->starts.count < b && index->starts.Resize(b) != 1) return VK_ERR_NO_MEMORY;
      int64_t& entry = index->starts.items[b - 1];
      if (h.code == kBeginPage) {
        // A value already there is kept, so fields between two pages, such as a medium map
        // invocation, belong to the page that follows them.
        if (entry == -1) entry = h.start;
        // Counted apart from the array, which can hold one start more than there are pages: the
        // position behind the last end-page field.
        if (index->pages < b) index->pages = b;
        d->currentPage = b;
        if (b == d->requestedPage && !(d->flags & kAfpScanAll)) return 1;
      } else if (entry == -1) {
        entry = h.End();
      }
    }
    if (AfpSeek(d, h.End()) != 1) {
      *endStatus = kAfpShortRead;
      return 0;
    }
  }
}

int DrawingPass(AfpDocument* d) {
  for (;;) {
    int status = ReadStructuredFieldHeader(d, &d->header);
    if (status < 1) return status;
    const StructuredFieldHeader h = d->header;
    // Worked out before the dispatch, which clears inPage. An end-page field without a page begun
    // in this pass does not end the drawing.
    const bool endsPage = h.code == kEndPage && d->inPage;
    if (IsTextOrGraphics(h.code) && d->pageBitmap) PrepareFirstObject(d);
    status = DispatchPageField(d);
    if (status < 1) return status;
    if (endsPage) return 1;
    if (AfpSeek(d, h.End()) != 1) return kAfpShortRead;
  }
}

// Written as a negated comparison so that NaN, for which every comparison is false, is rejected as
// well.
bool OutOfRange(double v) { return !(v >= 0.0) || v > kAfpMaxPageSide; }

}  // namespace

AfpResource* AfpFindResource(AfpDocument* d, const char name[9]) { return FindResource(d, name); }
AfpResource* AfpAppendResource(AfpDocument* d, const char name[9], int64_t offset) {
  return AppendResource(d, name, offset);
}
int AfpDispatchObjectField(AfpDocument* d) { return DispatchObjectField(d); }

// The step doubles after every 20 growths. Starting empty with a step of 1024, the first 20 bring
// the capacity to 20480 and the next adds 2048. The sum is kept in 64 bits, and the limit keeps
// the size in bytes within a 32-bit int.
int AfpStartArray::Reserve(int32_t wanted) {
  if (wanted <= capacity) return 1;
  int64_t next = capacity;
  while (next < wanted) {
    next += step;
    if (++growths % 20 == 0) step *= 2;
  }
  if (next > INT32_MAX / 8) return VK_ERR_NO_MEMORY;
  void* grown = V_LocalRealloc(items, static_cast<size_t>(next) * sizeof(int64_t), VK_SRC);
  // The members change only after a successful reallocation, so on failure the old array and its
  // entries remain in use.
  if (!grown) return VK_ERR_NO_MEMORY;
  items = static_cast<int64_t*>(grown);
  capacity = static_cast<int32_t>(next);
  return 1;
}

// Grows but does not shrink. New entries are set to -1, which the indexing pass reads as a start
// not known yet.
int AfpStartArray::Resize(int32_t wanted) {
  if (Reserve(wanted) != 1) return VK_ERR_NO_MEMORY;
  for (int32_t i = count; i < wanted; ++i) items[i] = -1;
  if (wanted > count) count = wanted;
  return 1;
}

void AfpStartArray::Free() {
  if (items) V_LocalFree(items, VK_SRC);
  items = nullptr;
  count = capacity = growths = 0;
  step = 1024;
}

// Works out how many page units make one output pixel, from the finer of the page and text units.
// With 14400 units per ten inches, 96 dpi and a scale of 1 this is 1440 / 96 = 15, so 12240 units
// become 816 pixels. A scale of 2 halves the factor and doubles the pixels.
int ComputeUnitScale(AfpDocument* d) {
  int sx = V_GetScreenDpiX(), sy = V_GetScreenDpiY();
  if (sx <= 0) sx = 96;
  if (sy <= 0) sy = 96;
  const int32_t ux = d->pageGeometry.xUnits > d->textGeometry.xUnits ? d->pageGeometry.xUnits : d->textGeometry.xUnits;
  const int32_t uy = d->pageGeometry.yUnits > d->textGeometry.yUnits ? d->pageGeometry.yUnits : d->textGeometry.yUnits;
  double x = ux / 10.0 / sx, y = uy / 10.0 / sy;
  // Units that were not read, or are near zero, would lead to a division by zero later, so both
  // axes fall back to one unit per pixel.
  if (x <= 0.001 || y <= 0.001) x = y = 1.0;
  d->xFactor = x / d->xScale;
  d->yFactor = y / d->yScale;
  d->scaleReady = 1;
  return 1;
}

int ComputePageSize(AfpDocument* d, const FilterFileInfo* e) {
  if (!d->scaleReady) ComputeUnitScale(d);
  AfpGeometry& g = d->pageGeometry;
  // Sizes are in units until they are first converted; later calls convert
  // the kept extent again, so the call can repeat.
  const double w1 = g.xSize / d->xFactor, h1 = g.ySize / d->yFactor;
  // A null or zeroed record gives an external extent of 0, so the page's own size wins below; the
  // divisors are forced above zero first.
  double ex = e ? e->XResolution / 96.0 : 0.0, ey = e ? e->YResolution / 96.0 : 0.0;
  if (ex <= 0.0001) ex = 1.0;
  if (ey < 1.0) ey = 1.0;
  const double w2 = e ? e->Width / ex * d->xScale : 0.0, h2 = e ? e->Height / ey * d->yScale : 0.0;
  const double w = std::trunc(w1 > w2 ? w1 : w2), h = std::trunc(h1 > h2 ? h1 : h2);
  // Checked before any conversion to int: a 24-bit extent at one unit per
  // ten inches is billions of pixels.
  if (OutOfRange(w) || OutOfRange(h) || w * h > kAfpMaxPagePixels) return kAfpMalformed;
  g.width = static_cast<int32_t>(w);
  g.height = static_cast<int32_t>(h);
  return 1;
}

// Handles a stream that consists of a page segment without pages. With measure set it derives the
// page size from the image fields and draws nothing; otherwise it sends the fields through the
// page dispatch. The end-page-segment field finishes it.
int RenderPageSegmentStream(AfpDocument* d, int32_t measure) {
  uint8_t first = 0;
  int status = AfpReadExact(d, &first, 1);
  if (status != 1) return status;
  if (first == 0x5A) d->validStream = 1;
  d->currentPage = 1;
  if (!d->scaleReady) ComputeUnitScale(d);
  double extentX = 0, extentY = 0;
  for (;;) {
    status = ReadStructuredFieldHeader(d, &d->header);
    if (status < 1) return status;
    const StructuredFieldHeader h = d->header;
    if (h.code == kEndPageSegment) return 1;
    if (measure) {
      AfpGeometry& g = d->pageGeometry;
      uint8_t data[22];
      int32_t got = 0;
      if (h.code == kImInputDescriptor) {
        status = ReadData(d, data, 22, &got);
        if (status != 1) return status;
        const int32_t sizeX = Be16(data + 18), sizeY = Be16(data + 20);
        const double qx = sizeX / d->xFactor, qy = sizeY / d->yFactor;
        if (OutOfRange(qx) || OutOfRange(qy)) return kAfpMalformed;
        // Each axis grows on its own, and its units are taken from the descriptor that made it
        // grow, so the result covers the largest image.
        if (qx > g.width) {
          g.xSize = sizeX;
          g.xUnits = Be16(data + 14);
          g.width = static_cast<int32_t>(qx);
        }
        if (qy > g.height) {
          g.ySize = sizeY;
          g.yUnits = Be16(data + 16);
          g.height = static_cast<int32_t>(qy);
        }
      } else if (h.code == kImCellPosition) {
        status = ReadData(d, data, 12, &got);
        if (status != 1) return status;
        // The far edge of a cell is its position plus its size: at 200 with a width of 640 it
        // reaches 840 units. Because the largest edge starts at 0, the first cell with a positive
        // edge replaces the size taken from the descriptor.
        const double x = Be16(data) + Be16(data + 8), y = Be16(data + 2) + Be16(data + 10);
        if (x > extentX) {
          const double q = x / d->xFactor;
          if (OutOfRange(q)) return kAfpMalformed;
          extentX = x;
          g.xSize = static_cast<int32_t>(x);
          g.width = static_cast<int32_t>(q);
        }
        if (y > extentY) {
          const double q = y / d->yFactor;
          if (OutOfRange(q)) return kAfpMalformed;
          extentY = y;
          g.ySize = static_cast<int32_t>(y);
          g.height = static_cast<int32_t>(q);
        }
      }
    } else {
      status = DispatchPageField(d);
      if (status < 1) return status;
    }
    if (AfpSeek(d, h.End()) != 1) return kAfpShortRead;
  }
}

// Decides from the cached index whether the stream has to be walked at all, settles the page
// number, and then draws from that page's start. After a walk the seek is needed because the
// indexing pass leaves the position elsewhere.
int IndexAndRenderPage(AfpDocument* d, AfpPageIndex* index) {
  bool walk = true;
  if (index->cached) {
    const int status = AfpUseCacheBlock(d, index);
    if (status != 1) return status;
    const int32_t p = static_cast<int32_t>(index->header.pages);
    d->pageCount = p;
    if (index->header.flags & kAfpIndexComplete) {
      // A request past the last page shows the last page; this is possible only once the total is
      // known.
      if (d->requestedPage > p) d->requestedPage = p;
      d->currentPage = d->requestedPage;
      walk = false;
    } else if (d->requestedPage > p || (d->flags & kAfpScanAll)) {
      // Resume from the last known page start.
      d->currentPage = p - 1;
      // Goes back to the last known page, not behind it. With 3 pages cached, currentPage becomes
      // 2, and the walk meets page 3 again and counts it as the third.
      if (AfpSeek(d, index->starts.items[p - 1]) != 1) return kAfpPageNotFound;
    } else {
      d->currentPage = d->requestedPage;
      walk = false;
    }
  }
  if (walk) {
    int endStatus = 0;
    const int reached = IndexingPass(d, index, &endStatus);
    if (reached < 0) return reached;
    if (reached == 0) {
      // The whole stream has been seen, so the count is final: the index is marked complete and a
      // request that is too high is lowered to the last page.
      if (d->currentPage > 0) {
        d->pageCount = d->currentPage;
        index->header.flags |= kAfpIndexComplete;
        index->pages = d->currentPage;
        if (d->requestedPage > d->currentPage) d->requestedPage = d->currentPage;
        d->currentPage = d->requestedPage;
      } else if (d->flags & kAfpImImageSeen) {
        d->pageCount = d->currentPage = 1;
        if (d->requestedPage > 1) d->requestedPage = 1;
        // Images without any page are treated as a single page, which starts at the beginning of
        // the stream unless the walk noted a better place.
        if (index->starts.count < 1 && index->starts.Resize(1) != 1) return VK_ERR_NO_MEMORY;
        if (index->starts.items[0] == -1) index->starts.items[0] = 0;
        index->pages = 1;
        index->header.flags |= kAfpIndexComplete;
      } else {
        return endStatus;
      }
    }
  }
  const int32_t page = d->requestedPage;
  // Checked on every path, so a cached index is held to the same limits as one just built, and an
  // entry still at -1 is turned down.
  if (page < 1 || page > index->starts.count || index->starts.items[page - 1] < 0) return kAfpPageNotFound;
  if (AfpSeek(d, index->starts.items[page - 1]) != 1) return kAfpShortRead;
  if ((d->flags & kAfpPageSegmentSeen) && !(d->flags & kAfpPageSeen))
    return RenderPageSegmentStream(d, d->pageBitmap ? 0 : 1);
  return DrawingPass(d);
}

void AfpFreeLists(AfpDocument* d) {
  AfpFreeFontLists(d);
  FreeRasterFonts(d);
  EndGraphicsObject(d);
  FreeTextBuffers(d);
  // The queued placements point at resources, so the queue is emptied before the resources are
  // freed.
  while (d->placements) {
    OverlayPlacement* p = d->placements;
    d->placements = p->next;
    FreePlacement(p);
  }
  d->placementsTail = nullptr;
  while (d->resources) {
    AfpResource* r = d->resources;
    d->resources = r->next;
    // The raster made by EndOverlay needs two steps, the pixels and then the structure allocated
    // for it.
    if (r->raster) {
      V_FreeBitmap(r->raster);
      V_LocalFree(r->raster, VK_SRC);
    }
    FreeResourceImage(r);
    V_LocalFree(r, VK_SRC);
  }
  // This pointer is the tail of the list just freed. With head and tail both null, a repeated call
  // finds the list empty.
  d->currentResource = nullptr;
  while (d->mediumMaps) {
    MediumMapEntry* m = d->mediumMaps;
    d->mediumMaps = m->next;
    V_LocalFree(m, VK_SRC);
  }
  d->mediumMapsTail = nullptr;
}
