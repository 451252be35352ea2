#include "runtime/memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace runtime {
namespace {

std::string RuntimeErrorLine(int code, uintptr_t offset) {
  char line[kRuntimeErrorLineSize];
  return std::string(line, FormatRuntimeErrorLine(code, offset, line));
}

TEST(Memory, RuntimeErrorLineHasItsFixedForm) {
  EXPECT_EQ(RuntimeErrorLine(203, 0x0001A2B3), "Runtime error 203 at 0001:A2B3.\n");
  EXPECT_EQ(RuntimeErrorLine(203, 0x4F), "Runtime error 203 at 0000:004F.\n");
  EXPECT_EQ(RuntimeErrorLine(203, 0x12345ABCDEF), "Runtime error 203 at 45AB:CDEF.\n");
  EXPECT_EQ(RuntimeErrorLine(7, 0xFFFFFFFF), "Runtime error 007 at FFFF:FFFF.\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define TITLELIST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TITLELIST_UNDER_ASAN 1
#endif
#endif

// Uses up what memory the process may still take, then asks for a table.
void ExhaustMemoryThenAllocate(const char* stdout_path) {
  // Without its standard output the death test finds no line and fails.
  if (std::freopen(stdout_path, "w", stdout) == nullptr) return;
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  limit.rlim_cur = pages * 4096 + (4 << 20);
  setrlimit(RLIMIT_AS, &limit);
  // Kept in a volatile so the compiler cannot drop the unused requests.
  // Blocks of the largest table's size, 64,500 bytes.
  constexpr size_t kBlock = 64500;
  void* volatile taken = nullptr;
  for (int i = 0; i < 100000; ++i) {
    taken = std::malloc(kBlock);
    if (taken == nullptr) break;
  }
  AllocateBlock(kBlock);
  std::exit(0);  // not reached when the request fails
}

TEST(MemoryDeathTest, FailedRequestPrintsTheRuntimeErrorLineAndEndsWith203) {
#ifdef TITLELIST_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator does not fail gracefully";
#endif
  std::string path = testing::TempDir() + "memory_test_stdout";
  EXPECT_EXIT(ExhaustMemoryThenAllocate(path.c_str()), testing::ExitedWithCode(203), "");
  std::ifstream in(path);
  std::stringstream printed;
  printed << in.rdbuf();
  EXPECT_TRUE(std::regex_match(printed.str(),
                               std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n")))
      << printed.str();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace runtime
