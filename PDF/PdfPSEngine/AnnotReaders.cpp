// Annotation property readers: colours, borders, interiors, border effects,
// rectangle differences, point arrays, free-text, square and circle records
// and the built-in stamp table.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <cstring>
#include <strings.h>

#include "PdfAnnotReaders.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"

namespace pdfannot {

// The macro splits two 0xRRGGBB numbers into separate bytes, so 0x40852B becomes {64, 133, 43}.
// Order matters, because find_stamp_definition takes the first entry whose name or alternate name
// matches. "Rejected" and "Approved" each occur twice, so their later entries are reached only
// through "SBRejected" and "#Approved". Entry 1 also supplies the colours for unknown SB stamps,
// so it must stay in place.
const StampDefinition kStampDefinitionTable[kStampDefinitionCount] = {
#define VK_STAMP(name, alt, s, f, style)                                                              \
  {name, alt, {(s >> 16) & 255, (s >> 8) & 255, s & 255}, {(f >> 16) & 255, (f >> 8) & 255, f & 255}, \
   {0, 0}, style, {0, 0, 0, 0}}
    VK_STAMP("Approved", "SBApproved", 0x40852B, 0xBACB8E, 0),
    VK_STAMP("Assigned", nullptr, 0x372978, 0xA6C8CF, 0),
    VK_STAMP("Checked", nullptr, 0x39327D, 0x9EC5CD, 0),
    VK_STAMP("ClientAttorneyPrivilege", nullptr, 0x7F5D46, 0xE3D9B4, 0),
    VK_STAMP("Copy", nullptr, 0x903C46, 0xE0C2A8, 0),
    VK_STAMP("Draft", "SBDraft", 0x372978, 0xA6C8CF, 0),
    VK_STAMP("Extended", nullptr, 0x372978, 0xA6C8CF, 0),
    VK_STAMP("Fax", nullptr, 0x97404A, 0xEADDD0, 0),
    VK_STAMP("Faxed", nullptr, 0x883738, 0xE0C2A8, 0),
    VK_STAMP("Important", nullptr, 0x674A34, 0xE3D9B8, 0),
    VK_STAMP("Invoice", nullptr, 0x6E4F39, 0xE3D9B7, 0),
    VK_STAMP("Notice", nullptr, 0xC13230, 0xCBAEB3, 0),
    VK_STAMP("Official", nullptr, 0x372978, 0xA6C8CF, 0),
    VK_STAMP("OnFile", nullptr, 0xB43E32, 0xE7B18E, 0),
    VK_STAMP("Paid", nullptr, 0xBA4135, 0xE3AE8A, 0),
    VK_STAMP("Passed", nullptr, 0x428228, 0xBDCE91, 0),
    VK_STAMP("Pending", nullptr, 0x883741, 0xE0C2A8, 0),
    VK_STAMP("Processed", nullptr, 0xB43E32, 0xE7B18E, 0),
    VK_STAMP("Received", nullptr, 0x883741, 0xE0C2A8, 0),
    VK_STAMP("Rejected", nullptr, 0xC13230, 0xCBAEB3, 0),
    VK_STAMP("Release", nullptr, 0xB43E32, 0xE7B18E, 0),
    VK_STAMP("Sent", nullptr, 0xA68228, 0xBDCE91, 0),
    VK_STAMP("Shipped", nullptr, 0x883741, 0xE0C2A8, 0),
    VK_STAMP("TopSecret", nullptr, 0xC13230, 0xCBAEB3, 0),
    VK_STAMP("Urgent", nullptr, 0xC13230, 0xCBAEB3, 0),
    VK_STAMP("Void", "SBVoid", 0x6E4F39, 0xE3D9B7, 0),
    VK_STAMP("Witness", "SHWitness", 0xDCB042, 0xFBF195, 1),
    VK_STAMP("InitialHere", "SHInitialHere", 0x5F4ABA, 0xA69CD9, 1),
    VK_STAMP("SignHere", "SHSignHere", 0x8C0005, 0xE17463, 1),
    VK_STAMP("Accepted", "SHAccepted", 0x40691C, 0x6C9644, 2),
    VK_STAMP("Rejected", "SBRejected", 0x910F05, 0xD86552, 3),
    VK_STAMP("Final", "SBFinal", 0x40852B, 0xBACB8E, 4),
    VK_STAMP("Completed", "SBCompleted", 0x40852B, 0xBACB8E, 4),
    VK_STAMP("Confidential", "SBConfidential", 0x372978, 0xA6C8CF, 4),
    VK_STAMP("ForPublicRelease", "SBForPublicRelease", 0x372978, 0xA6C8CF, 4),
    VK_STAMP("NotForPublicRelease", "SBNotForPublicRelease", 0x372978, 0xA6C8CF, 4),
    VK_STAMP("ForComment", "SBForComment", 0x372978, 0xA6C8CF, 4),
    VK_STAMP("NotApproved", "SBNotApproved", 0xC13230, 0xCBAEB3, 4),
    VK_STAMP("PreliminaryResults", "SBPreliminaryResults", 0x372978, 0xA6C8CF, 4),
    VK_STAMP("InformationOnly", "SBInformationOnly", 0x372978, 0xA6C8CF, 4),
    VK_STAMP("Approved", "#Approved", 0x40852B, 0xBACB8E, 0),
#undef VK_STAMP
};

}  // namespace pdfannot

