// Indexing a generated 30 MB DOCX package of 200 parts (a 500-page body,
// styles, numbering, headers, 150 pictures) and reading and parsing every
// part through Docx_GetPart, against the same parts located by name with
// minizip and parsed by pugixml directly, in the same run: ours may take at
// most 1.3 times as long (best of five, order alternating). Exits non-zero
// on a miss.
#include <pugixml.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "ZipFiles.h"
#include "vkkrn.h"

namespace docx_package_bench {

constexpr int kRuns = 5;
constexpr double kGoal = 1.3;

// Deflates one part at level 6 with zip64 fields enabled. The data is written in a single call
// whose length is an unsigned int, so a part has to stay below 4 GB.
void Add(zipFile zip, const std::string& name, const std::string& data) {
  zip_fileinfo info = {};
  zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1);
  zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
  zipCloseFileInZip(zip);
}

std::string Body() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
      "wordprocessingml/2006/main\"><w:body>";
  // A fixed seed and a plain modulo give the same body on every run: the standard defines the
  // output of mt19937 exactly.
  std::mt19937 random(7);
  // 500 pages of 30 paragraphs with 12 words each make 15,000 text paragraphs and 180,000 words,
  // plus 500 paragraphs that hold a page break.
  for (int page = 0; page < 500; ++page) {
    for (int p = 0; p < 30; ++p) {
      xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:b/>"
             "</w:rPr><w:t xml:space=\"preserve\">";
      for (int w = 0; w < 12; ++w) xml += "word" + std::to_string(random() % 1000) + " ";
      xml += "</w:t></w:r></w:p>";
    }
    xml += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
  }
  return xml + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

// Builds a part of count like items with ids 0 to count - 1. Root and item names must use the w
// prefix, the one prefix bound here.
std::string Repeated(const char* root, const char* item, int count) {
  std::string xml = std::string("<?xml version=\"1.0\"?><") + root + " xmlns:w=\"urn:w\">";
  for (int i = 0; i < count; ++i) xml += std::string("<") + item + " w:id=\"" + std::to_string(i) + "\"><w:name w:val=\"n" +
                                         std::to_string(i) + "\"/><w:rPr><w:sz w:val=\"24\"/></w:rPr></" + item + ">";
  return xml + "</" + root + ">";
}

// Returns the names in the order written; AnchorRun later looks the parts up by this list, while
// OurRun takes its names from the index it reads.
std::vector<std::string> WritePackage(const std::string& path) {
  std::vector<std::string> names;
  ZipFileFuncs* table = nullptr;
  zipFile zip = Zip_CreateInMemory(&table);
  // Adding the entry and recording its name in one step keeps the list and the archive in
  // agreement. The calls below add five fixed parts, one relationship part, 45 headers and 150
  // pictures: 201 entries.
  auto add = [&](const std::string& name, const std::string& data) {
    Add(zip, name, data);
    names.push_back(name);
  };
  add("[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
  add("_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>");
  add("word/document.xml", Body());
  add("word/styles.xml", Repeated("w:styles", "w:style", 3000));
  add("word/numbering.xml", Repeated("w:numbering", "w:abstractNum", 2000));
  // The 150 targets, relative to word/, match the media names written below, so both loops must
  // keep the same count.
  std::string rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"r\">";
  for (int i = 0; i < 150; ++i)
    rels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Target=\"media/image" + std::to_string(i) + ".png\"/>";
  add("word/_rels/document.xml.rels", rels + "</Relationships>");
  for (int i = 0; i < 45; ++i) add("word/header" + std::to_string(i) + ".xml", Repeated("w:hdr", "w:p", 200));
  std::mt19937 random(11);
  for (int i = 0; i < 150; ++i) {
    // The literal is the eight-byte PNG signature. The filling loop starts at 8 to preserve it,
    // and what follows is noise, not image data.
    std::string picture = "\x89PNG\r\n\x1a\n";
    picture.resize(200 * 1024);
    // Random bytes hardly compress, so 150 pictures of 204,800 bytes account for about 29.3 MB of
    // the file.
    for (size_t b = 8; b < picture.size(); ++b) picture[b] = static_cast<char>(random());
    add("word/media/image" + std::to_string(i) + ".png", picture);
  }
  // Closing writes the central directory, so it has to come before the bytes are taken.
  zipClose(zip, nullptr);
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  Zip_TakeMemoryResult(table, &bytes, &size);
  FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes, 1, size, out);
  std::fclose(out);
  // The buffer taken from the in-memory archive belongs to this function and is released with
  // free.
  free(bytes);
  std::printf("package: %zu parts, %.1f MB\n", names.size(), size / 1048576.0);
  return names;
}

