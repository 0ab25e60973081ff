// The DOCX document builder: the builder operations as WordprocessingML.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "DocumentBuilder.h"
#include "DocxPackage.h"
#include "vkkrn.h"

namespace vkDocWrtBuilder_Docx {

using namespace vkDocWrtBuilder;
using vkdocx::SetAttr;
using vkdocx::XmlPart;

namespace {

struct PartInfo {
  const char* name;
  const char* root;
  const char* relId;
  const char* referenceType;
};
// Parts 1 to 6: header positions 0, 1, 2 then footer positions 0, 1, 2.
const PartInfo kParts[7] = {{"word/document.xml", "w:document", "", ""},
                            {"word/header1.xml", "w:hdr", "rId5", "default"},
                            {"word/header3.xml", "w:hdr", "rId7", "even"},
                            {"word/header2.xml", "w:hdr", "rId6", "first"},
                            {"word/footer1.xml", "w:ftr", "rId8", "default"},
                            {"word/footer3.xml", "w:ftr", "rId10", "even"},
                            {"word/footer2.xml", "w:ftr", "rId9", "first"}};

long long Twips(double inches) {
  // Sizes come from the caller's document: readers take 32-bit measures.
  constexpr float kMaxTwips = 2e9f;
  float t = static_cast<float>(inches) * 1440.0f;
  if (!(t >= 1e-9f)) return 0;
  if (!(t < kMaxTwips)) return static_cast<long long>(kMaxTwips);
  return static_cast<long long>(t + 0.5f);
}

long long Emus(double inches) {
  constexpr double kMaxEmus = 27273042316900.0;  // the largest drawing extent
  const double e = inches * 914400;
  if (!(e > 0)) return 0;
  return static_cast<long long>(std::min(e, kMaxEmus));
}

std::string Rgb(const DocCoreColor& c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", c.red, c.green, c.blue);
  return text;
}

// Text for w:t: characters XML cannot carry become blanks.
std::string CleanText(const char* text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = ' ';
  return out;
}

bool HasBlock(pugi::xml_node node) {
  for (pugi::xml_node child : node.children()) {
    const char* name = child.name();
    if (std::strcmp(name, "w:p") == 0 || std::strcmp(name, "w:tbl") == 0) return true;
  }
  return false;
}

}  // namespace

class DocxBuilder : public DocumnetBuilder {
 public:
  int SetUserData(void* data) override {
    user_ = data;
    return 1;
  }
  void* GetUserData() override { return user_; }
  int SetOutputFile(const char* path) override {
    if (path && std::strlen(path) < sizeof output_) std::strcpy(output_, path);
    return 1;
  }
  int SetKind(int32_t kind) override {
    kind_ = kind;
    return kind;
  }
  int GetKind() override { return kind_; }

  int BeginDocument(const PagePropsRecord* page) override {
    if (begun_) return 0;
    if (!page) return VK_ERR_INVALID_PARAMETER;
    page_ = *page;
    if (zip_.Create(output_) != VK_SUCCESS) return VK_ERR_FILE_CREATE;
    for (int i = 1; i <= 6; ++i) partRels_[i].cursor = vkdocx::StartRelationships(partRels_[i].doc);
    pugi::xml_node body = vkdocx::StartMainDocument(parts_[0].doc);
    pugi::xml_node root = body.parent();
    parts_[0].cursor = body;
    pugi::xml_node rels = vkdocx::StartRelationships(partRels_[0].doc);
    partRels_[0].cursor = rels;
    vkdocx::AddRelationship(rels, vkdocx::kRelTheme, "/word/theme/theme.xml", "rId1");
    vkdocx::AddRelationship(rels, vkdocx::kRelStyles, "/word/styles.xml", "rId2");
    vkdocx::AddRelationship(rels, vkdocx::kRelSettings, "/word/settings.xml", "rId3");
    vkdocx::AddRelationship(rels, vkdocx::kRelNumbering, "/word/numbering.xml", "rId4");
    // Only a colour that is there paints the page: a document without one
    // would otherwise get a black background.
    const DocCoreColor& c = page->pageColor;
    if (c.alpha != 0 && !(c.red == 255 && c.green == 255 && c.blue == 255))
      SetAttr(root.insert_child_before("w:background", body), "w:color", Rgb(c).c_str());
    vkdocx::BuildTheme(theme_);
    vkdocx::BuildStyles(styles_);
    vkdocx::BuildNumbering(numbering_);
    begun_ = true;
    return 1;
  }

