#include "vkstatus.h"

const char* V_StatusText(int status) {
  switch (status) {
    case VK_SUCCESS: return "success";
    case VK_ERR_NO_MEMORY: return "out of memory";
    case VK_ERR_FILE_SEEK: return "the file cannot be positioned";
    case VK_ERR_FILE_WRITE: return "the file could not be written";
    case VK_ERR_FILE_READ: return "the file could not be read";
    case VK_ERR_FORMAT: return "the file is not in a supported format or is damaged";
    case VK_ERR_FILE_NOT_OPENED: return "the file cannot be opened";
    case VK_ERR_INVALID_PARAMETER: return "invalid parameter";
    case VK_ERR_FILE_OPEN: return "the file cannot be opened";
    case VK_ERR_NOT_AVAILABLE: return "feature or library not available";
    case VK_ERR_UNSUPPORTED_DEPTH: return "unsupported bits per pixel";
    case VK_ERR_USER_ABORT: return "stopped by the caller";
    case VK_ERR_EXCEPTION: return "internal error";
    case VK_ERR_BUFFER_TOO_SMALL: return "buffer too small";
    case VK_ERR_PAGE_RANGE: return "page out of range";
    case VK_ERR_RECORD_SIZE: return "record size field is wrong";
    case VK_ERR_NULL_POINTER: return "missing record";
    case VK_ERR_WRONG_PASSWORD: return "wrong password";
    case VK_ERR_NO_PASSWORD: return "a password is needed";
    case VK_ERR_FILE_CREATE: return "the file cannot be opened or created";
    case VK_ERR_NO_CRYPTO: return "the crypto library is not available";
    case VK_ERR_MEMORY_LIMIT: return "memory limit reached";
    default: return status > 0 ? "success" : "failure";
  }
}
