// The percentage text of DrawingML transforms, shared by the word-processing
// and presentation readers.
#ifndef VK_DRAWING_PERCENTAGE_H
#define VK_DRAWING_PERCENTAGE_H

// "25%" -> 0.25; "25000" (thousandths of a percent) -> 0.25; 0 for none.
double DocxDrawing_ParsePercentage(const char* text);

#endif
