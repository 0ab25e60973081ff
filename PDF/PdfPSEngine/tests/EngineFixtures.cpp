/*
 * Makes the inputs of the engine tests and gives them independent pictures and numbers to judge
 * the engine by. A Python script fills a shared fixture folder once per process, and the path
 * helpers build on that folder. The render helpers run mutool or pdftoppm as outside programs and
 * read the result back as RGB; pictures of shared fixtures are kept beside the folder and reused,
 * others go through a scratch file. The comparison functions then turn two images or byte buffers
 * into one number, and the counters give a test a snapshot to compare before and after.
 */
#include "EngineFixtures.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "vkkrn_memory.h"
#include "VkFixtureCache.h"

namespace engine_fixtures {

std::string RunFixtureScript(const char* scriptVar, const char* dirVar, const std::vector<std::string>& reads) {
  const char* script = getenv(scriptVar);
  const char* out = getenv(dirVar);
  // Both variables must be set. The empty result ends up in the ASSERT of
  // EngineFixtureTest::SetUp, so a missing setting fails the test instead of running it without
  // files.
  if (!script || !out) return std::string();
  // These scripts drive independent tools only: their output is shared by
  // both build trees, in a folder keyed by the script's bytes.
  const std::string name = std::string(out).substr(std::string(out).find_last_of('/') + 1);
  // The script is the first input, so a change to it gives another folder just as a change to a
  // file it reads does.
  std::vector<std::string> inputs{script};
  inputs.insert(inputs.end(), reads.begin(), reads.end());
  const std::string dir = pdf_fixtures::SharedFixtureDir(inputs, name);
  // The log lies next to the folder, not in it, so it is never taken for a fixture. The single
  // quotes keep paths with spaces whole.
  const std::string cmd = "/usr/bin/python3 '" + std::string(script) + "' '" + dir + "' >'" + dir + ".log' 2>&1";
  return vk_fixture_cache::MakeOnceByCommand(dir, "made", cmd) ? dir : std::string();
}

const std::string& EngineFixtureDir() {
  static std::string dir;
  static std::once_flag once;
  // A failed run is remembered too: dir stays empty and the script is not tried again in this
  // process.
  std::call_once(once, [] { dir = RunFixtureScript("VK_PDF_ENGINE_FIXTURE_SCRIPT", "VK_PDF_ENGINE_FIXTURE_DIR"); });
  return dir;
}

std::string EnginePath(const std::string& name) { return EngineFixtureDir() + "/" + name; }

// Collects standard output only; a command that should report its errors here has to redirect them
// itself. The exit status is dropped, so an empty string can mean no output, a failed command or a
// pipe that did not open.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

PdfEngineFileObject* FileFor(const std::string& name) { return V_PdfFileCreateFromPath(EnginePath(name).c_str()); }

int32_t ScriptedPassword(char** text, void* user) {
  auto* script = static_cast<PasswordScript*>(user);
  // Asked more often than the list allows, the callback answers 99. A test sees that as an
  // unexpected status instead of a read past the answers.
  if (script->calls >= script->answers.size()) return 99;
  const auto& answer = script->answers[script->calls++];
  // The text is copied into the script object because the caller receives a pointer to it after
  // this function returns. It stays valid until the next answer overwrites it.
  script->storage = answer.first;
  *text = script->storage.data();
  return answer.second;
}

std::vector<uint8_t> PixelBytes(void* block, int width, int height) {
  // Rows are taken as tightly packed: 10 x 4 pixels make 120 bytes. If the block cannot be
  // accessed the result keeps this size and stays all zero.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 3);
  void* window = nullptr;
  uint64_t available = 0;
  if (!out.empty() && V_PdfHugeMemoryAccess(block, &window, 0, out.size(), &available) == 1)
    memcpy(out.data(), window, out.size());
  return out;
}

namespace {

bool ReadRgb(const std::string& file, RgbImage* image) {
  pdf_fixtures::NetpbmImage pnm;
  // Grey or four-channel pictures are refused, since the later loops step three bytes per pixel.
  // The caller's image is left as it was.
  if (!pdf_fixtures::ReadNetpbm(file, &pnm) || pnm.n != 3) return false;
  image->w = pnm.w;
  image->h = pnm.h;
  image->rgb = std::move(pnm.samples);
  return true;
}

// Test code is built unoptimised: the pixel loops run over plain pointers,
// adding in the same order as a straightforward loop would.
std::vector<double> BlurredGrey(const RgbImage& im) {
  const int w = im.w, h = im.h;
  std::vector<double> grey(static_cast<size_t>(w) * h), out(grey.size());
  const uint8_t* rgb = im.rgb.data();
  double* g = grey.data();
  for (double *p = g, *end = g + grey.size(); p != end; ++p, rgb += 3)
    *p = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  double* o = out.data();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Inner pixels have all nine neighbours, so they skip the bounds tests of the general loop
      // below.
      if (x > 0 && y > 0 && x < w - 1 && y < h - 1) {
        // r0 points at the upper left neighbour; r1 and r2 are the same column one and two rows
        // down.
        const double* r0 = g + static_cast<size_t>(y - 1) * w + (x - 1);
        const double* r1 = r0 + w;
        const double* r2 = r1 + w;
        o[static_cast<size_t>(y) * w + x] = (r0[0] + r0[1] + r0[2] + r1[0] + r1[1] + r1[2] + r2[0] + r2[1] + r2[2]) / 9;
        continue;
      }
      double sum = 0;
      // Border pixels divide by the neighbours that exist: 4 in a corner, 6 along an edge.
      // Dividing by 9 would darken the rim.
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          sum += g[static_cast<size_t>(yy) * w + xx];
          ++n;
        }
      o[static_cast<size_t>(y) * w + x] = sum / n;
    }
  return out;
}

}  // namespace

