/*
 * Passes the host's status record to Filter_PollStatus and returns its answer unchanged.
 */
#include "DocxLayout.h"
#include "FilterContract.h"

int DocxPollHostStatus(const StatusCallbackRecord* status) { return Filter_PollStatus(status); }
