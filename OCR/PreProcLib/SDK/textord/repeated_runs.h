// Runs of one small character repeated at an even pitch (leader dots,
// dashes): numbered in their blob boxes' group_id so that height and spacing
// statistics count each run once.
#ifndef ENGINE_REPEATED_RUNS_H
#define ENGINE_REPEATED_RUNS_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

// size: a blob box is small when twice its height is below it.
int mark_repeated_runs(sdk_instance* instance, TO_ROW* row, void* recogniser, float size);

#endif