namespace annot_readers_detail {

// The position in this list is the icon number that text_annot_icon_index returns. The null slot
// holds number 7 so that "Checkmark" stays 8; removing it or inserting a name would renumber the
// icons after it.
const char* const kIconNames[] = {"Note",        "Comment",       "Key",           "Help",          "Insert",
                                  "Paragraph",   "NewParagraph",  nullptr,         "Checkmark",     "Circle",
                                  "Cross",       "Check",         "Star",          "LeftArrow",     "RightArrow",
                                  "UpArrow",     "DownArrow",     "UpLeftArrow",   "UpRightArrow",  "DownLeftArrow",
                                  "DownRightArrow", "LeftPointer", "RightPointer", "UpPointer",     "DownPointer",
                                  "CrossHairs"};

// Scales a 0..1 component to a byte by truncation, so 0.5 gives 127.5 and then 127. The negated
// test also sends NaN to 0, which a plain v <= 0 would let through to the cast.
uint32_t ComponentByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint32_t>(v * 255.0f);
}

fz_matrix ToFz(const pdfannot::AnnotMatrix& m) { return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f); }

// For these kinds a zero width is raised to 0.01 by read_border_style, where other kinds lose
// their border instead.
bool IsLineLike(int kind) {
  return kind == PDF_ENGINE_ANNOT_LINE || kind == PDF_ENGINE_ANNOT_POLYLINE || kind == PDF_ENGINE_ANNOT_INK;
}

double NumberOr3(fz_context* ctx, pdf_obj* value) {
  return pdf_is_number(ctx, value) ? pdf_to_real(ctx, value) : 3.0;
}

// The text of a name or string object (with its length), or null.
const char* NameOrStringText(fz_context* ctx, pdf_obj* obj, size_t* length) {
  // The returned pointer belongs to the PDF object and must not be freed or kept beyond it. When
  // the result is null, *length is left unwritten.
  if (pdf_is_name(ctx, obj)) {
    const char* text = pdf_to_name(ctx, obj);
    *length = strlen(text);
    return text;
  }
  // A string object may hold zero bytes, so its length comes from the object and not from strlen.
  if (pdf_is_string(ctx, obj)) {
    *length = pdf_to_str_len(ctx, obj);
    return pdf_to_str_buf(ctx, obj);
  }
  return nullptr;
}

}  // namespace annot_readers_detail

