// How often the doubles of the services built elsewhere were called.
#ifndef VK_DOC_TESTS_PENDINGDOUBLES_H
#define VK_DOC_TESTS_PENDINGDOUBLES_H

struct DocDoubleCalls {
  int drawDrawing = 0;
  int attach = 0;
  int pictures = 0;
  int measureRun = 0;
  int measureChar = 0;
  int bullets = 0;
};
extern DocDoubleCalls g_docDoubleCalls;

#endif
