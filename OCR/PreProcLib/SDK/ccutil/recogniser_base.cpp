/*
 * Thin wrappers over the pthread mutex calls: a null mutex gives VK_ERR_INVALID_PARAMETER,
 * otherwise the pthread result is returned unchanged, 0 on success.
 */
#include "ccutil/recogniser_base.h"

#include "vkstatus.h"

int engine_mutex_init(pthread_mutex_t* mutex) {
  return mutex ? pthread_mutex_init(mutex, nullptr) : VK_ERR_INVALID_PARAMETER;
}

int engine_mutex_lock(pthread_mutex_t* mutex) { return mutex ? pthread_mutex_lock(mutex) : VK_ERR_INVALID_PARAMETER; }

int engine_mutex_unlock(pthread_mutex_t* mutex) {
  return mutex ? pthread_mutex_unlock(mutex) : VK_ERR_INVALID_PARAMETER;
}
