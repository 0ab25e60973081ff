/* Worker threads for the inverse DCT and colour conversion of a sequential
 * decode: the calling thread entropy-decodes each band into a task, at most
 * two workers convert the tasks into the band rows. */
#ifndef VK_CMP_ICIMULTITHREADED_H
#define VK_CMP_ICIMULTITHREADED_H

#include <stdint.h>

#include "vkkrn_sync.h"

struct DctCodec;

int32_t GetProcessorCount();
/* Starts the pool when Flags3 has 0x40, at least two processors are
 * reported and the frame is sequential (1 worker on 2 processors, 2 on
 * more); 0 or -1. */
int32_t StartDecodeThreads(DctCodec* codec);
bool ThreadsActive(const DctCodec* codec);
/* Copies one band's coefficients and lost MCUs into a task and queues it;
 * the first worker failure so far. */
int32_t QueueBand(DctCodec* codec, int64_t bandRow, const int16_t* coefficients, const uint8_t* lost,
                  uint8_t** rows);
/* Every queued band converted (the calling thread helps); WorkerError. */
int32_t DrainDecodeThreads(DctCodec* codec);
/* End of the image: the queue drained and every worker stopped. */
int32_t FinishDecodeThreads(DctCodec* codec);
/* Close: the pool shut down (queued tasks deleted unconverted), tasks freed. */
void StopDecodeThreads(DctCodec* codec);
void RecordWorkerError(DctCodec* codec, int32_t status);

/* Tests: the processor count reported (0 = the system's), the thread start
 * (null = the kernel's), and a failure status of the task of one band. */
struct DecodeThreadTestHooks {
  int32_t processors;
  int (*startThread)(VK_THREAD_RECORD* record);
  int64_t failBand;  // -1 none
  int32_t failStatus;
};
void SetDecodeThreadTestHooks(const DecodeThreadTestHooks* hooks);

#endif
