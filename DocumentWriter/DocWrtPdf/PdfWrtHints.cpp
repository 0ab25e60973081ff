// Hint tables of a linearized file. They are computed from the objects as
// written: each object's references tell which pages use it, which gives the
// page groups and the shared objects; the placeholder hint stream is then
// replaced by the real one and everything after it moves along.
#include "PdfWrtHints.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PdfWrtDoc.h"
#include "PdfWrtSecurity.h"
#include "vkkrn.h"

namespace {

// An indirect reference found in an object. Nested ones keep the outer key: /Resources <</Font
// <</F1 5 0 R>>>> gives target 5 under "/Resources".
struct Reference {
  int32_t target;
  std::string key;  // the key of the object's top dictionary it sits under
};

// What parsing learned about one object. The bytes from offset to end reach up to the next object
// in the file, and present stays false for numbers that have no offset.
struct ObjectInfo {
  uint64_t offset = 0, end = 0;
  bool present = false;
  bool isPage = false;
  bool useOutlines = false;  // a catalog that opens with its outlines
  std::vector<Reference> refs;
};

bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}
// NUL counts as white space in PDF, along with the five other characters.
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }

// Reads the references of one object (stream data skipped) and whether it is
// a page dictionary.
void ParseObject(const char* p, const char* end, ObjectInfo* info) {
  // Skip "n g obj".
  const char* body = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), "obj", 3));
  // Without the keyword the entry keeps no references and neither flag.
  if (!body) return;
  p = body + 3;
  // Dictionaries and arrays both count, so inside the top dictionary the depth is 1, and only
  // there can a name be taken as a key.
  int depth = 0;
  bool expectKey = false;
  // Integers seen since the last key at depth 1. An integer may open a reference, so it cannot end
  // the value at once; instead a name after it is taken as the next key. In "/Length 12 /Type
  // /Page" the 12 makes /Type a key, and /Page is then its value.
  int valueTokens = 0;
  std::string key, lastName;
  std::vector<long> ints;  // pending integers of a possible reference
  // Runs after a complete value. Closing brackets lower depth first, so the end of a nested array
  // or dictionary also ends the value of the key that holds it.
  auto valueDone = [&] {
    if (depth == 1) {
      expectKey = true;
      valueTokens = 0;
    }
  };
  while (p < end) {
    const char c = *p;
    if (IsSpace(c)) {
      ++p;
      continue;
    }
    if (c == '%') {
      while (p < end && *p != '\n' && *p != '\r') ++p;
      continue;
    }
    // Strings are skipped whole, since their text could look like keys or references. Nested
    // parentheses are counted and a backslash hides the next character: "(a\)b)" ends at the last
    // parenthesis.
    if (c == '(') {
      int level = 0;
      for (; p < end; ++p) {
        if (*p == '\\') {
          ++p;
        } else if (*p == '(') {
          ++level;
        } else if (*p == ')' && --level == 0) {
          ++p;
          break;
        }
      }
      ints.clear();
      valueDone();
      continue;
    }
    // Has to be tested before the single <, which opens a hex string.
    if (c == '<' && p + 1 < end && p[1] == '<') {
      p += 2;
      ints.clear();
      ++depth;
      if (depth == 1) {
        expectKey = true;
        valueTokens = 0;
      }
      continue;
    }
    if (c == '>' && p + 1 < end && p[1] == '>') {
      p += 2;
      ints.clear();
      --depth;
      if (depth == 0) {
        // The top dictionary is done: a stream's data follows, then endobj.
        const char* s = p;
        while (s < end && IsSpace(*s)) ++s;
        // Stream bytes are arbitrary and could pass for brackets or references, so parsing ends
        // before them.
        if (end - s >= 6 && std::memcmp(s, "stream", 6) == 0) return;
      }
      valueDone();
      continue;
    }
    if (c == '<') {
      while (p < end && *p != '>') ++p;
      ++p;
      ints.clear();
      valueDone();
      continue;
    }
    if (c == '[') {
      ++p;
      ints.clear();
      ++depth;
      continue;
    }
    if (c == ']') {
      ++p;
      ints.clear();
      --depth;
      valueDone();
      continue;
    }
    // A name or a regular token.
    const char* start = p;
    // The slash is itself a delimiter; without this step the loop below would stop at once.
    if (c == '/') ++p;
    while (p < end && !IsSpace(*p) && !IsDelimiter(*p)) ++p;
    // Stepping over the character keeps the outer loop moving; otherwise it would stay here for
    // ever.
    if (p == start) {
      ++p;  // a stray delimiter
      continue;
    }
    const std::string token(start, static_cast<size_t>(p - start));
    if (token == "endobj") return;
    if (token[0] == '/') {
      ints.clear();
      if (depth == 1 && (expectKey || valueTokens > 0)) {
        key = token;
        expectKey = false;
        valueTokens = 0;
      } else {
        // The whole token must match, so /Pages does not set isPage.
        if (depth == 1 && key == "/Type" && token == "/Page") info->isPage = true;
        if (depth == 1 && key == "/PageMode" && token == "/UseOutlines") info->useOutlines = true;
        valueDone();
      }
      lastName = token;
      continue;
    }
    // The target is the second last integer, and the generation is ignored: after "[7 12 0 R" the
    // list holds 7, 12, 0 and the target is 12.
    if (token == "R" && ints.size() >= 2) {
      const long target = ints[ints.size() - 2];
      // The upper bound keeps the number within int32_t.
      if (target > 0 && target < (1L << 30)) info->refs.push_back({static_cast<int32_t>(target), key});
      ints.clear();
      valueDone();
      continue;
    }
    char* stop = nullptr;
    // Only a token that is an integer to its last character is kept; 1.5 or true ends the value
    // and drops the pending integers.
    const long value = std::strtol(token.c_str(), &stop, 10);
    if (stop && *stop == 0) {
      ints.push_back(value);
      if (depth == 1) ++valueTokens;
    } else {
      ints.clear();
      valueDone();
    }
  }
}

