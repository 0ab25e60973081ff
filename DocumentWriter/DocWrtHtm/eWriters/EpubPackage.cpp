// EPUB 3 container: mimetype first and stored without extra fields, the
// container file, a package document whose manifest names every resource,
// a navigation document, and the page with its pictures, fonts and styles.
#include <minizip/zip.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "ApiUtils.h"
#include "DocWrt/ZipIo.h"
#include "EbookPackages.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

namespace {

// Builds an EPUB by adding entries one after another to a minizip archive. Epub_Write joins
// pictures and resources into one list, and both the manifest made by Package and the entry names
// come from PageRelative, so the two agree. Zip holds the archive handle, the entry time and the
// error flag shared with the I/O callbacks. A status of 1 lets the next entry go in; any other
// value skips the remaining ones, and the archive is still closed.
const char kMimetype[] = "application/epub+zip";

// The full-path must stay equal to the name under which Epub_Write adds the package document.
const char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" version=\"1.0\">\n"
    "<rootfiles>\n"
    "<rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
    "</rootfiles>\n"
    "</container>\n";

const char kStyle[] =
    "body {   background: white;   margin-left:2em;   margin-right:2em;}   body#titlepage {   text-align: "
    "center;}#canvas {position: relative;margin-left: auto;margin-right: auto;}.mcol {   -webkit-column-count: 2;   "
    "column-count: 2;   -webkit-column-gap: 1em;   column-gap: 1em;   -webkit-column-rule: thin solid black;   "
    "column-rule: thin solid black;   -webkit-column-fill: balance;   column-fill: balance;}body h2 {text-align: "
    "center;letter-spacing: 0.4em;} ";

// Makes text fit for XML content and double-quoted attributes. Characters below 0x20, tabs and
// line breaks included, are dropped: "A<B" followed by a tab becomes "A&lt;B".
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be dropped.
        if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
    }
  }
  return out;
}

// "<files directory name>/<file name>", as the page refers to the file.
std::string PageRelative(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return path;
  // The search for the folder's start begins just before the last separator. For
  // "/tmp/out_files/p1.png" cut is 14 and dir is 4, which gives "out_files/p1.png".
  size_t dir = path.find_last_of("/\\", cut - (cut > 0 ? 1 : 0));
  // With no earlier separator the folder starts at 0. A path such as "/p1.png" finds the same
  // separator twice (dir equals cut) and gets an empty folder name.
  std::string folder = path.substr(dir == std::string::npos || dir >= cut ? 0 : dir + 1,
                                   cut - (dir == std::string::npos || dir >= cut ? 0 : dir + 1));
  return folder + "/" + path.substr(cut + 1);
}

// Chooses the manifest's media type from the last extension alone; the file is not opened. A name
// without an extension, or with one not listed, becomes application/octet-stream.
const char* MediaType(const std::string& name) {
  std::string ext;
  size_t dot = name.find_last_of('.');
  // Setting bit 0x20 lowers ASCII letters and leaves digits alone, so "WOFF2" compares as "woff2".
  if (dot != std::string::npos)
    for (char c : name.substr(dot + 1)) ext.push_back(static_cast<char>(c | 0x20));
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "css") return "text/css";
  if (ext == "woff") return "font/woff";
  if (ext == "woff2") return "font/woff2";
  if (ext == "ttf") return "font/ttf";
  return "application/octet-stream";
}

