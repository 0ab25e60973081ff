// Reading a 50,000-entity ezdxf-made AC1024 drawing into a vector drawing
// against ezdxf.readfile of the same file, both timed in-process (best of
// three), side by side in one run. Goal: at most 0.1x ezdxf's time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "dxf.h"
#include "vkkrn_io.h"

namespace {

// Has a script write the DXF file, reads it three times in this process and keeps the shortest
// time, then runs the same script in a child process to time ezdxf. Each read starts with a fresh
// drawing and reader, and only the ReadDrawing call is on the clock; opening, counting objects and
// freeing are not. A failed read comes back as -1, which main turns into exit code 1, while a
// missed goal gives 2.
double ReadOnceMs(const std::string& path, int* objects) {
  VecDrawing d;
  std::memset(&d, 0, sizeof(d));
  V_VecInit(&d);
  vfdxf::DxfReader reader;
  vfdxf::InitReader(&reader);
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  const auto started = vkbench::Clock::now();
  const int status = vfdxf::ReadDrawing(&reader, &d, file);
  const double ms = vkbench::Seconds(started) * 1000;
  vfdxf::ReleaseReader(&reader);
  V_RedirectedClose(file);
  *objects = 0;
  // The callback only increments, through the user pointer, so the count has to be zeroed
  // beforehand.
  V_VecEnumObjects(&d, [](VecDrawing*, VecObject*, void* n) { ++*static_cast<int*>(n); return 1; }, objects, 0);
  V_VecFree(&d);
  return status == 1 ? ms : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/dxf_read_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string script = std::string(VK_SOURCE_ROOT) + "/bench/dxf_read/make_bench_dxf.py";
  const std::string path = std::string(dir) + "/bench.dxf";
  if (std::system(("/usr/bin/python3 " + script + " " + path).c_str()) != 0) {
    std::printf("input not made (python3-ezdxf)\n");
    return 1;
  }
  double ours = 1e9;
  int objects = 0;
  for (int round = 0; round < 3; ++round) {
    const double ms = ReadOnceMs(path, &objects);
    if (ms < 0) {
      std::printf("read failed\n");
      return 1;
    }
    ours = std::min(ours, ms);
  }
  const vkbench::ChildResult anchor = vkbench::RunChild("/usr/bin/python3 " + script + " --time " + path);
  if (!anchor.ok) {
    std::printf("ezdxf run failed\n%s", anchor.output.c_str());
    return 1;
  }
  // atof gives 0 for output that doesn't start with a number; the ratio is then infinite and the
  // goal counts as missed.
  const double ezdxfMs = std::atof(anchor.output.c_str());
  const double ratio = ours / ezdxfMs;
  std::printf("dxf_read: ours %.1f ms (%d objects), ezdxf.readfile %.1f ms, ratio %.3f (goal <= 0.1)\n", ours, objects,
              ezdxfMs, ratio);
  std::system(("rm -rf " + std::string(dir)).c_str());
  return ratio <= 0.1 ? 0 : 2;
}
