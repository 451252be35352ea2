// Opening the printer on a POSIX system: LPT1 is a name in the current
// folder, pinned before it is judged and opened.

#include "runtime/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "runtime/error_status.h"
#include "runtime/folder_internal.h"

namespace runtime {
namespace {

constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr const char* kNoReader = "no program reads the named pipe";
constexpr const char* kReplaced = "it was replaced while it was being opened";
constexpr const char* kWrongKind = "it is neither a file, a named pipe nor a character device";

// How often a name that changes while it is opened is tried again. Another
// titlelist starting in the same folder at the same moment may create LPT1
// in between; someone who keeps swapping it only gets a failed open.
constexpr int kOpenAttempts = 3;

// The folder's rules, judged from the entry and its folder as found.
Distrust Judge(const struct stat& entry, const struct stat& folder) {
  const uid_t me = geteuid();
  if (S_ISLNK(entry.st_mode)) {
    // A link that someone else planted in a folder others may write to could
    // point the printout anywhere the operator may write. Such a link is
    // only followed when it belongs to the operator or to root, as the
    // system itself does in sticky folders.
    if (entry.st_uid == me || entry.st_uid == 0) return Distrust::kNone;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? Distrust::kForeignLink : Distrust::kNone;
  }
  // The system keeps a file or pipe that another user left in a sticky
  // folder anyone may write to from an open that may create it. An existing
  // LPT1 is opened without creating, which the system does not guard, so the
  // rule is kept here.
  const bool shared_sticky = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  const bool receives = S_ISREG(entry.st_mode) || S_ISFIFO(entry.st_mode);
  if (shared_sticky && receives && entry.st_uid != me && entry.st_uid != folder.st_uid) {
    return Distrust::kForeignEntry;
  }
  return Distrust::kNone;
}

const char* DistrustReason(Distrust distrust) {
  switch (distrust) {
    case Distrust::kForeignLink:
      return "a link that is someone else's, in a folder others may write to";
    case Distrust::kForeignEntry:
      return "it is someone else's, in a sticky folder that anyone may write to";
    case Distrust::kNone:
      break;
  }
  return nullptr;
}

// A disk or another block device would be overwritten from its start.
bool PrintableKind(mode_t mode) {
  return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISREG(mode);
}

// Sets `*reason` where one is asked for.
int Refuse(int error, const char** reason, const char* text) {
  if (reason != nullptr && text != nullptr) *reason = text;
  return -error;
}

// Why the open of an existing `target` of the wrong kind fails.
int WrongKindError(mode_t mode) {
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISSOCK(mode)) return ENXIO;
  return ENODEV;
}

// The same in words, where the errno's own text would not say it.
int RefuseWrongKind(mode_t mode, const char** reason) {
  return Refuse(WrongKindError(mode), reason, S_ISDIR(mode) ? nullptr : kWrongKind);
}

// Splits `name` into the folder it lies in (into `folder`) and its last part
// (returned). Empty folder text when the name is too long.
const char* SplitName(const char* name, char (&folder)[PATH_MAX]) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) {
    std::strcpy(folder, ".");
    return name;
  }
  size_t n = slash == name ? 1 : static_cast<size_t>(slash - name);
  if (n >= sizeof folder) n = 0;
  std::memcpy(folder, name, n);
  folder[n] = '\0';
  return slash + 1;
}

// Opens the target that the pinned link `pin` names: the link itself cannot
// change, only be replaced, so this is the target that was judged. A
// relative target is taken from the link's folder; further links on its way
// are followed, as its owner chose them.
int OpenLinkTarget(int dir, int pin, const char** reason) {
  char target[PATH_MAX];
  ssize_t n = readlinkat(pin, "", target, sizeof target);
  if (n < 0) return -errno;
  if (static_cast<size_t>(n) >= sizeof target) return -ENAMETOOLONG;
  target[n] = '\0';
  int fd = openat(dir, target, kOpenFlags);
  if (fd >= 0) return fd;
  const int error = errno;
  struct stat st;
  const bool pipe = fstatat(dir, target, &st, 0) == 0 && S_ISFIFO(st.st_mode);
  return Refuse(error, reason, error == ENXIO && pipe ? kNoReader : nullptr);
}

