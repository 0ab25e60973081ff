// The linearised save. The linked library's linearising writer gets the
// hint tables and the first-page section wrong, so the document is written
// plainly by the library into memory, read back, and laid out here: the
// first page's objects at the front with the hint stream, the other pages'
// objects page by page, their shared objects, then the rest, with the
// objects sorted into those parts by who reaches them.
#include "PdfLinearizedWriter.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "PdfAdaptations.h"
#include "vkstatus.h"

namespace pdf_linearized_writer_detail {

using Offset = long long;

// Carries a status code up to WriteLinearized, which catches it and returns the code to its
// caller.
struct LibraryError {
  int status;
};

// Runs one library step; its error becomes a C++ exception here, so that
// no library jump crosses frames that own C++ objects.
template <class F>
void Lib(fz_context* ctx, F step) {
  // The step may be left by a jump, so it should hold plain pointers and numbers and no C++ object
  // with a destructor. The throw waits until the library's try block is closed, because leaving
  // that block by a C++ exception would unbalance the library's own error stack.
  int status = VK_SUCCESS;
  fz_try(ctx) step();
  fz_catch(ctx) status = v_pdf_status_from_error(ctx);
  if (status != VK_SUCCESS) throw LibraryError{status};
}

// The result is borrowed from the document, so callers do not drop it.
pdf_obj* Resolve(fz_context* ctx, pdf_obj* obj) {
  pdf_obj* resolved = nullptr;
  Lib(ctx, [&] { resolved = pdf_resolve_indirect(ctx, obj); });
  return resolved;
}

// Relies on the Type key, which FlattenPages writes into each page before any walk is made.
bool IsPageDict(fz_context* ctx, pdf_obj* dict) {
  return pdf_is_dict(ctx, dict) && pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Type)), PDF_NAME(Page));
}

// Who reaches an object, in the categories that decide its part.
struct Users {
  // An object can carry several of these marks at once; the category test in Arrange settles which
  // one wins. count is the number of distinct users, and 0 means nothing reaches the object and it
  // is not written.
  bool root = false, outlines = false, openDocument = false, firstPage = false;
  int otherPages = 0, lastPage = -1, thumbs = 0, others = 0, count = 0;
};

// Collects, over many calls of Walk, which users reach each object. Arrange makes one walk per
// page, per trailer entry and per catalogue entry, and may read Of only after the last one, since
// a later walk can still change an object's category.
class Walker {
 public:
  // The vectors are indexed by object number, so the size must be one more than the highest
  // number. Stamp 0 means no user has been here yet.
  Walker(fz_context* ctx, int objects) : ctx_(ctx), stamp_(size_t(objects), 0), users_(size_t(objects)) {}

  // Marks what value reaches for one user (ids start at 1); page is the
  // page's index for page and thumbnail users. Returns the objects in the
  // order met.
  std::vector<int> Walk(pdf_obj* value, int user, int page, bool thumb, const char* key, bool openDocument) {
    std::vector<int> met;
    struct Item {
      pdf_obj* obj;
      bool top;
    };
    // An explicit stack keeps long chains of references, such as linked outline items, from using
    // up the call stack.
    std::vector<Item> stack{{value, true}};
    std::vector<pdf_obj*> thumbsMet;
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      pdf_obj* obj = item.obj;
      int num = 0;
      if (pdf_is_indirect(ctx_, obj)) {
        num = pdf_to_num(ctx_, obj);
        // References outside the table are ignored here, and Printer writes them as null.
        if (num <= 0 || size_t(num) >= stamp_.size()) continue;
        obj = Resolve(ctx_, obj);
        if (!obj) continue;
      }
      const bool pageNode = IsPageDict(ctx_, obj);
      // Another page is never part of what reaches it.
      if (pageNode && !item.top) continue;
      // Direct objects have no number and so no stamp or count of their own; they travel with the
      // numbered object that holds them.
      if (num) {
        // The stamp ends loops and makes an object count once per user. A font named by three
        // annotations of page 2 still adds only 1 to otherPages.
        if (stamp_[size_t(num)] == user) continue;
        stamp_[size_t(num)] = user;
        met.push_back(num);
        Count(num, page, thumb, key, openDocument);
      }
      if (pdf_is_array(ctx_, obj)) {
        // Pushed from last to first, so that the first element is popped first and the met order
        // follows the order in the document.
        for (int i = pdf_array_len(ctx_, obj) - 1; i >= 0; --i) stack.push_back({pdf_array_get(ctx_, obj, i), false});
      } else if (pdf_is_dict(ctx_, obj)) {
        for (int i = pdf_dict_len(ctx_, obj) - 1; i >= 0; --i) {
          pdf_obj* k = pdf_dict_get_key(ctx_, obj, i);
          // Following Parent would make every page a user of the page tree's inner nodes, and
          // these would then be taken for shared page objects.
          if (pageNode && pdf_name_eq(ctx_, k, PDF_NAME(Parent))) continue;
          // Thumbnails are held back and walked as a user of their own, so that they are not
          // placed among the objects needed to show the page.
          if (pageNode && !strcmp(pdf_to_name(ctx_, k), "Thumb") && !thumb) {
            thumbsMet.push_back(pdf_dict_get_val(ctx_, obj, i));
            continue;
          }
          stack.push_back({pdf_dict_get_val(ctx_, obj, i), false});
        }
      }
    }
    // This goes one level deep, as a thumbnail walk collects no thumbnails. Its result is dropped
    // on purpose: objects reached only as a thumbnail stay out of the page's list and end up in
    // part 9.
    for (pdf_obj* t : thumbsMet) Walk(t, ThumbUser(user), page, true, nullptr, false);
    return met;
  }

  // Arrange walks the catalogue's values but not the catalogue itself, so it has to be counted
  // here or it would look unreached.
  void MarkRoot(int num) {
    users_[size_t(num)].root = true;
    ++users_[size_t(num)].count;
  }

  const Users& Of(int num) const { return users_[size_t(num)]; }
  size_t Size() const { return users_.size(); }

 private:
  // Thumbnail users sit far above the others.
  static int ThumbUser(int pageUser) { return pageUser + (1 << 29); }

  // Called once per object and user. The order of the tests matters: thumbnail walks also pass a
  // page index and must be caught before the page test.
  void Count(int num, int page, bool thumb, const char* key, bool openDocument) {
    Users& u = users_[size_t(num)];
    ++u.count;
    if (thumb) {
      ++u.thumbs;
    } else if (page >= 0) {
      if (page == 0) {
        u.firstPage = true;
      } else {
        ++u.otherPages;
        // Useful when otherPages is 1, where it names the one later page that owns the object.
        u.lastPage = page;
      }
    } else if (key && !strcmp(key, "Outlines")) {
      u.outlines = true;
    } else if (openDocument) {
      u.openDocument = true;
    } else {
      ++u.others;
    }
  }

  fz_context* ctx_;
  std::vector<int> stamp_;
  std::vector<Users> users_;
};

