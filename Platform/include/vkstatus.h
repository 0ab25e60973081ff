/* Status codes shared by the kernel and every library: 1 is success, a
 * negative value is a failure. Always return these by name. */
#ifndef VKSTATUS_H
#define VKSTATUS_H

enum VkStatus {
  VK_SUCCESS = 1,
  VK_FALSE_OR_NOT_FOUND = 0,

  VK_ERR_NO_MEMORY = -1,              /* out of memory; kernel wait/release failed */
  VK_ERR_NO_BITMAP_DATA = -2,         /* bitmap without storage; no room for a record */
  VK_ERR_WHITESPACE_CODE = -3,        /* whitespace code in a result-buffer append */
  VK_ERR_FILE_SEEK = -4,              /* a file cannot be positioned */
  VK_ERR_FILE_WRITE = -5,             /* short write; XML element not created */
  VK_ERR_END_OF_DATA = -6,            /* end of the bytes available; no host file handle */
  VK_ERR_FILE_READ = -7,              /* short read, read beyond limit, end of input */
  VK_ERR_FILE_COPY = -8,              /* copy to temp failed; path too long; no file name */
  VK_ERR_FORMAT = -9,                 /* not this format, malformed or unsupported */
  VK_ERR_FILE_NOT_OPENED = -10,       /* file cannot be opened; data file missing; page refused */
  VK_ERR_BAD_POSITION = -11,          /* position outside the image; sizes not allowed */
  VK_ERR_BAD_DESCRIPTOR = -12,        /* malformed graphics descriptor or segment */
  VK_ERR_INVALID_PARAMETER = -13,     /* invalid parameter or null argument */
  VK_ERR_FILE_OPEN = -14,             /* file open failure; bad handle; XML not well formed */
  VK_ERR_NOT_AVAILABLE = -16,         /* feature or library not available here */
  VK_ERR_UNSUPPORTED_DEPTH = -27,     /* unsupported bits per pixel */
  VK_ERR_NO_OUTPUT = -30,             /* output sink or writer not open; no source */
  VK_ERR_MALFORMED_GLYPH = -37,       /* malformed glyph; unsupported string table */
  VK_ERR_BAD_SHORT_DESCRIPTOR = -52,  /* bad short descriptor or URL */
  VK_ERR_INDEX_RANGE = -74,           /* record index out of range; no load function */
  VK_ERR_ALTO_VERSION = -78,          /* unsupported ALTO version */
  VK_ERR_USER_ABORT = -100,           /* stopped through a progress or status callback */
  VK_ERR_EMPTY_BITMAP = -144,         /* empty bitmap; zone outside the page image */
  VK_ERR_EXCEPTION = -149,            /* exception caught at a library boundary */
  VK_ERR_READER_EXCEPTION = -284,     /* exception caught inside a reader */
  VK_ERR_BUFFER_TOO_SMALL = -290,     /* output buffer too short */
  VK_ERR_PAGE_RANGE = -310,           /* invalid page range; entry not present */
  VK_ERR_IMAGE_FORMAT_356 = -356,     /* image format not available */
  VK_ERR_IMAGE_FORMAT_359 = -359,
  VK_ERR_VEC_LOCKED = -500,           /* vector kernel: drawing locked (-500 .. -519) */
  VK_ERR_PDF_NEED_PASSWORD = -721,    /* password needed without a callback */
  VK_ERR_PDF_INCREMENTAL = -727,      /* bad incremental save */
  VK_ERR_PDF_NO_PAGES = -728,         /* no pages or render error */
  VK_ERR_RECORD_SIZE = -789,          /* record size field (uStructSize) wrong */
  VK_ERR_JPEG_RESTART = -806,         /* damaged JPEG data with a restart ahead */
  VK_ERR_NULL_POINTER = -814,         /* null pointer inside an operation; missing record */
  VK_ERR_IMAGE_FORMAT_824 = -824,
  VK_ERR_IMAGE_FORMAT_825 = -825,
  VK_ERR_ICC_NOT_BOUND = -807,
  VK_ERR_TIFF_COLOR = -900,
  VK_ERR_PST_EMPTY_STORE = -911,
  VK_ERR_WRONG_PASSWORD = -912,
  VK_ERR_ICC_FLAGS = -918,
  VK_ERR_FILE_CREATE = -1490,         /* file cannot be opened or created */
  VK_ERR_IMAGE_FORMAT_1496 = -1496,
  VK_ERR_IMAGE_FORMAT_1497 = -1497,
  VK_ERR_CHART_MARKER = -1500,        /* chart marker not drawn, not a failure */
  VK_ERR_NO_SVG_CODEC = -1575,
  VK_ERR_JNI_CLASS = -1593,
  VK_ERR_OCR_NOT_STARTED = -1763,
  VK_ERR_OCR_LANGUAGE = -1764,
  VK_ERR_OCR_NO_LANGUAGE_DATA = -1765,
  VK_ERR_OCR_UNKNOWN_SETTING = -1766,
  VK_ERR_OCR_SETTING_TYPE = -1767,
  VK_ERR_OCR_SETTING_VALUE = -1768,
  VK_ERR_OCR_NOT_TABLE_ZONE = -1769,
  VK_ERR_OCR_NO_ENGINE_DIR = -1770,
  VK_ERR_OCR_INSTANCE = -1771,
  VK_ERR_NO_SPELL_CHECKER = -1772,
  VK_ERR_OCR_CJK_MIX = -1774,
  VK_ERR_TEXT_TOO_LONG = -1778,       /* text too long for the converter */
  VK_ERR_PDF_DRAWING = -1784,
  VK_ERR_PDF_PAGE = -1787,
  VK_ERR_CONVERSION_EMPTY = -1851,    /* converter produced nothing */
  VK_ERR_NO_HTML_ENGINE = -1857,
  VK_ERR_PDF_PLATFORM = -1858,
  VK_ERR_DUMP_CHUNKS = -1859,
  VK_ERR_ATTRIBUTE_ABSENT = -1860,
  VK_ERR_DETAIL_STORED = -1863,
  VK_ERR_NO_CRYPTO = -1864,
  VK_ERR_XML_INDENT = -1866,
  VK_ERR_ZONE_OUTSIDE_PAGE = -1867,
  VK_ERR_PDF_EMBEDDED_FILE = -1869,
  VK_ERR_NO_ICR_CODEC = -1875,
  VK_ERR_NO_PASSWORD = -1876,
  VK_ERR_PACKAGE_FORMAT = -1877,
  VK_ERR_MEMORY_LIMIT = -1905,        /* memory limit reached; huge memory refused */
  VK_ERR_PAGE_TOO_LARGE = -1906,
  VK_ERR_MAIL_REFUSED = -1907,
  VK_ERR_TTF_DIRECTORY = -1920,
  VK_ERR_LIST_OCCUPIED = -1935,
  VK_ERR_TTF_NO_TABLE = -1947,
  VK_ERR_PCL_GLYPH = -1948,
  VK_ERR_TTF_SHORT_DATA = -1956,
  VK_ERR_TTF_LOCA = -1957,
  VK_ERR_TTF_HMTX = -1959,
  VK_VEC_STEP_SKIPPED = 2,            /* vector kernel: done, a step skipped by the event callback */
  VK_ERR_VEC_NO_LAYER = -502,         /* vector kernel: no such layer */
  VK_ERR_VEC_LAYER_LOCKED = -503,     /* layer locked */
  VK_ERR_VEC_LAYER_NAME_TAKEN = -504, /* a layer of that name exists */
  VK_ERR_VEC_NO_SLOT = -505,          /* no such object slot */
  VK_ERR_VEC_BAD_KIND = -506,         /* kind outside 1..19 or not handled by an operation */
  VK_ERR_VEC_BAD_PEN = -507,          /* pen index outside its pool */
  VK_ERR_VEC_BAD_BRUSH = -508,        /* brush index outside its pool */
  VK_ERR_VEC_BAD_FONT = -509,         /* font index outside its pool */
  VK_ERR_VEC_BAD_BITMAP = -510,       /* bitmap index outside its pool */
  VK_ERR_VEC_BAD_VERTEX = -511,       /* vertex index outside its pool */
  VK_ERR_VEC_NO_GROUP = -518,         /* no such group */
  VK_ERR_VEC_GROUP_NAME_TAKEN = -519, /* a group of that name exists */

