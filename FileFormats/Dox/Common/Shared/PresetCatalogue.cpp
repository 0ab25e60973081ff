// The catalogue of legacy preset shapes by shape-type number, and drawing
// one shape: build its path text, run it, map its text box onto the bounds.
#include <algorithm>
#include <cstring>

#include "PresetFigures.h"
#include "PresetShape.h"
#include "vkkrn_memory.h"

namespace {

// A figure whose path needs no formulas.
struct PlainFigure {
  // The shape-type number that PresetShape_BuildGeometry compares with the requested one.
  int32_t type;
  const char* path;
  int32_t hasTextBox;
  // In the same units as the path, given as edges; BuildPlain turns the last two into a width and
  // a height. Not read when hasTextBox is 0.
  int32_t textBox[4];  // left, top, right, bottom
  double coordWidth, coordHeight;
};

// Paths are in VML notation, where an omitted number is 0. Type 1 reads: move to 0,0; line to
// 0,21600; relative line by 21600,0; line to 21600,0; close; end. PresetShape_Draw scales text
// boxes by 21600 whatever the coordinate size, so a row with a text box must state it on that
// scale; the two rows with another size, 95 and 99, have none.
const PlainFigure kPlainFigures[] = {
    {1, "m,l,21600r21600,l21600,xe", 0, {0, 0, 0, 0}, 21600, 21600},
    {4, "m10800,l,10800,10800,21600,21600,10800xe", 1, {5400, 5400, 16200, 16200}, 21600, 21600},
    {6, "m,l,21600r21600,xe", 1, {1800, 12600, 12600, 19800}, 21600, 21600},
    {12, "m10800,l8280,8259,,8259r6720,5146l4200,21600r6600,-5019l17400,21600,14880,13405,21600,8259r-8280,xe", 1, {6720, 8259, 14880, 15628}, 21600, 21600},
    {32, "m,l21600,21600e", 0, {0, 0, 0, 0}, 21600, 21600},
    {33, "m,l21600,r,21600e", 0, {0, 0, 0, 0}, 21600, 21600},
    {56, "m10800,l,8259,4200,21600r13200,l21600,8259xe", 1, {4200, 5077, 17400, 21600}, 21600, 21600},
    {71, "m10800,5800l8352,2295,7312,6320,370,2295,4627,7617,,8615r3722,3160l135,14587r5532,-650l4762,17617,7715,15627r770,5973l10532,14935r2715,4802l14020,14457r4125,3638l16837,12942r4763,348l17607,10475,21097,8137,16702,7315,18380,4457r-4225,868l14522,xe", 1, {4627, 6320, 16702, 13937}, 21600, 21600},
    {72, "m11462,4342l9722,1887,8550,6382,4502,3625r870,4192l1172,8270r2763,3322l,12877r3330,2493l1285,17825r3520,415l4917,21600,7527,18125r1173,1587l9872,17370r1740,1472l12180,15935r2762,1435l14640,14350r4237,1282l16380,12310r1890,-1020l16985,9402,21600,6645,16380,6532,18007,3172,14525,5777,14790,xe", 1, {5372, 6320, 14640, 15935}, 21600, 21600},
    {73, "m8472,l,3890,7602,8382,5022,9705r7200,4192l10012,14915r11588,6685l14767,12877r1810,-870l11050,6797r1810,-717xe", 1, {8757, 7437, 13917, 14277}, 21600, 21600},
    {74, "m10860,2187c10451,1746,9529,1018,9015,730,7865,152,6685,,5415,,4175,152,2995,575,1967,1305,1150,2187,575,3222,242,4220,,5410,242,6560,575,7597l10860,21600,20995,7597v485,-1037,605,-2187,485,-3377c21115,3222,20420,2187,19632,1305,18575,575,17425,152,16275,,15005,,13735,152,12705,730v-529,288,-1451,1016,-1845,1457xe", 1, {5037, 2277, 16557, 13677}, 21600, 21600},
    {95, "m,999744c,447601,719163,,1606296,v887133,,1606296,447601,1606296,999744l2712720,999744v,-276072,-495363,-499872,-1106424,-499872c995235,499872,499872,723672,499872,999744l,999744xe", 0, {0, 0, 0, 0}, 3212592, 1999488},
    {99, "m158496,1267968v,-554406,427244,-1023714,1000636,-1099153c1722229,94731,2258242,422984,2424387,943656r149152,l2316480,1267968,1939555,943656r144759,c1924806,608637,1541895,420707,1159036,489537,762396,560845,475488,887578,475488,1267968r-316992,xe", 0, {0, 0, 0, 0}, 2633472, 2535936},
    {101, "m15662,14285l21600,8310r-2970,qy9250,,,8485l,21600r6110,l6110,8310qy8907,5842l9725,5842qx12520,8310l9725,8310xe", 1, {0, 8310, 6110, 21600}, 21600, 21600},
    {109, "m,l,21600r21600,l21600,xe", 0, {0, 0, 0, 0}, 21600, 21600},
    {110, "m10800,l,10800,10800,21600,21600,10800xe", 1, {5400, 5400, 16200, 16200}, 21600, 21600},
    {111, "m4321,l21600,,17204,21600,,21600xe", 1, {4321, 0, 17204, 21600}, 21600, 21600},  // the full height, as the figure
    {112, "m,l,21600r21600,l21600,xem2610,nfl2610,21600em18990,nfl18990,21600e", 1, {2610, 0, 18990, 21600}, 21600, 21600},
    {113, "m,l,21600r21600,l21600,xem4236,nfl4236,21600em,4236nfl21600,4236e", 1, {4236, 4236, 21600, 21600}, 21600, 21600},
    {114, "m,20172v945,400,1887,628,2795,913c3587,21312,4342,21370,5060,21597v2037,,2567,-227,3095,-285c8722,21197,9325,20970,9855,20800v490,-228,945,-400,1472,-740c11817,19887,12347,19660,12875,19375v567,-228,1095,-513,1700,-740c15177,18462,15782,18122,16537,17950v718,-113,1398,-398,2228,-513c19635,17437,20577,17322,21597,17322l21597,,,xe", 1, {0, 0, 21600, 17322}, 21600, 21600},
    {115, "m,20465v810,317,1620,452,2397,725c3077,21325,3790,21417,4405,21597v1620,,2202,-180,2657,-272c7580,21280,8002,21010,8455,20917v422,-135,810,-405,1327,-542c10205,20150,10657,19967,11080,19742v517,-182,970,-407,1425,-590c13087,19017,13605,18745,14255,18610v615,-180,1262,-318,1942,-408c16975,18202,17785,18022,18595,18022r,-1670l19192,16252r808,l20000,14467r722,-75l21597,14392,21597,,2972,r,1815l1532,1815r,1860l,3675,,20465xem1532,3675nfl18595,3675r,12677em2972,1815nfl20000,1815r,12652e", 1, {0, 3675, 18595, 18022}, 21600, 21600},
    {116, "m3475,qx,10800,3475,21600l18125,21600qx21600,10800,18125,xe", 1, {1018, 3163, 20582, 18437}, 21600, 21600},
    {117, "m4353,l17214,r4386,10800l17214,21600r-12861,l,10800xe", 1, {4353, 0, 17214, 21600}, 21600, 21600},
    {118, "m,4292l21600,r,21600l,21600xe", 1, {0, 4291, 21600, 21600}, 21600, 21600},
    {119, "m,l21600,,17240,21600r-12880,xe", 1, {4321, 0, 17204, 21600}, 21600, 21600},
    {120, "m10800,qx,10800,10800,21600,21600,10800,10800,xe", 1, {3163, 3163, 18437, 18437}, 21600, 21600},
    {121, "m4321,l21600,r,21600l,21600,,4338xe", 1, {0, 4321, 21600, 21600}, 21600, 21600},
    {122, "m21597,19450v-225,-558,-750,-1073,-1650,-1545c18897,17605,17585,17347,16197,17260v-1500,87,-2700,345,-3787,645c11472,18377,10910,18892,10800,19450v-188,515,-750,1075,-1613,1460c8100,21210,6825,21425,5400,21597,3937,21425,2700,21210,1612,20910,675,20525,150,19965,,19450l,2147v150,558,675,1073,1612,1460c2700,3950,3937,4165,5400,4337,6825,4165,8100,3950,9187,3607v863,-387,1425,-902,1613,-1460c10910,1632,11472,1072,12410,600,13497,300,14697,85,16197,v1388,85,2700,300,3750,600c20847,1072,21372,1632,21597,2147xe", 1, {0, 4337, 21600, 17260}, 21600, 21600},
    {123, "m10800,qx,10800,10800,21600,21600,10800,10800,xem3163,3163nfl18437,18437em3163,18437nfl18437,3163e", 1, {3163, 3163, 18437, 18437}, 21600, 21600},
    {124, "m10800,qx,10800,10800,21600,21600,10800,10800,xem,10800nfl21600,10800em10800,nfl10800,21600e", 1, {3163, 3163, 18437, 18437}, 21600, 21600},
    {125, "m21600,21600l,21600,21600,,,xe", 1, {5400, 5400, 16200, 16200}, 21600, 21600},
    {126, "m10800,l,10800,10800,21600,21600,10800xem,10800nfl21600,10800e", 1, {5400, 5400, 16200, 16200}, 21600, 21600},
    {127, "m10800,l21600,21600,,21600xe", 1, {5400, 10800, 16200, 21600}, 21600, 21600},
    {128, "m,l21600,,10800,21600xe", 1, {5400, 0, 16200, 10800}, 21600, 21600},
    {130, "m3600,21597c2662,21202,1837,20075,1087,18440,487,16240,75,13590,,10770,75,8007,487,5412,1087,3045,1837,1465,2662,337,3600,l21597,v-937,337,-1687,1465,-2512,3045c18485,5412,18072,8007,17997,10770v75,2820,488,5470,1088,7670c19910,20075,20660,21202,21597,21597xe", 1, {3600, 0, 17997, 21600}, 21600, 21600},
    {131, "ar,,21600,21600,18685,18165,10677,21597l20990,21597r,-3432xe", 1, {3163, 3163, 18437, 18437}, 21600, 21600},
    {132, "m10800,qx,3391l,18209qy10800,21600,21600,18209l21600,3391qy10800,xem,3391nfqy10800,6782,21600,3391e", 1, {0, 6782, 21600, 18209}, 21600, 21600},
    {133, "m21600,10800qy18019,21600l3581,21600qx,10800,3581,l18019,qx21600,10800xem18019,21600nfqx14438,10800,18019,e", 1, {3581, 0, 14438, 21600}, 21600, 21600},
    {134, "m17955,v862,282,1877,1410,2477,3045c21035,5357,21372,7895,21597,10827v-225,2763,-562,5300,-1165,7613c19832,20132,18817,21260,17955,21597r-14388,l,10827,3567,xe", 1, {3567, 0, 17955, 21600}, 21600, 21600},
    {135, "m10800,qx21600,10800,10800,21600l,21600,,xe", 1, {0, 3163, 18437, 18437}, 21600, 21600},
    {177, "m,l21600,r,17255l10800,21600,,17255xe", 1, {0, 0, 21600, 17255}, 21600, 21600},
    {202, "m,l,21600r21600,l21600,xe", 0, {0, 0, 0, 0}, 21600, 21600},
};

// The path is copied to the heap because PresetShape_Draw releases record->path with V_LocalFree,
// which a string literal could not go through. When the allocation fails, record->path and
// textRect are left as they were.
int32_t BuildPlain(const PlainFigure& f, PresetShapeRecord* record, double* textRect) {
  const size_t length = std::strlen(f.path);
  char* path = static_cast<char*>(V_LocalAllocInit(length + 1, 1, __LINE__, __FILE__));
  if (path == nullptr) return -1;
  std::memcpy(path, f.path, length + 1);
  record->path = path;
  if (f.hasTextBox) {
    textRect[0] = f.textBox[0];
    textRect[1] = f.textBox[1];
    // Edges become sizes here: type 4 with 5400, 5400, 16200, 16200 yields left 5400, top 5400,
    // width 10800, height 10800.
    textRect[2] = double(f.textBox[2]) - double(f.textBox[0]);
    textRect[3] = double(f.textBox[3]) - double(f.textBox[1]);
  } else {
    // Zero sizes stand for "no text box"; PresetShape_Draw later replaces them by the full bounds.
    std::fill(textRect, textRect + 4, 0.0);
  }
  record->coordWidth = f.coordWidth;
  record->coordHeight = f.coordHeight;
  return 1;
}

// Order matters: first the missing adjustments get their defaults, then the formulas run over
// them, and last the text box is worked out from adjustments and results. As in BuildPlain, the
// record owns a heap copy of the path, and a failed allocation returns before any formula is run.
int32_t BuildFromFormulas(const PresetFigure& f, PresetShapeRecord* record, double* textRect,
                          const double* box) {
  // An adjustment of -1 means "not given", so a caller cannot ask for the value -1 itself where a
  // default exists. Bit n of defaultMask tells whether slot n has a default: a mask of 5 covers
  // slots 0 and 2, and the other slots keep their -1.
  for (int slot = 0; slot < kPresetAdjustCount; ++slot)
    if ((f.defaultMask >> slot & 1u) != 0 && record->adjust[slot] == -1)
      record->adjust[slot] = f.defaults[slot];
  const size_t length = std::strlen(f.path);
  char* path = static_cast<char*>(V_LocalAllocInit(length + 1, 1, __LINE__, __FILE__));
  if (path == nullptr) return -1;
  std::memcpy(path, f.path, length + 1);
  record->path = path;
  // Formulas run in table order, and the text box operands below are looked up in the record's
  // results, so this loop has to be complete before them.
  for (int32_t i = 0; i < f.formulaCount; ++i) {
    const PresetFormula& formula = f.formulas[i];
    PresetShape_EvalFormula(record, formula.op, formula.operands[0], formula.operands[1],
                            formula.operands[2], box);
  }
  if (f.hasTextBox) {
    double side[4];
    for (int i = 0; i < 4; ++i)
      side[i] = PresetShape_FormulaOperand(record, f.textBox[i], record->adjust, record->results, box);
    // The operands yield edges, left, top, right and bottom, which are stored as position and size
    // like those of a plain figure.
    textRect[0] = side[0];
    textRect[1] = side[1];
    textRect[2] = side[2] - side[0];
    textRect[3] = side[3] - side[1];
  } else {
    std::fill(textRect, textRect + 4, 0.0);
  }
  // Figures with formulas are laid out on the 21600 square; unlike the plain table, they carry no
  // coordinate size of their own.
  record->coordWidth = 21600;
  record->coordHeight = 21600;
  return 1;
}

}  // namespace