// PDF syntax of an object with references renumbered (an object that is
// not written becomes null).
class Printer {
 public:
  // Keeps a reference to the numbers, so the vector must outlive the printer and be filled before
  // the first Print.
  Printer(fz_context* ctx, const std::vector<int>& numbers) : ctx_(ctx), numbers_(numbers) {}

  void Print(pdf_obj* obj, std::string* out) const {
    char tmp[64];
    if (pdf_is_indirect(ctx_, obj)) {
      const int num = pdf_to_num(ctx_, obj);
      // Number 0 stands for an object that has no place in the new file. The generation is always
      // written as 0, which matches the cross-reference entries and object headers made below.
      const int to = num > 0 && size_t(num) < numbers_.size() ? numbers_[size_t(num)] : 0;
      if (to) {
        snprintf(tmp, sizeof tmp, "%d 0 R", to);
        *out += tmp;
      } else {
        *out += "null";
      }
    } else if (pdf_is_null(ctx_, obj)) {
      *out += "null";
    } else if (pdf_is_bool(ctx_, obj)) {
      *out += pdf_to_bool(ctx_, obj) ? "true" : "false";
    } else if (pdf_is_int(ctx_, obj)) {
      snprintf(tmp, sizeof tmp, "%lld", static_cast<long long>(pdf_to_int64(ctx_, obj)));
      *out += tmp;
    } else if (pdf_is_real(ctx_, obj)) {
      PrintReal(pdf_to_real(ctx_, obj), out);
    } else if (pdf_is_name(ctx_, obj)) {
      PrintName(pdf_to_name(ctx_, obj), out);
    } else if (pdf_is_string(ctx_, obj)) {
      // Strings are written in hex, so any byte, including zero and brackets, needs no escaping:
      // the two bytes "Hi" become <4869>.
      size_t len = 0;
      const char* s = pdf_to_string(ctx_, obj, &len);
      static const char kHex[] = "0123456789ABCDEF";
      *out += '<';
      for (size_t i = 0; i < len; ++i) {
        *out += kHex[(unsigned char)s[i] >> 4];
        *out += kHex[(unsigned char)s[i] & 15];
      }
      *out += '>';
    } else if (pdf_is_array(ctx_, obj)) {
      *out += '[';
      for (int i = 0, n = pdf_array_len(ctx_, obj); i < n; ++i) {
        // The separator is needed between numbers: without it, 1 and 2 would read back as 12.
        if (i) *out += ' ';
        Print(pdf_array_get(ctx_, obj, i), out);
      }
      *out += ']';
    } else if (pdf_is_dict(ctx_, obj)) {
      *out += "<<";
      for (int i = 0, n = pdf_dict_len(ctx_, obj); i < n; ++i) {
        PrintName(pdf_to_name(ctx_, pdf_dict_get_key(ctx_, obj, i)), out);
        *out += ' ';
        Print(pdf_dict_get_val(ctx_, obj, i), out);
      }
      *out += ">>";
    } else {
      *out += "null";
    }
  }

 private:
  static void PrintReal(double v, std::string* out) {
    // PDF has no notation for infinity or not-a-number, so both become 0.
    if (!std::isfinite(v)) v = 0;
    // Large enough for any double: up to 309 digits before the point, a sign, the point and six
    // decimals.
    char tmp[400];
    // Fixed notation, as PDF numbers allow no exponent. Trailing zeros then go, and the point
    // after them: 1.500000 becomes 1.5, and 100.000000 becomes 100, since the point stops the loop
    // before the zeros of the whole part.
    snprintf(tmp, sizeof tmp, "%.6f", v);
    char* end = tmp + strlen(tmp);
    while (end > tmp && end[-1] == '0') *--end = 0;
    if (end > tmp && end[-1] == '.') *--end = 0;
    // Tiny negative values round to -0.000000 and are trimmed to -0, which is written as plain 0.
    if (!strcmp(tmp, "-0") || !*tmp) snprintf(tmp, sizeof tmp, "0");
    *out += tmp;
  }