namespace pdfannot {

namespace ard = annot_readers_detail;

// Null and empty text both give null, so callers can't tell an empty value from a failed
// allocation. The copy belongs to the caller and goes back through free_kernel_text or
// release_text.
char* copy_kernel_text(const char* text) {
  if (!text || !*text) return nullptr;
  const size_t length = strlen(text);
  auto* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

// Clearing the caller's pointer makes a second call on the same field do nothing.
void free_kernel_text(char** text) {
  if (!text || !*text) return;
  V_LocalFree(*text, VK_SRC);
  *text = nullptr;
}

// Returns null so that a field can be freed and cleared in one assignment, as in field =
// release_text(field).
char* release_text(char* text) {
  if (text) V_LocalFree(text, VK_SRC);
  return nullptr;
}

// pdf_to_text_string yields UTF-8 that MuPDF owns, hence the copy. An object that isn't a string
// gives null.
char* pdf_text_copy(fz_context* ctx, pdf_obj* string) {
  if (!pdf_is_string(ctx, string)) return nullptr;
  return copy_kernel_text(pdf_to_text_string(ctx, string));
}

// Unlike copy_kernel_text, this gives an allocated empty string when the object isn't a name. The
// previous value of *textOut is overwritten without being freed, so pass a pointer that owns
// nothing.
void name_to_text(fz_context* ctx, pdf_obj* object, char** textOut) {
  if (!textOut) return;
  const char* name = pdf_is_name(ctx, object) ? pdf_to_name(ctx, object) : "";
  const size_t length = strlen(name);
  *textOut = static_cast<char*>(V_LocalAllocInit(length + 1, 1, VK_SRC));
  // The terminator isn't copied; the text relies on V_LocalAllocInit returning cleared memory.
  if (*textOut) memcpy(*textOut, name, length);
}

// Packs red into the low byte, the reverse of the stamp table's hex notation: [1 0.5 0] gives 255
// | 127 << 8, which is 0x007FFF. Callers check for at least three entries first.
uint32_t read_color_array(fz_context* ctx, pdf_obj* array) {
  return ard::ComponentByte(pdf_array_get_real(ctx, array, 0)) |
         (ard::ComponentByte(pdf_array_get_real(ctx, array, 1)) << 8) |
         (ard::ComponentByte(pdf_array_get_real(ctx, array, 2)) << 16);
}

// Status 2 means that neither key exists, which read_border_style turns into "no border" for
// closed shapes. A value that is present but has fewer than three entries keeps status 1 and
// leaves *colourOut as it was, so callers should preset the colour.
void read_annot_color(fz_context* ctx, pdf_obj* annot, uint32_t* colourOut, int* status) {
  *status = 1;
  pdf_obj* c = pdf_dict_get(ctx, annot, PDF_NAME(C));
  if (!c) c = pdf_dict_gets(ctx, annot, "Color");
  if (!c) {
    *status = 2;
    return;
  }
  if (pdf_is_array(ctx, c) && pdf_array_len(ctx, c) > 2) *colourOut = read_color_array(ctx, c);
}

// BS takes precedence and Border is consulted only without it. With neither key the width is 1 and
// border->style keeps whatever the caller put there. The colour is read last, because its absence
// can override the style chosen before.
void read_border_style(fz_context* ctx, pdf_obj* annot, PdfEngineBorderStyle* border, int* status, int kind) {
  *status = 1;
  pdf_obj* bs = pdf_dict_get(ctx, annot, PDF_NAME(BS));
  pdf_obj* array = bs ? nullptr : pdf_dict_get(ctx, annot, PDF_NAME(Border));
  const bool lineLike = ard::IsLineLike(kind);
  if (!bs && !array) {
    border->width = 1.0;
  } else if (array) {
    // These defaults stand when the array has fewer than three entries: width 1, but no visible
    // style.
    border->width = 1.0;
    border->style = PDF_ENGINE_BORDER_NONE;
    const int n = pdf_array_len(ctx, array);
    if (n > 2) {
      pdf_obj* w = pdf_array_get(ctx, array, 2);
      if (pdf_is_number(ctx, w)) border->width = pdf_to_real(ctx, w);
      // A line with zero width would vanish, so it gets a hairline of 0.01 and keeps its style.
      // Other kinds fall through to the test two lines down and lose the border.
      if (lineLike && border->width == 0) border->width = 0.01;
      // The style follows from the entry count alone: [0 0 2] is solid, while [0 0 2 [3 3]] has a
      // fourth entry and is dashed.
      border->style = n == 3 ? PDF_ENGINE_BORDER_SOLID : PDF_ENGINE_BORDER_DASHED;
      if (!lineLike && border->width == 0) border->style = PDF_ENGINE_BORDER_NONE;
    }
  } else {
    pdf_obj* w = pdf_dict_get(ctx, bs, PDF_NAME(W));
    // A missing W means a width of 1; an explicit 0 is handled below according to the kind.
    border->width = w ? pdf_to_real(ctx, w) : 1.0;
    bool readStyle = true;
    if (border->width == 0) {
      if (lineLike) {
        border->width = 0.01;
      } else {
        border->style = PDF_ENGINE_BORDER_NONE;
        // A shape with zero width has no border to style, so S and D are skipped and no dash array
        // is allocated.
        readStyle = false;
      }
    }
    if (readStyle) {
      // A missing or unknown S ends up solid through the last branch.
      const char* s = pdf_dict_get_name(ctx, bs, PDF_NAME(S));
      border->style = !s                   ? PDF_ENGINE_BORDER_SOLID
                      : !strcmp(s, "D")    ? PDF_ENGINE_BORDER_DASHED
                      : !strcmp(s, "B")    ? PDF_ENGINE_BORDER_BEVELED
                      : !strcmp(s, "I")    ? PDF_ENGINE_BORDER_INSET
                      : !strcmp(s, "U")    ? PDF_ENGINE_BORDER_UNDERLINE
                                           : PDF_ENGINE_BORDER_SOLID;
      pdf_obj* d = pdf_dict_get(ctx, bs, PDF_NAME(D));
      // An existing dash array is kept, since overwriting the pointer would leak it. A record that
      // is filled again therefore needs its buffers released first if the new dashes are to be
      // read.
      if (pdf_is_array(ctx, d) && !border->dashes) {
        const int n = pdf_array_len(ctx, d);
        border->dashCount = n;
        // At least one element is allocated, so an empty D array still leaves a valid block in
        // dashes.
        const int stored = n < 2 ? 1 : n;
        border->dashes = static_cast<double*>(V_LocalAllocInit(stored, sizeof(double), VK_SRC));
        if (border->dashes) {
          if (n < 2)
            border->dashes[0] = 3;
          else
            for (int i = 0; i < n; ++i) border->dashes[i] = ard::NumberOr3(ctx, pdf_array_get(ctx, d, i));
        } else {
          // After a failed allocation the count must drop to 0, or a reader would walk a null
          // array.
          border->dashCount = 0;
        }
      }
    }
  }
  read_annot_color(ctx, annot, &border->color, status);
  // Absence of a colour isn't an error for the caller, so status goes back to 1. For square,
  // circle and polygon it means that no outline is drawn, whatever width and style were found
  // above.
  if (*status == 2) {
    *status = 1;
    if (kind == PDF_ENGINE_ANNOT_SQUARE || kind == PDF_ENGINE_ANNOT_CIRCLE || kind == PDF_ENGINE_ANNOT_POLYGON)
      border->style = PDF_ENGINE_BORDER_NONE;
  }
}

// Sets kind to 0 for a plain colour, 1 for no fill and 2 for a pattern. IC hides Pattern even when
// it has too few entries, and with kind 1 the colour field isn't touched.
void read_interior_color(fz_context* ctx, pdf_obj* annot, PdfEngineInteriorColor* interior, int* status) {
  *status = 1;
  pdf_obj* ic = pdf_dict_get(ctx, annot, PDF_NAME(IC));
  if (ic) {
    if (pdf_array_len(ctx, ic) > 2) {
      interior->color = read_color_array(ctx, ic);
      interior->kind = 0;
    } else {
      interior->kind = 1;
    }
  } else if (pdf_dict_gets(ctx, annot, "Pattern")) {
    pdf_obj* pc = pdf_dict_gets(ctx, annot, "PatternColor");
    // A missing PatternColor has length 0 and so gives colour 0 (black), still with kind 2.
    interior->color = pdf_array_len(ctx, pc) > 2 ? read_color_array(ctx, pc) : 0;
    interior->kind = 2;
  } else {
    interior->kind = 1;
  }
}

// Both outputs keep their old values unless S is a name starting with C or S, so the caller's
// presets act as defaults. The intensity is written only for the cloudy style.
void read_border_effect(fz_context* ctx, pdf_obj* annot, int32_t* cloudyOut, int32_t* intensityOut) {
  pdf_obj* be = pdf_dict_get(ctx, annot, PDF_NAME(BE));
  pdf_obj* s = pdf_dict_get(ctx, be, PDF_NAME(S));
  if (!pdf_is_name(ctx, s)) return;
  const char* name = pdf_to_name(ctx, s);
  if (name[0] == 'C') {
    *cloudyOut = 1;
    pdf_obj* i = pdf_dict_get(ctx, be, PDF_NAME(I));
    if (i) *intensityOut = pdf_to_int(ctx, i);
  } else if (name[0] == 'S') {
    *cloudyOut = 0;
  }
}

// An array needs two entries to count at all; a single name sets the start ending alone. endOut
// may be null when the caller needs just the start. As name_to_text doesn't free old text, the
// output pointers must not own any.
void read_line_endings(fz_context* ctx, pdf_obj* annot, char** startOut, char** endOut) {
  pdf_obj* le = pdf_dict_get(ctx, annot, PDF_NAME(LE));
  if (pdf_is_array(ctx, le)) {
    if (pdf_array_len(ctx, le) < 2 || !pdf_array_get(ctx, le, 0)) return;
    name_to_text(ctx, pdf_array_get(ctx, le, 0), startOut);
    if (endOut && pdf_array_get(ctx, le, 1)) name_to_text(ctx, pdf_array_get(ctx, le, 1), endOut);
  } else if (pdf_is_name(ctx, le)) {
    name_to_text(ctx, le, startOut);
  }
}

void read_intent(fz_context* ctx, pdf_obj* annot, char** textOut) {
  pdf_obj* it = pdf_dict_gets(ctx, annot, "IT");
  if (it) name_to_text(ctx, it, textOut);
}

// Shrinks rect, given as {x0, y0, x1, y1} with the smaller values first, by the RD insets. With a
// pageMatrix, rect must already be in page space, because the matrix is applied here only to Rect
// and RD.
void apply_annot_rd(fz_context* ctx, pdf_obj* annot, double* rect, const AnnotMatrix* pageMatrix) {
  if (!ctx || !annot || !rect) return;
  pdf_obj* rd = pdf_dict_gets(ctx, annot, "RD");
  if (!rd) return;
  pdf_obj* r = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
  // These two corners are used only for their order after the transform, which shows whether an
  // axis was flipped. They never replace the caller's rect.
  fz_point p0 = {pdf_array_get_real(ctx, r, 0), pdf_array_get_real(ctx, r, 1)};
  fz_point p1 = {pdf_array_get_real(ctx, r, 2), pdf_array_get_real(ctx, r, 3)};
  fz_point low = {pdf_array_get_real(ctx, rd, 0), pdf_array_get_real(ctx, rd, 1)};
  fz_point high = {pdf_array_get_real(ctx, rd, 2), pdf_array_get_real(ctx, rd, 3)};
  if (pageMatrix) {
    const fz_matrix m = ard::ToFz(*pageMatrix);
    p0 = fz_transform_point(p0, m);
    p1 = fz_transform_point(p1, m);
    // On a quarter-turned page the differences move to the other axis; they stay insets.
    low = fz_transform_vector(low, m);
    high = fz_transform_vector(high, m);
    low = {std::fabs(low.x), std::fabs(low.y)};
    high = {std::fabs(high.x), std::fabs(high.y)};
  }
  // On a flipped axis the insets change sides. With y mapped to 800 - y, Rect [100 100 200 150]
  // and RD [10 5 20 8], the corner y values become 700 and 650. So a rect running from 650 to 700
  // gains 8 at its low end and loses 5 at its high end, giving 658 to 695.
  if (p0.x <= p1.x) {
    rect[0] += low.x;
    rect[2] -= high.x;
  } else {
    rect[0] += high.x;
    rect[2] -= low.x;
  }
  if (p0.y <= p1.y) {
    rect[1] += low.y;
    rect[3] -= high.y;
  } else {
    rect[1] += high.y;
    rect[3] -= low.y;
  }
}

// Transforms in place; a null matrix leaves the points as they are. The values pass through
// fz_point floats, so double precision isn't kept.
void transform_double_points(const AnnotMatrix* matrix, PdfEnginePoint* points, int count) {
  if (!matrix || !points) return;
  const fz_matrix m = ard::ToFz(*matrix);
  for (int i = 0; i < count; ++i) {
    const fz_point p = fz_transform_point(fz_make_point(float(points[i].x), float(points[i].y)), m);
    points[i].x = p.x;
    points[i].y = p.y;
  }
}

void transform_points(const AnnotMatrix* matrix, PdfEnginePoint* points, int count) {
  transform_double_points(matrix, points, count);
}

// Reads either a flat list [x y x y ...] or a list of strokes [[x y ...] ...] into one block. On
// missing or empty input it returns status 1 and leaves the outputs untouched, so callers must
// preset them. Status -1 means a failed allocation. On success the caller owns both blocks.
void read_point_arrays(fz_context* ctx, pdf_obj* annot, const char* key, int32_t* countOut,
                       PdfEnginePoint** pointsOut, int32_t** strokeFlagsOut, int* status,
                       const AnnotMatrix* pageMatrix) {
  *status = 1;
  pdf_obj* array = pdf_dict_gets(ctx, annot, key);
  if (!pdf_is_array(ctx, array)) return;
  const int n = pdf_array_len(ctx, array);
  // The first entry alone decides the layout for the whole array.
  const bool flat = n > 0 && pdf_is_number(ctx, pdf_array_get(ctx, array, 0));
  // Counted first and allocated once: growing stroke by stroke costs
  // quadratic time on lists of many short strokes.
  size_t total = 0;
  if (flat) {
    // Rounding up makes room for an odd last x: [10 20 30 40 50] needs three points, the last
    // being (50, 0). The fill loop steps by two in the same way, so both passes must count alike
    // or it would write past the block.
    total = (size_t(n) + 1) / 2;
  } else {
    for (int i = 0; i < n; ++i) {
      pdf_obj* stroke = pdf_array_get(ctx, array, i);
      if (pdf_is_array(ctx, stroke)) total += (size_t(pdf_array_len(ctx, stroke)) + 1) / 2;
    }
  }
  // The upper limit keeps the total within int32_t for the casts further down.
  if (total == 0 || total > INT32_MAX / 2) return;
  auto* points = static_cast<PdfEnginePoint*>(V_LocalAllocInit(total, sizeof(PdfEnginePoint), VK_SRC));
  int32_t* flags = strokeFlagsOut ? static_cast<int32_t*>(V_LocalAllocInit(total, sizeof(int32_t), VK_SRC)) : nullptr;
  // Either both blocks exist or neither is handed out, so a caller never gets points without the
  // flags it asked for.
  if (!points || (strokeFlagsOut && !flags)) {
    if (points) V_LocalFree(points, VK_SRC);
    if (flags) V_LocalFree(flags, VK_SRC);
    *status = -1;
    return;
  }
  size_t at = 0;
  // The index runs on from stroke to stroke, as it is captured by reference. Flag 0 marks the
  // first point of a stroke and 1 a continuation, so strokes of two and three points give 0 1 0 1
  // 1.
  auto addStroke = [&](pdf_obj* stroke) {
    const int m = pdf_array_len(ctx, stroke);
    for (int k = 0; k < m; k += 2, ++at) {
      points[at].x = pdf_array_get_real(ctx, stroke, k);
      points[at].y = k + 1 < m ? pdf_array_get_real(ctx, stroke, k + 1) : 0;
      if (flags) flags[at] = k == 0 ? 0 : 1;
    }
  };
  if (flat) {
    addStroke(array);
  } else {
    for (int i = 0; i < n; ++i) {
      pdf_obj* stroke = pdf_array_get(ctx, array, i);
      if (pdf_is_array(ctx, stroke)) addStroke(stroke);
    }
  }
  // Points are moved to page space before they are published; without a matrix they stay in PDF
  // space.
  transform_double_points(pageMatrix, points, int(total));
  *countOut = int32_t(total);
  *pointsOut = points;
  if (strokeFlagsOut) *strokeFlagsOut = flags;
}

// A missing or unknown name gives 0, the same number as "Note".
int text_annot_icon_index(fz_context* ctx, pdf_obj* annot) {
  size_t length = 0;
  const char* name = ard::NameOrStringText(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Name)), &length);
  if (!name) return 0;
  for (int i = 0; i < int(sizeof ard::kIconNames / sizeof ard::kIconNames[0]); ++i) {
    const char* icon = ard::kIconNames[i];
    // The length test comes first so that a prefix can't match: "Check" must find its own entry
    // and not stop at "Checkmark". Letter case is ignored here, unlike in stamp_name_equals.
    if (icon && strlen(icon) == length && !strncasecmp(icon, name, length)) return i;
  }
  return 0;
}