  int EndDocument() override {
    if (!begun_ || !zip_.IsOpen()) return 1;
    try {
      pugi::xml_node mainRels = partRels_[0].cursor;
      static const int kRelOrder[6] = {1, 3, 2, 4, 6, 5};  // header1..3, footer1..3
      for (int part : kRelOrder)
        if (Exists(part))
          vkdocx::AddRelationship(mainRels, part <= 3 ? vkdocx::kRelHeader : vkdocx::kRelFooter,
                                  std::string("/") + kParts[part].name, kParts[part].relId);
      for (int part : kRelOrder)
        if (Exists(part) && partRels_[part].cursor.first_child()) {
          std::string name = kParts[part].name;
          name.insert(5, "_rels/");
          name += ".rels";
          zip_.AddXmlPart(name.c_str(), partRels_[part].doc);
        }
      static const int kTypeOrder[6] = {1, 4, 3, 6, 2, 5};  // header1, footer1, header2, footer2, ...
      std::string partNames[8];
      const char* overrides[8][2];
      size_t count = 0;
      for (int part : kTypeOrder)
        if (Exists(part)) {
          partNames[count] = std::string("/") + kParts[part].name;
          overrides[count][0] = partNames[count].c_str();
          overrides[count][1] = part <= 3 ? "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"
                                          : "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
          ++count;
        }
      overrides[count][0] = "/word/numbering.xml";
      overrides[count][1] = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
      ++count;
      pugi::xml_document scratch;
      vkdocx::BuildContentTypes(scratch, overrides, count);
      zip_.AddXmlPart("[Content_Types].xml", scratch);
      scratch.reset();
      vkdocx::BuildPackageRelationships(scratch);
      zip_.AddXmlPart("_rels/.rels", scratch);
      scratch.reset();
      vkdocx::BuildSettings(scratch, page_.evenAndOddHeaders != 0);
      zip_.AddXmlPart("word/settings.xml", scratch);
      zip_.AddXmlPart("word/_rels/document.xml.rels", partRels_[0].doc);
      zip_.AddXmlPart("word/theme/theme.xml", theme_);
      zip_.AddXmlPart("word/styles.xml", styles_);
      zip_.AddXmlPart("word/document.xml", parts_[0].doc);
      zip_.AddXmlPart("word/numbering.xml", numbering_);
      for (int part : kTypeOrder)
        if (Exists(part)) zip_.AddXmlPart(kParts[part].name, parts_[part].doc);
      return zip_.Finish() == VK_SUCCESS ? 1 : VK_ERR_FILE_CREATE;
    } catch (...) {
      zip_.Abandon();
      return VK_ERR_FILE_CREATE;
    }
  }

  int SetSectionProps(const SectionPropsRecord* section) override {
    if (!begun_ || sectionPending_) return 0;
    if (!section) return VK_ERR_INVALID_PARAMETER;
    section_ = *section;
    sectionPending_ = true;
    return 1;
  }

