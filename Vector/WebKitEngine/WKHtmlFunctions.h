// Process-wide state of the engine's converter library.
#ifndef VK_WEBKITENGINE_WKHTMLFUNCTIONS_H
#define VK_WEBKITENGINE_WKHTMLFUNCTIONS_H

// 1 once the library is initialised (once per process), else 0.
int WKHtmlFunctions_InitLibrary();
// 1 when not initialised or de-initialised, 0 when the library refused,
// -149 when it threw.
int WKHtmlFunctions_DeinitLibrary();

#include "HtmlLoadOptions.h"
#include "VwktBlock.h"
#include "vkfil.h"

// One conversion of the file into the block's PDF, on the plug-in's one
// worker thread and one at a time in the process: the job's status (1, 5 for
// a mail message, or a failure).
int WKHtmlFunctions_ConvertOnWorker(const char* fileName, const RenderSettings* settings,
                                    const HtmlLoadOptions* options, PageSettingsNormaliser normaliser,
                                    VwktBlock* block);
// Starts the worker once: 1 or the kernel's status.
int WKHtmlFunctions_StartWorker();
// Ends the worker and waits for its thread to finish; the next conversion
// starts a new one. Runs when the library is unloaded.
int WKHtmlFunctions_StopWorker();

#endif
