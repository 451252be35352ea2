#include "runtime/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "runtime/error_status.h"

namespace runtime {
namespace {

TextOutput g_printer{.name = kPrinterName};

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

// A disk or another block device would be overwritten from its start.
bool PrintableKind(mode_t mode) {
  return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISREG(mode);
}

// What the open does at the folder entry, decided before anything is opened.
enum class Step { kCreate, kOpen, kRefuse };

struct EntryDecision {
  Step step = Step::kRefuse;
  int error = 0;  // kRefuse
  bool untrusted_link = false;
  struct stat entry {};  // st_mode 0 when there is none
};

EntryDecision DecideAtEntry(const char* name) {
  EntryDecision d;
  if (lstat(name, &d.entry) != 0) {
    d.error = errno;
    d.entry = {};
    // Created only where no entry of that name exists: never through a
    // link, not even a dangling one.
    d.step = d.error == ENOENT ? Step::kCreate : Step::kRefuse;
  } else if (UntrustedLink(d.entry)) {
    d.error = EACCES;
    d.untrusted_link = true;
  } else {
    d.step = Step::kOpen;
  }
  return d;
}

// The folder in which `name` would be created.
std::string FolderOf(const char* name) {
  std::string path = name;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the open of an existing `target` of the wrong kind fails.
int WrongKindError(mode_t mode) {
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISSOCK(mode)) return ENXIO;
  return ENODEV;
}

}  // namespace

int OpenPrinterDevice(const char* name, const char** reason) {
  EntryDecision d = DecideAtEntry(name);
  int fd = -1;
  switch (d.step) {
    case Step::kRefuse:
      if (d.untrusted_link && reason != nullptr) {
        *reason = "a link that is someone else's, in a folder others may write to";
      }
      return -d.error;
    case Step::kCreate:
      fd = open(name, kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      break;
    case Step::kOpen:
      fd = open(name, kOpenFlags | (S_ISLNK(d.entry.st_mode) ? 0 : O_NOFOLLOW));
      break;
  }
  if (fd < 0) return -errno;
  struct stat device;
  if (fstat(fd, &device) != 0 || !PrintableKind(device.st_mode)) {
    close(fd);
    if (reason != nullptr) *reason = "it is neither a file, a named pipe nor a character device";
    return -ENODEV;
  }
  // Non-blocking only for the open; a slow printer holds the printout up.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

PrinterForecast ForecastPrinter(const char* name) {
  EntryDecision d = DecideAtEntry(name);
  PrinterForecast f;
  f.entry = d.entry;
  f.untrusted_link = d.untrusted_link;
  f.error = d.error;
  if (d.entry.st_mode != 0 && stat(name, &f.target) != 0) {
    const int error = errno;
    f.target = {};
    // A link to nothing: the open fails, its target is never created.
    if (d.step == Step::kOpen) {
      f.error = error;
      return f;
    }
  }
  switch (d.step) {
    case Step::kRefuse:
      return f;
    case Step::kCreate:
      // The open asks for write access in the effective user's name.
      if (faccessat(AT_FDCWD, FolderOf(name).c_str(), W_OK, AT_EACCESS) != 0) {
        f.error = errno;
        return f;
      }
      f.outcome = PrinterOutcome::kCreated;
      return f;
    case Step::kOpen:
      break;
  }
  const mode_t mode = f.target.st_mode;
  if (!PrintableKind(mode)) {
    f.error = WrongKindError(mode);
    return f;
  }
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
    f.error = errno;
    return f;
  }
  f.outcome = S_ISFIFO(mode) ? PrinterOutcome::kIfReaderWaits : PrinterOutcome::kOpened;
  return f;
}

void OpenPrinter() {
  const char* reason = nullptr;
  int fd = OpenPrinterDevice(kPrinterName, &reason);
  if (fd < 0) {
    SetErrorStatus(static_cast<uint16_t>(-fd), kPrinterName, "opened", reason);
    return;
  }
  g_printer.fd = fd;
}

TextOutput& Printer() {
  return g_printer;
}

}  // namespace runtime