// Compares by length and bytes, so the text needs no terminator. A null name never matches, which
// covers table entries without an alternate.
bool stamp_name_equals(const char* text, size_t length, const char* name) {
  return name && text && strlen(name) == length && !memcmp(text, name, length);
}

// Returns a table entry, or spare filled in for an unknown "SB..." name, or null. Passing no spare
// turns the fallback off. A result that points to spare lives only as long as the caller's
// variable.
const StampDefinition* find_stamp_definition(fz_context* ctx, pdf_obj* annot, StampDefinition* spare) {
  size_t length = 0;
  const char* name = ard::NameOrStringText(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Name)), &length);
  if (!name) return nullptr;
  for (const StampDefinition& entry : kStampDefinitionTable)
    if (stamp_name_equals(name, length, entry.name) || stamp_name_equals(name, length, entry.alternateName))
      return &entry;
  if (!spare || length <= 2 || name[0] != 'S' || name[1] != 'B') return nullptr;
  *spare = kStampDefinitionTable[1];
  // For "SBSold" the length is 6, so 5 bytes hold "Sold" and its terminator. The word comes from
  // the MuPDF allocator and passes to the caller in spare->name; it must go back through fz_free,
  // not release_text, while names in the table must not be freed.
  char* word = static_cast<char*>(fz_malloc(ctx, length - 1));
  memcpy(word, name + 2, length - 2);
  word[length - 2] = 0;
  spare->name = word;
  spare->alternateName = nullptr;
  spare->style = 4;
  return spare;
}

