/* Geometry records, the 56-byte 2-D matrix and the Windows rectangle shims.
 *
 * Convention: points are row vectors multiplied on the left, as in GDI+:
 *   x' = m11 x + m21 y + dx
 *   y' = m12 x + m22 y + dy
 * so the product A x B applies A first, then B. Pages are y-down, hence a
 * positive rotation angle turns clockwise on the page. */
#ifndef VKMATRIX_H
#define VKMATRIX_H

#include <stddef.h>
#include <stdint.h>
#include "vkexport.h"
#include "vkstatus.h"

typedef struct VK_POINT {
  int32_t x;
  int32_t y;
} VK_POINT;

/* Windows RECT: right and bottom are exclusive. */
typedef struct VK_RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} VK_RECT;

typedef struct VK_POINTD {
  double x;
  double y;
} VK_POINTD;

/* Double rectangle as the document core stores it: origin and extent. */
typedef struct VK_RECTD {
  double x;
  double y;
  double width;
  double height;
} VK_RECTD;

/* Shape bits kept in VK_MATRIX.Type. Informational only: every function
 * works from the six elements, so a zero-filled record is simply the null
 * matrix. */
#define VK_MTX_IDENTITY  0x0u
#define VK_MTX_TRANSLATE 0x1u
#define VK_MTX_SCALE     0x2u /* m11 or m22 other than 1 */
#define VK_MTX_ROTATE    0x4u /* m12 or m21 non-zero (rotation or shear) */

typedef struct VK_MATRIX {
  double m11;
  double m12;
  double m21;
  double m22;
  double dx;
  double dy;
  uint32_t Type;     /* 48: VK_MTX_* bits, refreshed by every V_Matrix_* call */
  uint32_t Reserved; /* 52 */
} VK_MATRIX;

#ifdef __cplusplus
static_assert(sizeof(VK_MATRIX) == 56, "matrix record is 56 bytes");
static_assert(offsetof(VK_MATRIX, dx) == 32 && offsetof(VK_MATRIX, dy) == 40, "offsets");
static_assert(offsetof(VK_MATRIX, Type) == 48, "seventh field at 48");
static_assert(sizeof(VK_RECTD) == 32 && sizeof(VK_POINTD) == 16, "double records");
static_assert(sizeof(VK_RECT) == 16 && sizeof(VK_POINT) == 8, "integer records");
#else
_Static_assert(sizeof(VK_MATRIX) == 56, "matrix record is 56 bytes");
#endif

/* Every V_Matrix_* returning int answers 1, or VK_ERR_INVALID_PARAMETER for
 * a null record. Getters answer 0.0 for a null record. */
VK_API(int) V_Matrix_Identity(VK_MATRIX* m);
/* 1 when the matrix is the identity (within 1e-12), else 0 (also for null). */
VK_API(int) V_Matrix_IsIdentity(const VK_MATRIX* m);
VK_API(int) V_Matrix_Set(VK_MATRIX* m, double m11, double m12, double m21, double m22,
                         double dx, double dy);
VK_API(double) V_Matrix_GetM11(const VK_MATRIX* m);
VK_API(double) V_Matrix_GetM12(const VK_MATRIX* m);
VK_API(double) V_Matrix_GetM21(const VK_MATRIX* m);
VK_API(double) V_Matrix_GetM22(const VK_MATRIX* m);
VK_API(double) V_Matrix_GetOffsetX(const VK_MATRIX* m);
VK_API(double) V_Matrix_GetOffsetY(const VK_MATRIX* m);
VK_API(int) V_Matrix_SetM11(VK_MATRIX* m, double value);
VK_API(int) V_Matrix_SetM12(VK_MATRIX* m, double value);
VK_API(int) V_Matrix_SetM21(VK_MATRIX* m, double value);
VK_API(int) V_Matrix_SetM22(VK_MATRIX* m, double value);
VK_API(int) V_Matrix_SetOffsetX(VK_MATRIX* m, double value);
VK_API(int) V_Matrix_SetOffsetY(VK_MATRIX* m, double value);