  /* GetLastError answers after a failed open (negative Windows errors). */
  VK_ERR_SHARING_VIOLATION = -32,     /* file in use; open is retried with mode 0600 */
  VK_ERR_LOCK_VIOLATION = -33,        /* file region locked; retried likewise */

  /* DCT/CMP codec internals. */
  VK_ERR_CODEC_QUALITY = -21,         /* quality setting out of range */
  VK_ERR_CODEC_31 = -31,              /* codec internal failure */
  VK_ERR_CODEC_BAD_KIND = -32,        /* table kind other than 0, 1, 2 */
  VK_ERR_CODEC_34 = -34,
  VK_ERR_CODEC_35 = -35,
  VK_ERR_CODEC_36 = -36,
  VK_ERR_CODEC_DAMAGED = -37,         /* damaged entropy-coded data or marker segment */
  VK_ERR_CODEC_38 = -38,
  VK_ERR_CODEC_39 = -39,
  VK_ERR_CODEC_40 = -40,
  VK_ERR_CODEC_41 = -41,
  VK_ERR_CODEC_SIZE = -44,            /* image size not accepted */
  VK_ERR_CODEC_45 = -45,
  VK_ERR_CODEC_46 = -46,
  VK_ERR_CODEC_48 = -48,
  VK_ERR_CODEC_NO_TABLE = -49,        /* a needed table is missing */
  VK_ERR_CODEC_TABLE_MISSING = -50,   /* table reference without a table */
  VK_ERR_CODEC_TOO_MANY_TABLES = -51, /* more tables than allowed */
  VK_ERR_CODEC_SEGMENT_ENDED = -52,   /* data ended inside a marker segment */
  VK_ERR_CODEC_NO_READ_CALLBACK = -53,/* no read callback given */
  VK_ERR_CODEC_54 = -54,
  VK_ERR_CODEC_55 = -55,
  VK_ERR_CODEC_56 = -56,
  VK_ERR_CODEC_ENDED_EARLY = -57,     /* compressed data ended early */
  VK_ERR_CODEC_ZERO_BAND = -58,       /* band limit of zero */
  VK_ERR_CODEC_59 = -59,
  VK_ERR_CODEC_62 = -62,

