// One spine position as one HTML document. Folder mode reads the chapter's
// file from the book folder (and refuses one outside it); memory mode makes
// the text self-contained: pictures become data URIs, linked stylesheets
// style elements without their fonts.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "EpubBook.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Turns the chapter at the book's current spine position into one HTML text in the caller's
// buffer. In folder mode the chapter's file is resolved, checked to lie inside the book folder and
// read as it stands. In memory mode the entry's bytes are copied in and then edited in place:
// stylesheets take the place of the link elements that name them, then pictures take the place of
// the references to them. Both edits match by the last path part and carry on behind each
// replacement. They return 1 also when nothing matched.
const char* BaseName(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash ? slash + 1 : name;
}

bool AtNoCase(const char* at, const char* end, const char* word) {
  const size_t n = std::strlen(word);
  // The length is compared first, so nothing at or past end is read. Only the text is lowered, so
  // word has to be given in lower case.
  if (static_cast<size_t>(end - at) < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(at[i])) != word[i]) return false;
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The next reference value at or after from: the value of a src, href or
// xlink:href attribute, or of a CSS url(). [*value, *valueEnd) excludes quotes.
bool NextReference(const char* text, const char* end, const char* from, const char** value,
                   const char** valueEnd) {
  for (const char* p = from; p < end; ++p) {
    const char* v = nullptr;
    if (AtNoCase(p, end, "url(")) {
      v = p + 4;
      while (v < end && IsSpace(*v)) ++v;
    } else if ((AtNoCase(p, end, "src") || AtNoCase(p, end, "href")) && p > text &&
               (IsSpace(p[-1]) || p[-1] == ':')) {
      // xlink:href is met at its href part, which the colon before it lets through; data-src is
      // not, as a hyphen precedes it.
      v = p + (std::tolower(static_cast<unsigned char>(*p)) == 's' ? 3 : 4);
      while (v < end && IsSpace(*v)) ++v;
      if (v >= end || *v != '=') continue;
      ++v;
      while (v < end && IsSpace(*v)) ++v;
    } else {
      continue;
    }
    if (v >= end) return false;
    const bool css = *(p) == 'u' || *(p) == 'U';
    char quote = 0;
    if (*v == '"' || *v == '\'') quote = *v++;
    const char* e = v;
    while (e < end && *e) {
      // A quoted value runs to the same quote. A bare one ends at white space, or at ")" in url()
      // and ">" in an attribute: url(a.png) gives a.png.
      if (quote ? *e == quote : (css ? *e == ')' || IsSpace(*e) : IsSpace(*e) || *e == '>')) break;
      ++e;
    }
    if (e >= end || (css && !quote && *e != ')' && !IsSpace(*e))) return false;
    *value = v;
    *valueEnd = e;
    return true;
  }
  return false;
}

// Whether a reference value's last path part, escapes decoded and any query
// or fragment dropped, is the base name.
bool NamesBase(const char* value, const char* end, const char* base) {
  std::string ref(value, end);
  // The query goes before the slash search, since it may hold slashes itself: "img/a.png?x=/b"
  // becomes "img/a.png", then "a.png".
  const size_t cut = ref.find_first_of("?#");
  if (cut != std::string::npos) ref.resize(cut);
  const size_t slash = ref.find_last_of('/');
  if (slash != std::string::npos) ref.erase(0, slash + 1);
  // At 1024 characters or fewer the decoded text fits the array whole, so a shortened name is
  // never compared.
  if (ref.size() > 1024) return false;
  char decoded[1032] = {0};
  Epub_DecodePercent(ref.c_str(), decoded, sizeof decoded);
  return std::strcmp(decoded, base) == 0;
}

const char* Prefix(int32_t kind) {
  switch (kind) {
    case kEpubPng:
      return "data:image/png;base64,";
    case kEpubJpeg:
      return "data:image/jpeg;base64,";
    case kEpubGif:
      return "data:image/gif;base64,";
    default:
      return "";
  }
}

