/*
 * Fills, copies and frees the option records of the output formats. The uStructSize at the head of
 * a record selects its layout, so it is checked before fields beyond the common part are touched.
 * PDF and ALTO records own strings, and PDF also bookmark arrays, which are duplicated on copy and
 * released by V_DocWriterFreeOptions; the other records are copied as plain bytes. Memory comes
 * from V_LocalAlloc and goes back through V_LocalFree, so the free call suits records filled by a
 * copy, not ones pointing at a caller's own text.
 */
#include "WriterOptions.h"

#include <cstring>

#include "vkkrn.h"

namespace {

// A PDF record longer than 244 bytes also carries the creator and producer strings, and only the
// 292-byte one carries an annotation list. Callers asking for defaults may use the first two
// sizes.
constexpr uint32_t kPdfShort = 244;
constexpr uint32_t kPdfLong = 260;
constexpr uint32_t kPdfInternal = 292;

// Sets the part shared by the formats and leaves the format's own fields alone.
void CommonDefaults(DOCWRTOPTIONS* record) {
  uint32_t size = record->uStructSize;
  record->PageRestriction = DOCWRTPAGERESTRICTION_DEFAULT;
  record->dEmptyPageWidth = 8.5;
  record->dEmptyPageHeight = 11.0;
  record->nEmptyPageResolution = 0;
  record->bMaintainAspectRatio = 0;
  record->nDocumentResolution = 0;
  record->uStructSize = size;
}

// The size must be checked first: one below sizeof(DOCWRTOPTIONS) would wrap the unsigned
// subtraction into a huge count.
void ZeroAfterCommon(DOCWRTOPTIONS* record, uint32_t size) {
  std::memset(reinterpret_cast<uint8_t*>(record) + sizeof(DOCWRTOPTIONS), 0, size - sizeof(DOCWRTOPTIONS));
}

bool IsPdfSize(uint32_t size) { return size == kPdfShort || size == kPdfLong || size == kPdfInternal; }

// Size a format's record must have for the plain copy/free checks; 0 for none.
bool PlainSizeMatches(int format, uint32_t size) {
  switch (format) {
    case 0: case 2: case 3: case 6: case 8: case 10: case 11: case 12: return size == 44;
    case 4: return size == 56 || size == 76;
    case 5: return size == 56;
    case 7: case 9: return size == 48;
    case DOCUMENTFORMAT_JSON: return size == 76;
    default: return false;
  }
}

// The record's nine owned strings, named one by one: they are separate members, not an array.
constexpr char* DOCWRTALTOXMLOPTIONS::*kAltoStrings[] = {
    &DOCWRTALTOXMLOPTIONS::FileName,           &DOCWRTALTOXMLOPTIONS::ProcessingDateTime,
    &DOCWRTALTOXMLOPTIONS::ProcessingAgency,   &DOCWRTALTOXMLOPTIONS::ProcessingStepDescription,
    &DOCWRTALTOXMLOPTIONS::ProcessingStepSettings, &DOCWRTALTOXMLOPTIONS::SoftwareCreator,
    &DOCWRTALTOXMLOPTIONS::SoftwareName,       &DOCWRTALTOXMLOPTIONS::SoftwareVersion,
    &DOCWRTALTOXMLOPTIONS::ApplicationDescription};

int CopyArray(const void* source, int32_t count, size_t elementSize, void** destination) {
  *destination = nullptr;
  // A negative count means no array, as in the default PDF record, whose nLevelsCount is -1. The
  // copy then holds a null pointer and success is returned.
  if (count <= 0 || !source) return VK_SUCCESS;
  void* copy = V_LocalAlloc(static_cast<size_t>(count), elementSize, VK_SRC);
  if (!copy) return VK_ERR_NO_MEMORY;
  std::memcpy(copy, source, static_cast<size_t>(count) * elementSize);
  *destination = copy;
  return VK_SUCCESS;
}

// The two records must be distinct, since the destination is cleared before the source is read.
// Whatever pointers the destination held are overwritten, not freed. On failure it keeps the
// copies made so far with the remaining pointers null, so V_DocWriterFreeOptions can still release
// it.
int CopyPdfOptions(const DOCWRTPDFOPTIONS* source, uint32_t sourceSize, DOCWRTPDFOPTIONS* destination,
                   uint32_t destinationSize) {
  // The whole destination is cleared: a longer one must not keep stale creator fields.
  std::memset(destination, 0, destinationSize);
  destination->Options = source->Options;
  // The copied head brought the source's size along. A 244-byte source copied into a 260-byte
  // record must leave 260 here, or the later free would skip the creator and producer.
  destination->Options.uStructSize = destinationSize;
  destination->PdfProfile = source->PdfProfile;
  destination->FontEmbed = source->FontEmbed;
  destination->bImageOverText = source->bImageOverText;
  destination->uFlags = source->uFlags;
  destination->bLinearized = source->bLinearized;
  destination->bProtected = source->bProtected;
  destination->EncryptionMode = source->EncryptionMode;
  destination->bPrintEnabled = source->bPrintEnabled;
  destination->bHighQualityPrintEnabled = source->bHighQualityPrintEnabled;
  destination->bCopyEnabled = source->bCopyEnabled;
  destination->bEditEnabled = source->bEditEnabled;
  destination->bAnnotationsEnabled = source->bAnnotationsEnabled;
  destination->bAssemblyEnabled = source->bAssemblyEnabled;

  // The first failure stops the string copies but not the plain assignments after them; the status
  // is returned once those are done.
  int status = DocWriter_CopyString(source->pwszTitle, &destination->pwszTitle);
  if (status == VK_SUCCESS) status = DocWriter_CopyString(source->pwszSubject, &destination->pwszSubject);
  if (status == VK_SUCCESS) status = DocWriter_CopyString(source->pwszKeywords, &destination->pwszKeywords);
  if (status == VK_SUCCESS) status = DocWriter_CopyString(source->pwszAuthor, &destination->pwszAuthor);
  // A 244-byte record ends before these two fields, so they are touched only when both records
  // have them. Otherwise a longer destination keeps the nulls from the clearing.
  if (status == VK_SUCCESS && sourceSize > kPdfShort && destinationSize > kPdfShort) {
    status = DocWriter_CopyString(source->pwszCreator, &destination->pwszCreator);
    if (status == VK_SUCCESS) status = DocWriter_CopyString(source->pwszProducer, &destination->pwszProducer);
  }
  if (status == VK_SUCCESS) status = DocWriter_CopyString(source->pszUserPassword, &destination->pszUserPassword);
  if (status == VK_SUCCESS) status = DocWriter_CopyString(source->pszOwnerPassword, &destination->pszOwnerPassword);

  destination->OneBitCompression = source->OneBitCompression;
  destination->ColorImgCompression = source->ColorImgCompression;
  destination->nQualityFactor = source->nQualityFactor;
  const DOCWRTPDFBOOKMARK& from = source->PdfBookmark;
  DOCWRTPDFBOOKMARK& to = destination->PdfBookmark;
  to.uStructSize = 32;
  to.bAutoBookmark = from.bAutoBookmark;
  // Counts are taken over before the arrays, so after a failure, or with a null source array, a
  // positive count can stand beside a null pointer. Test the pointer as well as the count.
  to.nLevelsCount = from.nLevelsCount;
  to.nCustomBookmarksCount = from.nCustomBookmarksCount;
  if (status != VK_SUCCESS) return status;

  void* copy = nullptr;
  if (CopyArray(from.pAutoBookmark, from.nLevelsCount, sizeof(DOCWRTPDFAUTOBOOKMARK), &copy) != VK_SUCCESS)
    return VK_ERR_NO_MEMORY;
  to.pAutoBookmark = static_cast<DOCWRTPDFAUTOBOOKMARK*>(copy);
  if (CopyArray(from.pCustomBookmark, from.nCustomBookmarksCount, sizeof(DOCWRTPDFCUSTOMBOOKMARK), &copy) !=
      VK_SUCCESS)
    return VK_ERR_NO_MEMORY;
  to.pCustomBookmark = static_cast<DOCWRTPDFCUSTOMBOOKMARK*>(copy);

  // Copies the run of members from PageFitType up to, but not including, pwszCreator, and so
  // depends on their declaration order. A plain value added in between is carried along; an owned
  // pointer there would end up shared by both records and need its own copy.
  std::memcpy(&destination->PageFitType, &source->PageFitType,
              offsetof(DOCWRTPDFOPTIONS, pwszCreator) - offsetof(DOCWRTPDFOPTIONS, PageFitType));
  // By now the strings and arrays are copied, so the destination owns memory even if this step
  // returns an error, and the caller still has to free it.
  if (sourceSize == kPdfInternal && destinationSize == kPdfInternal) {
    const auto* sourceList = &reinterpret_cast<const VKDOCWRTPDFOPTIONS*>(source)->annotations;
    if (sourceList->uCount != 0 && sourceList->pAnnotations) {
      auto* destinationList = &reinterpret_cast<VKDOCWRTPDFOPTIONS*>(destination)->annotations;
      destinationList->uStructSize = 16;
      // Annotation records belong to the PDF library, which is not part of this build.
      return VK_ERR_NOT_AVAILABLE;
    }
  }
  return VK_SUCCESS;
}

// Pointers are nulled as they are released, so a second call on the same record finds nothing to
// free. Plain fields and the bookmark counts keep their values.
void FreePdfOptions(DOCWRTPDFOPTIONS* record, uint32_t size) {
  DocWriter_FreeString(&record->pwszTitle);
  DocWriter_FreeString(&record->pwszSubject);
  DocWriter_FreeString(&record->pwszKeywords);
  DocWriter_FreeString(&record->pwszAuthor);
  DocWriter_FreeString(&record->pszUserPassword);
  DocWriter_FreeString(&record->pszOwnerPassword);
  if (record->PdfBookmark.pAutoBookmark) V_LocalFree(record->PdfBookmark.pAutoBookmark, VK_SRC);
  record->PdfBookmark.pAutoBookmark = nullptr;
  if (record->PdfBookmark.pCustomBookmark) V_LocalFree(record->PdfBookmark.pCustomBookmark, VK_SRC);
  record->PdfBookmark.pCustomBookmark = nullptr;
  // Reading these in a 244-byte record would run past its end.
  if (size > kPdfShort) {
    DocWriter_FreeString(&record->pwszCreator);
    DocWriter_FreeString(&record->pwszProducer);
  }
}

}  // namespace

