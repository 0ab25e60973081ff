// The state of one read of a DXF text drawing into a vector drawing, and the
// operations the section readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkstatus.h"
#include "vkvkrn.h"

namespace vkdrw {
class Engine;
}

namespace vfdxf {

constexpr int kOk = VK_SUCCESS;
constexpr int kLineMax = 1024;  // characters of one line
// A face's ascent and capitals' height per em (Arial's until measured).
struct FaceShape {
  double ascent = 0.905;
  double cap = 0.716;
  double line = 1.149;  // from one base line to the next
  double descent = 0.212;
};
constexpr int kChunkSize = 1024;

// Bounds of what one read keeps, so a file of bare records stays small in
// memory and the kernel's by-name searches stay fast.
constexpr size_t kMaxVectorLayers = 16384;
constexpr size_t kMaxVectorGroups = 16384;
constexpr int kMaxDashElements = 16;

// Texts of a store, appended to one arena: a file of bare records costs a
// few bytes a text, not a fixed buffer each.
class TextPool {
 public:
  TextPool() { data_.push_back('\0'); }
  uint32_t Add(const char* s);
  const char* Get(uint32_t ref) const { return data_.data() + ref; }

 private:
  std::vector<char> data_;
};

struct DxfLineReader {
  VKRHANDLE file = (VKRHANDLE)-1;
  int64_t fileLeft = 0;
  int32_t bufferLeft = 0;
  std::vector<char> buffer;
  int32_t cursor = 0;
  char rawLine[kLineMax + 1] = {};
  char text[kLineMax + 1] = {};
  int32_t pushedBack = 0;
  char savedRaw[kLineMax + 1] = {};
  char savedText[kLineMax + 1] = {};
  int32_t chunkSize = kChunkSize;
  int32_t rawLength = 0, textLength = 0, savedRawLength = 0, savedTextLength = 0;
};

enum DxfGroupType { kTypeText = 0, kTypePrimary = 1, kTypeInt8 = 2, kTypeInt16 = 3, kTypeInt32 = 4,
                    kTypeDouble = 5, kTypePoint = 6 };

struct DxfGroup {
  int32_t code = 0;
  int32_t type = 0;
  char rawText[kLineMax];  // set by every parse; empty in a fresh group
  char text[kLineMax];
  int8_t int8Value = 0;
  int16_t int16Value = 0;
  int32_t int32Value = 0;
  double doubleValue = 0;
  VecPoint pointValue = {};
  DxfGroup() { rawText[0] = text[0] = 0; }
};

// HEADER variables (the fields other readers use are named below).
enum DxfHeaderKind { kHdrInt16, kHdrDouble, kHdrText, kHdrPoint };
struct DxfHeaderValue {
  int16_t i16 = 0;
  double d = 0;
  std::string text;
  VecPoint p = {};
};
struct DxfHeader {
  std::vector<DxfHeaderValue> values;  // one per variable, in list order
  std::vector<uint8_t> found;
  DxfHeader();
  DxfHeaderValue& Var(const char* name);
  bool Found(const char* name) const;
};
int HeaderIndex(const char* name);  // -1 when not a variable
DxfHeaderKind HeaderKind(int index);
int HeaderCount();

// Symbol table entries. Texts are TextPool references.
struct DxfCommonTexts {
  uint32_t handle = 0, dimHandle = 0, subclass = 0;
};
struct DxfLayerEntry {
  DxfCommonTexts common;
  uint32_t name = 0;
  int16_t flags = 0;
  int16_t colour = 0;
  uint32_t lineTypeName = 0;
  VecLayer vectorLayer = {sizeof(VecLayer), -1};
  int32_t notAdded = 0;
};
struct DxfLineType {
  DxfCommonTexts common;
  uint32_t name = 0, description = 0;
  int16_t flags = 0, alignment = 0, elementCount = 0;
  double patternLength = 0;
  std::vector<double> dashes;  // filled by the 49 groups, at most elementCount
  int32_t filled = 0;
};
struct DxfTextStyle {
  DxfCommonTexts common;
  uint32_t name = 0, fontFile = 0, bigFontFile = 0;
  int16_t flags = 0, generation = 0;
  double fixedHeight = 0, widthFactor = 0, oblique = 0, lastHeight = 0;
};
struct DxfBlockRecord {
  DxfCommonTexts common;
  uint32_t name = 0;
};
// VPORT, VIEW, UCS, APPID, DIMSTYLE: kept, read by nothing else.
struct DxfKeptValue {
  int32_t code;
  double x, y, z;
  uint32_t text;
};
struct DxfKeptEntry {
  DxfCommonTexts common;
  uint32_t name = 0;
  int16_t flags = 0;
  std::vector<DxfKeptValue> values;
};

template <typename Entry>
struct DxfTable {
  uint32_t handle = 0, subclass = 0;
  std::deque<Entry> entries;
  TextPool texts;
  std::unordered_map<std::string, size_t> byName;  // lower-case name -> first entry
  int16_t Count() const { return entries.size() > 32767 ? 32767 : (int16_t)entries.size(); }
};

struct DxfBlock {
  uint32_t handle = 0, appGroup = 0, subclass = 0, layerName = 0, name = 0, xrefPath = 0;
  int16_t flags = 0;
  VecPoint basePoint = {};
  VecGroup vectorGroup = {sizeof(VecGroup), -1};
  int32_t notAdded = 0;
  size_t index = 0;  // in the block store
};
struct DxfBlockStore {
  std::deque<DxfBlock> blocks;
  TextPool texts;
  DxfBlock* lastModelSpace = nullptr;  // the last block named *model_space so far
  std::unordered_map<std::string, size_t> byName;
};
struct DxfClass {
  uint32_t recordName = 0, className = 0, appName = 0;
  int32_t proxyFlags = 0;
  int8_t wasProxy = 0, isEntity = 0;
};
struct DxfClassStore {
  std::vector<DxfClass> classes;
  TextPool texts;
};

struct DxfEntityProps {
  char handle[kLineMax];
  int16_t paperSpace;
  char layerName[kLineMax];
  char lineTypeName[kLineMax];
  int16_t colorIndex;
  double lineTypeScale;
  int16_t invisible;
  int16_t lineWeight;
  int32_t trueColour;  // group 420, 0x00RRGGBB; -1 none (the colour index holds)
};
void InitEntityProps(DxfEntityProps* props);

// The fields of an INSERT after its common properties.
struct DxfInsert {
  VecPoint point = {};
  VecPoint scale = {1, 1, 1, 0};
  double rotation = 0;
  int16_t columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
  VecPoint extrusion = {0, 0, 1, 0};
};

// A placement whose block was not defined yet when it was read.
struct PendingInsert {
  // The entity's properties at their length (a queue of bare records stays
  // small); made whole again when the insert is placed.
  std::string layerName, lineTypeName;
  int16_t paperSpace = 0, colorIndex = 256, invisible = 0, lineWeight = 0;
  double lineTypeScale = 1;
  DxfInsert insert;
  bool insideBlock = false;
  std::string blockName;
  std::string containingBlock;
  int32_t kind = 1;  // 1 INSERT, 0 DIMENSION
  VecPoint point = {};
};

// An IMAGE entity until the OBJECTS section names its file.
struct DxfImage {
  VecPoint insertion = {}, u = {}, v = {}, size = {};
  bool rectangular = false;
  int32_t clipCount = 0, clipsRead = 0;
  VecPoint clip[2] = {};
  uint32_t definition = 0;  // handle of its IMAGEDEF
  std::string fileName;
  std::string layerName;
  int16_t paperSpace = 0, invisible = 0;
};

// A LAYOUT object found by the pre-scan.
struct DxfLayout {
  std::string name;
  std::string blockRecord;  // handle of its BLOCK_RECORD entry (the last 330)
  int16_t flags = 0, tabOrder = 0;
};

// A VIEWPORT of the chosen layout, placed once the model space is read.
struct DxfViewport {
  std::string layerName;
  int16_t colorIndex = 256, invisible = 0, status = 1;
  bool statusRead = false;
  int16_t id = 0;
  VecPoint centre = {}, viewCentre = {}, viewDirection = {0, 0, 1, 0};
  double width = 0, height = 0, viewHeight = 0, lensLength = 50, twist = 0;
  int32_t flags = 0;
};

struct DxfReader {
  std::string versionText;
  int32_t infoOnly = 0;
  int32_t extentsValid = 0;
  int32_t limitsValid = 0;
  VecDrawing* vector = nullptr;
  DxfLineReader lineReader;
  DxfHeader* header = nullptr;
  DxfClassStore* classes = nullptr;
  DxfTable<DxfKeptEntry>* vportTable = nullptr;
  DxfTable<DxfLineType>* ltypeTable = nullptr;
  DxfTable<DxfLayerEntry>* layerTable = nullptr;
  DxfTable<DxfTextStyle>* styleTable = nullptr;
  DxfTable<DxfKeptEntry>* viewTable = nullptr;
  DxfTable<DxfKeptEntry>* ucsTable = nullptr;
  DxfTable<DxfKeptEntry>* appidTable = nullptr;
  DxfTable<DxfKeptEntry>* dimstyleTable = nullptr;
  DxfTable<DxfBlockRecord>* blockRecordTable = nullptr;
  DxfBlockStore* blocks = nullptr;
  DxfBlock* currentBlock = nullptr;
  std::vector<VecPoint> pointBuffer;
  FilterLoadRecord* loadRecord = nullptr;
  FilterInfoRecord* infoRecord = nullptr;
  int32_t blockEntityBase = 0;
  DxfLayerEntry* defaultLayer = nullptr;
  DxfBlock* modelSpaceBlock = nullptr;
  int32_t inChosenLayout = 0;
  std::vector<DxfImage> images;
  std::vector<DxfLayout> layouts;
  int32_t layoutCount = 0;
  int32_t paperLayoutCount = 0;
  const DxfLayout* chosenLayout = nullptr;
  int32_t entityPass = 0;
  int32_t spaceMode = 0;
  int32_t engineDpi = 96;
  vkdrw::Engine* measureEngine = nullptr;
  int32_t groupObjectCount = 0;
  std::string targetBlockName;
  std::vector<PendingInsert> pendingInserts;
  // Block index -> the blocks its group holds clones of.
  std::unordered_map<size_t, std::vector<size_t>> blockRefs;
  size_t vectorLayersAdded = 0;
  size_t vectorGroupsAdded = 0;
  // The last layer looked up by name, while the table has not grown.
  std::string lastLayerName;
  DxfLayerEntry* lastLayer = nullptr;
  size_t lastLayerTableSize = 0;
  // Viewports of the chosen layout, placed after the ENTITIES section.
  std::vector<DxfViewport> viewports;
  // External references: how deep this read is nested in others, and the
  // group each file beside the drawing became (-1: it draws nothing).
  int32_t xrefDepth = 0;
  std::unordered_map<std::string, int32_t> xrefGroups;
  // Proportions of the faces text objects met, measured once each.
  std::unordered_map<std::string, FaceShape> faceShapes;
};

// Reader lifecycle and the section dispatcher.
void InitReader(DxfReader* reader);
void ReleaseReader(DxfReader* reader);
int ReadDrawing(DxfReader* reader, VecDrawing* vector, VKRHANDLE file);
uint32_t ColourOfIndex(int16_t index);
void SetDarkBackground(bool dark);
bool DrawingUnitsOption(const DxfReader* reader);

// Line and group reader.
int OpenLineReader(DxfLineReader* lr, VKRHANDLE file);
void CloseLineReader(DxfLineReader* lr);
int ReadLine(DxfLineReader* lr);
int PushBack(DxfLineReader* lr);
int ReadGroup(DxfLineReader* lr, DxfGroup* group);
int ReadCode(DxfLineReader* lr, int32_t* code);
int ReadValue(DxfLineReader* lr, int32_t code, void* destination, size_t size);
int ReadTypedGroup(DxfLineReader* lr, void* destination, size_t size);
int SkipToCode0(DxfLineReader* lr);
int SkipToEndTab(DxfLineReader* lr, const char* name);
// A text value as it stands on its line, into a store's pool.
int ReadTextValue(DxfLineReader* lr, int32_t code, TextPool* pool, uint32_t* ref);
bool SameText(const char* a, const char* b);  // ignoring case
std::string LowerName(const char* s);

// Sections.
int ReadHeaderSection(DxfReader* reader);
int ReadTablesSection(DxfReader* reader);
int ReadBlocksSection(DxfReader* reader);
int ReadClassesSection(DxfReader* reader);
int ReadEntitiesSection(DxfReader* reader);

// Tables.
int ReadLayerTable(DxfReader* reader);
int ReadLtypeTable(DxfReader* reader);
int ReadStyleTable(DxfReader* reader);
int ReadBlockRecordTable(DxfReader* reader);
int ReadVportTable(DxfReader* reader);
int ReadViewTable(DxfReader* reader);
int ReadUcsTable(DxfReader* reader);
int ReadAppidTable(DxfReader* reader);
int ReadDimstyleTable(DxfReader* reader);
int AddLayerToDrawing(DxfReader* reader, DxfLayerEntry* entry);
int MakeLayerZero(DxfReader* reader);
int MarkLockedLayers(DxfReader* reader);
int FindLayer(DxfReader* reader, const char* name, DxfLayerEntry** entry);
int FindLineType(DxfReader* reader, const char* name, const DxfLineType** entry);
int FindTextStyle(DxfReader* reader, const char* name, DxfTextStyle** entry);
const char* LayerText(const DxfReader* reader, uint32_t ref);

// The shared table pattern: header groups, then entries named entryName,
// each read by readGroup(code) until code 0, then finish(entry).
template <typename Entry, typename GroupFn, typename FinishFn>
int ReadTable(DxfReader* reader, DxfTable<Entry>* table, const char* entryName, GroupFn readGroup,
              FinishFn finish);
int ReadCommonTableGroup(DxfLineReader* lr, int32_t code, TextPool* pool, DxfCommonTexts* common, bool* handled);
int ReadKeptTable(DxfReader* reader, DxfTable<DxfKeptEntry>* table, const char* entryName, const int* textCodes,
                  const int* numberCodes);

// Layouts and images.
int ScanLayouts(DxfReader* reader);
int ReadImageEntity(DxfReader* reader);
int ReadObjectsSection(DxfReader* reader);
std::string ResolveBesideDrawing(const char* drawingPath, const std::string& name);

// Blocks and the two roads into the drawing.
int FindBlock(DxfReader* reader, const char* name, DxfBlock** block);
int AddObjectToLayer(DxfReader* reader, const DxfEntityProps* props, VecObject* object, VecObject* handle);
int AddObjectToBlock(DxfReader* reader, DxfBlock* block, const DxfEntityProps* props, VecObject* object,
                     VecObject* handle);
const char* BlockText(const DxfReader* reader, uint32_t ref);

// Entities.
int DispatchEntity(DxfReader* reader, DxfGroup* group);
int ReadCommonEntityGroup(DxfReader* reader, DxfEntityProps* props, int32_t code, int* handled);
int ResolveEntityStyle(DxfReader* reader, DxfBlock* block, DxfEntityProps* props, VecPenDesc* pen,
                       VecBrushDesc* brush);
int16_t LineWeightToPenWidth(const DxfReader* reader, const DxfEntityProps* props);
void ScalePenWidthToExtents(DxfReader* reader, VecObject* object);
int InsUnitsToVectorUnit(int insUnits);
void ConvertPointUnits(const DxfReader* reader, VecPoint* point, int fromUnit, int toUnit);
void ConvertObjectUnits(DxfReader* reader, VecObject* object);
int AddEntityObject(DxfReader* reader, DxfEntityProps* props, VecObject* object, VecObject* handle,
                    const VecPoint* extrusion);
bool IsArbitraryExtrusion(const VecPoint* extrusion);
VecObject* TransformObject(VecObject* object, const VecMatrix* matrix);
int FreeTransformedObject(VecObject* object);
int EnsurePointBuffer(DxfReader* reader, size_t n);

// Simple entities.
int MakeLine(DxfReader* reader, DxfEntityProps* props, const VecPoint* start, const VecPoint* end,
             const VecPoint* extrusion);
int MakeFacePolygon(DxfReader* reader, DxfEntityProps* props, const VecPoint* corners);
int ReadLineEntity(DxfReader* reader);
int ReadPointEntity(DxfReader* reader);
int ReadCircleEntity(DxfReader* reader);
int ReadArcEntity(DxfReader* reader);
int ReadEllipseEntity(DxfReader* reader);
int ReadFaceEntity(DxfReader* reader, int traceFlag);

// Block references.
int ReadInsertEntity(DxfReader* reader);
int ReadDimensionEntity(DxfReader* reader);
int PlaceInsert(DxfReader* reader, DxfEntityProps* props, DxfBlock* block, const DxfInsert* insert,
                const VecPoint* point);
int PlacePendingInserts(DxfReader* reader);

// Text.
int ReadTextEntity(DxfReader* reader);
std::string ConvertTextCodes(const std::string& text, int* underline);
void FaceFromStyle(DxfReader* reader, const char* styleName, VecFontDesc* font);
int MakeTextObject(DxfReader* reader, DxfEntityProps* props, const VecPoint* insertion, const VecPoint* extrusion,
                   int underline, const char* styleName, double height, double widthFactor, double rotation,
                   const std::string& text, int generationFlags, int16_t horizontal = 0, int16_t vertical = 0);

int ReadMTextEntity(DxfReader* reader);
std::string MTextToUtf8(const DxfReader* reader, const std::string& text);
// A stretch of MTEXT in one format: its height (a factor of the entity's
// when relative), weight and slant; face empty for the style's.
struct MTextRun {
  std::string text;
  double height = 1;
  bool relative = true, bold = false, italic = false;
  std::string face;
  bool SameFormat(const MTextRun& o) const {
    return height == o.height && relative == o.relative && bold == o.bold && italic == o.italic && face == o.face;
  }
};
std::string ParseMTextCodes(const std::string& text, int* underline, std::string* face, int* charSet,
                            std::vector<MTextRun>* runs = nullptr);
std::string WrapMText(DxfReader* reader, const std::string& text, const VecFontDesc* font, double width,
                      double height);
double MeasureTextWidth(DxfReader* reader, const char* text, int length, const VecFontDesc* font, double height);
FaceShape FaceProportions(DxfReader* reader, const VecFontDesc* font);
std::string FamilyOfFontFile(const char* file);
FaceShape FaceProportions(vkdrw::Engine* engine, std::unordered_map<std::string, FaceShape>* known,
                          const VecFontDesc* font);

// Polylines.
int ReadLwPolylineEntity(DxfReader* reader);
int ReadPolylineEntity(DxfReader* reader);
int MakePolyline(DxfReader* reader, DxfEntityProps* props, const VecPoint* points, int count,
                 const VecPoint* extrusion, double width);

// Splines, multilines, leaders, hatches, solids and attributes.
constexpr int kMaxSplineDegree = 10;     // higher degrees are drawn at this one
constexpr int kMaxSplineSamples = 8192;  // points of one sampled curve
int SampleBSpline(const std::vector<VecPoint>& control, const std::vector<double>& weights,
                  const std::vector<double>& knots, int degree, int sampleCount, std::vector<VecPoint>* out);
int SplineSampleCount(size_t controlCount);
int ReadSplineEntity(DxfReader* reader);
int ReadMlineEntity(DxfReader* reader);
int ReadLeaderEntity(DxfReader* reader);
int ReadHatchEntity(DxfReader* reader);
int ReadSolidEntity(DxfReader* reader);
int ReadAttribEntity(DxfReader* reader, bool definition);
int ReadToleranceEntity(DxfReader* reader);
int ReadViewportEntity(DxfReader* reader);
int PlaceViewports(DxfReader* reader);
int ViewportMatrix(const DxfViewport& viewport, VecMatrix* m);  // VK_ERR_INVALID_PARAMETER without a view

// The writer: the drawing's text in the AC1009 (older) or AC1012 form, and
// the save of the host's record through a file renamed over its target.
// Pictures of the AC1012 form: written into the folder named after the
// output file through the host's encoder; what was written, to undo.
struct DxfImageOutput {
  std::string fileName;
  BitmapToGlobalFunction toMemory = nullptr;
  bool folderMade = false;
  std::string madeFolder;
  std::vector<std::string> written;
};
int DxfWriteDrawing(VecDrawing* drawing, bool older, std::string* text, DxfImageOutput* images = nullptr);
int DxfSaveDrawing(FilterSaveRecord* record, bool older);

// Drawing properties.
struct DxfMetadata {
  int32_t structSize;  // 1028
  char title[128], subject[128], author[128], keywords[128], revisionNumber[128], lastSavedBy[128];
  char createDate[128], modifiedDate[128];
};
int GetDXFMetadata(VKRHANDLE file, DxfMetadata* record);
int ReadMetadataItems(MetaDataRequest* request);
std::string DecodeUnicodeEscapes(const std::string& text);  // \U+XXXX as UTF-8
std::string FormatJulianDate(double julian);                 // "%m/%d/%Y" in local time
std::string PropertyToUtf8(const std::string& version, const std::string& codePage, const char* text);

// Geometry.
VecMatrix* MatrixMultiply(VecMatrix* out, const VecMatrix* a, const VecMatrix* b);
VecMatrix* MatrixIdentity(VecMatrix* m);
VecMatrix* MatrixCopy(VecMatrix* dst, const VecMatrix* src);
VecMatrix* MatrixTranslation(VecMatrix* m, double tx, double ty, double tz);
VecMatrix* MatrixScale(VecMatrix* m, double sx, double sy, double sz);
VecMatrix* MatrixRotationX(VecMatrix* m, double angle);
VecMatrix* MatrixRotationY(VecMatrix* m, double angle);
VecMatrix* MatrixRotationZ(VecMatrix* m, double angle);
double MatrixDeterminant3(const VecMatrix* m);
VecMatrix* MatrixInvert(VecMatrix* dst, const VecMatrix* src);
VecPoint* TransformPoint(VecPoint* p, const VecMatrix* m);
double VectorLength(const VecPoint* v);
int VectorIsZero(const VecPoint* v);
int VectorsEqual(const VecPoint* a, const VecPoint* b);
VecPoint* CrossProduct(VecPoint* out, const VecPoint* a, const VecPoint* b);
VecPoint* Normalize(VecPoint* v);
int ArbitraryAxisMatrix(VecMatrix* out, const VecPoint* extrusion, const VecPoint* origin);
int CoordinateSystemAngles(VecPoint* x, VecPoint* y, VecPoint* z, double* a1, double* a2, double* a3);
void NormalizeArcAngles(double* start, double* end);
int IntersectLines(VecPoint* out, const VecPoint* p1, const VecPoint* p2, const VecPoint* p3, const VecPoint* p4);
void RoundPoints(VecPoint* points, int count);
VecPenDesc* PenOfObject(VecObject* object);
int CountGroupObject(VecDrawing* drawing, VecObject* object, void* user);

// Whether drawing a page of the drawing, clones expanded, stays within a
// budget of work in proportion to what the drawing stores.
bool PageWithinBudget(VecDrawing* drawing);
// The pixels of line an object's pattern fill draws at `scale` pixels per
// drawing unit (0 for other objects).
double PatternPixels(VecDrawing* drawing, VecObject* object, double scale);
// For a page of that many pixels, the view set: the pattern fills, in drawing
// order, past the page's budget of pattern lines are painted solid in their
// line colour while this lives, and get their patterns back when it goes.
struct PatternItem;
// The pattern fills and clones of a drawing's groups, and which groups show a
// fill through their clones: the same for every page. Null when out of memory.
struct PatternGroups;
PatternGroups* NewPatternGroups(VecDrawing* drawing);
void FreePatternGroups(PatternGroups* groups);
struct PatternGroupsFree {
  void operator()(PatternGroups* groups) const { FreePatternGroups(groups); }
};
using PatternGroupsPtr = std::unique_ptr<PatternGroups, PatternGroupsFree>;
class PatternsForPage {
 public:
  // With `groups` read from this drawing (null: the page is not fitted).
  PatternsForPage(VecDrawing* drawing, const PatternGroups* groups, int32_t width, int32_t height);
  // With the groups read for this page alone.
  PatternsForPage(VecDrawing* drawing, int32_t width, int32_t height);
  ~PatternsForPage();
  PatternsForPage(const PatternsForPage&) = delete;
  PatternsForPage& operator=(const PatternsForPage&) = delete;
  // False when a fill could not be painted solid: the page is not bounded.
  bool Fitted() const { return fitted_; }
  size_t SolidFills() const { return solid_.size(); }

 private:
  struct Solid {
    VecObject object;
    VecBrushDesc pattern;
    std::vector<uint64_t> slots;
  };
  struct Walk;
  void Count(const PatternGroups* groups, int32_t width, int32_t height);
  bool PaintSolid(const VecObject& object);
  void Visit(Walk* walk, std::vector<PatternItem>& items, double enlarge);
  void PaintRemaining(Walk* walk, std::vector<PatternItem>& items, bool drawnOnce);
  VecDrawing* drawing_;
  bool fitted_ = true;
  std::vector<Solid> solid_;
};

}  // namespace vfdxf