// The result is 1 on every path, also for null arguments, an unknown type or a failed allocation.
// Whether a figure was built shows only in record->path, so the caller must set it to null
// beforehand, as PresetShape_Draw does by clearing the record.
int32_t PresetShape_BuildGeometry(PresetShapeRecord* record, double* textRect, int32_t shapeType,
                                  const double* box) {
  if (record == nullptr || textRect == nullptr) return 1;
  for (const PlainFigure& f : kPlainFigures)
    if (f.type == shapeType) {
      BuildPlain(f, record, textRect);
      return 1;
    }
  // Reached only when the plain table has no such type, so a number present in both tables would
  // take its plain figure.
  for (int32_t i = 0; i < kPresetFigureCount; ++i)
    if (kPresetFigures[i].type == shapeType) {
      BuildFromFormulas(kPresetFigures[i], record, textRect, box);
      return 1;
    }
  return 1;
}

// Draws one shape inside x, y, width, height and reports where its text goes. It owns the path
// built for the record and frees it on both ways out after the build. An unknown type draws
// nothing, yet still returns 1 and reports the full bounds as the text box.
int32_t PresetShape_Draw(vkdrw::Engine* engine, vkdrw::Brush* brush, vkdrw::Pen* pen,
                         const int32_t* adjusts, int32_t reserved, int32_t shapeType, double x,
                         double y, double width, double height, double* textRect,
                         const PresetArrowEnd* startArrow, const PresetArrowEnd* endArrow,
                         int32_t dpi) {
  (void)reserved;
  if (engine == nullptr) return -13;
  PresetShapeRecord record;
  // Clearing the record gives path its null start, which the tests below rely on, and leaves an
  // arrow end that was not passed as all zeros.
  std::memset(&record, 0, sizeof record);
  record.engine = engine;
  record.brush = brush;
  record.pen = pen;
  record.dpi = dpi;
  // Without an adjusts array the slots become -1, so the figure's defaults apply. An array that is
  // passed must have kPresetAdjustCount entries.
  for (int i = 0; i < kPresetAdjustCount; ++i) record.adjust[i] = adjusts != nullptr ? adjusts[i] : -1;
  if (startArrow != nullptr) record.startArrow = *startArrow;
  if (endArrow != nullptr) record.endArrow = *endArrow;
  // Formulas are evaluated against the 21600 design square, not the target bounds. Position and
  // size enter only when the path is run and when the text box is scaled.
  static const double kBox[4] = {0, 0, 21600, 21600};
  PresetShape_BuildGeometry(&record, record.textRect, shapeType, kBox);
  if (record.path != nullptr) {
    const int32_t status = PresetShape_RunPath(&record, x, y, width, height);
    // Anything but 1 is handed back to the caller; the path is freed first and the caller's
    // textRect stays untouched.
    if (status != 1) {
      V_LocalFree(record.path, __LINE__, __FILE__);
      return status;
    }
  }
  if (textRect != nullptr) {
    const double* t = record.textRect;
    // Design units are scaled to the bounds: with x 100 and width 216, a box with left 5400 and
    // width 10800 starts at 100 + 0.25 * 216 = 154 and is 108 wide.
    textRect[0] = x + t[0] / 21600 * width;
    textRect[1] = y + t[1] / 21600 * height;
    // A size of 0 takes the whole width or height, so a figure without a text box reports exactly
    // x, y, width, height.
    textRect[2] = t[2] != 0 ? t[2] / 21600 * width : width;
    textRect[3] = t[3] != 0 ? t[3] / 21600 * height : height;
  }
  if (record.path != nullptr) V_LocalFree(record.path, __LINE__, __FILE__);
  return 1;
}