// Ours: the index, then every part through the document's part cache.
size_t OurRun(const std::string& path) {
  VKRHANDLE handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument document;
  // The document is a plain zeroed record here, with just the three fields below set. Package
  // index and part cache belong to the context; the document merely points at them.
  std::memset(&document, 0, sizeof document);
  document.hostFile = handle;
  document.package = &context->package;
  document.sharedPartCache = &context->partCache;
  size_t loaded = 0;
  // If the index cannot be read, loaded stays 0, which then differs from any non-zero anchor
  // count.
  if (DocxUnZip_ReadDirectory(handle, &context->package, nullptr, nullptr) == 1)
    for (int32_t i = 0; i < context->package.count; ++i)
      if (DocxXmlPart* part = Docx_GetPart(&document, context->package.names[i]))
        loaded += part->loadStatus == kDocxPartLoaded;
  // Teardown order matters: the kept package is closed while its file handle is still open, then
  // the context goes, and the handle is closed last.
  DocxUnZip_CloseKept(&document.openPackage);
  DocxLoadContext::Release(context);
  V_RedirectedClose(handle);
  return loaded;
}

// The anchor: minizip locating each part by name, pugixml parsing it.
size_t AnchorRun(const std::string& path, const std::vector<std::string>& names) {
  unzFile zip = unzOpen64(path.c_str());
  size_t loaded = 0;
  for (const std::string& name : names) {
    // The last argument asks for case-sensitive names. minizip searches the central directory
    // entry by entry, so this lookup is part of what the anchor pays for each part. A part that is
    // not found is left out of the count.
    if (unzLocateFile(zip, name.c_str(), 1) != UNZ_OK) continue;
    unz_file_info64 info;
    unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (unzOpenCurrentFile(zip) != UNZ_OK) continue;
    // The spare byte keeps the request non-zero for an empty part; it is not a terminator, and the
    // parser is given the exact size.
    char* buffer = static_cast<char*>(malloc(info.uncompressed_size + 1));
    unzReadCurrentFile(zip, buffer, static_cast<unsigned>(info.uncompressed_size));
    unzCloseCurrentFile(zip);
    pugi::xml_document document;
    // The parse result converts to true when parsing succeeded. Pictures pass through the parser
    // too, as on our side, and naming the encoding skips its detection.
    loaded += static_cast<bool>(document.load_buffer_inplace(buffer, info.uncompressed_size,
                                                             pugi::parse_default | pugi::parse_ws_pcdata_single,
                                                             pugi::encoding_utf8));
    // In-place parsing leaves the buffer with the caller, and the tree's strings point into it, so
    // it is freed after the result has been counted and the tree is not read again.
    free(buffer);
  }
  unzClose(zip);
  return loaded;
}

}  // namespace docx_package_bench

int main() {
  using namespace docx_package_bench;
  // The process id keeps two benches running at once from writing the same file.
  const std::string path = "/tmp/bench_docx_package_" + std::to_string(getpid()) + ".docx";
  const std::vector<std::string> names = WritePackage(path);
  std::vector<double> ours, theirs;
  size_t ourParts = 0, theirParts = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto timeOurs = [&] { ours.push_back(vkbench::Best(1, [&] { ourParts = OurRun(path); })); };
    auto timeTheirs = [&] { theirs.push_back(vkbench::Best(1, [&] { theirParts = AnchorRun(path, names); })); };
    // Five runs start with ours in rounds 0, 2 and 4 and with the anchor in 1 and 3, so neither
    // side always finds the file cache warmed by the other.
    if (run % 2 == 0) {
      timeOurs();
      timeTheirs();
    } else {
      timeTheirs();
      timeOurs();
    }
  }
  std::remove(path.c_str());
  const double bestOurs = *std::min_element(ours.begin(), ours.end());
  const double bestTheirs = *std::min_element(theirs.begin(), theirs.end());
  const double ratio = bestOurs / bestTheirs;
  std::printf("  ours:   DocxUnZip_ReadDirectory + Docx_GetPart of every part (%zu parsed)\n", ourParts);
  std::printf("  anchor: unzLocateFile + unzReadCurrentFile + pugixml load_buffer_inplace (%zu parsed)\n", theirParts);
  std::printf("  best of %d: ours %.1f ms, anchor %.1f ms, ratio %.2f (goal <= %.1f)\n", kRuns, bestOurs * 1e3,
              bestTheirs * 1e3, ratio, kGoal);
  // Speed alone does not pass: the last round's two part counts must agree as well.
  return ourParts == theirParts && ratio <= kGoal ? 0 : 1;
}
