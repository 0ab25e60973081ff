// Rendered pages of a loaded fixture as the words a recording engine is
// handed, for the tests that judge pages against LibreOffice's PDF.
#ifndef VK_DOCX_TESTS_PAGE_RENDER_H
#define VK_DOCX_TESTS_PAGE_RENDER_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DocxLayout.h"
#include "DocxLoadFixture.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

// The texts of "text '...'" calls.
inline std::string DocxTest_DrawnText(const std::vector<std::string>& calls) {
  std::string all;
  for (const std::string& call : calls) {
    const size_t end = call.rfind("' ");
    if (end != std::string::npos && end > 6) all += call.substr(6, end - 6) + " ";
  }
  return all;
}

// The package relationships of a package whose main part is
// word/document.xml.
inline std::string DocxTest_PackageRels() {
  return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><Relationships "
         "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'><Relationship Id='rId1' "
         "Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument' "
         "Target='word/document.xml'/></Relationships>";
}

// A Letter package of a body's paragraphs (before the section's own
// properties) and, when given, a numbering part (the w:numbering's inner
// elements), footnotes (w:footnote elements, after the separator), endnotes
// (w:endnote elements) and a default header (the w:hdr's paragraphs), written
// as folder/file; its path.
inline std::string DocxTest_BodyPackage(const std::string& folder, const std::string& file, const std::string& body,
                                        const std::string& numbering = {}, const std::string& footnotes = {},
                                        const std::string& endnotes = {}, const std::string& header = {}) {
  const std::string head = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>";
  const std::string w = "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'";
  const std::string relation = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string relations = "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";
  std::vector<std::pair<std::string, std::string>> parts = {{"_rels/.rels", DocxTest_PackageRels()}};
  std::string documentRels = head + relations;
  if (!numbering.empty()) {
    documentRels += "<Relationship Id='rId1' Type='" + relation + "numbering' Target='numbering.xml'/>";
    parts.push_back({"word/numbering.xml", head + "<w:numbering " + w + ">" + numbering + "</w:numbering>"});
  }
  if (!footnotes.empty()) {
    documentRels += "<Relationship Id='rId2' Type='" + relation + "footnotes' Target='footnotes.xml'/>";
    parts.push_back({"word/footnotes.xml", head + "<w:footnotes " + w +
                                               "><w:footnote w:type='separator' w:id='-1'><w:p><w:r><w:separator/>"
                                               "</w:r></w:p></w:footnote>" + footnotes + "</w:footnotes>"});
  }
  if (!endnotes.empty()) {
    documentRels += "<Relationship Id='rId3' Type='" + relation + "endnotes' Target='endnotes.xml'/>";
    parts.push_back({"word/endnotes.xml", head + "<w:endnotes " + w + ">" + endnotes + "</w:endnotes>"});
  }
  std::string headerReference;
  if (!header.empty()) {
    documentRels += "<Relationship Id='rId4' Type='" + relation + "header' Target='header1.xml'/>";
    parts.push_back({"word/header1.xml", head + "<w:hdr " + w + ">" + header + "</w:hdr>"});
    headerReference = "<w:headerReference w:type='default' r:id='rId4'/>";
  }
  parts.push_back({"word/_rels/document.xml.rels", documentRels + "</Relationships>"});
  parts.push_back({"word/document.xml", head + "<w:document " + w + " xmlns:r='" +
                                            "http://schemas.openxmlformats.org/officeDocument/2006/relationships'>"
                                            "<w:body>" + body + "<w:sectPr>" + headerReference +
                                            "<w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' "
                                            "w:right='1440' w:bottom='1440' w:left='1440' w:header='720' "
                                            "w:footer='720' w:gutter='0'/></w:sectPr></w:body></w:document>"});
  return DocxTest_ZipParts(folder, file, parts);
}

// A package of one document part (the whole w:document given), with its
// content types and package relationships, written as folder/file; its path.
inline std::string DocxTest_DocumentPackage(const std::string& folder, const std::string& file,
                                            const std::string& document) {
  const std::string types =
      "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><Types "
      "xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
      "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
      "<Default Extension='xml' ContentType='application/xml'/><Override PartName='/word/document.xml' "
      "ContentType='application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml'/></Types>";
  return DocxTest_ZipParts(folder, file,
                           {{"[Content_Types].xml", types},
                            {"_rels/.rels", DocxTest_PackageRels()},
                            {"word/document.xml", document}});
}

// The fixture loaded (paginated) for renders; null when it does not load.
// *status, when given, gets the load's result.
inline DocxLoadContext* DocxTest_LoadForRenders(const std::string& path, int* status = nullptr) {
  RenderSettings settings;
  VKRHANDLE file = -1;
  DocxLoadContext* context = DocxTest_LoadFixture(path, &settings, &file, status);
  if (file != -1) V_RedirectedClose(file);
  return context;
}

// A string drawn, with the style and em size of its font and its brush's colour.
struct DocxTestStyledText {
  std::string text;
  uint32_t fontStyle = 0;
  double em = 0;
  uint32_t rgb = 0;  // 0xRRGGBB
  std::string face;
};

