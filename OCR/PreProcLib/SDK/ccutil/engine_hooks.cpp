/*
 * Gives the four hooks empty bodies that ignore their arguments.
 */
#include "ccutil/engine_hooks.h"

void error_exit_hook() {}
void stage_hook_noop(int32_t) {}
void control_hook_noop(int32_t) {}
void control_hook_noop2(int32_t) {}