  int EndSection() override {
    if (!sectionPending_) return 0;
    sectionPending_ = false;
    const SectionPropsRecord& s = section_;
    pugi::xml_node sectPr = parts_[0].cursor.append_child("w:sectPr");
    for (int part : {1, 3, 2}) AddReference(sectPr, "w:headerReference", part);
    for (int part : {4, 6, 5}) AddReference(sectPr, "w:footerReference", part);
    if (s.breakKind != 0) {
      static const char* const kKinds[] = {"continuous", "nextPage", "oddPage", "evenPage"};
      SetAttr(sectPr.append_child("w:type"), "w:val",
              s.breakKind >= 1 && s.breakKind <= 4 ? kKinds[s.breakKind - 1] : "nextPage");
    }
    pugi::xml_node size = sectPr.append_child("w:pgSz");
    SetAttr(size, "w:w", Twips(s.pageWidth));
    SetAttr(size, "w:h", Twips(s.pageHeight));
    if (s.orientation == 1) SetAttr(size, "w:orient", "landscape");
    pugi::xml_node margins = sectPr.append_child("w:pgMar");
    SetAttr(margins, "w:top", Twips(s.marginTop));
    SetAttr(margins, "w:right", Twips(s.marginRight));
    SetAttr(margins, "w:bottom", Twips(s.marginBottom));
    SetAttr(margins, "w:left", Twips(s.marginLeft));
    SetAttr(margins, "w:header", Twips(s.headerDistance));
    SetAttr(margins, "w:footer", Twips(s.footerDistance));
    SetAttr(margins, "w:gutter", Twips(s.gutter));
    pugi::xml_node cols = sectPr.append_child("w:cols");
    if (s.columnCount < 2) {
      SetAttr(cols, "w:space", 720LL);
    } else {
      SetAttr(cols, "w:num", static_cast<long long>(s.columnCount));
      if (s.equalWidth == 1) {
        SetAttr(cols, "w:equalWidth", "true");
        SetAttr(cols, "w:space", s.columnSpacing > 0 ? Twips(s.columnSpacing) : 720LL);
      } else {
        SetAttr(cols, "w:equalWidth", "false");
        for (int i = 0; i < s.columnCount && i < 13; ++i) {
          pugi::xml_node col = cols.append_child("w:col");
          if (s.columns[i].width > 0) SetAttr(col, "w:w", Twips(s.columns[i].width));
          if (s.columns[i].spacing > 0) SetAttr(col, "w:space", Twips(s.columns[i].spacing));
        }
      }
    }
    if (s.titlePage) sectPr.append_child("w:titlePg");
    SetAttr(sectPr.append_child("w:docGrid"), "w:linePitch", 360LL);
    return 1;
  }

  int BeginHeader(int position) override { return BeginMarginal(position, 1, "w:hdr"); }
  int BeginFooter(int position) override { return BeginMarginal(position, 4, "w:ftr"); }
  int EndHeader() override { return EndMarginal(); }
  int EndFooter() override { return EndMarginal(); }

  int BeginParagraph() override { return Enter("w:p"); }
  int EndParagraph() override { return Leave(); }

  int SetParagraphProps(const ParagraphPropsRecord* p) override {
    XmlPart& part = Part();
    if (!part.Started() || !p) return p ? 1 : VK_ERR_INVALID_PARAMETER;
    pugi::xml_node pPr = part.cursor.append_child("w:pPr");
    if (p->inList) {
      pugi::xml_node numPr = pPr.append_child("w:numPr");
      SetAttr(numPr.append_child("w:ilvl"), "w:val", static_cast<long long>(std::min(p->listLevel, 8u)));
      SetAttr(numPr.append_child("w:numId"), "w:val", static_cast<long long>(NumberingInstance(p->listId)));
    }
    if (p->stopCount > 0) {
      pugi::xml_node tabs;
      for (int i = 0; i < p->stopCount && i < 64; ++i) {
        long long pos = Twips(p->stops[i].position);
        if (pos <= 0) continue;
        if (!tabs) tabs = pPr.append_child("w:tabs");
        pugi::xml_node tab = tabs.append_child("w:tab");
        SetAttr(tab, "w:val", "left");
        SetAttr(tab, "w:pos", pos);
      }
    }
    pugi::xml_node spacing = pPr.append_child("w:spacing");
    SetAttr(spacing, "w:after", std::llround(20 * std::max(0.0, p->spaceAfter)));
    SetAttr(spacing, "w:before", std::llround(20 * std::max(0.0, p->spaceBefore)));
    if (p->lineSpacing > 0) {
      SetAttr(spacing, "w:lineRule", "auto");
      SetAttr(spacing, "w:line", std::llround(240 * p->lineSpacing));
    }
    pugi::xml_node ind = pPr.append_child("w:ind");
    if (p->firstLineIndent > 0) SetAttr(ind, "w:firstLine", Twips(p->firstLineIndent));
    if (p->firstLineIndent < 0) SetAttr(ind, "w:hanging", Twips(-p->firstLineIndent));
    if (p->leftIndent != 0) SetAttr(ind, "w:start", Twips(p->leftIndent));
    if (p->rightIndent != 0) SetAttr(ind, "w:end", Twips(p->rightIndent));
    RunPropsRecord run;
    std::memset(&run, 0, sizeof run);
    run.color = p->color;
    run.highlight = p->highlight;
    run.fontSize = p->fontSize;
    run.bold = p->bold;
    run.italic = p->italic;
    run.strikethrough = p->strikethrough;
    run.script = p->script;
    run.underline = p->underline;
    std::memcpy(run.fontFamily, p->fontFamily, sizeof run.fontFamily);
    WriteRunProps(pPr, run);
    return 1;
  }