namespace {

// Where the picture of a shared engine fixture page is kept, or "" for files
// of other folders and large pictures: the fixtures are the script's alone
// (stamped, in a folder keyed by the script), so what mutool and pdftoppm
// draw of them depends on nothing of ours and both build trees draw it once.
std::string KeptPicture(const std::string& file, const std::string& tool, int page, int dpi) {
  const std::string& dir = EngineFixtureDir();
  // The slash belongs to the comparison: with a folder /t/engine, a file in /t/engine2 must not
  // match.
  if (dir.empty() || dpi > 150 || file.compare(0, dir.size() + 1, dir + "/") != 0) return std::string();
  const std::string name = file.substr(dir.size() + 1);
  if (name.find('/') != std::string::npos) return std::string();
  // Everything that changes the picture is in the name, as in report.pdf-mutool-1-96 for page 1 at
  // 96 dpi.
  return dir + "-drawn/" + name + "-" + tool + "-" + std::to_string(page) + "-" + std::to_string(dpi);
}

// Draws into kept + ".pnm" through draw(path), written aside and renamed so
// a program beside this one reads whole files; true with the picture read.
template <typename Draw>
bool DrawKept(const std::string& kept, RgbImage* image, Draw draw) {
  if (ReadRgb(kept + ".pnm", image)) return true;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(kept).parent_path(), ignored);
  // The process id keeps two programs that draw the same page at once from writing to one file.
  const std::string aside = kept + "." + std::to_string(getpid());
  // The picture is read before it is renamed, so a broken drawing is not kept. A failed rename
  // does no harm to this call, as the pixels are already in memory.
  if (!draw(aside) || !ReadRgb(aside + ".pnm", image)) return false;
  std::filesystem::rename(aside + ".pnm", kept + ".pnm", ignored);
  return true;
}

}  // namespace

bool MutoolRgb(const std::string& file, int page, int dpi, RgbImage* image, const std::string& password) {
  std::string options = "-r " + std::to_string(dpi) + " -c rgb -F pnm";
  if (!password.empty()) options += " -p '" + password + "'";
  auto draw = [&](const std::string& stem) { return pdf_fixtures::MutoolDraw(file, page, options, stem + ".pnm"); };
  // The kept name says nothing of a password, so renders with one go to the scratch folder.
  const std::string kept = password.empty() ? KeptPicture(file, "mutool", page, dpi) : std::string();
  if (!kept.empty()) return DrawKept(kept, image, draw);
  const std::string out = pdf_fixtures::ScratchDir() + "/mutool-" + std::to_string(page) + "-" +
                          std::to_string(dpi) + "-" + std::to_string(getpid());
  return draw(out) && ReadRgb(out + ".pnm", image);
}