// The field comes as void* and is written with memcpy, so its pointer type and alignment do not
// matter. Text is counted in char units up to the NUL, also for members named pwsz. A null source
// gives a null field and success, while an empty string gets its own one-byte allocation.
int DocWriter_CopyString(const char* source, void* destinationField) {
  char* copy = nullptr;
  // Nulling the field first means a failed allocation never leaves a stale pointer for the free
  // routines. The old value is lost, so free it beforehand if it was owned.
  std::memcpy(destinationField, &copy, sizeof copy);
  if (!source) return VK_SUCCESS;
  size_t length = std::strlen(source);
  copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return VK_ERR_NO_MEMORY;
  std::memcpy(copy, source, length + 1);
  std::memcpy(destinationField, &copy, sizeof copy);
  return VK_SUCCESS;
}

// Takes the address of the pointer member, not the text itself, so that it can null the member
// afterwards.
void DocWriter_FreeString(void* field) {
  char* text = nullptr;
  std::memcpy(&text, field, sizeof text);
  if (text) V_LocalFree(text, VK_SRC);
  text = nullptr;
  std::memcpy(field, &text, sizeof text);
}

// Sizes for records the library fills itself: PDF gets the 292-byte form, which
// V_DocWriterGetDefaultOptions refuses. The result is either a size or an error code, and the
// caller tells them apart by sign.
int DocWriter_DefaultOptionsSize(int format) {
  switch (format) {
    case DOCUMENTFORMAT_PDF: return kPdfInternal;
    case DOCUMENTFORMAT_HTML: case DOCUMENTFORMAT_JSON: return 76;
    case DOCUMENTFORMAT_TEXT: return 56;
    case DOCUMENTFORMAT_XPS: case DOCUMENTFORMAT_XLS: return 48;
    case DOCUMENTFORMAT_ALTOXML: return 208;
    default: return format >= 0 && format <= 13 ? 44 : VK_ERR_INVALID_PARAMETER;
  }
}

