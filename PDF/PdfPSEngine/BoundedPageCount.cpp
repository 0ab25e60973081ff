// The library's page count, replaced at link time (--wrap): the pages the
// tree holds are counted, not the Count it declares. A tree that claims a
// million pages over one answers one, so loops over every page end with the
// file's real pages; the library's own lookups skip subtrees by their Count,
// so a node whose Count is wrong gets the counted one. A node counts at
// most one page per kid beyond what is found under it (an empty node that
// claims a page keeps it, unloadable, so later pages keep their numbers).
// A page is an object of its own: a page listed more often than the file
// holds objects counts as many pages as there are objects.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <vector>

extern "C" int __real_pdf_count_pages(fz_context* ctx, pdf_document* doc);

namespace {

// A subtree, as the library's lookup tells one from a page.
bool IsTreeNode(fz_context* ctx, pdf_obj* kid) {
  pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
  if (type) return pdf_name_eq(ctx, type, PDF_NAME(Pages));
  return pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
}

struct Node {
  pdf_obj* dict;
  int next;
  long long pages;
};

// The pages under root, each subtree's Count set to what it holds. Nodes
// met twice (loops) add nothing. Raises library errors.
// Raises library errors; -1 when the walk's own memory runs out.
long long CountHeldPages(fz_context* ctx, pdf_obj* root, std::vector<Node>* stack, std::vector<char>* seen,
                         long long cap) {
  stack->push_back({root, 0, 0});  // room reserved by the caller
  long long total = 0;
  while (!stack->empty()) {
    Node& top = stack->back();
    pdf_obj* kids = pdf_dict_get(ctx, top.dict, PDF_NAME(Kids));
    if (top.next < pdf_array_len(ctx, kids) && top.pages < cap) {
      pdf_obj* ref = pdf_array_get(ctx, kids, top.next++);
      const int num = pdf_to_num(ctx, ref);
      pdf_obj* kid = pdf_resolve_indirect(ctx, ref);
      // Anything else is a page to the library's lookup (one that fails to
      // load), so it keeps its place in the numbering.
      if (!pdf_is_dict(ctx, kid) || !IsTreeNode(ctx, kid)) {
        ++top.pages;
        continue;
      }
      if (num <= 0 || size_t(num) >= seen->size() || (*seen)[size_t(num)]) continue;
      (*seen)[size_t(num)] = 1;
      try {
        stack->push_back({kid, 0, 0});
      } catch (...) {
        return -1;
      }
      continue;
    }
    // A node stands for at most one page per kid beyond the pages found
    // under it: an empty node keeps one (unloadable) page in the numbering.
    const long long declared = pdf_to_int64(ctx, pdf_dict_get(ctx, top.dict, PDF_NAME(Count)));
    const long long kidCount = pdf_array_len(ctx, kids) > 0 ? pdf_array_len(ctx, kids) : 1;
    long long pages = declared < kidCount ? declared : kidCount;
    if (pages < top.pages) pages = top.pages;
    if (pages > cap) pages = cap;
    if (declared != pages)
      pdf_dict_put_int(ctx, top.dict, PDF_NAME(Count), pages);
    stack->pop_back();
    if (stack->empty())
      total = pages;
    else
      stack->back().pages += pages;
  }
  return total;
}

}  // namespace

extern "C" int __wrap_pdf_count_pages(fz_context* ctx, pdf_document* doc) {
  const int declared = __real_pdf_count_pages(ctx, doc);
  if (declared <= 0 || !doc) return declared;
  pdf_obj* rootRef = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages));
  const int rootNum = pdf_to_num(ctx, rootRef);
  pdf_obj* root = pdf_resolve_indirect(ctx, rootRef);
  if (!pdf_is_dict(ctx, root) || !IsTreeNode(ctx, root)) return declared;
  const int objects = pdf_xref_len(ctx, doc);
  std::vector<Node> stack;
  std::vector<char> seen;
  long long held = 0;
  // Outside the library's jump: the vectors are freed on every path.
  int failed = 0;
  try {
    seen.assign(size_t(objects > 0 ? objects : 1), 0);
    stack.reserve(16);
  } catch (...) {
    return declared < objects ? declared : objects;
  }
  if (rootNum > 0 && rootNum < objects) seen[size_t(rootNum)] = 1;
  fz_try(ctx) held = CountHeldPages(ctx, root, &stack, &seen, objects);
  fz_catch(ctx) failed = 1;
  if (failed || held < 0) return declared < objects ? declared : objects;
  return int(held);
}