bool PdftoppmRgb(const std::string& file, int page, int dpi, RgbImage* image) {
  auto draw = [&](const std::string& stem) {
    // First and last page are the same, and -singlefile stops pdftoppm from adding a page number
    // to the stem.
    const std::string cmd = "pdftoppm -cropbox -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                            std::to_string(page) + " -singlefile '" + file + "' '" + stem + "' >/dev/null 2>&1";
    // pdftoppm names its picture STEM.ppm.
    return pdf_fixtures::RunCommand(cmd) == 0 && rename((stem + ".ppm").c_str(), (stem + ".pnm").c_str()) == 0;
  };
  const std::string kept = KeptPicture(file, "pdftoppm", page, dpi);
  if (!kept.empty()) return DrawKept(kept, image, draw);
  const std::string out = pdf_fixtures::ScratchDir() + "/ppm-" + std::to_string(page) + "-" + std::to_string(dpi) +
                          "-" + std::to_string(getpid());
  return draw(out) && ReadRgb(out + ".pnm", image);
}

double BlurredSsim(const RgbImage& a, const RgbImage& b) {
  // The images may differ by a row or column through rounding; only the common area is compared,
  // and each image keeps its own row length below.
  const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
  if (w < 8 || h < 8) return 0;
  const std::vector<double> ga = BlurredGrey(a), gb = BlurredGrey(b);
  // The usual SSIM constants for 8-bit samples, (0.01 * 255)^2 and (0.03 * 255)^2. They keep the
  // quotient defined for flat or black windows.
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  int windows = 0;
  const double* pa = ga.data();
  const double* pb = gb.data();
  // Windows do not overlap, and a remainder under 8 pixels is left out: at width 20 they start at
  // 0 and 8, and columns 16 to 19 do not count.
  for (int y0 = 0; y0 + 8 <= h; y0 += 8)
    for (int x0 = 0; x0 + 8 <= w; x0 += 8) {
      double ma = 0, mb = 0;
      for (int y = y0; y < y0 + 8; ++y) {
        const double* ra = pa + static_cast<size_t>(y) * a.w + x0;
        const double* rb = pb + static_cast<size_t>(y) * b.w + x0;
        for (int x = 0; x < 8; ++x) {
          ma += ra[x];
          mb += rb[x];
        }
      }
      ma /= 64;
      mb /= 64;
      double va = 0, vb = 0, cov = 0;
      for (int y = y0; y < y0 + 8; ++y) {
        const double* ra = pa + static_cast<size_t>(y) * a.w + x0;
        const double* rb = pb + static_cast<size_t>(y) * b.w + x0;
        for (int x = 0; x < 8; ++x) {
          const double da = ra[x] - ma, db = rb[x] - mb;
          va += da * da;
          vb += db * db;
          cov += da * db;
        }
      }
      // Sample variance: 64 pixels less one.
      va /= 63;
      vb /= 63;
      cov /= 63;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  // Both sides are at least 8 here, so there is at least one window to divide by.
  return total / windows;
}

size_t SamplesOff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
  // Buffers of different size count as wholly different, so the result cannot pass for a match.
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  // Test code is built unoptimised: equal images (the common case) go
  // through the C library's compare, the rest through plain pointers.
  if (a.empty() || memcmp(a.data(), b.data(), a.size()) == 0) return 0;
  size_t off = 0;
  const uint8_t* pa = a.data();
  const uint8_t* pb = b.data();
  for (const uint8_t* end = pa + a.size(); pa != end; ++pa, ++pb) {
    const int d = int(*pa) - int(*pb);
    // The bound itself is allowed: with tolerance 2, 10 against 12 passes and 10 against 13
    // counts.
    off += d > tolerance || -d > tolerance;
  }
  return off;
}

LeakCounts Counts() {
  // The values are matched to the fields of LeakCounts by position, so this order must follow the
  // struct.
  return {V_GetMemoryBlockCount(), V_ResourceCount(0), V_PdfHugeMemoryLiveBlocks(), V_PdfFileFreedCount()};
}

}  // namespace engine_fixtures