  static void PrintName(const char* name, std::string* out) {
    *out += '/';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
      // Delimiters, blanks, the # sign and bytes outside printable ASCII are written as # and two
      // hex digits, so "A B" becomes /A#20B.
      if (*p > 32 && *p < 127 && !strchr("()<>[]{}/%#", *p)) {
        *out += char(*p);
      } else {
        char tmp[4];
        snprintf(tmp, sizeof tmp, "#%02X", *p);
        *out += tmp;
      }
    }
  }

  fz_context* ctx_;
  const std::vector<int>& numbers_;
};

// Big-endian bit fields, each column of a hint table starting on a byte.
class BitWriter {
 public:
  // Writes the low bits of value, highest first. Put(5, 3) on a fresh byte sets 101 at its top,
  // giving 0xA0, and the next Put goes on at the fourth bit. With 0 bits nothing is written.
  void Put(unsigned long long value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      if (fill_ == 0) bytes_.push_back(0);
      if ((value >> b) & 1) bytes_.back() = char(bytes_.back() | (0x80 >> fill_));
      fill_ = (fill_ + 1) & 7;
    }
  }
  // Leaves the rest of the current byte zero; the next Put starts a new one. Calling it twice, or
  // on a byte boundary, adds nothing.
  void Align() { fill_ = 0; }
  size_t Size() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int fill_ = 0;
};