// Fills no geometry, just effect, border and interior. Border dashes are the one buffer allocated
// here, and release_square_appearance_buffer frees them.
void read_square_annot_properties(fz_context* ctx, pdf_obj* annot, PdfEngineSquareAnnotInfo* info, int* status) {
  info->structSize = sizeof(PdfEngineSquareAnnotInfo);
  *status = 1;
  read_border_effect(ctx, annot, &info->cloudy, &info->cloudIntensity);
  read_border_style(ctx, annot, &info->border, status, PDF_ENGINE_ANNOT_SQUARE);
  read_interior_color(ctx, annot, &info->interior, status);
}

void read_circle_annot_properties(fz_context* ctx, pdf_obj* annot, PdfEngineCircleAnnotInfo* info, int* status,
                                  const AnnotMatrix* pageMatrix) {
  info->structSize = sizeof(PdfEngineCircleAnnotInfo);
  *status = 1;
  if (pdf_obj* r = pdf_dict_get(ctx, annot, PDF_NAME(Rect))) {
    fz_rect box = pdf_to_rect(ctx, r);
    // The transformed box has its corners sorted again, which apply_annot_rd needs in order to
    // shrink it inwards.
    if (pageMatrix) box = fz_transform_rect(box, ard::ToFz(*pageMatrix));
    double rect[4] = {box.x0, box.y0, box.x1, box.y1};
    apply_annot_rd(ctx, annot, rect, pageMatrix);
    // Rect [100 100 200 150] with RD [10 5 20 8] and no matrix leaves {110, 105, 180, 142}, so the
    // centre is (145, 123.5) and the radii are 35 and 18.5. Without a Rect these four fields keep
    // their old values.
    info->centerX = (rect[0] + rect[2]) / 2;
    info->centerY = (rect[1] + rect[3]) / 2;
    info->radiusX = std::fabs(rect[2] - rect[0]) / 2;
    info->radiusY = std::fabs(rect[3] - rect[1]) / 2;
  }
  read_border_effect(ctx, annot, &info->cloudy, &info->cloudIntensity);
  read_border_style(ctx, annot, &info->border, status, PDF_ENGINE_ANNOT_CIRCLE);
  read_interior_color(ctx, annot, &info->interior, status);
}

