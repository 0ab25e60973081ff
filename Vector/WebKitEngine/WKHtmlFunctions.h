// Process-wide state of the engine's converter library.
#ifndef VK_WEBKITENGINE_WKHTMLFUNCTIONS_H
#define VK_WEBKITENGINE_WKHTMLFUNCTIONS_H

// 1 once the library is initialised (once per process), else 0.
int WKHtmlFunctions_InitLibrary();
// 1 when not initialised or de-initialised, 0 when the library refused,
// -149 when it threw.
int WKHtmlFunctions_DeinitLibrary();

#endif