// The fallback when an entry has no picture kind of its own. The test is case-sensitive, and a
// name without these endings stays kEpubOther.
int32_t KindByName(const std::string& name) {
  if (name.find(".png") != std::string::npos) return kEpubPng;
  if (name.find(".jpeg") != std::string::npos) return kEpubJpeg;
  if (name.find(".jpg") != std::string::npos) return kEpubJpeg;
  if (name.find(".gif") != std::string::npos) return kEpubGif;
  return kEpubOther;
}

int ReadFileBounded(const char* path, GrowBuffer* buffer) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return VK_ERR_FILE_OPEN;
  struct stat st;
  // Checked on the open descriptor, so the type and size belong to the very file that is read
  // below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return VK_ERR_FILE_OPEN;
  }
  if (static_cast<uint64_t>(st.st_size) > kEpubMaxEntrySize) {
    ::close(fd);
    return VK_ERR_FORMAT;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // One byte more than the file, for the zero stored at the end; length leaves that zero out.
  if (buffer->Reserve(size + 1) != 1) {
    ::close(fd);
    return VK_ERR_NO_MEMORY;
  }
  uint64_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer->Bytes() + done, size - done);
    // A read of 0 before size bytes have come means the file shrank meanwhile; it fails rather
    // than pass on a partial chapter.
    if (got <= 0) {
      ::close(fd);
      return VK_ERR_FILE_READ;
    }
    done += static_cast<uint64_t>(got);
  }
  ::close(fd);
  buffer->length = size;
  buffer->Bytes()[size] = 0;
  return 1;
}

}  // namespace

void Epub_DecodePercent(const char* source, char* destination, size_t capacity) {
  static const struct {
    const char* escape;
    char value;
  } kTable[] = {{"%28", '('}, {"%29", ')'}, {"%20", ' '}, {"%2C", ','}, {"%26", '&'}, {"%21", '!'},
                {"%22", '"'}, {"%23", '#'}, {"%24", '$'}, {"%25", '%'}, {"%27", '\''}, {"%2A", '*'},
                {"%2B", '+'}, {"%2D", '-'}, {"%2E", '.'}, {"%2F", '/'}};
  if (!source || !destination || capacity == 0) return;
  size_t out = 0;
  // One place is kept for the zero, so a long source is cut at capacity - 1 characters.
  for (const char* p = source; *p && out + 1 < capacity;) {
    char c = *p;
    size_t skip = 1;
    // Testing p[1] and p[2] keeps a "%" near the end from being read past the zero. Escapes
    // outside the table are copied unchanged, and decoded text is not decoded again: "%2520" gives
    // "%20".
    if (c == '%' && p[1] && p[2]) {
      for (const auto& e : kTable)
        if (p[1] == e.escape[1] && p[2] == e.escape[2]) {
          c = e.value;
          skip = 3;
          break;
        }
    }
    destination[out++] = c;
    p += skip;
  }
  destination[out] = 0;
}

// Replaces every reference that names the resource. For a font, encoded stays empty, so url(a.ttf)
// becomes url() and the page asks for no font file.
int Epub_EmbedResource(GrowBuffer* buffer, const char* name, const uint8_t* data, uint64_t size, int32_t kind) {
  if (kind != kEpubPng && kind != kEpubJpeg && kind != kEpubGif && kind != kEpubFont) return 1;
  if (!buffer || !name || !buffer->data || buffer->length == 0) return 1;
  if (kind != kEpubFont && (!data || size == 0)) return 1;  // nothing to embed: the reference stays
  const char* base = BaseName(name);
  if (!base[0]) return 1;
  std::string encoded;
  uint64_t from = 0;
  while (true) {
    // Taken anew on each round, because Replace may move the buffer and leave older pointers
    // dangling.
    const char* text = reinterpret_cast<const char*>(buffer->Bytes());
    const char* end = text + buffer->length;
    const char* v;
    const char* ve;
    if (!NextReference(text, end, text + from, &v, &ve)) return 1;
    if (!NamesBase(v, ve, base)) {
      from = static_cast<uint64_t>(ve - text);
      continue;
    }
    // Encoded at the first match and reused for later ones, so a picture the chapter does not name
    // costs nothing. Ten bytes need 4 * (12 / 3) + 1 = 17 characters of room.
    if (kind != kEpubFont && encoded.empty()) {
      // 4 characters for every started group of three, and the zero.
      const uint64_t room = 4 * ((size + 2) / 3) + 1;
      const std::string prefix = Prefix(kind);
      encoded.assign(prefix.size() + room, '\0');
      uint64_t count = 0;
      const int st = HtmlPrep_Base64Encode(data, size, &encoded[prefix.size()], room, &count);
      if (st != 1) return st;
      std::memcpy(&encoded[0], prefix.data(), prefix.size());
      encoded.resize(prefix.size() + count);
    }
    const uint64_t at = static_cast<uint64_t>(v - text);
    const int st = buffer->Replace(at, static_cast<uint64_t>(ve - v), encoded.data(), encoded.size());
    if (st != 1) return st == 0 ? VK_ERR_NO_MEMORY : st;
    // Going on behind the inserted text keeps the search from scanning the data URI just written.
    from = at + encoded.size();
  }
}

