#include "FilterRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "vkstatus.h"

namespace vkfil {
namespace {

std::mutex g_registryLock;

std::vector<std::string> SplitExtensions(const char* list) {
  std::vector<std::string> out;
  if (!list) return out;
  std::string cur;
  for (const char* p = list;; ++p) {
    if (*p == ';' || *p == 0) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
      if (!*p) break;
    } else {
      cur.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    }
  }
  return out;
}

bool Contains(const std::vector<uint8_t>& hay, const std::string& needle, bool wide) {
  std::vector<uint8_t> n;
  for (char c : needle) {
    n.push_back(static_cast<uint8_t>(c));
    if (wide) n.push_back(0);
  }
  return !n.empty() && std::search(hay.begin(), hay.end(), n.begin(), n.end()) != hay.end();
}

bool MagicAt(const std::vector<uint8_t>& magic, uint32_t offset, const std::vector<uint8_t>& head) {
  if (magic.empty() || head.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), head.begin() + offset);
}

bool MagicMatches(const FilterEntry& e, const std::vector<uint8_t>& head) {
  if (MagicAt(e.magic, e.magicOffset, head)) return true;
  for (const std::vector<uint8_t>& m : e.otherMagics)
    if (MagicAt(m, e.magicOffset, head)) return true;
  return false;
}

bool MarkersMatch(const FilterEntry& e, const FileSample& s) {
  for (const std::string& m : e.markers) {
    if (Contains(s.head, m, e.wideMarkers) || Contains(s.tail, m, e.wideMarkers) ||
        Contains(s.whole, m, e.wideMarkers))
      return true;
  }
  return e.markers.empty();
}

struct Builtin {
  const char* library;
  int32_t concurrency;
  const char* extensions;
  const char* magic;
  uint32_t magicLength;
  uint32_t magicOffset;
  std::vector<int32_t> formats;
  std::vector<std::string> markers;
  bool wide;
  std::vector<std::string> otherMagics = {};
  bool (*looksLike)(const std::vector<uint8_t>&) = nullptr;
};

// HP-GL/2 plots have no magic: a plot is a run of known two-letter commands
// with numeric parameters from its first byte. Plain text fails at its first
// word that is not one, so at least a handful must parse and a ';' appear.
bool LooksLikePrintJob(const std::vector<uint8_t>& head) {
  static const char kCommands[] =
      "AAACADARATBPBRBZCFCICOCPDFDIDRDTDVEAEPERESEWFIFNFPFTINIPIRIWLALBLOLTMCNPPAPCPDPEPGPMPRPSPUPWRARORRRT"
      "SASCSDSISLSMSPSRSSSVTDTRULWGWU";
  const size_t n = head.size();
  size_t i = 0;
  auto blank = [&](uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';' || c == 0x0C; };
  while (i < n && blank(head[i])) ++i;
  if (i + 1 < n && head[i] == 0x1B) {
    // A PCL job's reset or universal exit, or a switch into HP-GL/2.
    if (head[i + 1] == 'E' || (n - i >= 9 && std::memcmp(&head[i + 1], "%-12345X", 8) == 0)) return true;
    size_t j = i + 2;
    if (head[i + 1] != '%') return false;
    if (j < n && (head[j] == '-' || head[j] == '+')) ++j;
    while (j < n && std::isdigit(head[j])) ++j;
    if (j >= n || head[j] != 'B') return false;
    i = j + 1;
  }
  int commands = 0, separators = 0;
  const size_t limit = std::min<size_t>(n, 2048);
  while (commands < 24) {
    while (i < limit && blank(head[i])) separators += head[i++] == ';';
    if (i >= limit) break;
    if (i + 1 >= limit) break;
    const char a = static_cast<char>(head[i]), b = static_cast<char>(head[i + 1]);
    bool known = false;
    for (size_t k = 0; kCommands[k]; k += 2) known = known || (kCommands[k] == a && kCommands[k + 1] == b);
    if (!known) return false;
    i += 2;
    ++commands;
    if ((a == 'L' && b == 'B') || (a == 'P' && b == 'E')) {
      const uint8_t end = a == 'L' ? 0x03 : ';';
      const size_t stop = std::min(limit, i + 512);
      while (i < stop && head[i] != end) ++i;
      if (i >= stop) break;
      ++i;
    } else if ((a == 'D' && b == 'T') || (a == 'S' && b == 'M')) {
      if (i < limit && head[i] != ';') ++i;
    } else {
      while (i < limit && (std::isdigit(head[i]) || std::strchr(".,+- \t\r\n", head[i]) != nullptr)) ++i;
      if (i < limit && !blank(head[i]) && !std::isupper(head[i]) && head[i] != 0x1B) return false;
    }
  }
  return commands >= 3 && separators >= 1;
}

}  // namespace

FilterRegistry& FilterRegistry::Instance() {
  static FilterRegistry registry;
  return registry;
}

