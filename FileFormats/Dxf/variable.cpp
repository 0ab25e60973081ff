// The HEADER section: the drawing variables, each a code-9 name group and one
// value group, and whether the drawing's extents can be trusted.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dxf.h"

namespace vfdxf {

namespace {

// One known variable: its name with the dollar sign, and the kind that decides which field of
// DxfHeaderValue its value goes into.
struct HeaderVariable {
  const char* name;
  DxfHeaderKind kind;
};

// The lookup order.
const HeaderVariable kVariables[] = {
    {"$ACADMAINTVER", kHdrInt16},
    {"$ACADVER", kHdrText},
    {"$ANGBASE", kHdrDouble},
    {"$ANGDIR", kHdrInt16},
    {"$ATTDIA", kHdrInt16},
    {"$ATTMODE", kHdrInt16},
    {"$ATTREQ", kHdrInt16},
    {"$AUNITS", kHdrInt16},
    {"$AUPREC", kHdrInt16},
    {"$BLIPMODE", kHdrInt16},
    {"$CECOLOR", kHdrInt16},
    {"$CELTSCALE", kHdrDouble},
    {"$CELTYPE", kHdrText},
    {"$CHAMFERA", kHdrDouble},
    {"$CHAMFERB", kHdrDouble},
    {"$CHAMFERC", kHdrDouble},
    {"$CHAMFERD", kHdrDouble},
    {"$CLAYER", kHdrText},
    {"$CMLJUST", kHdrInt16},
    {"$CMLSCALE", kHdrDouble},
    {"$CMLSTYLE", kHdrText},
    {"$COORDS", kHdrInt16},
    {"$DELOBJ", kHdrInt16},
    {"$DIMALT", kHdrInt16},
    {"$DIMALTD", kHdrInt16},
    {"$DIMALTF", kHdrDouble},
    {"$DIMALTTD", kHdrInt16},
    {"$DIMALTTZ", kHdrInt16},
    {"$DIMALTU", kHdrInt16},
    {"$DIMALTZ", kHdrInt16},
    {"$DIMAPOST", kHdrText},
    {"$DIMASO", kHdrInt16},
    {"$DIMASZ", kHdrDouble},
    {"$DIMAUNIT", kHdrInt16},
    {"$DIMBLK", kHdrText},
    {"$DIMBLK1", kHdrText},
    {"$DIMBLK2", kHdrText},
    {"$DIMCEN", kHdrDouble},
    {"$DIMCLRD", kHdrInt16},
    {"$DIMCLRE", kHdrInt16},
    {"$DIMCLRT", kHdrInt16},
    {"$DIMDEC", kHdrInt16},
    {"$DIMDLE", kHdrDouble},
    {"$DIMDLI", kHdrDouble},
    {"$DIMEXE", kHdrDouble},
    {"$DIMEXO", kHdrDouble},
    {"$DIMFIT", kHdrInt16},
    {"$DIMGAP", kHdrDouble},
    {"$DIMJUST", kHdrInt16},
    {"$DIMLFAC", kHdrDouble},
    {"$DIMLIM", kHdrInt16},
    {"$DIMPOST", kHdrText},
    {"$DIMRND", kHdrDouble},
    {"$DIMSAH", kHdrInt16},
    {"$DIMSCALE", kHdrDouble},
    {"$DIMSD1", kHdrInt16},
    {"$DIMSD2", kHdrInt16},
    {"$DIMSE1", kHdrInt16},
    {"$DIMSE2", kHdrInt16},
    {"$DIMSHO", kHdrInt16},
    {"$DIMSOXD", kHdrInt16},
    {"$DIMSTYLE", kHdrText},
    {"$DIMTAD", kHdrInt16},
    {"$DIMTDEC", kHdrInt16},
    {"$DIMTFAC", kHdrDouble},
    {"$DIMTIH", kHdrInt16},
    {"$DIMTIX", kHdrInt16},
    {"$DIMTM", kHdrDouble},
    {"$DIMTOFL", kHdrInt16},
    {"$DIMTOH", kHdrInt16},
    {"$DIMTOL", kHdrInt16},
    {"$DIMTOLJ", kHdrInt16},
    {"$DIMTP", kHdrDouble},
    {"$DIMTSZ", kHdrDouble},
    {"$DIMTVP", kHdrDouble},
    {"$DIMTXSTY", kHdrText},
    {"$DIMTXT", kHdrDouble},
    {"$DIMTZIN", kHdrInt16},
    {"$DIMUNIT", kHdrInt16},
    {"$DIMUPT", kHdrInt16},
    {"$DIMZIN", kHdrInt16},
    {"$DISPSILH", kHdrInt16},
    {"$DRAGMODE", kHdrInt16},
    {"$DWGCODEPAGE", kHdrText},
    {"$ELEVATION", kHdrDouble},
    {"$EXTMAX", kHdrPoint},
    {"$EXTMIN", kHdrPoint},
    {"$FILLETRAD", kHdrDouble},
    {"$FILLMODE", kHdrInt16},
    {"$HANDLING", kHdrInt16},
    {"$HANDSEED", kHdrText},
    {"$INSBASE", kHdrPoint},
    {"$LIMCHECK", kHdrInt16},
    {"$LIMMAX", kHdrPoint},
    {"$LIMMIN", kHdrPoint},
    {"$LTSCALE", kHdrDouble},
    {"$LUNITS", kHdrInt16},
    {"$LUPREC", kHdrInt16},
    {"$MAXACTVP", kHdrInt16},
    {"$MEASUREMENT", kHdrInt16},
    {"$MENU", kHdrText},
    {"$MIRRTEXT", kHdrInt16},
    {"$ORTHOMODE", kHdrInt16},
    {"$OSMODE", kHdrInt16},
    {"$PDMODE", kHdrInt16},
    {"$PDSIZE", kHdrDouble},
    {"$PELEVATION", kHdrDouble},
    {"$PEXTMAX", kHdrPoint},
    {"$PEXTMIN", kHdrPoint},
    {"$PICKSTYLE", kHdrInt16},
    {"$PINSBASE", kHdrPoint},
    {"$PLIMCHECK", kHdrInt16},
    {"$PLIMMAX", kHdrPoint},
    {"$PLIMMIN", kHdrPoint},
    {"$PLINEGEN", kHdrInt16},
    {"$PLINEWID", kHdrDouble},
    {"$PROXYGRAPHICS", kHdrInt16},
    {"$PSLTSCALE", kHdrInt16},
    {"$PUCSNAME", kHdrText},
    {"$PUCSORG", kHdrPoint},
    {"$PUCSXDIR", kHdrPoint},
    {"$PUCSYDIR", kHdrPoint},
    {"$QTEXTMODE", kHdrInt16},
    {"$REGENMODE", kHdrInt16},
    {"$SHADEDGE", kHdrInt16},
    {"$SHADEDIF", kHdrInt16},
    {"$SKETCHINC", kHdrDouble},
    {"$SKPOLY", kHdrInt16},
    {"$SPLFRAME", kHdrInt16},
    {"$SPLINESEGS", kHdrInt16},
    {"$SPLINETYPE", kHdrInt16},
    {"$SURFTAB1", kHdrInt16},
    {"$SURFTAB2", kHdrInt16},
    {"$SURFTYPE", kHdrInt16},
    {"$SURFU", kHdrInt16},
    {"$SURFV", kHdrInt16},
    {"$TDCREATE", kHdrDouble},
    {"$TDINDWG", kHdrDouble},
    {"$TDUPDATE", kHdrDouble},
    {"$TDUSRTIMER", kHdrDouble},
    {"$TEXTSIZE", kHdrDouble},
    {"$TEXTSTYLE", kHdrText},
    {"$THICKNESS", kHdrDouble},
    {"$TILEMODE", kHdrInt16},
    {"$TRACEWID", kHdrDouble},
    {"$TREEDEPTH", kHdrInt16},
    {"$UCSNAME", kHdrText},
    {"$UCSORG", kHdrPoint},
    {"$UCSXDIR", kHdrPoint},
    {"$UCSYDIR", kHdrPoint},
    {"$UNITMODE", kHdrInt16},
    {"$USERI1", kHdrInt16},
    {"$USERI2", kHdrInt16},
    {"$USERI3", kHdrInt16},
    {"$USERI4", kHdrInt16},
    {"$USERI5", kHdrInt16},
    {"$USERR1", kHdrDouble},
    {"$USERR2", kHdrDouble},
    {"$USERR3", kHdrDouble},
    {"$USERR4", kHdrDouble},
    {"$USERR5", kHdrDouble},
    {"$USRTIMER", kHdrInt16},
    {"$VISRETAIN", kHdrInt16},
    {"$WORLDVIEW", kHdrInt16},
    {"$FASTZOOM", kHdrInt16},
    {"$GRIDMODE", kHdrInt16},
    {"$GRIDUNIT", kHdrPoint},
    {"$SNAPANG", kHdrDouble},
    {"$SNAPBASE", kHdrPoint},
    {"$SNAPISOPAIR", kHdrInt16},
    {"$SNAPMODE", kHdrInt16},
    {"$SNAPSTYLE", kHdrInt16},
    {"$SNAPUNIT", kHdrPoint},
    {"$VIEWCTR", kHdrPoint},
    {"$VIEWDIR", kHdrPoint},
    {"$VIEWSIZE", kHdrDouble},
    {"$INSUNITS", kHdrInt16},
};
constexpr int kVariableCount = sizeof(kVariables) / sizeof(kVariables[0]);
// Catches an entry added or lost by accident; a deliberate change to the table has to change this
// number too.
static_assert(kVariableCount == 177, "HEADER variables");

// Built on the first call and then shared. Keys are lower-cased here and in HeaderIndex, so
// lookups ignore case; the mapped number is the position in kVariables, and of two equal names the
// first would win.
const std::unordered_map<std::string, int>& VariableIndex() {
  static const std::unordered_map<std::string, int> index = [] {
    std::unordered_map<std::string, int> m;
    for (int i = 0; i < kVariableCount; i++) m.emplace(LowerName(kVariables[i].name), i);
    return m;
  }();
  return index;
}

// True for a box with real width and depth; equal z is accepted because flat drawings have no
// height. (0,0,0) to (10,5,0) passes, (0,0,0) to (0,5,0) does not.
bool Above(const VecPoint& hi, const VecPoint& lo) { return hi.x > lo.x && hi.y > lo.y && hi.z >= lo.z; }

// A value group into a variable's field; numbers and texts convert, never
// reaching beyond the field.
int StoreValue(DxfHeaderValue* v, DxfHeaderKind kind, const DxfGroup& g) {
  // Relies on the numeric type constants lying together between these two.
  const bool number = g.type >= kTypeInt8 && g.type <= kTypeDouble;
  double num = 0;
  switch (g.type) {
    case kTypeInt8: num = g.int8Value; break;
    case kTypeInt16: num = g.int16Value; break;
    case kTypeInt32: num = g.int32Value; break;
    case kTypeDouble: num = g.doubleValue; break;
    default: break;
  }
  // A point can't be turned into a number or a text, so it ends the reading with an error.
  if (g.type == kTypePoint && kind != kHdrPoint) return VK_ERR_NO_MEMORY;
  switch (kind) {
    case kHdrPoint:
      // A value that is no point leaves the field as it was and still counts as success.
      if (g.type == kTypePoint) v->p = g.pointValue;
      break;
    case kHdrText: v->text = g.text; break;
    case kHdrDouble: {
      // Text without a leading number gives 0; "inf" and "nan", which strtod accepts, are turned
      // into 0 by the next line.
      const double d = number ? num : std::strtod(g.text, nullptr);
      v->d = std::isfinite(d) ? d : 0;
      break;
    }
    case kHdrInt16: {
      double d = number ? num : (double)std::strtol(g.text, nullptr, 10);
      // The limits come before the cast, since converting a double that doesn't fit is undefined.
      // Written as a negated comparison, the test also catches NaN, which becomes -32768; 70000
      // becomes 32767.
      if (!(d >= -32768)) d = -32768;
      if (d > 32767) d = 32767;
      v->i16 = (int16_t)d;
      break;
    }
  }
  return kOk;
}

}  // namespace

int HeaderCount() { return kVariableCount; }

// Returns -1 for a name that is not in the table, which ReadHeaderSection uses to pass over
// unknown variables.
int HeaderIndex(const char* name) {
  const auto& m = VariableIndex();
  const auto it = m.find(LowerName(name));
  return it == m.end() ? -1 : it->second;
}

// The index must be one that HeaderIndex found, from 0 to HeaderCount() - 1.
DxfHeaderKind HeaderKind(int index) { return kVariables[index].kind; }

// The two arrays run parallel to kVariables and share its positions. As access goes by name, the
// table can be reordered without touching the callers.
DxfHeader::DxfHeader() : values((size_t)kVariableCount), found((size_t)kVariableCount, 0) {}

// For names listed in kVariables. The reference leads into the stored value, so callers can also
// write through it, as PropertyToUtf8 does; writing this way doesn't mark the variable as found.
DxfHeaderValue& DxfHeader::Var(const char* name) { return values[(size_t)HeaderIndex(name)]; }

bool DxfHeader::Found(const char* name) const { return found[(size_t)HeaderIndex(name)] != 0; }

// Reads name and value groups until ENDSEC, then judges from the stored points whether the extents
// or the limits describe the drawing. A failed read or store ends it at once, with the earlier
// variables already in place.
int ReadHeaderSection(DxfReader* reader) {
  DxfHeader* h = reader->header;
  DxfLineReader* lr = &reader->lineReader;
  // Only the marks are cleared; the values keep what they held. That is why the code below asks
  // Found before it relies on a variable.
  std::fill(h->found.begin(), h->found.end(), 0);
  DxfGroup g;
  for (;;) {
    int st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code == 0 && SameText(g.text, "ENDSEC")) break;
    // An empty group with neither buffer nor file left means that the data ended before ENDSEC.
    // Without this test the loop would have no end on a truncated file.
    if (g.code == 0 && g.text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0) return VK_ERR_FORMAT;
    const int index = g.rawText[0] == '$' ? HeaderIndex(g.rawText) : -1;
    // Only the name has been consumed here. The value group comes round as the next one and is
    // dropped for lacking the dollar sign. A variable given twice keeps its first value.
    if (index < 0 || h->found[(size_t)index]) continue;
    h->found[(size_t)index] = 1;
    DxfGroup value;
    st = ReadGroup(lr, &value);
    if (st != kOk) return st;
    st = StoreValue(&h->values[(size_t)index], kVariables[index].kind, value);
    if (st != kOk) return st;
  }
  // References into the header's own storage, so the replacement below changes the stored $EXTMAX
  // as well.
  VecPoint& extMax = h->Var("$EXTMAX").p;
  const VecPoint& extMin = h->Var("$EXTMIN").p;
  // Only this exact double is replaced, and only in z.
  if (extMax.z == 4.019985670235476e99) extMax.z = 9999999999.0;
  // Extents are preferred and limits come second; at most one of the two marks is set here. With
  // neither usable both are left alone.
  if (h->Found("$EXTMAX") && h->Found("$EXTMIN") && Above(extMax, extMin)) {
    reader->extentsValid = 1;
  } else if (h->Found("$LIMMAX") && h->Found("$LIMMIN") && Above(h->Var("$LIMMAX").p, h->Var("$LIMMIN").p)) {
    // Reached with a usable maximum only when $EXTMIN was not in the file; the maximum is then
    // compared with whatever value the header holds for it.
    reader->limitsValid = 1;
  } else if (h->Found("$EXTMAX") && Above(extMax, extMin)) {
    reader->extentsValid = 1;
  }
  return kOk;
}

}  // namespace vfdxf
