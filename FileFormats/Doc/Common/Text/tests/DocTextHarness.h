// A page context over the document core's recording engine, with a story
// whose characters, paragraphs and runs the tests set directly, readers of
// the recorded drawing and the stand-ins of the layout's services.
#ifndef VK_DOC_TEXT_TESTS_HARNESS_H
#define VK_DOC_TEXT_TESTS_HARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocList.h"
#include "DocTextDoubles.h"
#include "DocText.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"

// One recorded drawing element.
struct Drawn {
  uint32_t kind = 0;  // 2 rectangle, 12 text, 13 text with a link
  std::string text, face, link;
  double point[2] = {0, 0};
  double rect[4] = {0, 0, 0, 0};
  bool hasPoint = false, hasRect = false, hasMatrix = false;
  VK_MATRIX matrix{};
  uint32_t colour = 0;  // brush, 0xAABBGGRR
  double em = 0;
  double X() const { return hasPoint ? point[0] : rect[0]; }
  double Y() const { return hasPoint ? point[1] : rect[1]; }
};

class DocTextHarness : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A story of the given text (one run, one paragraph), each character
  // laid out `width` wide.
  void MakeStory(const std::u16string& text, double width = 10);
  DocRunRecord& Run(int32_t i = 0) { return story.runs[i]; }
  DocParaRecord& Para(int32_t i = 0) { return story.paras[i]; }
  int32_t AddRun();   // a copy of run 0; its index
  int32_t AddPara();  // a copy of paragraph 0; its index

  std::vector<Drawn> Recorded() const;
  std::vector<Drawn> Texts() const;  // kinds 12 and 13
  std::string AllText() const;        // the texts in drawing order
  std::vector<Drawn> Rectangles() const;
  // The width of text in run's font at the layout resolution.
  double Measure(const std::string& text, DocRunRecord* run);
  // A fresh recording (the elements so far dropped).
  void ClearRecording();

  DocCoreHandle document = nullptr;
  DocCoreDrawEngine* engine = nullptr;
  DocLayout layout{};
  DocReader* reader = nullptr;
  DocSection section{};
  DocPageContext ctx{};
  DocStory story{};
  DocDrawTarget target{kDocTargetEngine, nullptr};
};

#endif
