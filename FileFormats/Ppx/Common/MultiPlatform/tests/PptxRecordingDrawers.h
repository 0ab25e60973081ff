// A recording stand-in of the drawers the slide walk calls: each call is
// written down as a line ("shape:Name:L0:x,y,cx,cy" and so on) while
// recording is on, and answers 1.
#ifndef VK_PPX_TESTS_PPTXRECORDINGDRAWERS_H
#define VK_PPX_TESTS_PPTXRECORDINGDRAWERS_H

#include <string>
#include <vector>

void PptxRecording_Start();
std::vector<std::string> PptxRecording_Stop();
// A status the next drawers of that kind answer ("pic", "table", "shape").
void PptxRecording_Fail(const std::string& kind, int status);

#endif
