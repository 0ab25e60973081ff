// Dash layout of wide dashed outlines: a stepper walks lines and cubic
// Bezier pieces and hands each dash to the renderer as a solid piece. The
// phase runs on across the points of one figure.
#pragma once

#include <cstdint>

#include "vkvkrn.h"

class Render;

struct DashStepper {
  Render* renderer;
  int32_t index;      // even: inside a dash, odd: inside a gap
  int32_t remaining;  // pixels left in the current dash or gap
  int32_t count;      // 0: solid
  int32_t* lengths;
  int32_t x, y;
};

void DashStepperInit(DashStepper* s, Render* renderer, const int* lengths, int count);
void DashStepperSetPattern(DashStepper* s, const int* lengths, int count);
void DashStepperDestroy(DashStepper* s);
void DashStepperMoveTo(DashStepper* s, int x, int y);
void DashStepperLineTo(DashStepper* s, int x, int y);
void DashStepperBezierTo(DashStepper* s, const int32_t points[6]);

// Cubic curves as four control points of two doubles.
void BezierHalve(const double curve[8], double left[8], double right[8]);
void BezierSplitAt(double curve[8], double first[8], double t);
void BezierToIntegers(const double curve[8], int32_t out[8]);
void BezierParamAtLength(const double curve[8], double target, double* parameter, double* consumed);
double BezierDashStep(const double curve[8], int32_t* remaining);

// The dash lengths of a pen style (low four bits) and width; 0 for solid.
int DashPatternOf(uint32_t style, uint32_t width, int lengths[6]);

// A shape filled under a null pen, then outlined in dashes: with
// `keepPhase` the closing side continues the pattern, otherwise it starts
// it anew.
void VecFillAndDashPolygon(Render* r, const VecDevicePoint* points, int count, bool keepPhase);
// A pen whose outline the kernel lays out: dash styles 1 to 4, wider than 1.
bool VecPenIsWideDashed(const VecPenDesc& pen);
