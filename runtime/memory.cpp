#include "runtime/memory.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/console.h"

// Start of the program's code, provided by the linker.
extern "C" char __executable_start;

namespace runtime {

std::string RuntimeErrorLine(int code, uintptr_t offset) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code,
                static_cast<unsigned>((offset >> 16) & 0xFFFF),
                static_cast<unsigned>(offset & 0xFFFF));
  return line;
}

__attribute__((noinline)) void* AllocateBlock(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) {
    auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    constexpr int kOutOfMemory = 203;
    EndProgram(
        kOutOfMemory,
        RuntimeErrorLine(kOutOfMemory, caller - reinterpret_cast<uintptr_t>(&__executable_start)));
  }
  return block;
}

}  // namespace runtime