// Bits needed to hold any number from 0 to value: 5 gives 3, 8 gives 4, and 0 gives 0, so a column
// whose entries are all equal takes no room.
int BitsFor(long long value) {
  int bits = 0;
  while (value > 0) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

long long MinOf(const std::vector<long long>& v) {
  long long m = v.empty() ? 0 : v[0];
  for (long long x : v) m = x < m ? x : m;
  return m;
}

long long MaxOf(const std::vector<long long>& v) {
  long long m = v.empty() ? 0 : v[0];
  for (long long x : v) m = x > m ? x : m;
  return m;
}

// The document read back from the plain save.
struct Source {
  // Owns what the plain save produced. The handles start null and are filled one by one, so a
  // failure halfway still releases those already made.
  fz_context* ctx;
  pdf_document* doc = nullptr;
  fz_stream* stream = nullptr;
  fz_buffer* bytes = nullptr;
  explicit Source(fz_context* c) : ctx(c) {}
  ~Source() {
    // The document goes first, then the stream it reads from, then the buffer under that stream.
    pdf_drop_document(ctx, doc);
    fz_drop_stream(ctx, stream);
    fz_drop_buffer(ctx, bytes);
  }
};

// The parts of the file, by old object number.
struct Layout {
  // Part 4 holds the catalogue and what opening the document needs, part 6 the first page, part 7
  // the later pages' own objects page by page, part 8 what several later pages share, and part 9
  // the rest. An object is in one part at most.
  std::vector<int> part4, part6, part7, part8, part9;
  std::vector<int> pageObjects;      // per page
  std::vector<int> pageCounts;       // objects per page's group
  std::vector<std::vector<int>> pageShared;  // shared objects each later page reaches
  // outlinesRoot stays 0 when there is no indirect outline dictionary, and HintData then leaves
  // the outline table out.
  int outlinesRoot = 0, outlinesCount = 0;
};

// The first call for an object wins, so the order of the calls in Arrange decides its part.
void PushOnce(std::vector<int>* part, std::vector<char>* placed, int num) {
  if ((*placed)[size_t(num)]) return;
  (*placed)[size_t(num)] = 1;
  part->push_back(num);
}

// Works in three stages: walk from every user, fill the parts by category, then index the shared
// objects for the hint tables. Fails when the catalogue or a page is not an indirect object, since
// both must be referred to by number.
Layout Arrange(fz_context* ctx, pdf_document* doc, int* rootNum) {
  const int objects = pdf_xref_len(ctx, doc);
  pdf_obj* trailer = pdf_trailer(ctx, doc);
  pdf_obj* rootRef = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
  if (!pdf_is_indirect(ctx, rootRef)) throw LibraryError{VK_ERR_DUMP_CHUNKS};
  *rootNum = pdf_to_num(ctx, rootRef);
  pdf_obj* root = Resolve(ctx, rootRef);
  int pageCount = 0;
  Lib(ctx, [&] { pageCount = pdf_count_pages(ctx, doc); });
  if (pageCount <= 0) throw LibraryError{VK_ERR_PDF_NO_PAGES};
  Layout layout;
  Walker walker(ctx, objects);
  std::vector<std::vector<int>> pageMet(static_cast<size_t>(pageCount));
  int user = 0;
  for (int i = 0; i < pageCount; ++i) {
    pdf_obj* page = nullptr;
    Lib(ctx, [&] { page = pdf_lookup_page_obj(ctx, doc, i); });
    if (!pdf_is_indirect(ctx, page)) throw LibraryError{VK_ERR_DUMP_CHUNKS};
    layout.pageObjects.push_back(pdf_to_num(ctx, page));
    pageMet[size_t(i)] = walker.Walk(page, ++user, i, false, nullptr, false);
  }
  std::vector<char> isPage(static_cast<size_t>(objects), 0);
  for (int num : layout.pageObjects) {
    // A page object listed twice cannot have two places in the file, so it is refused.
    // SplitRepeatedPages should have given each repeat its own copy by now.
    if (num <= 0 || num >= objects || isPage[size_t(num)]) throw LibraryError{VK_ERR_DUMP_CHUNKS};
    isPage[size_t(num)] = 1;
  }
  for (int i = 0, n = pdf_dict_len(ctx, trailer); i < n; ++i) {
    pdf_obj* key = pdf_dict_get_key(ctx, trailer, i);
    // The catalogue's entries are walked one at a time below, because their keys decide the
    // category.
    if (pdf_name_eq(ctx, key, PDF_NAME(Root))) continue;
    walker.Walk(pdf_dict_get_val(ctx, trailer, i), ++user, -1, false, nullptr,
                pdf_name_eq(ctx, key, PDF_NAME(Encrypt)));
  }
  // When the document opens with its outline showing, the outline belongs with the first page;
  // otherwise it leads part 9.
  const bool outlinesFirst = pdf_name_eq(ctx, pdf_dict_get(ctx, root, PDF_NAME(PageMode)), PDF_NAME(UseOutlines)) &&
                             pdf_dict_get(ctx, root, PDF_NAME(Outlines));
  static const char* const kOpenDocument[] = {"ViewerPreferences", "PageMode", "Threads", "OpenAction", "AcroForm"};
  for (int i = 0, n = pdf_dict_len(ctx, root); i < n; ++i) {
    const char* key = pdf_to_name(ctx, pdf_dict_get_key(ctx, root, i));
    bool open = false;
    for (const char* k : kOpenDocument) open = open || !strcmp(k, key);
    walker.Walk(pdf_dict_get_val(ctx, root, i), ++user, -1, false, key, open);
  }
  walker.MarkRoot(*rootNum);

  std::vector<char> placed(size_t(objects), 0);
  // The tests run from the strongest claim to the weakest. A font used by pages 0 and 3 gets 4 and
  // goes to part 6; one used by pages 2 and 5 gets 6 and goes to part 8; one used by page 2 alone
  // gets 5 and goes to part 7. If the catalogue also reaches that last one, it gets 7 and goes to
  // part 9.
  auto category = [&](int num) -> int {
    const Users& u = walker.Of(num);
    if (u.count == 0) return -1;
    if (u.root) return 0;
    if (u.outlines) return 1;
    if (u.openDocument) return 2;
    if (u.firstPage && !u.others && !u.otherPages && !u.thumbs) return 3;
    if (u.firstPage) return 4;
    if (u.otherPages == 1 && !u.others && !u.thumbs) return 5;
    if (u.otherPages > 1) return 6;
    return 7;
  };
  PushOnce(&layout.part4, &placed, *rootNum);
  for (int num = 1; num < objects; ++num)
    if (category(num) == 2) PushOnce(&layout.part4, &placed, num);
  std::vector<int> outlines;
  pdf_obj* outlinesRef = pdf_dict_get(ctx, root, PDF_NAME(Outlines));
  if (pdf_is_indirect(ctx, outlinesRef) && category(pdf_to_num(ctx, outlinesRef)) == 1) {
    layout.outlinesRoot = pdf_to_num(ctx, outlinesRef);
    // The outline dictionary leads its group, as HintData sums the group's length from this object
    // onwards.
    outlines.push_back(layout.outlinesRoot);
  }
  for (int num = 1; num < objects; ++num)
    if (category(num) == 1 && num != layout.outlinesRoot) outlines.push_back(num);
  layout.outlinesCount = int(outlines.size());

  PushOnce(&layout.part6, &placed, layout.pageObjects[0]);
  // The first page's private objects come before those it shares with other users.
  for (int want : {3, 4})
    for (int num : pageMet[0])
      if (category(num) == want) PushOnce(&layout.part6, &placed, num);
  if (outlinesFirst)
    for (int num : outlines) PushOnce(&layout.part6, &placed, num);
  // Taken after the outline objects are added, so the first page's count covers the whole of part
  // 6.
  layout.pageCounts.push_back(int(layout.part6.size()));
  for (int i = 1; i < pageCount; ++i) {
    const size_t before = layout.part7.size();
    PushOnce(&layout.part7, &placed, layout.pageObjects[size_t(i)]);
    for (int num : pageMet[size_t(i)])
      if (category(num) == 5 && walker.Of(num).lastPage == i) PushOnce(&layout.part7, &placed, num);
    // Each page's objects lie together in part 7, and HintData relies on these counts to cut the
    // part up again.
    layout.pageCounts.push_back(int(layout.part7.size() - before));
  }
  for (int i = 1; i < pageCount; ++i)
    for (int num : pageMet[size_t(i)])
      if (category(num) == 6) PushOnce(&layout.part8, &placed, num);
  if (!outlinesFirst)
    for (int num : outlines) PushOnce(&layout.part9, &placed, num);
  // A last sweep for whatever is still unplaced, such as thumbnails and the page tree's inner
  // nodes. Objects nobody reaches have category -1 and are dropped.
  for (int num = 1; num < objects; ++num)
    if (category(num) >= 0) PushOnce(&layout.part9, &placed, num);

  // What each later page reaches of the first page's and the shared part.
  std::vector<int> sharedIndex(size_t(objects), -1);
  // The ids run through part 6 and then part 8: with 5 and 3 objects they are 0 to 4 and 5 to 7.
  // HintData must list its groups in the same order.
  int index = 0;
  for (int num : layout.part6) sharedIndex[size_t(num)] = index++;
  for (int num : layout.part8) sharedIndex[size_t(num)] = index++;
  layout.pageShared.resize(size_t(pageCount));
  // Starts at 1: the first page's list stays empty.
  for (int i = 1; i < pageCount; ++i)
    for (int num : pageMet[size_t(i)])
      if (walker.Of(num).count > 1 && sharedIndex[size_t(num)] >= 0)
        layout.pageShared[size_t(i)].push_back(sharedIndex[size_t(num)]);
  return layout;
}

// Returns the complete object, from its header to endobj, so the size of the result is the space
// it takes in the file.
std::string ObjectBytes(fz_context* ctx, pdf_document* doc, const Printer& printer, int oldNum, int newNum) {
  pdf_obj* obj = nullptr;
  Lib(ctx, [&] { obj = pdf_load_object(ctx, doc, oldNum); });
  std::string out = std::to_string(newNum) + " 0 obj\n";
  std::string body;
  fz_buffer* data = nullptr;
  try {
    const bool stream = pdf_obj_num_is_stream(ctx, doc, oldNum);
    if (stream) {
      // The raw bytes are still encoded, so the dictionary's filter entries remain true for them.
      Lib(ctx, [&] { data = pdf_load_raw_stream_number(ctx, doc, oldNum); });
      unsigned char* bytes = nullptr;
      const size_t length = fz_buffer_storage(ctx, data, &bytes);
      // Set before printing, and as a direct number, so the length written matches the bytes that
      // follow even if it was a reference before.
      Lib(ctx, [&] { pdf_dict_put_int(ctx, obj, PDF_NAME(Length), int64_t(length)); });
      printer.Print(obj, &body);
      out += body;
      out += "\nstream\n";
      out.append(reinterpret_cast<const char*>(bytes), length);
      out += "\nendstream";
    } else {
      printer.Print(obj, &body);
      out += body;
    }
  } catch (...) {
    fz_drop_buffer(ctx, data);
    pdf_drop_obj(ctx, obj);
    throw;
  }
  fz_drop_buffer(ctx, data);
  pdf_drop_obj(ctx, obj);
  out += "\nendobj\n";
  return out;
}

// Every entry is exactly 20 bytes, as the format requires. LinearizedBytes counts on this when it
// works out where part 4 starts.
std::string XrefEntry(long long offset, bool used) {
  char tmp[32];
  snprintf(tmp, sizeof tmp, used ? "%010lld 00000 n \n" : "%010lld 65535 f \n", offset);
  return tmp;
}

// The hint stream's data: the page offset table, the shared object table
// at *sharedAt and the outline table at *outlinesAt (0: none). Offsets are
// those of a file without the hint stream.
std::string HintData(const Layout& layout, const std::vector<long long>& lengthOf, const std::vector<int>& numbers,
                     const std::vector<long long>& offsetOf, long long firstPageOffset, size_t* sharedAt,
                     size_t* outlinesAt) {
  const size_t pages = layout.pageObjects.size();
  std::vector<long long> counts, lengths, shares;
  size_t at6 = 0, at7 = 0;
  for (size_t i = 0; i < pages; ++i) {
    counts.push_back(layout.pageCounts[i]);
    long long length = 0;
    const std::vector<int>& part = i == 0 ? layout.part6 : layout.part7;
    // A reference, so that each later page goes on in part 7 where the page before it stopped.
    size_t& at = i == 0 ? at6 : at7;
    for (int k = 0; k < layout.pageCounts[i]; ++k) length += lengthOf[size_t(part[at++])];
    lengths.push_back(length);
    shares.push_back(Offset(layout.pageShared[i].size()));
  }
  long long maxShared = 0;
  for (const auto& s : layout.pageShared)
    for (int id : s) maxShared = id > maxShared ? id : maxShared;
  BitWriter h;
  const long long minCount = MinOf(counts), minLength = MinOf(lengths);
  // Columns hold the difference from the smallest value. Counts of 12, 7 and 9 give a minimum of 7
  // and 3 bits, and are stored as 5, 0 and 2.
  const int countBits = BitsFor(MaxOf(counts) - minCount), lengthBits = BitsFor(MaxOf(lengths) - minLength);
  const int shareBits = BitsFor(MaxOf(shares)), idBits = BitsFor(maxShared);
  // The header fields announce the width of each column below, so a header value and its column
  // must be changed together.
  h.Put(minCount, 32);
  h.Put(firstPageOffset, 32);
  h.Put(countBits, 16);
  h.Put(minLength, 32);
  h.Put(lengthBits, 16);
  h.Put(0, 32);  // content offsets are not told apart from the page's
  h.Put(0, 16);
  // The content length is given as the whole page length, so the length column is written a second
  // time at the end of the table.
  h.Put(minLength, 32);
  h.Put(lengthBits, 16);
  h.Put(shareBits, 16);
  h.Put(idBits, 16);
  // The fraction's numerator gets 0 bits, so no column for it follows, and the denominator is 1.
  h.Put(0, 16);
  h.Put(1, 16);
  for (long long c : counts) h.Put(c - minCount, countBits);
  h.Align();
  for (long long l : lengths) h.Put(l - minLength, lengthBits);
  h.Align();
  for (long long s : shares) h.Put(s, shareBits);
  h.Align();
  for (const auto& s : layout.pageShared)
    for (int id : s) h.Put(id, idBits);
  h.Align();
  for (long long l : lengths) h.Put(l - minLength, lengthBits);
  h.Align();

  *sharedAt = h.Size();
  std::vector<long long> groups;
  for (int num : layout.part6) groups.push_back(lengthOf[size_t(num)]);
  for (int num : layout.part8) groups.push_back(lengthOf[size_t(num)]);
  const long long minGroup = MinOf(groups);
  const int groupBits = BitsFor(MaxOf(groups) - minGroup);
  const int firstShared = layout.part8.empty() ? 0 : layout.part8[0];
  // The first object of part 8, or 0 for both fields when no later pages share anything.
  h.Put(firstShared ? numbers[size_t(firstShared)] : 0, 32);
  h.Put(firstShared ? offsetOf[size_t(firstShared)] : 0, 32);
  h.Put(layout.part6.size(), 32);
  h.Put(groups.size(), 32);
  h.Put(0, 16);  // one object per group
  h.Put(minGroup, 32);
  h.Put(groupBits, 16);
  for (long long g : groups) h.Put(g - minGroup, groupBits);
  h.Align();
  for (size_t i = 0; i < groups.size(); ++i) h.Put(0, 1);  // no signatures
  h.Align();

  *outlinesAt = 0;
  if (layout.outlinesRoot) {
    *outlinesAt = h.Size();
    long long length = 0;
    // Arrange put the outline objects in one run, either at the end of part 6 or at the start of
    // part 9.
    const std::vector<int>& part = std::find(layout.part6.begin(), layout.part6.end(), layout.outlinesRoot) !=
                                           layout.part6.end()
                                       ? layout.part6
                                       : layout.part9;
    bool in = false;
    int seen = 0;
    for (int num : part) {
      if (num == layout.outlinesRoot) in = true;
      if (in && seen < layout.outlinesCount) {
        length += lengthOf[size_t(num)];
        ++seen;
      }
    }
    h.Put(numbers[size_t(layout.outlinesRoot)], 32);
    h.Put(offsetOf[size_t(layout.outlinesRoot)], 32);
    h.Put(layout.outlinesCount, 32);
    h.Put(length, 32);
  }
  return h.Bytes();
}

// Sizes come first, then offsets, then text. Whatever is measured must later be written with the
// same length, or every offset after it is wrong.
std::string LinearizedBytes(fz_context* ctx, pdf_document* doc, int version) {
  int rootNum = 0;
  const Layout layout = Arrange(ctx, doc, &rootNum);
  const int objects = pdf_xref_len(ctx, doc);
  std::vector<int> numbers(static_cast<size_t>(objects), 0);
  // Later parts take the low numbers in file order; the front part the
  // numbers after them, starting with the parameter dictionary.
  int next = 1;
  for (const std::vector<int>* part : {&layout.part7, &layout.part8, &layout.part9})
    for (int num : *part) numbers[size_t(num)] = next++;
  // With 10 objects in parts 7 to 9, 2 in part 4 and 4 in part 6, mainCount and linNum are 11,
  // part 4 takes 12 and 13, the hint stream 14, part 6 takes 15 to 18, and total is 19.
  const int mainCount = next;
  const int linNum = next++;
  for (int num : layout.part4) numbers[size_t(num)] = next++;
  const int hintNum = next++;
  for (int num : layout.part6) numbers[size_t(num)] = next++;
  const int total = next;

  const Printer printer(ctx, numbers);
  std::vector<std::string> bodies(static_cast<size_t>(objects));
  std::vector<long long> lengthOf(size_t(objects), 0);
  for (const std::vector<int>* part : {&layout.part4, &layout.part6, &layout.part7, &layout.part8, &layout.part9})
    for (int num : *part) {
      // Needs the complete numbering, as a body may refer to objects in any part.
      bodies[size_t(num)] = ObjectBytes(ctx, doc, printer, num, numbers[size_t(num)]);
      lengthOf[size_t(num)] = Offset(bodies[size_t(num)].size());
    }

  pdf_obj* trailer = pdf_trailer(ctx, doc);
  std::string trailerKeys = "/Root " + std::to_string(numbers[size_t(rootNum)]) + " 0 R";
  pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
  if (pdf_is_indirect(ctx, info) || pdf_is_dict(ctx, info)) {
    trailerKeys += "/Info ";
    printer.Print(info, &trailerKeys);
  }
  pdf_obj* id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
  std::string idText;
  if (pdf_is_array(ctx, id)) {
    printer.Print(id, &idText);
    idText = "/ID" + idText;
  }

  char tmp[512];
  snprintf(tmp, sizeof tmp, "%%PDF-%d.%d\n%%\xe2\xe3\xcf\xd3\n", version / 10, version % 10);
  const std::string header = tmp;
  // Fixed-width numbers: the dictionary's size is known before its values.
  auto linDict = [&](long long L, long long H0, long long H1, long long E, long long T) {
    snprintf(tmp, sizeof tmp,
             "%d 0 obj\n<</Linearized 1/L %12lld/H[%12lld %12lld]/O %d/E %12lld/N %d/T %12lld>>\nendobj\n", linNum, L,
             H0, H1, numbers[size_t(layout.part6[0])], E, int(layout.pageObjects.size()), T);
    return std::string(tmp);
  };
  // The first cross-reference section covers the parameter dictionary, part 4, the hint stream and
  // part 6: 19 - 11 = 8 entries in the example above.
  const size_t frontCount = size_t(total - linNum);
  auto firstTrailer = [&](long long prev) {
    // Padded like the parameter dictionary, so the trailer measured with 0 is as long as the final
    // one.
    snprintf(tmp, sizeof tmp, "/Size %d/Prev %12lld", total, prev);
    return "trailer\n<<" + std::string(tmp) + trailerKeys + idText + ">>\nstartxref\n0\n%%EOF\n";
  };
  // Must measure the same text that is later written as the head of this section.
  const size_t xrefHead = std::string("xref\n" + std::to_string(linNum) + " " + std::to_string(frontCount) + "\n").size();
  const long long firstXrefAt = Offset(header.size() + linDict(0, 0, 0, 0, 0).size());
  const long long part4At = firstXrefAt + Offset(xrefHead + 20 * frontCount + firstTrailer(0).size());

  // Offsets as if there were no hint stream.
  std::vector<long long> offsetOf(size_t(objects), 0);
  long long pos = part4At;
  for (int num : layout.part4) offsetOf[size_t(num)] = pos, pos += lengthOf[size_t(num)];
  const long long hintAt = pos;
  for (const std::vector<int>* part : {&layout.part6, &layout.part7, &layout.part8, &layout.part9})
    for (int num : *part) offsetOf[size_t(num)] = pos, pos += lengthOf[size_t(num)];
  size_t sharedAt = 0, outlinesAt = 0;
  // Built before the offsets are moved: the tables hold offsets without the hint stream, so their
  // size does not depend on themselves and one pass is enough.
  const std::string hints =
      HintData(layout, lengthOf, numbers, offsetOf, offsetOf[size_t(layout.part6[0])], &sharedAt, &outlinesAt);
  std::string hintObj = std::to_string(hintNum) + " 0 obj\n<</Length " + std::to_string(hints.size()) + "/S " +
                        std::to_string(sharedAt);
  if (outlinesAt) hintObj += "/O " + std::to_string(outlinesAt);
  hintObj += ">>\nstream\n" + hints + "\nendstream\nendobj\n";
  const long long hintLength = Offset(hintObj.size());
  // Everything from part 6 on moves back by the hint stream's length. Part 4 lies before hintAt
  // and stays where it is.
  for (int num = 1; num < objects; ++num)
    if (offsetOf[size_t(num)] >= hintAt && numbers[size_t(num)]) offsetOf[size_t(num)] += hintLength;
  long long endOfFirstPage = hintAt + hintLength;
  for (int num : layout.part6) endOfFirstPage += lengthOf[size_t(num)];
  const long long mainXrefAt = pos + hintLength;
  const std::string mainHead = "xref\n0 " + std::to_string(mainCount) + "\n";
  std::string mainXref = mainHead + XrefEntry(0, false);
  // The entries carry no numbers, so this order must be the one in which the numbers were given
  // out.
  for (const std::vector<int>* part : {&layout.part7, &layout.part8, &layout.part9})
    for (int num : *part) mainXref += XrefEntry(offsetOf[size_t(num)], true);
  mainXref += "trailer\n<</Size " + std::to_string(mainCount) + idText + ">>\nstartxref\n" +
              std::to_string(firstXrefAt) + "\n%%EOF\n";
  const long long fileLength = mainXrefAt + Offset(mainXref.size());

  std::string file = header;
  // The last value points at the line end just before the first entry of the main table: for a
  // 10-byte head it is the table's offset plus 9.
  file += linDict(fileLength, hintAt, hintLength, endOfFirstPage, mainXrefAt + Offset(mainHead.size()) - 1);
  file += "xref\n" + std::to_string(linNum) + " " + std::to_string(frontCount) + "\n";
  file += XrefEntry(Offset(header.size()), true);
  for (int num : layout.part4) file += XrefEntry(offsetOf[size_t(num)], true);
  file += XrefEntry(hintAt, true);
  for (int num : layout.part6) file += XrefEntry(offsetOf[size_t(num)], true);
  file += firstTrailer(mainXrefAt);
  // From here on the order must match the one in which the offsets were added up.
  for (int num : layout.part4) file += bodies[size_t(num)];
  file += hintObj;
  for (const std::vector<int>* part : {&layout.part6, &layout.part7, &layout.part8, &layout.part9})
    for (int num : *part) file += bodies[size_t(num)];
  file += mainXref;
  return file;
}

// A page listed twice in the tree becomes two pages of their own: each
// page of a linearised file has its own place in it. Kids met again (a
// loop) are left to the page count.
void SplitRepeatedPages(fz_context* ctx, pdf_document* doc) {
  // Sized before any copy is added. Copies get numbers past the end, and they need no mark because
  // the loop does not come back to them.
  std::vector<char> seen(size_t(pdf_xref_len(ctx, doc)), 0);
  std::vector<pdf_obj*> nodes;
  pdf_obj* root = nullptr;
  Lib(ctx, [&] { root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"); });
  if (pdf_is_dict(ctx, root)) nodes.push_back(root);
  while (!nodes.empty()) {
    pdf_obj* node = nodes.back();
    nodes.pop_back();
    pdf_obj* kids = nullptr;
    Lib(ctx, [&] { kids = pdf_dict_get(ctx, node, PDF_NAME(Kids)); });
    for (int i = 0, n = pdf_array_len(ctx, kids); i < n; ++i) {
      pdf_obj* ref = pdf_array_get(ctx, kids, i);
      const int num = pdf_to_num(ctx, ref);
      pdf_obj* kid = Resolve(ctx, ref);
      if (num <= 0 || size_t(num) >= seen.size() || !pdf_is_dict(ctx, kid)) continue;
      const bool repeated = seen[size_t(num)];
      seen[size_t(num)] = 1;
      if (pdf_dict_get(ctx, kid, PDF_NAME(Kids))) {
        // An inner node is entered once, so a loop in the tree ends here.
        if (!repeated) nodes.push_back(kid);
      } else if (repeated) {
        Lib(ctx, [&] {
          // The copy is shallow: both pages go on sharing their contents and resources by
          // reference, and only the page dictionary is doubled.
          pdf_obj* copy = pdf_copy_dict(ctx, kid);
          fz_try(ctx) pdf_array_put_drop(ctx, kids, i, pdf_add_object(ctx, doc, copy));
          fz_always(ctx) pdf_drop_obj(ctx, copy);
          fz_catch(ctx) fz_rethrow(ctx);
        });
      }
    }
  }
}

// Inherited page attributes move onto the pages, as linearised readers
// take each page's objects from the page alone.
void FlattenPages(fz_context* ctx, pdf_document* doc) {
  // Has to run first, so that the copies are flattened too.
  SplitRepeatedPages(ctx, doc);
  Lib(ctx, [&] {
    const int count = pdf_count_pages(ctx, doc);
    for (int i = 0; i < count; ++i) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      pdf_flatten_inheritable_page_items(ctx, page);
      // The walker knows a page by this key; without it, a link to another page would draw that
      // page's objects into the walk.
      pdf_dict_put(ctx, page, PDF_NAME(Type), PDF_NAME(Page));
    }
    // A second pass, because an ancestor serves many pages: removing its values earlier would take
    // them from pages not yet flattened.
    for (int i = 0; i < count; ++i) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      for (pdf_obj* node = pdf_dict_get(ctx, page, PDF_NAME(Parent)); node && !pdf_mark_obj(ctx, node);
           node = pdf_dict_get(ctx, node, PDF_NAME(Parent))) {
        pdf_dict_del(ctx, node, PDF_NAME(Resources));
        pdf_dict_del(ctx, node, PDF_NAME(MediaBox));
        pdf_dict_del(ctx, node, PDF_NAME(CropBox));
        pdf_dict_del(ctx, node, PDF_NAME(Rotate));
        pdf_unmark_obj(ctx, node);
      }
    }
  });
}

}  // namespace pdf_linearized_writer_detail