// Unlike V_DocWriterGetDefaultOptions, this ignores the incoming uStructSize and writes the full
// size for the format, so the buffer must have room for it, up to 292 bytes for PDF. The Options
// union in DocWriterContext has that room. A null record is accepted and nothing is done.
int DocWriter_FillInternalDefaults(int format, DOCWRTOPTIONS* record) {
  if (!record) return VK_SUCCESS;
  int size = DocWriter_DefaultOptionsSize(format);
  if (size < 0) return size;
  std::memset(record, 0, static_cast<size_t>(size));
  record->uStructSize = static_cast<uint32_t>(size);
  record->dEmptyPageWidth = 8.5;
  record->dEmptyPageHeight = 11.0;
  // These defaults are not those of the public call, so the two should not be merged blindly. Here
  // a PDF record keeps nQualityFactor 0 and nLevelsCount 0, where the public call gives 80 and -1,
  // and the HTML background stays 0 instead of 0xFFFFFF.
  if (format == DOCUMENTFORMAT_PDF) {
    reinterpret_cast<DOCWRTPDFOPTIONS*>(record)->FontEmbed = 1;
  } else if (format == DOCUMENTFORMAT_HTML) {
    auto* html = reinterpret_cast<DOCWRTHTMOPTIONS*>(record);
    html->nImageFormat = 75;
    html->bEmbedCSS = 1;
  } else if (format == DOCUMENTFORMAT_ALTOXML) {
    auto* alto = reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(record);
    alto->FirstPhysicalPageNumber = 1;
    alto->nDesiredVersion = 4;
  }
  return VK_SUCCESS;
}