// Reading systems and libraries key books by their identifier: each book
// gets its own, a random (version 4) UUID.
std::string NewBookIdentifier() {
  std::random_device source;
  uint8_t b[16];
  // Four draws of 32 bits fill the 16 bytes.
  for (size_t i = 0; i < sizeof b; i += 4) {
    const uint32_t r = source();
    std::memcpy(b + i, &r, 4);
  }
  // The high half of byte 6 becomes the version digit 4, so 0xAB turns into 0x4B. The next line
  // sets the top two bits of byte 8 to the variant 10, so 0xFF turns into 0xBF.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  // The text takes 9 characters of prefix, 36 of UUID and the closing zero, 46 in all.
  char text[48];
  std::snprintf(text, sizeof text,
                "urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

// The time of writing as the package's modification date (UTC).
std::string ModifiedDate(std::time_t now) {
  std::tm utc;
  gmtime_r(&now, &utc);
  char text[32];
  // The Z in the format is a literal that states UTC, so the fields must come from gmtime_r and
  // not from local time.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Owns the archive handle, and the destructor closes it if an exception leaves Epub_Write early.
// The I/O callbacks are set up with the address of io, so the object must stay where it is while
// the archive is open.
struct Zip {
  zipFile zip = nullptr;
  ZipIoStatus io;  // a failed write, held until the entry ends
  std::tm written{};  // entry time: the time of writing, local as zip keeps it
  ~Zip() {
    if (zip) zipClose(zip, nullptr);
  }
  int Add(const std::string& name, const void* data, size_t length) {
    // Entries are written without Zip64, whose absence limits sizes to 32 bits, and minizip takes
    // the length as an unsigned int.
    if (length >= 0xFFFFFFFFull) return VK_ERR_TEXT_TOO_LONG;
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    // std::tm counts years from 1900, so 125 becomes 2025. Months run from 0 in both structures
    // and need no shift.
    info.tmz_date.tm_year = static_cast<uInt>(written.tm_year + 1900);
    info.tmz_date.tm_mon = static_cast<uInt>(written.tm_mon);
    info.tmz_date.tm_mday = static_cast<uInt>(written.tm_mday);
    info.tmz_date.tm_hour = static_cast<uInt>(written.tm_hour);
    info.tmz_date.tm_min = static_cast<uInt>(written.tm_min);
    info.tmz_date.tm_sec = static_cast<uInt>(written.tm_sec);
    // Stored, and without the Zip64 extra field: reading systems expect
    // "mimetype" at a fixed offset with nothing between header and data.
    if (zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0, -MAX_WBITS,
                                DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0) != ZIP_OK)
      return 0;
    // This local hides the member of the same name, the entry time, which has already been copied
    // above.
    int written = zipWriteInFileInZip(zip, data, static_cast<unsigned>(length));
    // The entry is closed even after a failed write, and io.error is read only after that, because
    // closing can flush data too.
    int closed = zipCloseFileInZip(zip);
    return written == ZIP_OK && closed == ZIP_OK && !io.error ? 1 : 0;
  }
  int AddText(const std::string& name, const std::string& text) { return Add(name, text.data(), text.size()); }
  // Reads the whole file and adds it as one entry. A read error is returned as it is; otherwise
  // the result is that of Add. The buffer is freed whether or not Add succeeded.
  int AddFile(const std::string& name, const std::string& path) {
    uint8_t* data = nullptr;
    uint64_t size = 0;
    int st = ApiUtils_ReadWholeFileEx(path.c_str(), &data, &size);
    if (st != VK_SUCCESS) return st;
    st = Add(name, data, static_cast<size_t>(size));
    V_LocalFree(data, VK_SRC);
    return st;
  }
};

bool Contains(const std::string& path, const char* needle) {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  // A page that cannot be read counts as having no match here; AddFile reads the same file later
  // and returns the error.
  if (ApiUtils_ReadWholeFileEx(path.c_str(), &data, &size) != VK_SUCCESS) return false;
  bool found = std::strstr(reinterpret_cast<const char*>(data), needle) != nullptr;
  V_LocalFree(data, VK_SRC);
  return found;
}

// Title and file names are escaped here. The identifier and the date go in as they are, since
// NewBookIdentifier and ModifiedDate produce no characters special to XML.
std::string Package(const std::string& title, const std::string& identifier, const std::string& modified,
                    const std::vector<std::string>& files, bool svg, bool script) {
  std::string p =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<package version=\"3.0\" xml:lang=\"en\" unique-identifier=\"uid\" xmlns=\"http://www.idpf.org/2007/opf\" "
      "prefix=\"cc: http://creativecommons.org/ns#\">\n"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:title id=\"title\">" +
      Escape(title) + "</dc:title>\n<dc:identifier id=\"uid\">" + identifier +
      "</dc:identifier>\n"
      "<dc:language>en</dc:language>\n"
      "<dc:description>this file was written by Vorksuite</dc:description>\n"
      "<dc:contributor id=\"contrib1\">quenstrel</dc:contributor>\n"
      "<meta refines=\"#contrib1\" property=\"role\" scheme=\"marc:relators\">mrk</meta>\n"
      "<meta property=\"dcterms:modified\">" + modified + "</meta>\n"
      "</metadata>\n<manifest>\n"
      "<item id=\"css\" href=\"style.css\" media-type=\"text/css\"/>\n"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "<item id=\"pages\" media-type=\"application/xhtml+xml\" href=\"pages.xhtml\"";
  // EPUB 3 wants pages with SVG or scripts declared. Both flags give "svg scripted"; with neither,
  // the attribute is left out.
  std::string properties = std::string(svg ? "svg" : "") + (svg && script ? " " : "") + (script ? "scripted" : "");
  if (!properties.empty()) p += " properties=\"" + properties + "\"";
  p += "/>\n";
  char id[32];
  for (size_t i = 0; i < files.size(); ++i) {
    // Ids come from the position in the list, res0, res1 and so on, as a file name need not be a
    // valid or unique XML id.
    std::snprintf(id, sizeof id, "res%zu", i);
    p += std::string("<item id=\"") + id + "\" href=\"" + Escape(PageRelative(files[i])) + "\" media-type=\"" +
         MediaType(files[i]) + "\"/>\n";
  }
  p += "</manifest>\n<spine>\n<itemref idref=\"pages\"/>\n</spine>\n</package>\n";
  return p;
}

// The title serves as the document title and as the single entry of the contents list. The link is
// relative, so this file and pages.xhtml must share a folder.
std::string Navigation(const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\" "
         "xml:lang=\"en\">\n<head><title>" +
         Escape(title) +
         "</title></head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<ol>\n<li><a href=\"pages.xhtml\">" +
         Escape(title) + "</a></li>\n</ol>\n</nav>\n</body>\n</html>\n";
}

}  // namespace

int Epub_Write(const std::string& output, const std::string& pageFile, const std::vector<std::string>& images,
               const std::vector<std::string>& resources, const std::string& title) {
  if (output.empty() || pageFile.empty()) return VK_ERR_INVALID_PARAMETER;
  // An empty title would leave the navigation link without text.
  std::string name = title.empty() ? "EPUB document" : title;
  std::vector<std::string> files = images;
  files.insert(files.end(), resources.begin(), resources.end());
  int status = 1;
  {
    const std::time_t now = std::time(nullptr);
    Zip zip;
    // Must precede the first Add, which copies this time into the entry.
    localtime_r(&now, &zip.written);
    // Through the kernel's redirected files, as every output.
    zlib_filefunc64_def functions;
    ZipIo_InitFunctions(&functions, &zip.io);
    zip.zip = zipOpen2_64(output.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!zip.zip) return VK_ERR_FILE_CREATE;
    // The size without the terminating zero: the entry must hold exactly the 20 characters.
    status = zip.Add("mimetype", kMimetype, sizeof kMimetype - 1);
    if (status == 1) status = zip.AddText("META-INF/container.xml", kContainer);
    if (status == 1)
      status = zip.AddText("EPUB/package.opf", Package(name, NewBookIdentifier(), ModifiedDate(now), files,
                                                       Contains(pageFile, "<svg"), Contains(pageFile, "<script")));
    if (status == 1) status = zip.AddText("EPUB/style.css", kStyle);
    if (status == 1) status = zip.AddText("EPUB/nav.xhtml", Navigation(name));
    if (status == 1) status = zip.AddFile("EPUB/pages.xhtml", pageFile);
    for (size_t i = 0; status == 1 && i < files.size(); ++i)
      status = zip.AddFile("EPUB/" + PageRelative(files[i]), files[i]);
    // zipClose writes the archive's central directory, so its failure spoils the book even when
    // the entries went in. The handle is then cleared to keep the destructor from closing it
    // again.
    int closed = zipClose(zip.zip, nullptr);
    zip.zip = nullptr;
    if (status == 1 && closed != ZIP_OK) status = VK_ERR_FILE_WRITE;
  }
  // A package that misses entries is dropped by the save that owns it.
  if (status != 1) return status == 0 ? VK_ERR_FILE_WRITE : status;
  return 1;
}
