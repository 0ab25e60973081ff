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
// The caller waits in short slices, asking the host's status callback
// (status may be null): a stop ends the browser and gives VK_ERR_USER_ABORT.
int WKHtmlFunctions_ConvertOnWorker(const char* fileName, const RenderSettings* settings,
                                    const HtmlLoadOptions* options, PageSettingsNormaliser normaliser,
                                    VwktBlock* block, const StatusCallbackRecord* status = nullptr);
// The running conversion's stop, as the host's caller asked it: 1 stop.
int WKHtmlFunctions_StopRequested();
// Why the running conversion failed (the converter's words); "" when it did not.
void WKHtmlFunctions_NoteFailure(const char* reason);
const char* WKHtmlFunctions_LastFailure();
// Starts the worker once: 1 or the kernel's status.
int WKHtmlFunctions_StartWorker();
// Ends the worker and waits for its thread to finish; the next conversion
// starts a new one. Runs when the library is unloaded.
int WKHtmlFunctions_StopWorker();

#endif