  int BeginRun() override { return Enter("w:r"); }

  int BeginHyperlinkRun(const char* target) override {
    XmlPart& part = Part();
    if (!target || !part.Started()) return 1;
    std::string id = "rId" + std::to_string(relCounter_++);
    SetAttr(part.Enter("w:hyperlink"), "r:id", id.c_str());
    part.Enter("w:r");
    vkdocx::AddRelationship(partRels_[current_].cursor, vkdocx::kRelHyperlink, target, id, true);
    hyperlinkOpen_ = true;
    return 1;
  }

  int SetRunProps(const RunPropsRecord* r) override {
    XmlPart& part = Part();
    if (!part.Started() || !r) return r ? 1 : VK_ERR_INVALID_PARAMETER;
    WriteRunProps(part.cursor, *r);
    return 1;
  }

  int AddText(const char* const* text) override {
    XmlPart& part = Part();
    if (!part.Started() || !text || !*text) return 1;
    pugi::xml_node t = part.cursor.append_child("w:t");
    SetAttr(t, "xml:space", "preserve");
    t.append_child(pugi::node_pcdata).set_value(CleanText(*text).c_str());
    return 1;
  }

  int AddTab() override {
    if (Part().Started()) Part().cursor.append_child("w:tab");
    return 1;
  }
  int AddBreak() override {
    if (Part().Started()) Part().cursor.append_child("w:br");
    return 1;
  }

  int AddImage(const ImageRecord* image) override {
    XmlPart& part = Part();
    if (!image) return VK_ERR_INVALID_PARAMETER;
    if (!part.Started()) return 1;
    const char* extension = image->kind == kImagePng ? ".png" : image->kind == kImageGif ? ".gif" : ".jpg";
    const int n = relCounter_;
    std::string name = "media/image" + std::to_string(n) + extension;
    // The relationship is kept only when the picture is in the package.
    if (zip_.AddFile(name.c_str(), image->bytes, static_cast<size_t>(image->byteCount)) != 1)
      return VK_ERR_FILE_WRITE;
    std::string id = "rId" + std::to_string(n);
    vkdocx::AddRelationship(partRels_[current_].cursor, vkdocx::kRelImage, "/" + name, id);
    ++relCounter_;
    if (image->wrapMode != 0) {
      const int z = floatCounter_++;
      auto pt = [](double inches) { return vkdocx::FormatReal(static_cast<float>(inches * 72), 2); };
      std::string style = "position:absolute;margin-left:" + pt(image->x) + "pt;margin-top:" + pt(image->y) +
                          "pt;width:" + pt(image->width) + "pt;height:" + pt(image->height) +
                          "pt;z-index:" + std::to_string(z) +
                          (image->flags ? ";mso-position-horizontal-relative:page;mso-position-vertical-relative:text"
                                        : ";mso-position-horizontal-relative:text;mso-position-vertical-relative:text");
      pugi::xml_node shape = part.cursor.append_child("w:pict").append_child("v:shape");
      SetAttr(shape, "style", style.c_str());
      SetAttr(shape, "filled", "false");
      pugi::xml_node wrap = shape.append_child("w10:wrap");
      SetAttr(wrap, "type", image->wrapMode == 2 ? "tight" : "topAndBottom");
      SetAttr(wrap, "anchorx", image->flags ? "page" : "text");
      SetAttr(shape.append_child("v:imagedata"), "r:id", id.c_str());
      return 1;
    }
    const long long cx = Emus(image->width);
    const long long cy = Emus(image->height);
    pugi::xml_node inl = part.cursor.append_child("w:drawing").append_child("wp:inline");
    for (const char* d : {"distT", "distB", "distL", "distR"}) SetAttr(inl, d, "0");
    pugi::xml_node extent = inl.append_child("wp:extent");
    SetAttr(extent, "cx", cx);
    SetAttr(extent, "cy", cy);
    pugi::xml_node effect = inl.append_child("wp:effectExtent");
    for (const char* d : {"l", "t", "r", "b"}) SetAttr(effect, d, "19050");
    pugi::xml_node docPr = inl.append_child("wp:docPr");
    SetAttr(docPr, "id", static_cast<long long>(n + 1));
    SetAttr(docPr, "name", ("picture" + std::to_string(n)).c_str());
    SetAttr(docPr, "descr", ("picture" + std::to_string(n) + extension).c_str());
    pugi::xml_node locks = inl.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks");
    SetAttr(locks, "xmlns:a", vkdocx::kNsA);
    SetAttr(locks, "noChangeAspect", "1");
    pugi::xml_node graphic = inl.append_child("a:graphic");
    SetAttr(graphic, "xmlns:a", vkdocx::kNsA);
    pugi::xml_node graphicData = graphic.append_child("a:graphicData");
    SetAttr(graphicData, "uri", vkdocx::kNsPic);
    pugi::xml_node pic = graphicData.append_child("pic:pic");
    SetAttr(pic, "xmlns:pic", vkdocx::kNsPic);
    pugi::xml_node nv = pic.append_child("pic:nvPicPr");
    pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
    SetAttr(cNvPr, "id", static_cast<long long>(n));
    SetAttr(cNvPr, "name", ("picture" + std::to_string(n)).c_str());
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node blipFill = pic.append_child("pic:blipFill");
    SetAttr(blipFill.append_child("a:blip"), "r:embed", id.c_str());
    blipFill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node spPr = pic.append_child("pic:spPr");
    pugi::xml_node xfrm = spPr.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    SetAttr(off, "x", "0");
    SetAttr(off, "y", "0");
    pugi::xml_node ext = xfrm.append_child("a:ext");
    SetAttr(ext, "cx", cx);
    SetAttr(ext, "cy", cy);
    pugi::xml_node geometry = spPr.append_child("a:prstGeom");
    SetAttr(geometry, "prst", "rect");
    geometry.append_child("a:avLst");
    return 1;
  }

