// A library the end-to-end tests preload into the real titlelist binary to
// cause faults at chosen moments, driven by environment variables:
//
//   TITLELIST_FAULT_PRINTER_WRITE=N      the N-th write to LPT1 fails with
//                                        EIO; the ones before and after work
//   TITLELIST_FAULT_MEMORY_FROM=N        from the N-th memory request made
//                                        once main() runs, every one fails
//   TITLELIST_FAULT_HOLD_PRINTER_OPEN=1  the open of LPT1 announces
//                                        kHoldAnnouncement on the standard
//                                        error and then waits (ten seconds
//                                        at most) before it goes on
//   TITLELIST_FAULT_SIGNAL_AFTER_TCSETATTR=N:SIG
//                                        signal SIG is raised right after the
//                                        N-th change of terminal settings
//
// Only what the variables ask for is changed; every call goes on to the
// C library. Built for a binary with the sanitizers, it leaves memory alone:
// their allocator must stay the only one.

#include "tests/fault_inject.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

long Setting(const char* name) {
  const char* value = getenv(name);
  return value != nullptr ? strtol(value, nullptr, 10) : 0;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// ---- Memory ----

std::atomic<bool> g_main_started{false};
std::atomic<long> g_memory_requests{0};

[[maybe_unused]] bool MemoryFails() {
  if (!g_main_started.load(std::memory_order_relaxed)) return false;
  static const long from = Setting("TITLELIST_FAULT_MEMORY_FROM");
  return from > 0 && ++g_memory_requests >= from;
}

// ---- LPT1 ----

int g_printer_fd = -1;
long g_printer_writes = 0;

bool IsPrinter(const char* path) {
  return path != nullptr && strcmp(path, "LPT1") == 0;
}

void HoldPrinterOpen() {
  if (Setting("TITLELIST_FAULT_HOLD_PRINTER_OPEN") == 0) return;
  static const char kText[] = TITLELIST_FAULT_HOLD_ANNOUNCEMENT "\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
  // Signals cut the sleep short; the program's handlers act on them first.
  for (int i = 0; i < 1000; ++i) {
    timespec tick{0, 10 * 1000 * 1000};
    nanosleep(&tick, nullptr);
  }
}

int AfterOpen(const char* path, int fd) {
  if (IsPrinter(path) && fd >= 0) g_printer_fd = fd;
  return fd;
}

// ---- Terminal settings ----

long g_tcsetattr_calls = 0;

}  // namespace

#ifndef TITLELIST_FAULT_KEEP_MEMORY
extern "C" {

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(),
                      void (*fini)(), void (*rtld_fini)(), void* stack_end);

// main() is where the program's own code begins; memory taken before it by
// the loader and the libraries' start-up is never failed.
static int (*g_real_main)(int, char**, char**);
static int StartedMain(int argc, char** argv, char** envp) {
  g_main_started = true;
  return g_real_main(argc, argv, envp);
}

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(),
                      void (*fini)(), void (*rtld_fini)(), void* stack_end) {
  g_real_main = main;
  auto next = Next<decltype(&__libc_start_main)>("__libc_start_main");
  return next(StartedMain, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(size_t size) {
  if (MemoryFails()) return nullptr;
  return __libc_malloc(size);
}

void* calloc(size_t n, size_t size) {
  if (MemoryFails()) return nullptr;
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size) {
  if (MemoryFails()) return nullptr;
  return __libc_realloc(p, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
  if (MemoryFails()) return nullptr;
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (MemoryFails()) return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
#endif

extern "C" {

static int OpenWith(const char* next_name, const char* path, int flags, va_list args) {
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  if (IsPrinter(path)) HoldPrinterOpen();
  auto next = Next<int (*)(const char*, int, ...)>(next_name);
  return AfterOpen(path, next(path, flags, mode));
}

// The printer is opened relative to its folder, after its name was pinned
// with O_PATH; only the open that gives a descriptor to write counts.
static int OpenAtWith(const char* next_name, int dir, const char* path, int flags, va_list args) {
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  const bool printer = IsPrinter(path) && (flags & O_PATH) == 0;
  if (printer) HoldPrinterOpen();
  auto next = Next<int (*)(int, const char*, int, ...)>(next_name);
  int fd = next(dir, path, flags, mode);
  return printer ? AfterOpen(path, fd) : fd;
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenAtWith("openat", dir, path, flags, args);
  va_end(args);
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenAtWith("openat64", dir, path, flags, args);
  va_end(args);
  return fd;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenWith("open", path, flags, args);
  va_end(args);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int fd = OpenWith("open64", path, flags, args);
  va_end(args);
  return fd;
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd >= 0 && fd == g_printer_fd) {
    static const long failing = Setting("TITLELIST_FAULT_PRINTER_WRITE");
    if (++g_printer_writes == failing) {
      errno = EIO;
      return -1;
    }
  }
  return next(fd, data, size);
}

int tcsetattr(int fd, int when, const struct termios* settings) {
  static auto next = Next<int (*)(int, int, const struct termios*)>("tcsetattr");
  int result = next(fd, when, settings);
  const char* spec = getenv("TITLELIST_FAULT_SIGNAL_AFTER_TCSETATTR");
  if (spec != nullptr) {
    char* rest = nullptr;
    long call = strtol(spec, &rest, 10);
    int sig = *rest == ':' ? static_cast<int>(strtol(rest + 1, nullptr, 10)) : 0;
    if (++g_tcsetattr_calls == call && sig > 0) raise(sig);
  }
  return result;
}

}  // extern "C"
