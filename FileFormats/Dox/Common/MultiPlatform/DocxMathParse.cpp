/*
 * Turns an m:oMath element into a zone's tree of math records by recursive descent. Omml_ParseZone
 * copies the template into the zone and starts MathParse on the root list; ParseElements walks the
 * children, ParseChild picks the record for each name, and the arguments of a structure lead back
 * to ParseElements. A record joins its list before its own content is parsed, so from then on the
 * tree owns it and a later failure is cleaned up by releasing the root.
 */
#include <pugixml.hpp>

#include <cstring>
#include <new>

#include "DocxMath.h"
#include "DocxText.h"
#include "vkkrn.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_math_parse_detail {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// One argument element of a structure and the list it fills.
struct MathArgument {
  const char* name;
  // Address of the list pointer inside the record, so that the list can be made when its element
  // is first met.
  OmmlElementList** list;
};

// One instance parses one zone, so its counters cover the whole tree. A success status also covers
// content that was skipped: unknown names and elements beyond the budget are dropped without
// failing the zone.
class MathParse {
 public:
  // Only the pointer is kept, so the template must outlive the parse; Omml_ParseZone passes the
  // zone's own copy.
  explicit MathParse(const OmmlParser* parseTemplate) : template_(parseTemplate) {}

  // Appends the math children of node to the list and stops at the first failure. Nesting is
  // counted here because every nested argument with content comes back through this method: the
  // zone's root is level 1, the numerator of a fraction in it level 2. Both exits restore the
  // counter, so siblings start from the same level.
  int ParseElements(OmmlElementList* list, const pugi::xml_node& node) {
    if (++depth_ > kDocxMathMaxNesting) {
      --depth_;
      return VK_ERR_FORMAT;
    }
    int status = VK_SUCCESS;
    for (pugi::xml_node child = node.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      status = ParseChild(list, child);
    }
    --depth_;
    return status;
  }

 private:
  // A budget of elements and lists keeps a hostile zone's memory bounded.
  bool Spend() {
    // Tested before counting, so the unit that reaches the limit is still granted and the next is
    // refused. A fraction with one run in each argument costs 5 units: the fraction, two lists and
    // two runs.
    if (spent_ >= kDocxMathMaxElements) return false;
    ++spent_;
    return true;
  }

  template <class T>
  T* NewElement() {
    // No constructor runs, so the caller must initialise the record through the template before it
    // is read or appended.
    return static_cast<T*>(OmmlAlloc(sizeof(T), VK_SRC));
  }

  // Appends the record; on failure the record is released.
  template <class T>
  int Append(OmmlElementList* list, T* element, int32_t kind) {
    const int status = OmmlElementList_Append(list, element, kind);
    if (status != VK_SUCCESS) {
      // The cast holds only for the run kind, whose text is freed before the record itself.
      if (kind == kOmmlRun) reinterpret_cast<OmmlRun*>(element)->FreeText();
      OmmlRelease(element);
    }
    return status;
  }