  int EndRun() override {
    Leave();
    if (hyperlinkOpen_) {
      Leave();
      hyperlinkOpen_ = false;
    }
    return 1;
  }

  int BeginTable() override {
    gridColumns_ = pugi::xml_node();
    return Enter("w:tbl");
  }

  int SetTableProps(const TablePropsRecord* t) override {
    XmlPart& part = Part();
    if (!t) return VK_ERR_INVALID_PARAMETER;
    if (!part.Started()) return 1;
    pugi::xml_node tblPr = part.cursor.append_child("w:tblPr");
    SetAttr(tblPr.append_child("w:jc"), "w:val", t->alignment == 0 ? "start" : t->alignment == 1 ? "center" : "end");
    if (t->leftIndent != 0) {
      pugi::xml_node ind = tblPr.append_child("w:tblInd");
      SetAttr(ind, "w:w", Twips(t->leftIndent));
      SetAttr(ind, "w:type", "dxa");
    }
    // Readers count columns from the grid; widths come with the cells.
    gridColumns_ = part.cursor.append_child("w:tblGrid");
    for (uint32_t i = 0; i < t->columns && i < 64; ++i) SetAttr(gridColumns_.append_child("w:gridCol"), "w:w", 0LL);
    return 1;
  }

  int EndTable() override { return Leave(); }
  int BeginRow() override { return Enter("w:tr"); }
  int EndRow() override { return Leave(); }
  int BeginCell() override { return Enter("w:tc"); }

  int EndCell() override {
    XmlPart& part = Part();
    // A cell holds at least one paragraph.
    if (part.Started() && std::strcmp(part.cursor.name(), "w:tc") == 0 && !HasBlock(part.cursor))
      part.cursor.append_child("w:p");
    return Leave();
  }