  /* CMP / Exif stamps and tags, FlashPix, JPEG-LS. */
  VK_ERR_CMP_STAMP = -65,
  VK_ERR_CMP_141 = -141,
  VK_ERR_CMP_142 = -142,
  VK_ERR_TAG_ABSENT = -404,           /* TIFF tag or comment absent */
  VK_ERR_CMP_801 = -801,
  VK_ERR_CMP_808 = -808,
  VK_ERR_CMP_809 = -809,
  VK_ERR_CMP_810 = -810,
  VK_ERR_CMP_1588 = -1588,
  VK_ERR_CMP_1893 = -1893,
  VK_ERR_UNSUPPORTED_LAYOUT = -1904,  /* CMP layout or PST encoding not supported */

  /* Recognition-engine instance errors. */
  VK_ERR_ENGINE_RESULT_STATE = -1503, /* result buffer in the wrong state */
  VK_ERR_ENGINE_NORMALISE = -1505,    /* normalisation failed (-1505 .. -1511: */
  VK_ERR_ENGINE_1506 = -1506,         /*  normalisation, occupancy, crack) */
  VK_ERR_ENGINE_1507 = -1507,
  VK_ERR_ENGINE_1508 = -1508,
  VK_ERR_ENGINE_1509 = -1509,
  VK_ERR_ENGINE_1510 = -1510,
  VK_ERR_ENGINE_CRACK = -1511,
  VK_ERR_ENGINE_PROTOTYPE = -1512,    /* prototype file unusable (-1512 .. -1522) */
  VK_ERR_ENGINE_PROTOTYPE_LAST = -1522,
  VK_ERR_ENGINE_HEAP_FULL = -1527,    /* engine heap full */
  VK_ERR_ENGINE_MODE = -1530,         /* bad mode */
  VK_ERR_ENGINE_MODE_2 = -1531,       /* bad mode */

  /* PST. */
  VK_ERR_PST_NO_ATTACHMENT = -1870,   /* attachment entry absent */
  VK_ERR_PST_BAD_MULTIVALUE = -37,    /* multi-valued value: offsets out of order or range */
  VK_ERR_PST_ABSENT = -1952,          /* property or row absent */
  VK_ERR_PST_TOO_LONG = -1953         /* value too long */
};

#ifdef __cplusplus
extern "C" {
#endif
/* Short English text for a status, for messages; never null. */
const char* V_StatusText(int status) __attribute__((visibility("default")));
#ifdef __cplusplus
}
#endif

#endif