namespace pdfengine {

namespace lwd = pdf_linearized_writer_detail;

// Returns a status and lets neither library errors from the wrapped steps nor memory failures
// escape. The file is built in memory and written to out in one step at the end, so a failure
// before that leaves out untouched.
int WriteLinearized(fz_context* ctx, pdf_document* doc, fz_output* out, const pdf_write_options* options) {
  if (!ctx || !doc || !out || !options) return VK_ERR_INVALID_PARAMETER;
  // Encryption would be lost on the way through the plain save.
  if (doc->crypt) return VK_ERR_NOT_AVAILABLE;
  try {
    lwd::Source plain(ctx);
    // A copy, so the caller's options keep their values. Both flags are cleared to get a full,
    // plain rewrite from the library.
    pdf_write_options w = *options;
    w.do_linear = 0;
    w.do_incremental = 0;
    lwd::Lib(ctx, [&] {
      plain.bytes = fz_new_buffer(ctx, 1 << 16);
      fz_output* mem = fz_new_output_with_buffer(ctx, plain.bytes);
      fz_try(ctx) {
        pdf_write_document(ctx, doc, mem, &w);
        // Closing flushes what the output still holds, so it comes before the drop and before the
        // buffer is read.
        fz_close_output(ctx, mem);
      }
      fz_always(ctx) fz_drop_output(ctx, mem);
      fz_catch(ctx) fz_rethrow(ctx);
      plain.stream = fz_open_buffer(ctx, plain.bytes);
      plain.doc = pdf_open_document_with_stream(ctx, plain.stream);
    });
    // A plain save that needed repair on reading cannot be relied on for its object numbers, so it
    // is refused.
    if (plain.doc->repair_attempted) return VK_ERR_DUMP_CHUNKS;
    lwd::FlattenPages(ctx, plain.doc);
    // Held as ten times the version, so 17 is written as 1.7. Values outside 10 to 29 fall back to
    // 17.
    const int version = doc->version >= 10 && doc->version <= 29 ? doc->version : 17;
    const std::string bytes = lwd::LinearizedBytes(ctx, plain.doc, version);
    lwd::Lib(ctx, [&] { fz_write_data(ctx, out, bytes.data(), bytes.size()); });
  } catch (const lwd::LibraryError& e) {
    return e.status;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

}  // namespace pdfengine
