// Saving the drawing read from the 50,000-entity ezdxf-made file as AC1012
// (the whole text and the file) against ezdxf's doc.saveas of the same file
// read by ezdxf, both timed in-process (best of three), side by side in one
// run. Goal: at most 0.1x ezdxf's time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "dxf.h"
#include "vkfil.h"
#include "vkkrn_io.h"

int main() {
  char dir[] = "/tmp/dxf_write_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string make = std::string(VK_SOURCE_ROOT) + "/bench/dxf_read/make_bench_dxf.py";
  const std::string timer = std::string(VK_SOURCE_ROOT) + "/bench/dxf_write/time_ezdxf_save.py";
  const std::string input = std::string(dir) + "/bench.dxf", output = std::string(dir) + "/out.dxf";
  if (std::system(("/usr/bin/python3 " + make + " " + input).c_str()) != 0) {
    std::printf("input not made (python3-ezdxf)\n");
    return 1;
  }
  VecDrawing d;
  std::memset(&d, 0, sizeof(d));
  V_VecInit(&d);
  vfdxf::DxfReader reader;
  vfdxf::InitReader(&reader);
  const VKRHANDLE file = V_RedirectedOpenA(input.c_str(), 0, 256);
  const int read = vfdxf::ReadDrawing(&reader, &d, file);
  vfdxf::ReleaseReader(&reader);
  V_RedirectedClose(file);
  if (read != 1) {
    std::printf("read failed\n");
    return 1;
  }
  FilterSaveRecord record;
  std::memset(&record, 0, sizeof(record));
  record.FileName = output.c_str();
  record.VectorDrawing = &d;
  record.SaveKind = 1;
  record.Format = 290;
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto started = vkbench::Clock::now();
    const int st = vfdxf::DxfSaveDrawing(&record, false);
    const double ms = vkbench::Seconds(started) * 1000;
    if (st != 1) {
      std::printf("save failed: %d\n", st);
      return 1;
    }
    ours = std::min(ours, ms);
  }
  V_VecFree(&d);
  const vkbench::ChildResult anchor = vkbench::RunChild("/usr/bin/python3 " + timer + " " + input + " " + output);
  if (!anchor.ok) {
    std::printf("ezdxf run failed\n%s", anchor.output.c_str());
    return 1;
  }
  const double ezdxfMs = std::atof(anchor.output.c_str());
  const double ratio = ours / ezdxfMs;
  std::printf("dxf_write: ours %.1f ms, ezdxf doc.saveas %.1f ms, ratio %.3f (goal <= 0.1)\n", ours, ezdxfMs, ratio);
  std::system(("rm -rf " + std::string(dir)).c_str());
  return ratio <= 0.1 ? 0 : 2;
}
