#include "runtime/memory.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "runtime/console.h"
#include "runtime/port.h"

namespace runtime {

size_t FormatRuntimeErrorLine(int code, uintptr_t offset, char (&line)[kRuntimeErrorLineSize]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr std::string_view kPrefix = "Runtime error ";
  size_t n = kPrefix.copy(line, kPrefix.size());
  for (int divisor : {100, 10, 1}) line[n++] = static_cast<char>('0' + code / divisor % 10);
  for (char c : std::string_view(" at ")) line[n++] = c;
  // The segment is the second 64 KiB of the offset, the offset its lowest.
  for (int shift : {28, 24, 20, 16, -1, 12, 8, 4, 0}) {
    line[n++] = shift < 0 ? ':' : kHex[(offset >> shift) & 0xF];
  }
  line[n++] = '.';
  line[n++] = '\n';
  return n;
}

void StopOutOfMemory(void* return_address) {
  constexpr int kOutOfMemory = 203;
  // Nothing on this way may take memory; should anything still fail inside
  // it, the program ends without a second attempt.
  static volatile bool stopping = false;
  if (stopping) std::_Exit(kOutOfMemory);
  stopping = true;
  uintptr_t offset = reinterpret_cast<uintptr_t>(return_address) - ImageStart();
  char line[kRuntimeErrorLineSize];
  size_t size = FormatRuntimeErrorLine(kOutOfMemory, offset, line);
  EndProgram(kOutOfMemory, std::string_view(line, size));
}

namespace {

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
