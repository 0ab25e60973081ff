/*
 * Turns a status code into a short English text that can be shown or logged. A single switch maps
 * the listed codes to string literals, so the lookup keeps no state, allocates nothing and can run
 * on several threads at once. Callers must neither free nor change the returned text, which lives
 * as long as the module stays loaded. A code without a case is judged by its sign alone.
 */
#include "vkstatus.h"

// The result is never null, so callers can pass it straight to a formatter. Case labels must
// differ in value: two codes that share a number would not compile here.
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
    // Same words as VK_ERR_FILE_NOT_OPENED, so a text cannot be mapped back to its code. Callers
    // that need to tell the two apart must compare the status itself.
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
    case VK_ERR_PAGE_TOO_LARGE: return "the page is too large to render";
    case VK_ERR_NO_BITMAP_DATA: return "no bitmap data, or no room for a record";
    case VK_ERR_END_OF_DATA: return "end of the data";
    case VK_ERR_FILE_COPY: return "the file could not be copied";
    case VK_ERR_BAD_POSITION: return "position or size outside the allowed range";
    case VK_ERR_NO_OUTPUT: return "no output is open";
    case VK_ERR_EMPTY_BITMAP: return "empty bitmap, or zone outside the page image";
    case VK_ERR_IMAGE_FORMAT_825: return "image format not available";
    case VK_ERR_PDF_NO_PAGES: return "no page of the PDF can be read or drawn";
    case VK_ERR_TEXT_TOO_LONG: return "text too long";
    case VK_ERR_ATTRIBUTE_ABSENT: return "document attribute missing";
    case VK_ERR_ZONE_OUTSIDE_PAGE: return "zone starts outside the page";
    case VK_ERR_NO_ICR_CODEC: return "the handwriting (ICR) library is not available";
    case VK_ERR_OCR_NOT_STARTED: return "the OCR engine is not started";
    case VK_ERR_OCR_LANGUAGE: return "language not supported by the OCR engine";
    // "<language>" is printed literally. Only the number arrives here, so the text cannot name the
    // language that was asked for.
    case VK_ERR_OCR_NO_LANGUAGE_DATA:
      return "no OCR language data (VORK.<language>.bin) in the engine directories";
    case VK_ERR_OCR_UNKNOWN_SETTING: return "no OCR setting of that name";
    case VK_ERR_OCR_SETTING_TYPE: return "the OCR setting has another value type";
    case VK_ERR_OCR_SETTING_VALUE: return "value or name not recognised for the OCR setting";
    case VK_ERR_OCR_NOT_TABLE_ZONE: return "the zone is not a table zone";
    case VK_ERR_OCR_NO_ENGINE_DIR: return "no engine directory, runtime-file callback or installed language data";
    case VK_ERR_OCR_INSTANCE: return "the recognition engine failed";
    case VK_ERR_NO_SPELL_CHECKER: return "the spell-checker library is not available";
    case VK_ERR_OCR_CJK_MIX: return "more than one of Japanese, Korean and Chinese enabled";
    // A positive status without a case reads as success, and the remaining unlisted values read as
    // failure. A new negative code therefore still gets a text, but loses its detail until a case
    // is added.
    default: return status > 0 ? "success" : "failure";
  }
}
