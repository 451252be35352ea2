#include "runtime/memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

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

namespace {

[[noreturn]] void StopOutOfMemory(void* return_address) {
  constexpr int kOutOfMemory = 203;
  uintptr_t offset = reinterpret_cast<uintptr_t>(return_address) -
                     reinterpret_cast<uintptr_t>(&__executable_start);
  EndProgram(kOutOfMemory, RuntimeErrorLine(kOutOfMemory, offset));
}

[[noreturn]] __attribute__((noinline)) void OnNewFailed() {
  StopOutOfMemory(__builtin_return_address(0));
}

}  // namespace

__attribute__((noinline)) void* AllocateBlock(size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) StopOutOfMemory(__builtin_return_address(0));
  return block;
}

void StopWhenNewFails() {
  std::set_new_handler(OnNewFailed);
}

}  // namespace runtime