// Buffers already present in info are kept rather than replaced, so the record must be zeroed or
// filled before the call. release_free_text_info_buffers gives them back.
void read_free_text_properties(fz_context* ctx, pdf_document* doc, pdf_obj* annot, PdfEngineFreeTextInfo* info,
                               const AnnotMatrix* pageMatrix, int pageRotation, int pageFlags, int* status,
                               PdfEngineRunStyle* styleOut, double* opacityOut, const double* rect) {
  *status = 1;
  info->structSize = sizeof(PdfEngineFreeTextInfo);
  double box[4];
  // Without a rect argument, the rectangle already in info is the starting point. The inset result
  // is written back there, so a second call without rect would apply RD again.
  if (rect) memcpy(info->rect, rect, sizeof info->rect);
  memcpy(box, info->rect, sizeof box);
  apply_annot_rd(ctx, annot, box, pageMatrix);
  memcpy(info->rect, box, sizeof box);
  pdf_obj* q = pdf_dict_get(ctx, annot, PDF_NAME(Q));
  if (q) {
    const int value = pdf_to_int(ctx, q);
    // A value outside 0..2 is ignored and the preset alignment stays.
    if (value >= 0 && value <= 2) info->quadding = value;
  }
  // Temporaries are needed because the readers overwrite their output pointer. Text that info
  // already holds wins, and the new copy is then freed.
  char* start = nullptr;
  char* intent = nullptr;
  read_line_endings(ctx, annot, &start, nullptr);
  read_intent(ctx, annot, &intent);
  if (!info->startLineEnding) info->startLineEnding = start; else release_text(start);
  if (!info->intent) info->intent = intent; else release_text(intent);
  // The border gets its own status so that its result doesn't reach the caller's.
  int local = 1;
  const bool typewriter = info->intent && !strcasecmp(info->intent, "FreeTextTypeWriter");
  if (!typewriter) {
    read_border_effect(ctx, annot, &info->cloudy, &info->cloudIntensity);
    read_border_style(ctx, annot, &info->border, &local, PDF_ENGINE_ANNOT_FREETEXT);
    // A box with a visible border draws it solid.
    if (info->border.width != 0 &&
        (info->border.style == PDF_ENGINE_BORDER_NONE || info->border.style == PDF_ENGINE_BORDER_BEVELED ||
         info->border.style == PDF_ENGINE_BORDER_UNDERLINE))
      info->border.style = PDF_ENGINE_BORDER_SOLID;
  } else {
    // Typewriter text still has its width and dashes read, but it shows no border and no cloud.
    read_border_style(ctx, annot, &info->border, &local, PDF_ENGINE_ANNOT_FREETEXT);
    info->border.style = PDF_ENGINE_BORDER_NONE;
    info->cloudy = info->cloudIntensity = 0;
  }
  // read_border_style stored the annotation colour here, but for free text that colour is the
  // background, read further down. The border takes its colour from the default appearance
  // instead, through the last argument of read_free_text_style.
  info->border.color = 0;
  PdfEngineRunStyle style;
  memset(&style, 0, sizeof style);
  // The alignment from Q is the starting value, so a text-align found in the styles overrides it
  // and otherwise it comes back unchanged.
  style.alignment = info->quadding;
  int found = 0;
  read_free_text_style(ctx, doc, annot, &style, &found, &info->border.color);
  if (found) {
    // The flags are bits: bold with line-through gives 1 | 8 = 9. Any non-zero decoration code
    // sets the same bit 4.
    info->styleFlags = (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.decoration ? 4 : 0) |
                       (style.lineThrough ? 8 : 0);
    // A size of 0, or anything below 0.01, is replaced by 12 points.
    info->fontSize = style.fontSize < 0.01 ? 12 : style.fontSize;
    info->extraLineSpacing = style.extraLineSpacing;
    info->textColor = style.color;
    // Clearing first matters because strncpy adds no terminator when it copies the full 99
    // characters.
    memset(info->familyName, 0, sizeof info->familyName);
    strncpy(info->familyName, style.familyName, 99);
    info->quadding = style.alignment;
  } else {
    strcpy(info->familyName, "Arial");
    info->fontSize = 12;
  }
  pdf_obj* c = pdf_dict_get(ctx, annot, PDF_NAME(C));
  if (!c) c = pdf_dict_gets(ctx, annot, "Color");
  if (pdf_array_len(ctx, c) > 2)
    info->backgroundColor = read_color_array(ctx, c);
  else
    info->backgroundAbsent = 1;
  pdf_obj* r = pdf_dict_getp(ctx, annot, "MK/R");
  if (!r) r = pdf_dict_get(ctx, annot, PDF_NAME(Rotate));
  info->rotation = r ? pdf_to_int(ctx, r) : 0;
  // The page rotation is subtracted unless the flags ask for page space. The result isn't
  // normalised, so 0 on a page turned by 90 gives -90.
  if (!(pageFlags & PDF_ENGINE_ANNOT_PAGE_SPACE)) info->rotation -= pageRotation;
  pdf_obj* cl = pdf_dict_gets(ctx, annot, "CL");
  if (info->intent && !strcasecmp(info->intent, "FreeTextCallout") && cl && !info->callout) {
    const int n = pdf_array_len(ctx, cl);
    // A callout line has three points from six numbers or two points from four. Further numbers
    // are ignored, and fewer than four give no callout.
    const int points = n >= 6 ? 3 : n >= 4 ? 2 : 0;
    if (points) {
      info->callout = static_cast<PdfEnginePoint*>(V_LocalAllocInit(points, sizeof(PdfEnginePoint), VK_SRC));
      if (info->callout) {
        for (int i = 0; i < points; ++i) {
          info->callout[i].x = pdf_array_get_real(ctx, cl, 2 * i);
          info->callout[i].y = pdf_array_get_real(ctx, cl, 2 * i + 1);
        }
        // The count is set only after the allocation succeeds, so it never describes a null array.
        info->calloutCount = points;
        transform_double_points(pageMatrix, info->callout, points);
      }
    }
  }
  pdf_obj* rc = pdf_dict_get(ctx, annot, PDF_NAME(RC));
  if (pdf_is_string(ctx, rc) && !info->richText) {
    const size_t length = pdf_to_str_len(ctx, rc);
    info->richText = static_cast<char*>(V_LocalAllocInit(length + 1, 1, VK_SRC));
    // The raw bytes are copied without conversion, and the extra cleared byte terminates them.
    if (info->richText) memcpy(info->richText, pdf_to_str_buf(ctx, rc), length);
  }
  if (opacityOut) {
    pdf_obj* ca = pdf_dict_get(ctx, annot, PDF_NAME(CA));
    *opacityOut = ca ? pdf_to_real(ctx, ca) : 1.0;
  }
  // Copied out even when no style was found; it then holds zeros apart from the alignment.
  if (styleOut) *styleOut = style;
}