struct DocxTestPageRender {
  int status = VK_ERR_NO_MEMORY;
  std::string text;
  std::vector<std::string> calls;  // the text calls
  std::vector<std::vector<double>> lines;  // {x1, y1, x2, y2} of the DrawLine calls (borders)
  std::vector<DocxTestStyledText> styled;  // the strings drawn through DrawStringAt / DrawStringInRect
};

// A recording engine that also keeps the lines drawn through DrawLine and
// the font and brush of each string.
class DocxTestLineEngine : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  int32_t DrawLine(vkdrw::Pen* p, double x1, double y1, double x2, double y2) override {
    lines.push_back({x1, y1, x2, y2});
    return RecordingEngine::DrawLine(p, x1, y1, x2, y2);
  }
  int32_t CreateFont(vkdrw::Font** out, vkdrw::FontCollection* c, const char* f, uint32_t s, double em) override {
    const int32_t status = RecordingEngine::CreateFont(out, c, f, s, em);
    if (out && *out) {
      fonts_[*out] = {s, em};
      faces_[*out] = f ? f : "";
    }
    return status;
  }
  int32_t CreateSolidBrush(vkdrw::SolidBrush** out, const vkdrw::Color* c) override {
    const int32_t status = RecordingEngine::CreateSolidBrush(out, c);
    if (out && *out && c) brushes_[static_cast<vkdrw::Brush*>(*out)] = (uint32_t{c->r} << 16) | (c->g << 8) | c->b;
    return status;
  }
  int32_t DrawStringInRect(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::RectD* r,
                           vkdrw::StringFormat* fm) override {
    Styled(t, n, f, b);
    return RecordingEngine::DrawStringInRect(t, n, f, b, r, fm);
  }
  int32_t DrawStringAt(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b, const vkdrw::PointD* p,
                       vkdrw::StringFormat* fm) override {
    Styled(t, n, f, b);
    return RecordingEngine::DrawStringAt(t, n, f, b, p, fm);
  }
  std::vector<std::vector<double>> lines;
  std::vector<DocxTestStyledText> styled;

 private:
  void Styled(const char* t, int32_t n, vkdrw::Font* f, vkdrw::Brush* b) {
    DocxTestStyledText item;
    if (t && n > 0) item.text.assign(t, static_cast<size_t>(n));
    const auto font = fonts_.find(f);
    if (font != fonts_.end()) {
      item.fontStyle = font->second.first;
      item.em = font->second.second;
      item.face = faces_[f];
    }
    const auto brush = brushes_.find(b);
    if (brush != brushes_.end()) item.rgb = brush->second;
    styled.push_back(item);
  }
  std::map<const void*, std::pair<uint32_t, double>> fonts_;
  std::map<const void*, std::string> faces_;
  std::map<const void*, uint32_t> brushes_;
};

// A page at 96 dpi; the host's file information gives the page count.
inline DocxTestPageRender DocxTest_RenderPage(const std::string& path, DocxLoadContext* context, int32_t page) {
  DocxTestPageRender result;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS || !real) return result;
  {
    DocxTestLineEngine engine(real);
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    RenderSettings settings{};
    settings.uStructSize = sizeof settings;
    settings.XResolution = settings.YResolution = 96;
    FilterFileInfo info{};
    info.TotalPages = context->pageCount;
    FilterLoadRecord load{};
    load.Engine = &engine;
    load.FileInfo = &info;
    result.status = DocxRenderPage(file, &load, nullptr, page, context, &settings);
    V_RedirectedClose(file);
    result.calls = engine.With("text '");
    result.lines = engine.lines;
    result.styled = engine.styled;
    result.text = DocxTest_DrawnText(result.calls);
  }
  V_Drw_Destroy(real);
  return result;
}

// Loads the file, renders one page and releases the load: the render, and
// the page count (-1 when the file did not load).
struct DocxTestLoadedRender {
  DocxTestPageRender page;
  int32_t pageCount = -1;
};

inline DocxTestLoadedRender DocxTest_LoadAndRenderPage(const std::string& path, int32_t page) {
  DocxTestLoadedRender out;
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  if (!context) return out;
  out.pageCount = context->pageCount;
  out.page = DocxTest_RenderPage(path, context, page);
  DocxLoadContext::Release(context);
  return out;
}

// Our words of a page of DIR/NAME.docx (positions at 150 dpi) and
// LibreOffice's of DIR/NAME.pdf; status the render's.
struct DocxTestPageWords {
  std::vector<DocxTestWord> ours, theirs;
  int status = VK_ERR_NO_MEMORY;
};

inline DocxTestPageWords DocxTest_PageWordsBeside(const std::string& dir, const std::string& name, int32_t page) {
  DocxTestPageWords out;
  const std::string path = dir + "/" + name + ".docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  if (!context) return out;
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, page);
  DocxLoadContext::Release(context);
  out.status = render.status;
  out.ours = DocxTest_DrawnWords(render.calls);
  out.theirs = DocxTest_PdfPageWords(dir + "/" + name + ".pdf", page);
  return out;
}

// The texts drawn on page 1 of a package, each followed by a blank; empty
// when it does not load.
inline std::string DocxTest_FirstPageText(const std::string& path) {
  const DocxTestLoadedRender render = DocxTest_LoadAndRenderPage(path, 1);
  return render.page.status == VK_SUCCESS ? render.page.text : std::string();
}

#endif