  int SetCellProps(const CellPropsRecord* c) override {
    XmlPart& part = Part();
    if (!c) return VK_ERR_INVALID_PARAMETER;
    if (!part.Started()) return 1;
    pugi::xml_node tcPr = part.cursor.append_child("w:tcPr");
    pugi::xml_node width = tcPr.append_child("w:tcW");
    SetAttr(width, "w:w", Twips(c->width));
    SetAttr(width, "w:type", "dxa");
    if (c->mergeState == 0 && c->column >= 0 && gridColumns_) {
      int index = 0;
      for (pugi::xml_node col : gridColumns_.children())
        if (index++ == c->column && col.attribute("w:w").as_llong() == 0) col.attribute("w:w").set_value(Twips(c->width));
    }
    if (c->mergeState != 0) {
      if (c->columnSpan > 1) SetAttr(tcPr.append_child("w:gridSpan"), "w:val", static_cast<long long>(c->columnSpan));
      pugi::xml_node merge = tcPr.append_child("w:vMerge");
      if (c->mergeState == 1 && c->rowSpan > 1) SetAttr(merge, "w:val", "restart");
      if (c->mergeState == 1 && c->rowSpan <= 1) tcPr.remove_child(merge);
    }
    pugi::xml_node borders = tcPr.append_child("w:tcBorders");
    const BorderRecord* sides[4] = {&c->top, &c->left, &c->bottom, &c->right};
    static const char* const kNames[4] = {"w:top", "w:left", "w:bottom", "w:right"};
    for (int i = 0; i < 4; ++i) {
      if (!(sides[i]->width > 0)) continue;
      pugi::xml_node border = borders.append_child(kNames[i]);
      const uint32_t style = sides[i]->style;
      SetAttr(border, "w:val", style == 0 ? "single" : style == 1 ? "dotted" : style == 2 ? "dashed" : "none");
      SetAttr(border, "w:sz", std::llround(8 * sides[i]->width));
      SetAttr(border, "w:color", Rgb(sides[i]->color).c_str());
    }
    if (c->marginTop != 0 || c->marginBottom != 0 || c->marginLeft != 0 || c->marginRight != 0) {
      pugi::xml_node margins = tcPr.append_child("w:tcMar");
      const double values[4] = {c->marginTop, c->marginLeft, c->marginBottom, c->marginRight};
      static const char* const kMargins[4] = {"w:top", "w:start", "w:bottom", "w:end"};
      for (int i = 0; i < 4; ++i) {
        if (!(values[i] > 0)) continue;
        pugi::xml_node m = margins.append_child(kMargins[i]);
        SetAttr(m, "w:w", Twips(values[i]));
        SetAttr(m, "w:type", "dxa");
      }
    }
    return 1;
  }

  int SetLists(const ListTableRecord* lists) override {
    if (lists) lists_ = *lists;
    return 1;
  }

  int AddPageBreak() override {
    XmlPart& part = Part();
    if (!part.Started()) return 1;
    pugi::xml_node br = part.cursor.append_child("w:p").append_child("w:r").append_child("w:br");
    SetAttr(br, "w:type", "page");
    return 1;
  }

  int AddHorizontalLine() override {
    XmlPart& part = Part();
    if (!part.Started()) return 1;
    pugi::xml_node rect = part.cursor.append_child("w:p").append_child("w:r").append_child("w:pict").append_child("v:rect");
    SetAttr(rect, "stroked", "f");
    SetAttr(rect, "fillcolor", "#A0A0A0");
    SetAttr(rect, "o:hralign", "center");
    SetAttr(rect, "o:hrstd", "t");
    SetAttr(rect, "o:hr", "t");
    SetAttr(rect, "style", "width:0.0pt;height:1.5pt");
    return 1;
  }

  // The unfinished package goes with the builder.
  ~DocxBuilder() override { zip_.Abandon(); }

 private:
  XmlPart& Part() { return parts_[current_]; }
  int Enter(const char* name) {
    if (Part().Started()) Part().Enter(name);
    return 1;
  }
  int Leave() {
    if (Part().Started()) Part().Leave();
    return 1;
  }
  bool Exists(int part) const { return parts_[part].cursor && parts_[part].cursor.first_child(); }

  int BeginMarginal(int position, int base, const char* root) {
    if (position < 0 || position > 2 || !begun_) return 1;
    current_ = base + position;
    XmlPart& part = parts_[current_];
    part.doc.reset();
    pugi::xml_node r = part.doc.append_child(root);
    vkdocx::DeclareWordPrefixes(r, false);
    part.cursor = r;
    // Relationships of a replaced marginal go with it.
    partRels_[current_].doc.reset();
    partRels_[current_].cursor = vkdocx::StartRelationships(partRels_[current_].doc);
    return 1;
  }

  int EndMarginal() {
    XmlPart& part = Part();
    if (current_ != 0 && part.cursor.first_child()) {
      // A marginal holds at least one paragraph for its references to be valid.
      part.cursor = part.doc.first_child();
      if (!HasBlock(part.cursor)) part.cursor.append_child("w:p");
      part.cursor = part.doc;
    } else if (current_ != 0) {
      part.cursor = pugi::xml_node();
    }
    current_ = 0;
    return 1;
  }