/* m = m x other: m's transform first, then other's. */
VK_API(int) V_Matrix_Multiply(VK_MATRIX* m, const VK_MATRIX* other);
/* element = element x base: the element's transform first, then the base's. */
VK_API(int) V_Matrix_Append(VK_MATRIX* element, const VK_MATRIX* base);
/* m = other x m: other's transform first, then m's. */
VK_API(int) V_Matrix_Prepend(VK_MATRIX* m, const VK_MATRIX* other);
/* A singular matrix (|determinant| < 1e-300 or not finite) answers
 * VK_ERR_INVALID_PARAMETER and is left unchanged. */
VK_API(int) V_Matrix_Invert(VK_MATRIX* m);
VK_API(double) V_Matrix_Determinant(const VK_MATRIX* m);

/* The operations below apply after the existing transform; the *Prepend
 * forms apply before it. Angles in degrees. */
VK_API(int) V_Matrix_Rotate(VK_MATRIX* m, double degrees);
VK_API(int) V_Matrix_RotatePrepend(VK_MATRIX* m, double degrees);
VK_API(int) V_Matrix_RotateAt(VK_MATRIX* m, double degrees, double cx, double cy);
VK_API(int) V_Matrix_Scale(VK_MATRIX* m, double sx, double sy);
VK_API(int) V_Matrix_ScalePrepend(VK_MATRIX* m, double sx, double sy);
VK_API(int) V_Matrix_ScaleAt(VK_MATRIX* m, double sx, double sy, double cx, double cy);
VK_API(int) V_Matrix_Translate(VK_MATRIX* m, double dx, double dy);
VK_API(int) V_Matrix_TranslatePrepend(VK_MATRIX* m, double dx, double dy);

/* In place. A vector ignores the translation. A rectangle becomes the
 * bounding box of its four transformed corners. */
VK_API(int) V_Matrix_TransformPoint(const VK_MATRIX* m, VK_POINTD* point);
VK_API(int) V_Matrix_TransformPoints(const VK_MATRIX* m, VK_POINTD* points, int32_t count);
VK_API(int) V_Matrix_TransformVector(const VK_MATRIX* m, VK_POINTD* vector);
VK_API(int) V_Matrix_TransformRect(const VK_MATRIX* m, VK_RECTD* rect);
VK_API(int) V_RectD_Transform(VK_RECTD* rect, const VK_MATRIX* m);

/* Rounds half away from zero, saturating at the int32 range. */
VK_API(int) V_PointD_ToPoint(const VK_POINTD* source, VK_POINT* out);
/* out = {min(l, r), min(t, b), max(l, r), max(t, b)}. */
VK_API(int) V_Rect_FromLTRB(VK_RECT* out, int32_t left, int32_t top, int32_t right, int32_t bottom);
/* 1 when right <= left or bottom <= top (or null), else 0. */
VK_API(int) V_Rect_IsEmpty(const VK_RECT* rect);
VK_API(int) V_Double_IsNaN(double value);
/* floor(sqrt(value)), exact for every 64-bit input. */
VK_API(uint32_t) V_SQRT(uint64_t value);

/* Windows shims with Windows semantics. */
/* a x b / c rounded half away from zero with a 64-bit intermediate; -1 when
 * c is 0 or the result does not fit in 32 bits. */
VK_API(int) MulDiv(int a, int b, int c);
/* Left/top inclusive, right/bottom exclusive. */
VK_API(int) PtInRect(const VK_RECT* rect, VK_POINT point);
/* dst = smallest rectangle holding both (an empty one is ignored); 0 and an
 * all-zero dst when both are empty. */
VK_API(int) UnionRect(VK_RECT* dst, const VK_RECT* a, const VK_RECT* b);
/* dst = overlap; 0 and an all-zero dst when they do not overlap. */
VK_API(int) IntersectRect(VK_RECT* dst, const VK_RECT* a, const VK_RECT* b);

#endif