// MSB-first bit packing, each table item starting on a byte.
struct BitWriter {
  std::string bytes;
  uint32_t accumulator = 0;
  int count = 0;
  // Writes the low bits of value, highest first; a width of 0 writes nothing. Put(5, 3) followed
  // by Align gives the byte 0xA0.
  void Put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      accumulator = (accumulator << 1) | ((value >> i) & 1);
      if (++count == 8) {
        bytes += static_cast<char>(accumulator);
        accumulator = 0;
        count = 0;
      }
    }
  }
  void Align() {
    if (count) Put(0, 8 - count);
  }
};

// Smallest width that holds value: 5 needs 3 bits, 8 needs 4. Zero needs none, so a column whose
// items are all equal takes no space.
int BitsFor(uint64_t value) {
  int bits = 0;
  while (value) {
    ++bits;
    value >>= 1;
  }
  return bits;
}

// The ways an object can be reached: from a page, through a key of the catalog, through a trailer
// key, or as the catalog itself.
enum UserKind { kUserPage, kUserRootKey, kUserTrailerKey, kUserRoot };

// The page index matters only for kUserPage and the key only for the two key kinds. Elsewhere they
// are 0 and empty, so that equal users compare equal in the maps.
struct User {
  UserKind kind;
  int32_t page;
  std::string key;
  bool operator<(const User& o) const {
    if (kind != o.kind) return kind < o.kind;
    if (page != o.page) return page < o.page;
    return key < o.key;
  }
};

