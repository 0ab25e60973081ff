#include "DocxLayout.h"
#include "FilterContract.h"

int DocxCallStatusCallback(const StatusCallbackRecord* status) { return Filter_PollStatus(status); }