  int ParseRun(OmmlElementList* list, const pugi::xml_node& node) {
    if (!Spend()) return VK_SUCCESS;
    OmmlRun* run = NewElement<OmmlRun>();
    if (!run) return VK_ERR_NO_MEMORY;
    // The defaults go in first; m:rPr and w:rPr are read over them below.
    template_->InitElementBase(&run->base);
    OmmlMathRunProps_Init(&run->props);
    // From here the list owns the run, so the error returns below free nothing themselves.
    int status = Append(list, run, kOmmlRun);
    if (status != VK_SUCCESS) return status;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      const char* name = child.name();
      if (Is(name, "m:rPr")) {
        Omml_ReadMathRunPr(child.internal_object(), &run->props);
      } else if (Is(name, "w:rPr")) {
        Omml_ReadMathWRunPr(child.internal_object(), &run->base);
      } else if (Is(name, "m:t")) {
        const char* text = child.text().get();
        const size_t length = std::strlen(text);
        if (length == 0) continue;
        // Checked before the cast to a 32-bit length, which could not hold a larger value.
        if (length > static_cast<size_t>(INT32_MAX - 1)) return VK_ERR_FORMAT;
        const DocxTextRead read(text, static_cast<int32_t>(length));
        if (!read.text) return VK_ERR_NO_MEMORY;
        status = OmmlRun_SetText(run, read.text, length);
        if (status != VK_SUCCESS) return status;
      }
    }
    return VK_SUCCESS;
  }

  // An empty argument shows a dotted square in the structure's formatting.
  int AddPlaceholder(OmmlElementList* list, const OmmlRunBase& base) {
    // Without budget the argument's list just stays empty.
    if (!Spend()) return VK_SUCCESS;
    OmmlRun* run = NewElement<OmmlRun>();
    if (!run) return VK_ERR_NO_MEMORY;
    template_->InitElementBase(&run->base);
    OmmlMathRunProps_Init(&run->props);
    // The structure's base replaces the one just initialised, including any control formatting its
    // properties element has set by now.
    run->base = base;
    const int status = Append(list, run, kOmmlRun);
    if (status != VK_SUCCESS) return status;
    run->text = static_cast<char*>(OmmlAlloc(kOmmlCharSize, VK_SRC));
    if (!run->text) return VK_ERR_NO_MEMORY;
    OmmlEncodeChar(run->text, kOmmlCharSize, 0x2B1A);
    return VK_SUCCESS;
  }

  int FillList(OmmlElementList* list, const pugi::xml_node& argument, const OmmlRunBase& base) {
    // Only an argument with no child nodes gets the placeholder. One that holds nothing but
    // m:ctrlPr has a child, so it goes to ParseElements, which passes over that name and adds
    // nothing.
    if (!argument.first_child()) return AddPlaceholder(list, base);
    return ParseElements(list, argument);
  }

  // Fills the argument's list, made on its first occurrence.
  int ParseArgument(OmmlElementList** slot, const pugi::xml_node& argument, const OmmlRunBase& base) {
    // A repeated argument element, such as a second m:num, adds to the list already made instead
    // of replacing it, which would lose the first.
    if (!*slot) {
      // When the budget is spent the slot stays null and the argument's content is dropped.
      if (!Spend()) return VK_SUCCESS;
      *slot = OmmlNewList();
      if (!*slot) return VK_ERR_NO_MEMORY;
    }
    return FillList(*slot, argument, base);
  }

  // The shape every structure shares: properties, then its arguments.
  template <class T, class Reader, size_t N>
  int Structure(OmmlElementList* list, const pugi::xml_node& node, T* element, int32_t kind,
                const char* propertyName, Reader reader, OmmlRunBase* base, const MathArgument (&arguments)[N]) {
    // If this fails, Append has already released the record, so element must not be touched
    // afterwards.
    int status = Append(list, element, kind);
    if (status != VK_SUCCESS) return status;
    for (pugi::xml_node child = node.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
      const char* name = child.name();
      if (Is(name, propertyName)) {
        reader(child.internal_object(), element);
        continue;
      }
      for (const MathArgument& argument : arguments)
        if (argument.name && Is(name, argument.name)) {
          // The base is read at this moment, so properties that stand before the argument in the
          // XML already shape its placeholder. Children whose names are not in the table are
          // passed over.
          status = ParseArgument(argument.list, child, *base);
          break;
        }
    }
    return status;
  }

  // Delimiters and equation arrays: one list per m:e.
  int ListPerE(const pugi::xml_node& child, OmmlElementList** array, int32_t* count, const OmmlRunBase& base) {
    if (!Is(child.name(), "m:e")) return VK_SUCCESS;
    if (!Spend()) return VK_SUCCESS;
    // The new list is filled at once, before the next append to the same array, so no pointer into
    // a growing array is kept. An empty m:e still takes an entry: three m:e with the middle one
    // empty give a count of 3 and a placeholder in the second.
    OmmlElementList* list = OmmlAppendInlineList(array, count);
    if (!list) return VK_ERR_NO_MEMORY;
    return FillList(list, child, base);
  }

  // Each m:e becomes one cell. Short rows are not padded here, so the rows of a matrix can differ
  // in cellCount.
  int ParseMatrixRow(OmmlMatrixRow* row, const OmmlRunBase& base, const pugi::xml_node& node) {
    int status = VK_SUCCESS;
    for (pugi::xml_node child = node.first_child(); child && status == VK_SUCCESS; child = child.next_sibling())
      status = ListPerE(child, &row->cells, &row->cellCount, base);
    return status;
  }

  int ParseChild(OmmlElementList* list, const pugi::xml_node& node) {
    const char* name = node.name();
    // Names are matched with the literal m: prefix. An empty name fails on its first character, so
    // the second is not read past the terminator.
    if (name[0] != 'm' || name[1] != ':') return VK_SUCCESS;
    // Runs come before the Spend below because ParseRun pays its own unit; after it, each run
    // would cost two.
    if (Is(name, "m:r")) return ParseRun(list, node);
    if (!Spend()) return VK_SUCCESS;
    const OmmlParser& t = *template_;
    if (Is(name, "m:acc")) {
      auto* e = NewElement<OmmlAccent>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitAccent(e);
      // The table points into the record, so Structure fills the record's own fields. Children are
      // matched by name in XML order, and the order of the entries has no effect.
      const MathArgument args[] = {{"m:e", &e->e}};
      return Structure(list, node, e, kOmmlAccent, "m:accPr", Omml_ReadAccPr, &e->base, args);
    }
    if (Is(name, "m:bar")) {
      auto* e = NewElement<OmmlBar>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitBar(e);
      const MathArgument args[] = {{"m:e", &e->e}};
      return Structure(list, node, e, kOmmlBar, "m:barPr", Omml_ReadBarPr, &e->base, args);
    }
    if (Is(name, "m:box")) {
      auto* e = NewElement<OmmlBox>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitBox(e);
      const MathArgument args[] = {{"m:e", &e->e}};
      return Structure(list, node, e, kOmmlBox, "m:boxPr", Omml_ReadBoxPr, &e->base, args);
    }
    if (Is(name, "m:borderBox")) {
      auto* e = NewElement<OmmlBorderBox>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitBorderBox(e);
      const MathArgument args[] = {{"m:e", &e->e}};
      return Structure(list, node, e, kOmmlBorderBox, "m:borderBoxPr", Omml_ReadBorderBoxPr, &e->base, args);
    }
    // These two hold an open number of m:e lists, which the fixed argument table of Structure
    // cannot express.
    if (Is(name, "m:d") || Is(name, "m:eqArr")) return ParseRows(list, node, Is(name, "m:d"));
    if (Is(name, "m:f")) {
      auto* e = NewElement<OmmlFraction>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitFraction(e);
      const MathArgument args[] = {{"m:den", &e->den}, {"m:num", &e->num}};
      return Structure(list, node, e, kOmmlFraction, "m:fPr", Omml_ReadFPr, &e->base, args);
    }
    if (Is(name, "m:func")) {
      auto* e = NewElement<OmmlFunction>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitFunction(e);
      const MathArgument args[] = {{"m:fName", &e->fName}, {"m:e", &e->e}};
      return Structure(list, node, e, kOmmlFunction, "m:funcPr", CtrlOnlyOf<OmmlFunction>, &e->base, args);
    }
    if (Is(name, "m:groupChr")) {
      auto* e = NewElement<OmmlGroupChar>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitGroupChar(e);
      const MathArgument args[] = {{"m:e", &e->e}};
      return Structure(list, node, e, kOmmlGroupChar, "m:groupChrPr", Omml_ReadGroupChrPr, &e->base, args);
    }
    if (Is(name, "m:limLow") || Is(name, "m:limUpp")) {
      // Both limits share one record type; the initialiser, the kind and the name of the
      // properties element tell them apart.
      const bool lower = Is(name, "m:limLow");
      auto* e = NewElement<OmmlLimit>();
      if (!e) return VK_ERR_NO_MEMORY;
      if (lower)
        t.InitLowerLimit(e);
      else
        t.InitUpperLimit(e);
      const MathArgument args[] = {{"m:e", &e->e}, {"m:lim", &e->lim}};
      return Structure(list, node, e, lower ? kOmmlLowerLimit : kOmmlUpperLimit, lower ? "m:limLowPr" : "m:limUppPr",
                       CtrlOnlyOf<OmmlLimit>, &e->base, args);
    }
    if (Is(name, "m:m")) return ParseMatrix(list, node);
    if (Is(name, "m:nary")) {
      auto* e = NewElement<OmmlNary>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitNary(e);
      const MathArgument args[] = {{"m:e", &e->e}, {"m:sub", &e->sub}, {"m:sup", &e->sup}};
      return Structure(list, node, e, kOmmlNary, "m:naryPr", Omml_ReadNaryPr, &e->base, args);
    }
    if (Is(name, "m:phant")) {
      auto* e = NewElement<OmmlPhantom>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitPhantom(e);
      const MathArgument args[] = {{"m:e", &e->e}};
      return Structure(list, node, e, kOmmlPhantom, "m:phantPr", Omml_ReadPhantPr, &e->base, args);
    }
    if (Is(name, "m:rad")) {
      auto* e = NewElement<OmmlRadical>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitRadical(e);
      const MathArgument args[] = {{"m:deg", &e->deg}, {"m:e", &e->e}};
      return Structure(list, node, e, kOmmlRadical, "m:radPr", Omml_ReadRadPr, &e->base, args);
    }
    if (Is(name, "m:sPre") || Is(name, "m:sSubSup")) {
      // Both script forms carry the same three arguments and differ only in kind and properties
      // name.
      const bool pre = Is(name, "m:sPre");
      auto* e = NewElement<OmmlSubSup>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitScript(e);
      const MathArgument args[] = {{"m:e", &e->e}, {"m:sub", &e->sub}, {"m:sup", &e->sup}};
      return Structure(list, node, e, pre ? kOmmlPreScript : kOmmlSubSupScript, pre ? "m:sPrePr" : "m:sSubSupPr",
                       CtrlOnlyOf<OmmlSubSup>, &e->base, args);
    }
    if (Is(name, "m:sSub")) {
      auto* e = NewElement<OmmlSub>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitScript(e);
      const MathArgument args[] = {{"m:e", &e->e}, {"m:sub", &e->sub}};
      return Structure(list, node, e, kOmmlSubScript, "m:sSubPr", CtrlOnlyOf<OmmlSub>, &e->base, args);
    }
    if (Is(name, "m:sSup")) {
      auto* e = NewElement<OmmlSup>();
      if (!e) return VK_ERR_NO_MEMORY;
      t.InitScript(e);
      const MathArgument args[] = {{"m:e", &e->e}, {"m:sup", &e->sup}};
      return Structure(list, node, e, kOmmlSupScript, "m:sSupPr", CtrlOnlyOf<OmmlSup>, &e->base, args);
    }
    // Not a structure: the budget unit goes back.
    --spent_;
    return VK_SUCCESS;
  }

  // Fits Omml_ReadCtrlPrOnly, which wants a run base, to the reader that Structure calls with the
  // whole record. It serves structures whose properties are read for control formatting alone.
  template <class T>
  static int CtrlOnlyOf(DocxNode properties, T* element) {
    return Omml_ReadCtrlPrOnly(properties, &element->base);
  }

  int ParseRows(OmmlElementList* list, const pugi::xml_node& node, bool delimiter) {
    // Exactly one of the two is set once the allocation succeeds, and that one selects the
    // properties reader and the list array in the loop.
    OmmlDelimiter* d = nullptr;
    OmmlEqArray* a = nullptr;
    int status;
    if (delimiter) {
      if (!(d = NewElement<OmmlDelimiter>())) return VK_ERR_NO_MEMORY;
      template_->InitDelimiter(d);
      status = Append(list, d, kOmmlDelimiter);
    } else {
      if (!(a = NewElement<OmmlEqArray>())) return VK_ERR_NO_MEMORY;
      template_->InitEqArray(a);
      status = Append(list, a, kOmmlEqArray);
    }
    if (status != VK_SUCCESS) return status;
    const char* propertyName = delimiter ? "m:dPr" : "m:eqArrPr";
    for (pugi::xml_node child = node.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
      if (Is(child.name(), propertyName)) {
        if (d) Omml_ReadDPr(child.internal_object(), d);
        if (a) Omml_ReadEqArrPr(child.internal_object(), a);
        continue;
      }
      status = d ? ListPerE(child, &d->args, &d->argCount, d->base) : ListPerE(child, &a->rows, &a->rowCount, a->base);
    }
    return status;
  }

  int ParseMatrix(OmmlElementList* list, const pugi::xml_node& node) {
    OmmlMatrix* m = NewElement<OmmlMatrix>();
    if (!m) return VK_ERR_NO_MEMORY;
    template_->InitMatrix(m);
    int status = Append(list, m, kOmmlMatrix);
    // A failed Append has released the matrix; the status test in the loop condition then keeps
    // the body from touching it.
    for (pugi::xml_node child = node.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
      const char* name = child.name();
      if (Is(name, "m:mPr")) {
        Omml_ReadMPr(child.internal_object(), m);
      } else if (Is(name, "m:mr")) {
        // Leaves the loop with a success status, so the rows built so far stay in the matrix.
        if (!Spend()) break;
        OmmlMatrixRow* row = OmmlAppendMatrixRow(m);
        if (!row) return VK_ERR_NO_MEMORY;
        status = ParseMatrixRow(row, m->base, child);
      }
    }
    return status;
  }

  const OmmlParser* template_;
  int32_t depth_ = 0;
  // Runs over the whole zone: unlike depth_, it does not fall when a list ends.
  int32_t spent_ = 0;
};

}  // namespace docx_math_parse_detail

int Omml_ParseZone(const OmmlParser* parseTemplate, DocxNode oMath, OmmlZone* zone) {
  if (!parseTemplate || !zone) return VK_ERR_INVALID_PARAMETER;
  // The old root is overwritten without being freed, so the zone must hold no tree on entry.
  zone->root = OmmlNewList();
  if (!zone->root) return VK_ERR_NO_MEMORY;
  // Copied before the parse starts, because MathParse keeps a pointer to this copy. The caller may
  // change its template afterwards without affecting the zone.
  zone->mathProps = *parseTemplate;
  int status;
  try {
    docx_math_parse_detail::MathParse parse(&zone->mathProps);
    status = parse.ParseElements(zone->root, pugi::xml_node(oMath));
  } catch (...) {
    // No exception leaves this function: whatever was thrown is reported as lack of memory, and
    // the partly built tree is released below.
    status = VK_ERR_NO_MEMORY;
  }
  if (status != VK_SUCCESS) Omml_ReleaseZone(zone);
  return status;
}

void Omml_ReleaseZone(OmmlZone* zone) {
  if (!zone) return;
  OmmlFreeList(zone->root);
  // Clearing the root keeps a second release from freeing the same tree again.
  zone->root = nullptr;
}
