// One conversion of an HTML file into a temporary PDF, as a job: Prepare
// decides whether the source can go to the converter as it is or writes a
// prepared copy; Run has the converter write the PDF with the request's page
// geometry; Finish hands the result to the cache block and removes the copy.
#ifndef VK_WEBKITENGINE_WKHTMLTOPDFJOB_H
#define VK_WEBKITENGINE_WKHTMLTOPDFJOB_H

#include <cstdint>

#include "HtmlLoadOptions.h"
#include "VwktBlock.h"
#include "vkfil.h"

namespace vkkwhtml {

#define VK_JOB_PATH_SIZE 260

class WKHtmlToPdfJob {
 public:
  WKHtmlToPdfJob();
  virtual ~WKHtmlToPdfJob() = default;

  // 1 ready (input path set), 5 a mail message, or a failure status.
  int Prepare(const char* fileName, const RenderSettings* settings, const HtmlLoadOptions* options,
              PageSettingsNormaliser normaliser, VwktBlock* block);
  // The converter's run: 1, 0 when the library fails to start or convert,
  // -1 when it cannot be set up, or the temp-file status.
  virtual int Run();
  // Moves the output into the block and deletes a prepared copy: 1 or the
  // copy's status.
  int Finish();

  const char* InputPath() const { return m_inputPath; }
  const char* OutputPath() const { return m_outputPath; }
  // The converter's output file (set by the run).
  void SetOutputPath(const char* path);
  bool Pending() const { return m_pending != 0; }

 private:
  const char* m_sourceName = nullptr;
  PageSettingsNormaliser m_normaliser = nullptr;
  const RenderSettings* m_settings = nullptr;
  const HtmlLoadOptions* m_options = nullptr;
  VwktBlock* m_block = nullptr;
  char m_inputPath[VK_JOB_PATH_SIZE];
  char m_outputPath[VK_JOB_PATH_SIZE];
  int32_t m_pending = 0;
};

}  // namespace vkkwhtml

#endif