// Works in three steps that must keep their order: the constructor measures and parses the
// objects, FindUsers fills the two maps, and Tables reads them to pack the hint data.
class Layout {
 public:
  // One slot more than highest lets an object number index the vector directly.
  Layout(PDFWRTDoc* doc, int32_t highest, uint64_t bodyEnd) : doc_(doc), objects_(static_cast<size_t>(highest) + 1) {
    const char* data = doc->outputStream->data;
    std::vector<std::pair<uint64_t, int32_t>> order;
    for (int32_t n = 1; n <= highest; ++n) {
      const uint64_t offset = doc->objectOffsets[n];
      if (!offset || n == doc->firstLinearized) continue;
      objects_[n].present = true;
      objects_[n].offset = offset;
      order.emplace_back(offset, n);
    }
    // Object numbers need not follow file order, so the objects are sorted by offset and each ends
    // where the next begins: offsets 100 and 250 with bodyEnd 400 give 150 bytes each.
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); ++i) {
      ObjectInfo& o = objects_[order[i].second];
      o.end = i + 1 < order.size() ? order[i + 1].first : bodyEnd;
      ParseObject(data + o.offset, data + o.end, &o);
    }
  }

  // Which users reach each object, as a reader works them out.
  void FindUsers() {
    const int32_t catalog = doc_->wellKnownObjects[kObjCatalog];
    // The catalog is added without walking on from it; its references are walked key by key,
    // because Tables treats the keys differently.
    Add({kUserRoot, 0, ""}, catalog);
    for (const Reference& r : Info(catalog).refs) Walk({kUserRootKey, 0, r.key}, r.target, false);
    Walk({kUserTrailerKey, 0, "/Info"}, doc_->wellKnownObjects[kObjInfo], false);
    if (doc_->security.on) Walk({kUserTrailerKey, 0, "/Encrypt"}, doc_->security.objectNumber, false);
    // Here the start may be a page, unlike in the walks above, which stop at page dictionaries.
    for (int32_t i = 0; i < doc_->kidsCount; ++i) Walk({kUserPage, i, ""}, doc_->kidsIndex[i], true);
  }

  // The hint stream data and the offset of its shared object table.
  std::string Tables(uint64_t hintOffset, uint64_t hintLength, uint32_t* sharedOffset, uint32_t* outlineOffset) {
    const int32_t pages = doc_->kidsCount;
    std::set<int32_t> firstPrivate, firstShared, otherPrivate, otherShared, outlineObjects;
    // Sorts each object by its set of users. A page counts once, however often it refers to the
    // object.
    for (const auto& entry : usersOf_) {
      bool root = false, outlines = false, open = false, first = false;
      int others = 0, otherPages = 0;
      for (const User& u : entry.second) {
        switch (u.kind) {
          case kUserRoot: root = true; break;
          case kUserTrailerKey:
            if (u.key == "/Encrypt")
              open = true;
            else
              ++others;
            break;
          case kUserRootKey:
            // Objects reached through these keys are left out of the page groups and the shared
            // list, even when a page uses them as well.
            if (u.key == "/ViewerPreferences" || u.key == "/PageMode" || u.key == "/Threads" ||
                u.key == "/OpenAction" || u.key == "/AcroForm")
              open = true;
            else if (u.key == "/Outlines")
              outlines = true;
            else
              ++others;
            break;
          case kUserPage:
            if (u.page == 0)
              first = true;
            else
              ++otherPages;
            break;
        }
      }
      const int32_t n = entry.first;
      if (outlines && !root) outlineObjects.insert(n);
      if (root || outlines || open) continue;
      // Use by page 0 alone gives firstPrivate, by pages 0 and 3 firstShared, by page 2 alone
      // otherPrivate, by pages 2 and 3 otherShared. Page 2 together with a catalog key such as
      // /Names falls into none of them.
      if (first && others == 0 && otherPages == 0)
        firstPrivate.insert(n);
      else if (first)
        firstShared.insert(n);
      else if (otherPages == 1 && others == 0)
        otherPrivate.insert(n);
      else if (otherPages > 1)
        otherShared.insert(n);
    }
    const int32_t firstPage = doc_->kidsIndex[0];
    // The first page's dictionary leads the list, and the loops skip it so that it is not counted
    // twice.
    std::vector<int32_t> part6{firstPage};
    for (int32_t n : firstPrivate)
      if (n != firstPage) part6.push_back(n);
    for (int32_t n : firstShared)
      if (n != firstPage) part6.push_back(n);
    // Outlines shown at opening follow the first page's objects.
    int32_t outlineFirst = 0, outlineCount = 0;
    const int32_t outlineRoot = doc_->outlineCount ? doc_->wellKnownObjects[kObjOutlines] : 0;
    if (outlineRoot && Info(doc_->wellKnownObjects[kObjCatalog]).useOutlines) {
      outlineFirst = outlineRoot;
      part6.push_back(outlineRoot);
      for (int32_t n : outlineObjects)
        if (n != outlineRoot) part6.push_back(n);
      // Counts the root once, whether or not the walk found it.
      outlineCount = static_cast<int32_t>(outlineObjects.size() + (outlineObjects.count(outlineRoot) ? 0 : 1));
    }
    std::vector<int32_t> part8(otherShared.begin(), otherShared.end());
    // Identifiers run on from part6 into part8: with 4 objects in part6, the first of part8 gets
    // 4. They must match the order in which the group lengths are written below.
    std::map<int32_t, uint32_t> sharedIndex;
    for (int32_t n : part6) sharedIndex.emplace(n, static_cast<uint32_t>(sharedIndex.size()));
    for (int32_t n : part8) sharedIndex.emplace(n, static_cast<uint32_t>(sharedIndex.size()));

    std::vector<uint32_t> nobjects(pages), lengths(pages);
    std::vector<std::vector<uint32_t>> shared(pages);
    nobjects[0] = static_cast<uint32_t>(part6.size());
    // Page 0 is covered by part6 as a whole and keeps an empty shared list. The other pages count
    // themselves and their private objects, and list shared ones by identifier.
    for (int32_t i = 1; i < pages; ++i) {
      uint32_t count = 1;
      for (int32_t n : usedBy_[{kUserPage, i, ""}]) {
        if (otherPrivate.count(n) && n != doc_->kidsIndex[i]) ++count;
        if (usersOf_[n].size() > 1 && sharedIndex.count(n)) shared[i].push_back(sharedIndex[n]);
      }
      nobjects[i] = count;
    }
    // Relies on a page's objects being numbered consecutively from its dictionary: page object 12
    // with a count of 3 adds up 12, 13 and 14.
    for (int32_t i = 0; i < pages; ++i) lengths[i] = static_cast<uint32_t>(Length(doc_->kidsIndex[i], nobjects[i]));
    // Hint tables give offsets as if the hint stream were absent: with the stream at 1000 and 200
    // bytes long, 1500 becomes 1300 and 900 stays. An object of another size in its place thus
    // leaves them valid.
    auto adjusted = [&](uint64_t offset) { return offset >= hintOffset ? offset - hintLength : offset; };

    BitWriter w;
    // The header stores the least value and a bit width, and each page stores only its difference.
    // Object counts of 4, 2 and 3 give minimum 2, width 2 and items 2, 0, 1.
    const uint32_t minObjects = *std::min_element(nobjects.begin(), nobjects.end());
    const uint32_t maxObjects = *std::max_element(nobjects.begin(), nobjects.end());
    const uint32_t minLength = *std::min_element(lengths.begin(), lengths.end());
    const uint32_t maxLength = *std::max_element(lengths.begin(), lengths.end());
    size_t maxShared = 0;
    for (const auto& s : shared) maxShared = std::max(maxShared, s.size());
    const uint32_t sharedTotal = static_cast<uint32_t>(part6.size() + part8.size());
    const int objectBits = BitsFor(maxObjects - minObjects), lengthBits = BitsFor(maxLength - minLength);
    const int countBits = BitsFor(maxShared), idBits = BitsFor(sharedTotal ? sharedTotal - 1 : 0);
    // Field order and widths are fixed by the PDF format. These thirteen fields take 36 bytes, so
    // the items after them begin on a byte.
    w.Put(minObjects, 32);
    w.Put(adjusted(objects_[firstPage].offset), 32);
    w.Put(static_cast<uint64_t>(objectBits), 16);
    w.Put(minLength, 32);
    w.Put(static_cast<uint64_t>(lengthBits), 16);
    w.Put(0, 32);  // content stream offsets and lengths: not given
    w.Put(0, 16);
    w.Put(0, 32);
    w.Put(0, 16);
    w.Put(static_cast<uint64_t>(countBits), 16);
    w.Put(static_cast<uint64_t>(idBits), 16);
    w.Put(0, 16);  // numerators
    w.Put(1, 16);  // denominator
    // Items are stored by column: the object counts of all pages, then the lengths, the shared
    // counts and the identifiers, each column padded to a byte.
    for (int32_t i = 0; i < pages; ++i) w.Put(nobjects[i] - minObjects, objectBits);
    w.Align();
    for (int32_t i = 0; i < pages; ++i) w.Put(lengths[i] - minLength, lengthBits);
    w.Align();
    for (int32_t i = 0; i < pages; ++i) w.Put(shared[i].size(), countBits);
    w.Align();
    for (int32_t i = 0; i < pages; ++i)
      for (uint32_t id : shared[i]) w.Put(id, idBits);
    w.Align();
    w.Align();  // numerators, none; content offsets and lengths, none
    *sharedOffset = static_cast<uint32_t>(w.bytes.size());

    // Each object forms a group of its own, part6 first, to match the identifiers.
    std::vector<uint32_t> groupLengths;
    for (int32_t n : part6) groupLengths.push_back(static_cast<uint32_t>(Length(n, 1)));
    for (int32_t n : part8) groupLengths.push_back(static_cast<uint32_t>(Length(n, 1)));
    const uint32_t minGroup = groupLengths.empty() ? 0 : *std::min_element(groupLengths.begin(), groupLengths.end());
    const uint32_t maxGroup = groupLengths.empty() ? 0 : *std::max_element(groupLengths.begin(), groupLengths.end());
    const int groupBits = BitsFor(maxGroup - minGroup);
    // With part8 empty, its first object number and offset are written as 0.
    w.Put(part8.empty() ? 0 : static_cast<uint64_t>(part8[0]), 32);
    w.Put(part8.empty() ? 0 : adjusted(objects_[part8[0]].offset), 32);
    w.Put(part6.size(), 32);
    w.Put(sharedTotal, 32);
    w.Put(0, 16);  // one object per group
    w.Put(minGroup, 32);
    w.Put(static_cast<uint64_t>(groupBits), 16);
    for (uint32_t length : groupLengths) w.Put(length - minGroup, groupBits);
    w.Align();
    for (size_t i = 0; i < groupLengths.size(); ++i) w.Put(0, 1);  // no signatures
    w.Align();
    // Without outlines to list, outlineOffset keeps the caller's 0, which makes the caller omit
    // /O.
    if (outlineCount) {
      *outlineOffset = static_cast<uint32_t>(w.bytes.size());
      // The length runs from the outline root to the furthest end among the outline objects, which
      // need not belong to the last one in the list.
      uint64_t end = 0;
      for (int32_t n : part6)
        if (n == outlineFirst || outlineObjects.count(n)) end = std::max(end, objects_[n].end);
      w.Put(static_cast<uint64_t>(outlineFirst), 32);
      w.Put(adjusted(objects_[outlineFirst].offset), 32);
      w.Put(static_cast<uint64_t>(outlineCount), 32);
      w.Put(end - objects_[outlineFirst].offset, 32);
    }
    return w.bytes;
  }

  // Bytes of count objects numbered from first on, as readers add them up.
  uint64_t Length(int32_t first, uint32_t count) const {
    uint64_t total = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const size_t n = static_cast<size_t>(first) + k;
      // Numbers beyond the range or without an object add nothing.
      if (n < objects_.size() && objects_[n].present) total += objects_[n].end - objects_[n].offset;
    }
    return total;
  }

 private:
  // A number out of range yields an empty entry that is not present, so callers need no check of
  // their own.
  const ObjectInfo& Info(int32_t n) const {
    static const ObjectInfo kNone;
    return n > 0 && static_cast<size_t>(n) < objects_.size() ? objects_[n] : kNone;
  }

  // Fills both maps together so that they stay inverse to each other.
  void Add(const User& user, int32_t n) {
    usedBy_[user].insert(n);
    usersOf_[n].insert(user);
  }

  // Goes depth first with its own stack, so long chains of references do not deepen the call
  // stack. The visited set ends cycles and adds each object once per walk.
  void Walk(const User& user, int32_t start, bool topIsPage) {
    std::set<int32_t> visited;
    std::vector<std::pair<int32_t, bool>> pending{{start, true}};
    while (!pending.empty()) {
      const auto [n, top] = pending.back();
      pending.pop_back();
      const ObjectInfo& o = Info(n);
      if (!o.present) continue;
      // A page dictionary is passed only as the start of its own walk, so a link from one page to
      // another does not charge the second page's objects to the first.
      if (o.isPage && !(top && topIsPage)) continue;
      if (!visited.insert(n).second) continue;
      Add(user, n);
      for (const Reference& r : o.refs) {
        // The parent leads up into the page tree, which would otherwise count as used by each
        // page.
        if (o.isPage && r.key == "/Parent") continue;
        pending.emplace_back(r.target, false);
      }
    }
  }

  PDFWRTDoc* doc_;
  std::vector<ObjectInfo> objects_;
  std::map<User, std::set<int32_t>> usedBy_;
  std::map<int32_t, std::set<User>> usersOf_;
};

}  // namespace