void release_free_text_info_buffers(PdfEngineFreeTextInfo* info) {
  if (!info) return;
  info->startLineEnding = release_text(info->startLineEnding);
  info->intent = release_text(info->intent);
  info->callout = release_block(info->callout);
  // The count is cleared together with the array so that a reused record doesn't announce points
  // that are gone.
  info->calloutCount = 0;
  info->border.dashes = release_block(info->border.dashes);
  info->richText = release_text(info->richText);
}

// The stamp record embeds a free-text record, whose buffers go first through the shared helper.
// The record itself is not freed.
void release_stamp_info_buffers(PdfEngineStampAnnotInfo* info) {
  if (!info) return;
  release_free_text_info_buffers(&info->text);
  info->name = release_text(info->name);
  if (info->bitmap) {
    // The bitmap has two layers: V_FreeBitmap works on the handle structure, so it must run before
    // the structure's own memory is freed.
    V_FreeBitmap(static_cast<pBITMAPHANDLE>(info->bitmap));
    V_LocalFree(info->bitmap, VK_SRC);
    info->bitmap = nullptr;
  }
}

// Takes the stamp record and, like the function it calls, leaves the record itself allocated.
void free_free_text_info(PdfEngineStampAnnotInfo* info) {
  if (info) release_stamp_info_buffers(info);
}

void release_square_appearance_buffer(PdfEngineSquareAnnotInfo* info) {
  if (info && info->border.dashes) V_LocalFree(info->border.dashes, VK_SRC);
  if (info) info->border.dashes = nullptr;
}

void release_circle_appearance_buffer(PdfEngineCircleAnnotInfo* info) {
  if (info && info->border.dashes) V_LocalFree(info->border.dashes, VK_SRC);
  if (info) info->border.dashes = nullptr;
}

}  // namespace pdfannot