int Epub_InlineStylesheet(GrowBuffer* buffer, const char* name, const uint8_t* data, uint64_t size,
                          const EpubPackage* package) {
  if (!name) return VK_ERR_NULL_POINTER;
  if (!buffer || !buffer->data || buffer->length == 0) return 1;
  const char* base = BaseName(name);
  if (!base[0]) return 1;
  uint64_t from = 0;
  while (true) {
    const char* text = reinterpret_cast<const char*>(buffer->Bytes());
    const char* end = text + buffer->length;
    const char* tag = nullptr;
    for (const char* p = text + from; p < end; ++p)
      if (*p == '<' && AtNoCase(p + 1, end, "link") && p + 5 < end && (IsSpace(p[5]) || p[5] == '/')) {
        tag = p;
        break;
      }
    if (!tag) return 1;
    const char* close = static_cast<const char*>(std::memchr(tag, '>', static_cast<size_t>(end - tag)));
    if (!close) return 1;
    const char* v;
    const char* ve;
    // The search is bounded by the tag's own ">", so a reference from a later element cannot be
    // taken for this one's. Other links are stepped over whole.
    if (!NextReference(text, close, tag, &v, &ve) || !NamesBase(v, ve, base)) {
      from = static_cast<uint64_t>(close + 1 - text);
      continue;
    }
    GrowBuffer style;
    // 31 is the two tags together: 23 characters of opening and 8 of closing.
    if (style.Reserve(size + 31 + 1025) != 1) return VK_ERR_NO_MEMORY;
    static const char kOpen[] = "<style TYPE=\"TEXT/css\">";
    static const char kClose[] = "</style>";
    // An empty stylesheet skips the middle append and still replaces its link, with an empty style
    // element.
    if (style.AppendBytes(kOpen, sizeof kOpen - 1) != 1 || (size && style.AppendBytes(data, size) != 1) ||
        style.AppendBytes(kClose, sizeof kClose - 1) != 1)
      return VK_ERR_NO_MEMORY;
    // Font references are emptied while the sheet is still in its own buffer, so the chapter's
    // other text is not touched by it.
    if (package)
      for (const EpubEntry& e : package->entries)
        if (e.kind == kEpubFont) {
          const int st = Epub_EmbedResource(&style, e.name.c_str(), e.data, e.size, kEpubFont);
          if (st != 1) return st;
        }
    const uint64_t at = static_cast<uint64_t>(tag - text);
    const int st = buffer->Replace(at, static_cast<uint64_t>(close + 1 - tag), style.Bytes(), style.length);
    if (st != 1) return st == 0 ? VK_ERR_NO_MEMORY : st;
    // The search resumes after the new element; a second link to the same sheet is replaced as
    // well.
    from = at + style.length;
  }
}

