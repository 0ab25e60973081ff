// The package: META-INF/container.xml names the package document, whose
// manifest lists the chapters and resources and whose spine gives the
// reading order.
#include <cstring>
#include <unordered_map>

#include <pugixml.hpp>

#include "EpubBook.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// The entry's text: its data in memory mode, a fresh read in folder mode.
class EntryText {
 public:
  // Returns 1 or an error status. In memory mode text_ only borrows the entry's data, so the
  // package has to outlive this object; in folder mode the read hands back a buffer that owned_
  // keeps until the destructor frees it.
  int Load(const char* path, EpubPackage* package, const EpubEntry& entry) {
    if (package->storageMode != 1) {
      if (!entry.data) return VK_ERR_FORMAT;
      text_ = entry.data;
      size_ = entry.size;
      return 1;
    }
    const int64_t got = EpubZip_ReadEntry(path, entry.name.c_str(), &owned_, package);
    // A negative result is itself the error status. A length of zero passes as success here, and
    // the callers' load_buffer then refuses the empty text.
    if (got < 0) return static_cast<int>(got);
    text_ = owned_;
    size_ = static_cast<size_t>(got);
    return 1;
  }
  ~EntryText() {
    if (owned_) V_LocalFree(owned_, VK_SRC);
  }
  const uint8_t* text() const { return text_; }
  size_t size() const { return size_; }

 private:
  uint8_t* owned_ = nullptr;
  const uint8_t* text_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

// On success packagePath holds the package document's entry name, which Epub_ReadPackage needs
// next.
int Epub_ReadContainer(const char* path, EpubPackage* package, std::string* packagePath) {
  if (!package || !packagePath) return VK_ERR_INVALID_PARAMETER;
  if (package->entries.empty()) return VK_ERR_FORMAT;
  const EpubEntry* container = nullptr;
  for (const EpubEntry& e : package->entries) {
    // The loop does not stop at the container, because an encryption.xml listed after it must
    // still refuse the book.
    if (e.name == "META-INF/encryption.xml") return VK_ERR_NOT_AVAILABLE;
    if (!container && e.name == "META-INF/container.xml") container = &e;
  }
  if (!container) return VK_ERR_FORMAT;
  EntryText text;
  int status = text.Load(path, package, *container);
  if (status != 1) return status;
  pugi::xml_document doc;
  if (!doc.load_buffer(text.text(), text.size())) return VK_ERR_FORMAT;
  pugi::xml_node rootfile = doc.child("container").child("rootfiles").child("rootfile");
  // pugixml answers a missing child or attribute with a null object whose value reads as an empty
  // string, so a container without a rootfile fails this compare and needs no check of its own.
  // Only the first rootfile is looked at.
  if (std::strcmp(rootfile.attribute("media-type").value(), "application/oebps-package+xml") != 0)
    return VK_ERR_FORMAT;
  // A missing full-path reads as empty and passes here; Epub_ReadPackage turns the empty path
  // down. 259 characters and the terminating zero just fill 260 bytes.
  const char* full = rootfile.attribute("full-path").value();
  // Paths are built in 260-byte buffers downstream: refuse rather than cut.
  if (std::strlen(full) > 259) return VK_ERR_FILE_COPY;
  packagePath->assign(full);
  return 1;
}

// Gives the entry of a manifest item its kind, so "OEBPS/" and "dot.png" with image/png mark the
// entry "OEBPS/dot.png" as kEpubPng. A type not listed gives kEpubOther, and an item without a
// matching entry is no error.
int EpubPackage_SetKind(EpubPackage* package, const std::string& folder, const std::string& href,
                        const std::string& mediaType) {
  const std::string name = folder + href;
  int32_t kind = kEpubOther;
  if (mediaType == "application/x-font-ttf" || mediaType == "application/vnd.ms-opentype")
    kind = kEpubFont;
  else if (mediaType == "image/png")
    kind = kEpubPng;
  else if (mediaType == "image/jpeg" || mediaType == "image/jpg")
    kind = kEpubJpeg;
  else if (mediaType == "image/gif")
    kind = kEpubGif;
  else if (mediaType == "text/css")
    kind = kEpubCss;
  for (EpubEntry& e : package->entries)
    if (e.name == name) {
      e.kind = kind;
      break;
    }
  return 1;
}

// Needs the packagePath set by Epub_ReadContainer and a fresh book, since chapters are appended to
// its lists. After a failure the lists may be half filled, so the caller should drop the book.
int Epub_ReadPackage(const char* path, EpubPackage* package, EpubBook* book) {
  if (!package || !book) return VK_ERR_INVALID_PARAMETER;
  if (book->packagePath.empty()) return VK_ERR_FORMAT;
  const EpubEntry* entry = nullptr;
  for (const EpubEntry& e : package->entries)
    if (e.name == book->packagePath) {
      entry = &e;
      break;
    }
  if (!entry) return VK_ERR_FORMAT;
  // The slash stays in the folder because hrefs are appended directly: "OEBPS/content.opf" gives
  // "OEBPS/", and "content.opf" gives an empty folder.
  const size_t slash = book->packagePath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : book->packagePath.substr(0, slash + 1);
  EntryText text;
  int status = text.Load(path, package, *entry);
  if (status != 1) return status;
  pugi::xml_document doc;
  if (!doc.load_buffer(text.text(), text.size())) return VK_ERR_FORMAT;
  pugi::xml_node root = doc.child("package");
  if (!root) return VK_ERR_FORMAT;
  try {
    for (pugi::xml_node part = root.first_child(); part; part = part.next_sibling()) {
      if (std::strcmp(part.name(), "manifest") == 0) {
        for (pugi::xml_node item = part.first_child(); item; item = item.next_sibling()) {
          if (item.type() != pugi::node_element) continue;
          const std::string href = item.attribute("href").value();
          const std::string type = item.attribute("media-type").value();
          if (type == "application/x-dtbncx+xml") continue;
          if (type == "application/xhtml+xml") {
            if (static_cast<int32_t>(book->chapterPaths.size()) >= kEpubMaxChapters) return VK_ERR_FORMAT;
            // chapterPaths and chapterIds grow together, so one index names the same chapter in
            // both and later in spineOrder.
            book->chapterPaths.push_back(folder + href);
            book->chapterIds.push_back(item.attribute("id").value());
          } else if (package->storageMode != 1) {
            status = EpubPackage_SetKind(package, folder, href, type);
            if (status != 1) return status;
          }
        }
        // -1 marks a chapter that the spine has not placed.
        book->spineOrder.assign(book->chapterPaths.size(), -1);
      } else if (std::strcmp(part.name(), "spine") == 0) {
        // First chapter of each id, found without a walk of the manifest.
        std::unordered_map<std::string, size_t> byId;
        for (size_t i = 0; i < book->chapterIds.size(); ++i) byId.emplace(book->chapterIds[i], i);
        if (book->spineOrder.size() != book->chapterPaths.size())
          book->spineOrder.assign(book->chapterPaths.size(), -1);
        int32_t position = 0;
        const int32_t count = static_cast<int32_t>(book->chapterPaths.size());
        for (pugi::xml_node ref = part.first_child(); ref && position <= count; ref = ref.next_sibling()) {
          auto it = byId.find(ref.attribute("idref").value());
          if (it == byId.end()) continue;
          // spineOrder is indexed by manifest chapter and holds its reading position from 0.
          // Chapters a, b, c with the spine c, a, b give 1, 2, 0. A reference to an unknown id was
          // skipped above and uses up no position.
          book->spineOrder[it->second] = position++;
        }
        book->spineCount = position;
      }
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}