// Needs the finished body in outputStream with its offsets set, since the tables are computed from
// it. Returns 1, VK_ERR_NULL_POINTER without output or pages, or the negative status of a failed
// append.
int pdfwrt_finishHintStream(PDFWRTDoc* doc, int32_t highest) {
  if (!doc || !doc->outputStream || doc->kidsCount < 1) return VK_ERR_NULL_POINTER;
  const uint64_t start = doc->hintStreamOffset;
  const uint64_t oldLength = static_cast<uint64_t>(doc->hintStreamLength);
  Layout layout(doc, highest, doc->position);
  layout.FindUsers();
  uint32_t sharedOffset = 0, outlineOffset = 0;
  std::string tables = layout.Tables(start, oldLength, &sharedOffset, &outlineOffset);
  // Runs on the table bytes alone, before the dictionary and keywords are put around them, which
  // stay plain.
  pdfwrt_encryptForObject(doc, doc->hintStreamNumber, reinterpret_cast<uint8_t*>(&tables[0]), tables.size());
  char head[128], outlines[32] = "";
  if (outlineOffset) std::snprintf(outlines, sizeof outlines, " /O %u", outlineOffset);
  const int n = std::snprintf(head, sizeof head, "%d 0 obj\n<</Length %u /S %u%s>>\nstream\n",
                              doc->hintStreamNumber, static_cast<unsigned>(tables.size()), sharedOffset, outlines);
  std::string object(head, static_cast<size_t>(n));
  object += tables;
  object += "\nendstream\nendobj\n";

  // Splice the object in place of the placeholder.
  pdfwrtMemBuf* out = doc->outputStream;
  const int64_t delta = static_cast<int64_t>(object.size()) - static_cast<int64_t>(oldLength);
  const uint64_t tail = doc->position - (start + oldLength);
  // The appended spaces only make room and are overwritten by the copying below. If this fails,
  // nothing has been moved yet.
  if (delta > 0) {
    const std::string room(static_cast<size_t>(delta), ' ');
    const int rc = pdfwrt_memBufAppend(out, room.data(), room.size());
    if (rc < 0) return rc;
  }
  // The tail moves first, as a longer object would overwrite its beginning, and memmove copes with
  // the overlap. With start 1000, old length 200 and new length 260, the bytes from 1200 on go to
  // 1260.
  std::memmove(out->data + start + object.size(), out->data + start + oldLength, tail);
  std::memcpy(out->data + start, object.data(), object.size());
  // Set explicitly, since a shorter object leaves old bytes past the new end.
  out->length = static_cast<int32_t>(doc->position + delta);
  out->data[out->length] = 0;
  // Objects after the hint stream shift by delta; the strict comparison leaves the stream's own
  // offset alone.
  for (int32_t k = 1; k <= highest; ++k)
    if (doc->objectOffsets[k] > start) doc->objectOffsets[k] += delta;
  doc->position += delta;
  doc->firstPageEnd += delta;
  doc->hintStreamLength = static_cast<int32_t>(object.size());
  return 1;
}
