#include "runtime/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/error_status.h"

namespace runtime {
namespace {

TextOutput g_printer;

constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A link that someone else planted in a folder others may write to could
// point the printout anywhere the operator may write. Such a link is only
// followed when it belongs to the operator or to root, as the system itself
// does in sticky folders.
bool UntrustedLink(const struct stat& link) {
  if (!S_ISLNK(link.st_mode) || link.st_uid == geteuid() || link.st_uid == 0) return false;
  struct stat folder;
  return stat(".", &folder) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

int OpenPrinterDevice(const char* name) {
  struct stat entry;
  int fd;
  if (lstat(name, &entry) != 0) {
    if (errno != ENOENT) return -errno;
    // Created only where no entry of that name exists: never through a
    // link, not even a dangling one.
    fd = open(name, kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  } else if (UntrustedLink(entry)) {
    return -EACCES;
  } else {
    fd = open(name, kOpenFlags | (S_ISLNK(entry.st_mode) ? 0 : O_NOFOLLOW));
  }
  if (fd < 0) return -errno;
  struct stat device;
  if (fstat(fd, &device) != 0 ||
      !(S_ISCHR(device.st_mode) || S_ISFIFO(device.st_mode) || S_ISREG(device.st_mode))) {
    // A disk or another block device would be overwritten from its start.
    close(fd);
    return -ENODEV;
  }
  // Non-blocking only for the open; a slow printer holds the printout up.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void OpenPrinter() {
  int fd = OpenPrinterDevice(kPrinterName);
  if (fd < 0) {
    SetErrorStatus(static_cast<uint16_t>(-fd));
    return;
  }
  g_printer.fd = fd;
}

TextOutput& Printer() {
  return g_printer;
}

}  // namespace runtime
