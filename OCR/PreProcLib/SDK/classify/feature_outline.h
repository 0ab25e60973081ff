// Float copies of a blob's outlines for the float feature extractors: steps
// labelled with compass directions, direction changes marked, optional
// jitter, and normalisation into feature space.
#ifndef ENGINE_FEATURE_OUTLINE_H
#define ENGINE_FEATURE_OUTLINE_H

#include <stdint.h>

#include "cutil/plain_list.h"

struct CHOP_BLOB;
struct CLASSIFY_CONTEXT;
struct ENGINE_RANDOM;

enum OUTLINE_DIRECTION { north = 0, south, east, west, northeast, northwest, southeast, southwest };

struct FLOAT_OUTLINE_POINT {
  float x, y;
  float slope;
  unsigned hidden : 1;
  unsigned extremity : 1;
  unsigned direction : 4;
  unsigned previous_direction : 4;
};

// A FLOAT_OUTLINE is a ring of LIST_CELLs (the last links back to the first)
// whose data are FLOAT_OUTLINE_POINTs; a blob's outlines are a plain list of
// rings. Each cell of a ring shares one block with its point: only
// ConvertBlob makes rings and only FreeOutline frees them.
typedef LIST_CELL* FLOAT_OUTLINE;

struct OUTLINE_MOMENTS {
  double m_x, m_y, length, x, y, i_x, i_y, r_x, r_y;
};

int ConvertBlob(const CHOP_BLOB* blob, LIST* outlines);  // 1, or 2
void FreeOutlines(LIST outlines);
void FreeOutline(FLOAT_OUTLINE outline);

inline FLOAT_OUTLINE_POINT* point_of(LIST_CELL* cell) { return static_cast<FLOAT_OUTLINE_POINT*>(cell->data); }

void AssignStepDirections(FLOAT_OUTLINE outline, float min_slope, float max_slope);
void SmoothShortRuns(FLOAT_OUTLINE outline, float noise_run_length);
void MarkRunStarts(FLOAT_OUTLINE outline);
LIST_CELL* NextMarkedPoint(LIST_CELL* cell);
void JitterMarkedPoints(ENGINE_RANDOM& random, FLOAT_OUTLINE outline, float x_amount, float y_amount);
void ScaleOutlineAbout(FLOAT_OUTLINE outline, float centre_x, float centre_y, float x_scale, float y_scale);
void NormalizeFeatureOutlines(const CLASSIFY_CONTEXT* context, LIST outlines, float* x_scale, float* y_scale);
void ComputeOutlineMoments(LIST outlines, OUTLINE_MOMENTS* moments);

float DistanceBetween(const FLOAT_OUTLINE_POINT* a, const FLOAT_OUTLINE_POINT* b);
float NormalizedAngleFrom(const FLOAT_OUTLINE_POINT* a, const FLOAT_OUTLINE_POINT* b, float full_turn);

#endif
