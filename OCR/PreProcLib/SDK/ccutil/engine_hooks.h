// Fixed points at which the engine calls out: empty here, kept so that a
// debugging build can hang work on them without touching the callers.
#ifndef ENGINE_HOOKS_H
#define ENGINE_HOOKS_H

#include <stdint.h>

// Called for a message of severity 1 and after a message text is written to
// standard error. The engine never ends the process: the caller goes on and
// returns its status.
void error_exit_hook();
void stage_hook_noop(int32_t stage);
void control_hook_noop(int32_t value);
void control_hook_noop2(int32_t value);

#endif