// Both records must have uStructSize set, and the destination keeps its own size whatever the
// source has. Strings it already owned are not released here.
int DocWriter_CopyAltoOptions(DOCWRTALTOXMLOPTIONS* destination, const DOCWRTALTOXMLOPTIONS* source) {
  if (!destination || !source) return VK_ERR_NULL_POINTER;
  uint32_t destinationSize = destination->Options.uStructSize;
  uint32_t sourceSize = source->Options.uStructSize;
  // A source with only the common part supplies just those fields. The ALTO fields of a 200- or
  // 208-byte destination become zero, including the version, which gets no default on this path.
  if (sourceSize == sizeof(DOCWRTOPTIONS)) {
    if (destinationSize < sizeof(DOCWRTOPTIONS)) return VK_ERR_INVALID_PARAMETER;
    std::memset(destination, 0, destinationSize == 208 || destinationSize == 200 ? destinationSize : 36);
    std::memcpy(destination, source, sizeof(DOCWRTOPTIONS));
    destination->Options.uStructSize = destinationSize;
    return VK_SUCCESS;
  }
  if (destinationSize != 200 && destinationSize != 208) return VK_ERR_INVALID_PARAMETER;
  size_t copy;
  if (sourceSize == 208 && destinationSize == 208) {
    // The version is checked only when both records can hold it, and before the destination is
    // changed: 3 is refused, 0 and 4 pass.
    if (source->nDesiredVersion != 0 && source->nDesiredVersion != 4) return VK_ERR_ALTO_VERSION;
    copy = 208;
  } else if (sourceSize == 208 || sourceSize == 200) {
    // Only the part both layouts share is copied, so going from 208 to 200 bytes drops the flags
    // and the version.
    copy = 200;
  } else {
    return VK_ERR_INVALID_PARAMETER;
  }
  std::memset(destination, 0, destinationSize);
  std::memcpy(destination, source, copy);
  destination->Options.uStructSize = destinationSize;
  // The byte copy has just put the source's own string pointers here. They are nulled before the
  // first allocation, since a failure halfway would otherwise leave the destination pointing at
  // the source's strings, and freeing both records would release them twice.
  for (auto field : kAltoStrings) destination->*field = nullptr;
  // A 200-byte source has no version to give, so the longer record gets 4, the same default as
  // elsewhere.
  if (destinationSize == 208 && sourceSize == 200) {
    destination->uFlags = 0;
    destination->nDesiredVersion = 4;
  }
  for (auto field : kAltoStrings) {
    int status = DocWriter_CopyString(source->*field, &(destination->*field));
    // Strings copied before the failure stay in the destination for the caller to free.
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// The caller sets uStructSize before the call, and a size unknown for the format is refused with
// the record unchanged. Old pointers are overwritten without being freed, so a record that owns
// memory must be released first.
VK_API(int) V_DocWriterGetDefaultOptions(int format, DOCWRTOPTIONS* record) {
  try {
    if (!record) return VK_ERR_INVALID_PARAMETER;
    uint32_t size = record->uStructSize;
    switch (format) {
      case 0: case 6: case 10: case 11: case 12:
        if (size != 44) return VK_ERR_INVALID_PARAMETER;
        reinterpret_cast<DOCWRTVKDOPTIONS*>(record)->pReserved = nullptr;
        break;
      case 2: case 3: case 8:
        if (size != 44) return VK_ERR_INVALID_PARAMETER;
        ZeroAfterCommon(record, size);
        break;
      case DOCUMENTFORMAT_PDF: {
        if (size != kPdfShort && size != kPdfLong) return VK_ERR_INVALID_PARAMETER;
        std::memset(record, 0, size);
        // The clearing wiped the size too, and CommonDefaults reads it back from the record at the
        // end.
        record->uStructSize = size;
        auto* pdf = reinterpret_cast<DOCWRTPDFOPTIONS*>(record);
        pdf->FontEmbed = 1;
        pdf->uFlags = DOCWRT_IMAGEOVERTEXT_MODE_STRICT;
        pdf->EncryptionMode = 1;
        pdf->bPrintEnabled = pdf->bHighQualityPrintEnabled = pdf->bCopyEnabled = 1;
        pdf->bEditEnabled = pdf->bAnnotationsEnabled = 1;
        pdf->OneBitCompression = 5;
        pdf->nQualityFactor = 80;
        pdf->PdfBookmark.uStructSize = 32;
        // With -1 levels CopyArray treats the bookmark array as absent.
        pdf->PdfBookmark.nLevelsCount = -1;
        pdf->nInitialPage = 1;
        pdf->dXCoordinate = -1.0;
        pdf->dYCoordinate = -1.0;
        break;
      }
      case DOCUMENTFORMAT_HTML: {
        if (size != 56 && size != 76) return VK_ERR_INVALID_PARAMETER;
        ZeroAfterCommon(record, size);
        auto* html = reinterpret_cast<DOCWRTHTMOPTIONS*>(record);
        html->rgbBackground = 0xFFFFFF;
        // The 56-byte record ends before these fields, so writing them would run past the caller's
        // buffer.
        if (size == 76) {
          html->nImageFormat = 75;
          html->bEmbedCSS = 1;
        }
        break;
      }
      case DOCUMENTFORMAT_TEXT:
        if (size != 56) return VK_ERR_INVALID_PARAMETER;
        ZeroAfterCommon(record, size);
        break;
      case 7: case 9:
        if (size != 48) return VK_ERR_INVALID_PARAMETER;
        ZeroAfterCommon(record, size);
        break;
      case DOCUMENTFORMAT_ALTOXML: {
        if (size != 200 && size != 208) return VK_ERR_INVALID_PARAMETER;
        ZeroAfterCommon(record, size);
        auto* alto = reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(record);
        alto->FirstPhysicalPageNumber = 1;
        std::strcpy(alto->Indentation, "  ");
        if (size == 208) alto->nDesiredVersion = 4;
        break;
      }
      case DOCUMENTFORMAT_JSON: {
        if (size != 76) return VK_ERR_INVALID_PARAMETER;
        auto* json = reinterpret_cast<DOCWRTJSONOPTIONS*>(record);
        // The page size matches the common defaults at this resolution: 8.5 * 300 = 2550 and 11 *
        // 300 = 3300. Change them together.
        json->nPageWidth = 2550;
        json->nPageHeight = 3300;
        json->nResolution = 300;
        json->dXScale = 0.24;
        json->dYScale = 0.24;
        json->bBottomLeftOrigin = 1;
        json->pReserved = nullptr;
        break;
      }
      default:
        return VK_ERR_INVALID_PARAMETER;
    }
    CommonDefaults(record);
    return VK_SUCCESS;
  } catch (...) {
    // Exceptions must not cross the exported function, so they become a status.
    return VK_ERR_EXCEPTION;
  }
}

// Both records need uStructSize set. For PDF and ALTO the destination gets its own copies of the
// strings and must later go through V_DocWriterFreeOptions, also after a failed copy that had
// begun.
VK_API(int) V_DocWriterCopyOptions(int format, const DOCWRTOPTIONS* source, DOCWRTOPTIONS* destination) {
  try {
    if (!source || !destination) return VK_ERR_INVALID_PARAMETER;
    uint32_t sourceSize = source->uStructSize;
    uint32_t destinationSize = destination->uStructSize;
    if (format == DOCUMENTFORMAT_PDF) {
      // A PDF destination may be longer than its source but not shorter: 244 into 260 works, 260
      // into 244 is refused because the creator and producer would have no place.
      if (!IsPdfSize(sourceSize) || !IsPdfSize(destinationSize) || destinationSize < sourceSize)
        return VK_ERR_INVALID_PARAMETER;
      return CopyPdfOptions(reinterpret_cast<const DOCWRTPDFOPTIONS*>(source), sourceSize,
                            reinterpret_cast<DOCWRTPDFOPTIONS*>(destination), destinationSize);
    }
    if (format == DOCUMENTFORMAT_ALTOXML)
      return DocWriter_CopyAltoOptions(reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(destination),
                                       reinterpret_cast<const DOCWRTALTOXMLOPTIONS*>(source));
    if (sourceSize != destinationSize || !PlainSizeMatches(format, sourceSize)) return VK_ERR_INVALID_PARAMETER;
    // memmove allows the two to overlap or be the same record. Any pointer inside is shared
    // afterwards, not duplicated.
    std::memmove(destination, source, sourceSize);
    return VK_SUCCESS;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

// Releases what the record points to, never the record itself. uStructSize must still be the size
// used for the copy: a 260-byte PDF record relabelled 244 would keep its creator and producer
// allocated.
VK_API(int) V_DocWriterFreeOptions(int format, DOCWRTOPTIONS* record) {
  try {
    if (!record) return VK_ERR_INVALID_PARAMETER;
    uint32_t size = record->uStructSize;
    if (format == DOCUMENTFORMAT_PDF) {
      if (!IsPdfSize(size)) return VK_ERR_INVALID_PARAMETER;
      FreePdfOptions(reinterpret_cast<DOCWRTPDFOPTIONS*>(record), size);
      if (size == kPdfInternal) {
        auto* list = &reinterpret_cast<VKDOCWRTPDFOPTIONS*>(record)->annotations;
        // Without the PDF library nothing of ours sits in the list to release.
        (void)list;
      }
      return VK_SUCCESS;
    }
    if (format == DOCUMENTFORMAT_ALTOXML) {
      if (size != 200 && size != 208) return VK_ERR_INVALID_PARAMETER;
      auto* alto = reinterpret_cast<DOCWRTALTOXMLOPTIONS*>(record);
      for (auto field : kAltoStrings) DocWriter_FreeString(&(alto->*field));
      return VK_SUCCESS;
    }
    // These records own nothing that is released here, so only the match of size and format is
    // reported.
    return PlainSizeMatches(format, size) ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