// Opens the file or pipe that was pinned as `entry`, by its name and without
// following a link, and makes sure it is still that one.
int OpenPinnedEntry(int dir, const char* base, const struct stat& entry, const char** reason) {
  int fd = openat(dir, base, kOpenFlags | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) return Refuse(EAGAIN, reason, kReplaced);
    return Refuse(error, reason, error == ENXIO && S_ISFIFO(entry.st_mode) ? kNoReader : nullptr);
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino) {
    close(fd);
    return Refuse(EAGAIN, reason, kReplaced);
  }
  return fd;
}

// One attempt at the open in the folder `dir`.
int OpenInFolder(int dir, const char* base, const char** reason) {
  int pin = openat(dir, base, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (pin < 0) {
    if (errno != ENOENT) return -errno;
    // Created only where no entry of that name exists: never through a
    // link, not even a dangling one.
    int fd = openat(dir, base, kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) return Refuse(EAGAIN, reason, kReplaced);
    return fd >= 0 ? fd : -errno;
  }
  struct stat entry, folder;
  int fd;
  if (fstat(pin, &entry) != 0 || fstat(dir, &folder) != 0) {
    fd = -errno;
  } else if (Distrust distrust = Judge(entry, folder); distrust != Distrust::kNone) {
    fd = Refuse(EACCES, reason, DistrustReason(distrust));
  } else if (S_ISLNK(entry.st_mode)) {
    fd = OpenLinkTarget(dir, pin, reason);
  } else if (!PrintableKind(entry.st_mode)) {
    fd = RefuseWrongKind(entry.st_mode, reason);
  } else {
    fd = OpenPinnedEntry(dir, base, entry, reason);
  }
  close(pin);
  return fd;
}

// The descriptor, or the negated errno of the failure.
int OpenPrintable(const char* name, const char** reason) {
  char folder[PATH_MAX];
  const char* base = SplitName(name, folder);
  if (folder[0] == '\0') return -ENAMETOOLONG;
  int dir = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -errno;
  int fd = -EAGAIN;
  for (int attempt = 0; attempt < kOpenAttempts && fd == -EAGAIN; ++attempt) {
    fd = OpenInFolder(dir, base, reason);
  }
  close(dir);
  if (fd < 0) return fd;
  struct stat device;
  if (fstat(fd, &device) != 0 || !PrintableKind(device.st_mode)) {
    close(fd);
    return RefuseWrongKind(device.st_mode, reason);
  }
  // Non-blocking only for the open; a slow printer holds the printout up.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

int OpenPrinterDevice(const char* name, int& fd, const char** reason) {
  const int result = OpenPrintable(name, reason);
  fd = result >= 0 ? result : -1;
  return result >= 0 ? 0 : -result;
}

PrinterForecast ForecastPrinter(const char* name) {
  PrinterForecast f;
  char folder_name[PATH_MAX];
  SplitName(name, folder_name);
  if (folder_name[0] == '\0') {
    f.error = ENAMETOOLONG;
    return f;
  }
  struct stat folder, entry, target;
  if (stat(folder_name, &folder) != 0 ||
      fstatat(AT_FDCWD, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    f.error = errno;
    if (f.error != ENOENT) return f;
    // No entry: the open creates a file, asking for write access to the
    // folder in the effective user's name.
    if (faccessat(AT_FDCWD, folder_name, W_OK, AT_EACCESS) != 0) {
      f.error = errno;
      return f;
    }
    f.error = 0;
    f.outcome = PrinterOutcome::kCreated;
    return f;
  }
  f.entry = KindOf(entry.st_mode);
  if (S_ISLNK(entry.st_mode)) ReadLink(name, f.link);
  f.distrust = Judge(entry, folder);
  if (f.distrust != Distrust::kNone) {
    f.error = EACCES;
    return f;
  }
  if (stat(name, &target) != 0) {
    // A link to nothing: the open fails, its target is never created.
    f.error = errno;
    return f;
  }
  f.target = KindOf(target.st_mode);
  f.target_size = static_cast<uint64_t>(target.st_size);
  if (!PrintableKind(target.st_mode)) {
    f.error = WrongKindError(target.st_mode);
    return f;
  }
  if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
    f.error = errno;
    return f;
  }
  f.outcome = S_ISFIFO(target.st_mode) ? PrinterOutcome::kIfReaderWaits : PrinterOutcome::kOpened;
  return f;
}

}  // namespace runtime
