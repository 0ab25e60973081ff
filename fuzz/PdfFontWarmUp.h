// The PDF engine's one-time font loads, done in LLVMFuzzerInitialize with
// leak checking off (see FontWarmUp.h): the engine's own fontconfig
// configuration (faces for fonts a file does not embed, CJK and fallback
// lookups) and the font mapper of its appearance and form code. fontconfig
// keeps its patterns behind encoded offsets the leak checker cannot
// follow, so a configuration alive at the end of an input reads as a leak.
#ifndef VK_FUZZ_PDFFONTWARMUP_H
#define VK_FUZZ_PDFFONTWARMUP_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FontWarmUp.h"
#include "RedirectedInput.h"
#include "vkkrn_io.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_annot.h"
#include "vkpdfpsengine_forms.h"

namespace pdf_font_warm_up_detail {

// One page: Helvetica and a CJK font, neither embedded, a free-text note
// and a text field without appearances.
inline std::string WarmUpPdf() {
  const std::string text = "BT /F1 12 Tf 10 80 Td (Aa) Tj /F2 12 Tf 0 -20 Td <4E2D> Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [7 0 R 8 0 R] "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /MSung-Light /Encoding /UniCNS-UCS2-H /DescendantFonts [<< /Type "
      "/Font /Subtype /CIDFontType0 /BaseFont /MSung-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (CNS1) "
      "/Supplement 4 >> /FontDescriptor << /Type /FontDescriptor /FontName /MSung-Light /Flags 4 /FontBBox [0 -200 "
      "1000 900] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>] >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 10 190 40] /Contents (A\\320\\226 \\344\\270\\255) /DA (/Helv 9 "
      "Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /V (A\\320\\226) /Rect [100 50 190 70] /P 3 0 R /DA (/Helv 9 "
      "Tf 0 g) >>"};
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

inline int32_t DropBand(PdfEngineBand* band, void*) {
  V_PdfEngineFreeImageHandle(band->pixels);
  return 1;
}

}  // namespace pdf_font_warm_up_detail

inline void VkPdfFuzzWarmUpFonts() {
  namespace wu = pdf_font_warm_up_detail;
  VkFuzzLeakCheckOff();
  const std::string pdf = wu::WarmUpPdf();
  FuzzWithRedirectedFile(reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size(), [](const char* name) {
    int32_t rect[4] = {0, 0, 200, 100};
    V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(name), nullptr, 1, 0, 72, 72, nullptr, nullptr, rect, 50,
                              wu::DropBand, nullptr, 0, nullptr);
    PdfEngineAnnotationList annotations{};
    V_PdfEngineExtractAnnotations(V_PdfFileCreateFromPath(name), nullptr, nullptr, &annotations, 1, 1,
                                  PDF_ENGINE_ANNOT_APPEARANCE_HANDLES);
    V_PdfEngineFreeAnnotations(&annotations);
    PdfEngineFormFieldList fields{};
    if (V_PdfEngineLoadFormFields(V_PdfFileCreateFromPath(name), nullptr, nullptr, &fields, 1, 1) == 1) {
      char out[64] = {0};
      V_GetUniqueRedirectFileNameA(out);
      VKRHANDLE redirect = 0;
      V_StartRedirectToBuffer(&redirect, out, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0);
      V_PdfEngineFillFormFields(V_PdfFileCreateFromPath(name), out, nullptr, nullptr, nullptr, 0, &fields);
      if (redirect) V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
    }
    V_PdfEngineFreeFormFields(&fields);
  });
  // Appearances made without a document: the session's font lookups.
  void* session = nullptr;
  if (V_PdfEngineStartGenerateAppearanceStream(&session) == 1) {
    static const char kText[] = "<< /Contents (A\\320\\226 \\344\\270\\255) /DA (/NoSuchFace 9 Tf) >>";
    for (int kind : {0, 3}) {
      PdfEngineAnnotation item{};
      item.kind = kind;
      V_PdfEngineGenerateAppearanceStream(session, &item, kText, int32_t(sizeof kText - 1));
      V_PdfEngineFreeAppearanceStream(item.appearanceHandle);
    }
    V_PdfEngineStopGenerateAppearanceStream(session);
  }
  VkFuzzLeakCheckOn();
}

#endif
