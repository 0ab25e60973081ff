// Integrals over one outline ring: signed area (positive counter-clockwise
// in the y-up blob space), perimeter and half perimeter. Callers sum them
// over a blob's outlines for fill and stroke-width estimates.
#ifndef ENGINE_OUTLINE_MEASURES_H
#define ENGINE_OUTLINE_MEASURES_H

struct CHOP_OUTLINE;

// Fan of 32-bit cross products about the first point.
float char_shape_test_238(const CHOP_OUTLINE* outline);
// Sum of the step lengths of one ring, in double (0 for none).
double outline_step_length(const CHOP_OUTLINE* outline);
// Step lengths in double.
float char_shape_test_239(const CHOP_OUTLINE* outline);
// The fan in float, its first edge from the first point's own step.
float char_shape_test_240(const CHOP_OUTLINE* outline);
// Half the sum of the step lengths, in float.
float char_shape_test_242(const CHOP_OUTLINE* outline);

#endif