FilterRegistry::FilterRegistry() {
  // The format plug-ins of the toolkit; their libraries arrive on their own
  // and are loaded on first use. Concurrency follows what each one locks.
  static const char kZip[] = "PK\x03\x04";
  static const char kOle[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  const Builtin builtins[] = {
      {"libvfdox.so", VK_CONCURRENT_PARALLEL, "docx;docm;dotx;dotm", kZip, 4, 0, {VK_FMT_DOCX}, {"word/"}, false},
      {"libvfxlx.so", VK_CONCURRENT_PARALLEL, "xlsx;xlsm;xltx;xltm;xlsb", kZip, 4, 0, {VK_FMT_XLSX, VK_FMT_XLSB}, {"xl/"}, false},
      {"libvfppx.so", VK_CONCURRENT_PARALLEL, "pptx;pptm;ppsx;potx", kZip, 4, 0, {VK_FMT_PPTX}, {"ppt/"}, false},
      {"libvfpub.so", VK_CONCURRENT_PER_FILE, "epub", kZip, 4, 0, {VK_FMT_EPUB}, {"application/epub+zip"}, false},
      {"libvfdoc.so", VK_CONCURRENT_PER_FILE, "doc;dot", kOle, 8, 0, {VK_FMT_DOC}, {"WordDocument"}, true},
      {"libvfxls.so", VK_CONCURRENT_PARALLEL, "xls;xlt", kOle, 8, 0, {VK_FMT_XLS}, {"Workbook", "Book"}, true},
      {"libvfppt.so", VK_CONCURRENT_PARALLEL, "ppt;pps;pot", kOle, 8, 0, {VK_FMT_PPT, VK_FMT_PPT_JPEG, VK_FMT_PPT_PNG}, {"PowerPoint Document"}, true},
      {"libvfpst.so", VK_CONCURRENT_PER_FILE, "pst;ost", "!BDN", 4, 0, {VK_FMT_PST, VK_FMT_MSG, VK_FMT_MIME}, {}, false},
      // The same plug-in reads single messages: MSG compound files by their
      // property streams, MIME text by name.
      {"libvfpst.so", VK_CONCURRENT_PER_FILE, "msg", kOle, 8, 0, {VK_FMT_MSG},
       {"__properties_version1.0", "__substg1.0_"}, true},
      {"libvfpst.so", VK_CONCURRENT_PER_FILE, "eml", nullptr, 0, 0, {VK_FMT_MIME}, {}, false},
      {"libvfrtf.so", VK_CONCURRENT_PARALLEL, "rtf", "{\\rtf", 5, 0, {VK_FMT_RTF, VK_FMT_RTF_BODY}, {}, false},
      {"libvfmob.so", VK_CONCURRENT_PER_FILE, "mobi;prc;azw", "BOOKMOBI", 8, 60, {VK_FMT_MOBI}, {}, false},
      {"libvfpdf.so", VK_CONCURRENT_PER_FILE, "pdf", "%PDF-", 5, 0, {VK_FMT_PDF}, {}, false},
      {"libvfhtm.so", VK_CONCURRENT_PER_FILE, "htm;html;xhtml", nullptr, 0, 0, {VK_FMT_HTML}, {}, false},
      {"libvfpcl.so", VK_CONCURRENT_PARALLEL, "pcl;pxl;plt;hpgl;hpg;hgl;hp;hp2;prn", nullptr, 0, 0, {VK_FMT_PCL, 137, 349}, {},
       false, {}, LooksLikePrintJob},
      {"libvfdxf.so", VK_CONCURRENT_GLOBAL, "dxf", nullptr, 0, 0, {58, 290}, {}, false},
      {"libvfafp.so", VK_CONCURRENT_PARALLEL, "afp;afpds", nullptr, 0, 0, {252, 340}, {}, false},
      {"libvfptk.so", VK_CONCURRENT_PARALLEL, "ptk", nullptr, 0, 0, {VK_FMT_PTK}, {}, false},
      // CMP and JPEG streams; the host decodes JPEG itself when this is absent.
      {"libvfcmp.so", VK_CONCURRENT_PARALLEL, "cmp", "\xFF\xD8\xFF", 3, 0,
       {5, 165, 138, VK_FMT_JPEG, VK_FMT_JPEG_420, VK_FMT_JPEG_422, 98, 101, 171, 172, 173, 182, 391, 392, 393}, {},
       false, {"VORK", "Vork"}},
      {"libvftxt.so", VK_CONCURRENT_PER_FILE, "txt;text;csv;log", nullptr, 0, 0, {VK_FMT_TEXT, VK_FMT_CSV}, {}, false},
  };
  for (const Builtin& b : builtins) {
    FilterEntry e;
    e.library = b.library;
    e.format = b.formats.front();
    e.kind = m_nextKind++;
    e.concurrency = b.concurrency;
    e.extensions = SplitExtensions(b.extensions);
    if (b.magic) e.magic.assign(b.magic, b.magic + b.magicLength);
    e.magicOffset = b.magicOffset;
    e.formats = b.formats;
    e.markers = b.markers;
    e.wideMarkers = b.wide;
    for (const std::string& m : b.otherMagics) e.otherMagics.emplace_back(m.begin(), m.end());
    e.looksLike = b.looksLike;
    m_entries.push_back(std::move(e));
  }
}

int FilterRegistry::Register(const FilterRegistration& reg) {
  if (reg.uStructSize != sizeof(FilterRegistration)) return VK_ERR_RECORD_SIZE;
  if (!reg.LibraryName || !*reg.LibraryName || reg.Format == 0) return VK_ERR_INVALID_PARAMETER;
  if (reg.Concurrency < VK_CONCURRENT_PARALLEL || reg.Concurrency > VK_CONCURRENT_GLOBAL) return VK_ERR_INVALID_PARAMETER;
  if ((reg.MagicLength && !reg.Magic) || reg.MagicLength > 64 || reg.MagicOffset > 4096) return VK_ERR_INVALID_PARAMETER;
  if (reg.ExtraFormatCount && !reg.ExtraFormats) return VK_ERR_INVALID_PARAMETER;
  FilterEntry e;
  e.library = reg.LibraryName;
  e.format = reg.Format;
  e.concurrency = reg.Concurrency;
  e.extensions = SplitExtensions(reg.Extensions);
  if (reg.MagicLength) e.magic.assign(reg.Magic, reg.Magic + reg.MagicLength);
  e.magicOffset = reg.MagicOffset;
  e.formats.push_back(reg.Format);
  for (uint32_t i = 0; i < reg.ExtraFormatCount; ++i) e.formats.push_back(reg.ExtraFormats[i]);
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (FilterEntry& old : m_entries) {
    if (old.library == e.library) {
      e.kind = reg.Kind > 0 ? reg.Kind : old.kind;
      old = std::move(e);
      return VK_SUCCESS;
    }
  }
  if (reg.Kind > 0) {
    for (const FilterEntry& old : m_entries)
      if (old.kind == reg.Kind) return VK_ERR_INVALID_PARAMETER;
    e.kind = reg.Kind;
  } else {
    e.kind = m_nextKind;
  }
  m_nextKind = std::max(m_nextKind, e.kind + 1);
  // Newest first: an application's registration wins over built-in guesses.
  m_entries.insert(m_entries.begin(), std::move(e));
  return VK_SUCCESS;
}

bool FilterRegistry::ByKind(int32_t kind, FilterEntry& out) const {
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (const FilterEntry& e : m_entries)
    if (e.kind == kind) return out = e, true;
  return false;
}

bool FilterRegistry::ByFormat(int32_t format, FilterEntry& out) const {
  std::lock_guard<std::mutex> lock(g_registryLock);
  for (const FilterEntry& e : m_entries)
    if (std::find(e.formats.begin(), e.formats.end(), format) != e.formats.end()) return out = e, true;
  return false;
}

bool FilterRegistry::Identify(const FileSample& sample, const std::string& extension, int32_t expected,
                              FilterEntry& out) const {
  if (expected > 0 && ByFormat(expected, out)) return true;
  std::lock_guard<std::mutex> lock(g_registryLock);
  // Content first: magic plus container markers, preferring a plug-in that
  // also claims the extension (a .xls and a .doc share one magic).
  const FilterEntry* byMagic = nullptr;
  for (const FilterEntry& e : m_entries) {
    if (!MagicMatches(e, sample.head) || !MarkersMatch(e, sample)) continue;
    const bool extensionToo =
        std::find(e.extensions.begin(), e.extensions.end(), extension) != e.extensions.end();
    if (extensionToo) return out = e, true;
    if (!byMagic) byMagic = &e;
  }
  if (byMagic) return out = *byMagic, true;
  // Formats without a magic go by extension only; a file whose bytes
  // belong to another magic format is not handed over by its name.
  for (const FilterEntry& e : m_entries) {
    if (!e.magic.empty() && !MagicMatches(e, sample.head)) continue;
    if (std::find(e.extensions.begin(), e.extensions.end(), extension) != e.extensions.end()) return out = e, true;
  }
  for (const FilterEntry& e : m_entries)
    if (e.looksLike && e.looksLike(sample.head)) return out = e, true;
  return false;
}

bool FilterRegistry::IsEncryptedPackage(const FileSample& sample) {
  static const uint8_t kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (sample.head.size() < 8 || !std::equal(kOle, kOle + 8, sample.head.begin())) return false;
  auto holds = [&](const char* name) {
    return Contains(sample.head, name, true) || Contains(sample.tail, name, true) || Contains(sample.whole, name, true);
  };
  return holds("EncryptionInfo") && holds("EncryptedPackage");
}

std::vector<FilterEntry> FilterRegistry::EncryptedPackageEntries(const std::string& extension) const {
  std::vector<FilterEntry> out;
  for (const int32_t format : {VK_FMT_DOCX, VK_FMT_XLSX, VK_FMT_PPTX}) {
    FilterEntry e;
    if (!ByFormat(format, e)) continue;
    const bool claims = std::find(e.extensions.begin(), e.extensions.end(), extension) != e.extensions.end();
    out.insert(claims ? out.begin() : out.end(), std::move(e));
  }
  return out;
}

std::string LowerExtension(const char* path) {
  if (!path) return {};
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  std::string ext = dot ? dot + 1 : "";
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace vkfil
