// Is a file a PCL job, an HP-GL/2 plot stream or a PCL XL stream?
#ifndef VK_PCL_PCLPROBE_H
#define VK_PCL_PCLPROBE_H

#include <cstdint>

#include "PclState.h"

// 1 when the stream is PCL, 0 when not; sets or clears the state's
// HP-GL/2-stream flag.
int ProbePclStream(PclInterpreterState* s, VKRHANDLE file);
int ScoreHpgl2Mnemonics(const uint8_t* bytes, int32_t limit);
int ProbeShortPclStream(PclInterpreterState* s, VKRHANDLE file);
int ProbeLongPclStream(PclInterpreterState* s, VKRHANDLE file);
// 1 (or -1 without memory); *isXl 1 for a PCL XL stream, which leaves the
// file positioned at its data.
int DetectPclXlStream(VKRHANDLE file, int32_t* isXl);

#endif