  void AddReference(pugi::xml_node sectPr, const char* element, int part) {
    if (!Exists(part)) return;
    pugi::xml_node ref = sectPr.append_child(element);
    SetAttr(ref, "w:type", kParts[part].referenceType);
    SetAttr(ref, "r:id", kParts[part].relId);
  }

  int NumberingInstance(const char* id) const {
    static const int kByPreset[11] = {14, 15, 16, 17, 18, 1, 5, 7, 8, 10, 11};
    for (int i = 0; i < lists_.count && i < 12; ++i)
      if (std::strcmp(lists_.entries[i].id, id) == 0) {
        uint32_t preset = lists_.entries[i].preset;
        return preset >= 1 && preset <= 11 ? kByPreset[preset - 1] : 12;
      }
    return 12;
  }

  // w:rPr in schema order: rStyle, rFonts, b, i, strike, dstrike, color, sz, u, shd, vertAlign.
  void WriteRunProps(pugi::xml_node parent, const RunPropsRecord& r) {
    pugi::xml_node rPr = parent.append_child("w:rPr");
    if (hyperlinkOpen_) SetAttr(rPr.append_child("w:rStyle"), "w:val", "Hyperlink");
    if (r.fontFamily[0]) {
      pugi::xml_node fonts = rPr.append_child("w:rFonts");
      SetAttr(fonts, "w:ascii", r.fontFamily);
      SetAttr(fonts, "w:hAnsi", r.fontFamily);
      SetAttr(fonts, "w:cs", r.fontFamily);
    }
    if (r.bold) SetAttr(rPr.append_child("w:b"), "w:val", "true");
    if (r.italic) SetAttr(rPr.append_child("w:i"), "w:val", "true");
    if (r.strikethrough == 2)
      SetAttr(rPr.append_child("w:dstrike"), "w:val", "true");
    else if (r.strikethrough != 0)
      SetAttr(rPr.append_child("w:strike"), "w:val", "true");
    if (r.color.alpha != 0) SetAttr(rPr.append_child("w:color"), "w:val", Rgb(r.color).c_str());
    if (r.fontSize != 0) SetAttr(rPr.append_child("w:sz"), "w:val", static_cast<long long>(2ull * r.fontSize));
    if (r.underline != 0) {
      const char* kind = r.underline == 2   ? "double"
                         : r.underline == 3 ? "dotted"
                         : r.underline == 4 ? "dash"
                         : r.underline == 5 ? "wave"
                                            : "single";
      SetAttr(rPr.append_child("w:u"), "w:val", kind);
    }
    if (r.highlight.alpha != 0) {
      pugi::xml_node shd = rPr.append_child("w:shd");
      SetAttr(shd, "w:val", "clear");
      SetAttr(shd, "w:fill", Rgb(r.highlight).c_str());
    }
    if (r.script == 1) SetAttr(rPr.append_child("w:vertAlign"), "w:val", "subscript");
    if (r.script == 2) SetAttr(rPr.append_child("w:vertAlign"), "w:val", "superscript");
  }

  int current_ = 0;
  PagePropsRecord page_{};
  SectionPropsRecord section_{};
  vkdocx::DocxZip zip_;
  XmlPart parts_[7];
  XmlPart partRels_[7];
  pugi::xml_document theme_, styles_, numbering_;
  void* user_ = nullptr;
  bool begun_ = false, hyperlinkOpen_ = false, sectionPending_ = false;
  char output_[1024] = {};
  int relCounter_ = 11;
  int floatCounter_ = 1;
  ListTableRecord lists_{};
  int32_t kind_ = 0;
  pugi::xml_node gridColumns_;
};

}  // namespace vkDocWrtBuilder_Docx

VK_API(int32_t) V_DocxBuilder_Create(DocumentBuilder** builder) {
  try {
    return vkDocWrtBuilder::NewTrackedBuilder<vkDocWrtBuilder_Docx::DocxBuilder>(builder);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_API(int32_t) V_DocxBuilder_Destroy(DocumentBuilder* builder) {
  try {
    return vkDocWrtBuilder::DeleteTrackedBuilder(builder);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
