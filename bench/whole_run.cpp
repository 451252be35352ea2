// whole_run: titlelist against its floor (floor.c), each run from start to
// exit on a pseudo-terminal of its own, Enter typed as soon as the start
// screen shows. What counts is the CPU time of the run (user and system, as
// wait4 reports it for the child): it holds no waiting for the key and is
// not stretched by other work on the machine as wall time is.
//
// The two run in pairs, titlelist first, on the same files in folders of
// their own, and every pair must print the same LPT1, byte for byte; on the
// first pair of each case the floor's screen must be titlelist's too. Per
// case the table gives the min, median and max of titlelist's CPU time, of
// the floor's, and of the ratio titlelist / floor of each pair, and the
// median of the pairs' differences.
//
//   whole_run [--pairs N] [--titlelist PATH]
//
// --titlelist runs another build of titlelist (another link form, say)
// against the same floor.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_tables.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

using namespace pty_harness;
namespace fs = std::filesystem;

struct Case {
  const char* name;
  bench_tables::Case tables;  // unless example data
  bool examples = false;
  bool version = false;     // started with --version: no terminal work, no files
  long printout_size = -1;  // expected size of LPT1, where no expected printout says it
};

const Case kCases[] = {
    {.name = "example data", .tables = {}, .examples = true},
    {.name = "no title matches", .tables = bench_tables::Case::kWorst, .printout_size = 0},
    {.name = "all match at 1360",
     .tables = bench_tables::Case::kLastRecord,
     .printout_size = 1360 * 109},
    {.name = "start only (--version)", .tables = {}, .version = true},
};

constexpr int kWarmUpPairs = 3;

struct Run {
  bool ok = false;
  double cpu_ms = 0;
  std::string screen;
};

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3;
}

// One run of `binary` in `dir`, LPT1 removed first.
Run RunOnce(const std::string& binary, const fs::path& dir, const Case& c) {
  fs::remove(dir / "LPT1");
  Options options;
  options.cwd = dir.string();
  options.env = {"LC_ALL=C.UTF-8"};  // titlelist shows UTF-8, as the floor does
  if (c.version) options.args = {"--version"};
  PtyRun run;
  Start(run, binary, options);
  Run result;
  if (!c.version) {
    if (!WaitForScreen(run, StartScreenBytes())) return result;
    Type(run, "\r");
  }
  if (!WaitForExit(run, std::chrono::seconds(10)) || run.status != 0) return result;
  result.ok = true;
  result.cpu_ms = Ms(run.usage.ru_utime) + Ms(run.usage.ru_stime);
  result.screen = run.screen;
  return result;
}

// Makes the case's four files in `dir`.
void MakeFiles(const Case& c, const fs::path& dir) {
  if (c.examples) {
    test_support::CopyExamples(dir);
  } else {
    bench_tables::Make(c.tables).Write(dir);
  }
}

// The check of one pair's printouts; "" when they pass.
std::string CheckPrintouts(const Case& c, const fs::path& titlelist_dir,
                           const fs::path& floor_dir) {
  if (c.version) return "";
  std::string printed = test_support::ReadFile(titlelist_dir / "LPT1");
  if (test_support::ReadFile(floor_dir / "LPT1") != printed) {
    return "the floor's LPT1 differs from titlelist's";
  }
  if (c.examples &&
      printed != test_support::ReadFile(test_support::ExamplesDir() / "expected-printout")) {
    return "titlelist's LPT1 is not the expected printout";
  }
  if (c.printout_size >= 0 && printed.size() != static_cast<size_t>(c.printout_size)) {
    std::string why = "titlelist's LPT1 has ";
    why += std::to_string(printed.size());
    why += " bytes";
    return why;
  }
  return "";
}

struct Spread {
  double min, median, max;
};

Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

std::string LoadAverage() {
  std::string text = test_support::ReadFile("/proc/loadavg");
  size_t third_space = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
  return text.substr(0, third_space);
}

// Measures one case; false (with the reason on stderr) when a run failed or
// the outputs differ.
bool MeasureCase(const Case& c, const std::string& titlelist, int pairs) {
  test_support::TempDir titlelist_dir, floor_dir;
  MakeFiles(c, titlelist_dir.path);
  MakeFiles(c, floor_dir.path);
  std::vector<double> t_ms, f_ms, ratio, difference;
  for (int i = 0; i < kWarmUpPairs + pairs; ++i) {
    const bool first = i == 0;
    Run t = RunOnce(titlelist, titlelist_dir.path, c);
    Run f = RunOnce(TITLELIST_FLOOR, floor_dir.path, c);
    if (!t.ok || !f.ok) {
      std::fprintf(stderr, "%s: %s did not run to a normal end\n", c.name,
                   t.ok ? "the floor" : "titlelist");
      return false;
    }
    if (first && !c.version && f.screen != t.screen) {
      std::fprintf(stderr, "%s: the floor's screen differs from titlelist's\n", c.name);
      return false;
    }
    std::string wrong = CheckPrintouts(c, titlelist_dir.path, floor_dir.path);
    if (!wrong.empty()) {
      std::fprintf(stderr, "%s: %s\n", c.name, wrong.c_str());
      return false;
    }
    if (i < kWarmUpPairs) continue;
    t_ms.push_back(t.cpu_ms);
    f_ms.push_back(f.cpu_ms);
    ratio.push_back(t.cpu_ms / f.cpu_ms);
    difference.push_back(t.cpu_ms - f.cpu_ms);
  }
  Spread t = SpreadOf(t_ms), f = SpreadOf(f_ms), r = SpreadOf(ratio);
  std::printf("%-24s | %6.3f %6.3f %6.3f | %6.3f %6.3f %6.3f | %5.2f %5.2f %5.2f | %6.3f\n", c.name,
              t.min, t.median, t.max, f.min, f.median, f.max, r.min, r.median, r.max,
              SpreadOf(difference).median);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 30;
  std::string titlelist = TitlelistPath();
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--pairs") == 0) pairs = std::max(1, std::atoi(argv[i + 1]));
    // Absolute: the program is started from within its folder.
    if (std::strcmp(argv[i], "--titlelist") == 0) titlelist = fs::absolute(argv[i + 1]).string();
  }
  std::printf("titlelist: %s\nfloor:     %s\n", titlelist.c_str(), TITLELIST_FLOOR);
  std::printf("%d pairs a case after %d warm-up pairs; load average before: %s\n\n", pairs,
              kWarmUpPairs, LoadAverage().c_str());
  std::printf("CPU time of one run (user + system), ms: min median max\n");
  std::printf("%-24s | %-20s | %-20s | %-17s | %s\n", "case", "titlelist", "floor",
              "titlelist / floor", "difference, median");
  bool all_ok = true;
  for (const Case& c : kCases) all_ok = MeasureCase(c, titlelist, pairs) && all_ok;
  std::printf("\nload average after: %s\n", LoadAverage().c_str());
  return all_ok ? 0 : 1;
}