int Epub_LoadChapter(GrowBuffer* buffer, EpubPackage* package, EpubBook* book, int32_t* position,
                     std::string* folderPath) {
  if (!buffer || !package || !book) return VK_ERR_NULL_POINTER;
  const std::string* chapter = nullptr;
  // Position 0 is no chapter: manifest items the spine leaves out hold -1.
  for (size_t i = 0; book->currentPosition >= 1 && i < book->chapterPaths.size(); ++i)
    if (book->spineOrder.size() > i && book->spineOrder[i] + 1 == book->currentPosition) {
      chapter = &book->chapterPaths[i];
      break;
    }
  if (position) *position = book->currentPosition;
  if (!chapter) return VK_ERR_FORMAT;
  if (package->storageMode == 1) {
    char decoded[264] = {0};
    // Decoding never lengthens a text, so a path that passes here is decoded without being cut.
    if (chapter->size() >= sizeof decoded) return VK_ERR_FILE_COPY;
    Epub_DecodePercent(chapter->c_str(), decoded, sizeof decoded);
    const std::string joined = package->bookFolder + "/" + decoded;
    if (joined.size() > 259) return VK_ERR_FILE_COPY;
    // The href may climb out of the book ("../", escaped or plain): the
    // resolved file must lie inside the folder, as every unpacked entry does.
    char resolved[PATH_MAX];
    char root[PATH_MAX];
    // The folder is resolved too, since the temporary directory may itself be reached through a
    // link; comparing it unresolved would then refuse every chapter.
    if (!::realpath(package->bookFolder.c_str(), root)) return VK_ERR_FILE_OPEN;
    if (!::realpath(joined.c_str(), resolved)) return VK_ERR_FILE_OPEN;
    const size_t n = std::strlen(root);
    // The slash test matters as much as the prefix: with root "/tmp/pubA", the path "/tmp/pubAB/x"
    // shares the prefix but lies outside.
    if (std::strncmp(resolved, root, n) != 0 || resolved[n] != '/') return VK_ERR_FORMAT;
    const int st = ReadFileBounded(resolved, buffer);
    if (st == 1 && folderPath) *folderPath = resolved;
    return st;
  }
  // Stored names are plain; hrefs are URL text ("%20"): try both.
  char decoded[1032] = {0};
  // A path of 1024 characters or more leaves decoded empty, which turns off the second lookup
  // below.
  if (chapter->size() < 1024) Epub_DecodePercent(chapter->c_str(), decoded, sizeof decoded);
  const EpubEntry* entry = nullptr;
  // The whole list is tried with the exact name first, so an entry really stored as "a%20b" wins
  // over one stored as "a b".
  for (const EpubEntry& e : package->entries)
    if (e.name == *chapter) {
      entry = &e;
      break;
    }
  for (size_t i = 0; !entry && decoded[0] && i < package->entries.size(); ++i)
    if (package->entries[i].name == decoded) entry = &package->entries[i];
  if (!entry) return 1;
  // An entry that could not be read while unpacking is listed without data.
  if (!entry->data) return VK_ERR_NULL_POINTER;
  buffer->length = 0;
  // The extra byte is the zero stored behind the entry's data.
  if (buffer->AppendBytes(entry->data, entry->size + 1u) != 1) return VK_ERR_NO_MEMORY;
  HtmlPrep_RewriteReferences(buffer);
  // Stylesheets first, so that pictures they name are embedded with the rest.
  for (const EpubEntry& e : package->entries)
    if (e.kind == kEpubCss && e.data) {
      const int st = Epub_InlineStylesheet(buffer, e.name.c_str(), e.data, e.size, package);
      if (st != 1) return st;
    }
  for (const EpubEntry& e : package->entries) {
    if (e.kind == kEpubCss || !e.data) continue;
    int32_t kind = e.kind;
    // A picture kind already set on the entry wins; the name decides only for the others.
    if (kind != kEpubPng && kind != kEpubJpeg && kind != kEpubGif) kind = KindByName(e.name);
    if (kind == kEpubOther) continue;
    const int st = Epub_EmbedResource(buffer, e.name.c_str(), e.data, e.size, kind);
    if (st != 1) return st;
  }
  return 1;
}
