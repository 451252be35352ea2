// Opening the printer on a POSIX system: LPT1 is a name in the current
// folder, pinned before it is judged and opened.

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/posix/internal.h"

namespace runtime {
namespace {

constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

constexpr const char* kNoReader = "no program reads the named pipe";
constexpr const char* kReplaced = "it was replaced while it was being opened";
constexpr const char* kNotOpen = "no file or pipe is open on it";
constexpr const char* kNotFileOrPipe = "it is neither a file nor a pipe";
constexpr const char* kNotForWriting = "it is open for reading only";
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
const char* SplitName(const char* name, char (&folder)[kFileNameSize]) {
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

// How many links a walk follows before it takes them for a loop, as the
// system itself does.
constexpr int kMaxLinks = 40;

// Where the walk from the name through its links ends: the last entry, by
// its folder and its name there, as it was pinned and judged.
struct Walk {
  int dir = -1;  // the folder the entry lies in (O_PATH); owned
  char base[NAME_MAX + 1] = {};
  struct stat entry {};
  bool missing = false;  // the name itself does not exist (no link was followed)
  Distrust distrust = Distrust::kNone;
};

void EndWalk(Walk& w) {
  if (w.dir >= 0) close(w.dir);
  w.dir = -1;
}

// Moves the folder the walk stands in to `next` (owned).
void StepInto(Walk& w, int next) {
  close(w.dir);
  w.dir = next;
}

// Takes the next part of the path at `*rest` (parts are split at slashes)
// into `part`; false when there is none.
bool NextPart(const char*& rest, char (&part)[NAME_MAX + 1], int& error) {
  while (*rest == '/') ++rest;
  if (*rest == '\0') return false;
  const char* end = std::strchr(rest, '/');
  const size_t n = end != nullptr ? static_cast<size_t>(end - rest) : std::strlen(rest);
  if (n > NAME_MAX) {
    error = ENAMETOOLONG;
    return false;
  }
  std::memcpy(part, rest, n);
  part[n] = '\0';
  rest += n;
  return true;
}

// Walks from `base` in the folder `dir` through every link on the way, one
// part at a time: each entry is pinned before it is judged by the folder's
// rules that hold where it lies, and each link's target is read from the
// pinned link itself, so that what was judged is what the walk goes on
// from. Links that others planted are refused wherever they are met, not
// only at the name itself. Returns 0 or the errno; on 0, `w` holds the last
// entry (or, where the name itself is missing, the folder to create it in).
int WalkLinks(int dir, const char* base, Walk& w, const char** reason) {
  w.dir = openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (w.dir < 0) return errno;
  // The path still to walk: a link's target replaces the part it stood for.
  char path[2 * kFileNameSize];
  if (std::strlen(base) >= sizeof path) return ENAMETOOLONG;
  std::strcpy(path, base);
  const char* rest = path;
  int links = 0;
  for (;;) {
    char part[NAME_MAX + 1];
    int error = 0;
    if (!NextPart(rest, part, error)) return error != 0 ? error : ENOENT;
    while (*rest == '/') ++rest;
    const bool last = *rest == '\0';
    if (std::strcmp(part, ".") == 0 || std::strcmp(part, "..") == 0) {
      if (last) return EISDIR;
      int next = openat(w.dir, part, O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (next < 0) return errno;
      StepInto(w, next);
      continue;
    }
    int pin = openat(w.dir, part, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pin < 0) {
      error = errno;
      if (error == ENOENT && last && links == 0) {
        std::strcpy(w.base, part);
        w.missing = true;
        return 0;
      }
      return error;
    }
    struct stat entry, folder;
    if (fstat(pin, &entry) != 0 || fstat(w.dir, &folder) != 0) {
      error = errno;
      close(pin);
      return error;
    }
    w.distrust = Judge(entry, folder);
    if (w.distrust != Distrust::kNone) {
      close(pin);
      return -Refuse(EACCES, reason, DistrustReason(w.distrust));
    }
    if (S_ISLNK(entry.st_mode)) {
      char target[kFileNameSize];
      ssize_t n = readlinkat(pin, "", target, sizeof target);
      error = n < 0 ? errno : 0;
      close(pin);
      if (error != 0) return error;
      if (static_cast<size_t>(n) >= sizeof target) return ENAMETOOLONG;
      if (++links > kMaxLinks) return ELOOP;
      target[n] = '\0';
      // The target, then what was left of the path after the link.
      char walked[sizeof path];
      const int size = std::snprintf(walked, sizeof walked, "%s/%s", target, rest);
      if (size < 0 || static_cast<size_t>(size) >= sizeof walked) return ENAMETOOLONG;
      std::strcpy(path, walked);
      rest = path;
      if (target[0] == '/') {
        int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0) return errno;
        StepInto(w, root);
      }
      continue;
    }
    if (!last) {
      if (!S_ISDIR(entry.st_mode)) {
        close(pin);
        return ENOTDIR;
      }
      StepInto(w, pin);
      continue;
    }
    close(pin);
    std::strcpy(w.base, part);
    w.entry = entry;
    return 0;
  }
}

// Opens the entry the walk ended at, by its name and without following a
// link, and makes sure it is still the one that was pinned.
int OpenPinnedEntry(const Walk& w, const char** reason) {
  int fd = openat(w.dir, w.base, kOpenFlags | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP) return Refuse(EAGAIN, reason, kReplaced);
    return Refuse(error, reason, error == ENXIO && S_ISFIFO(w.entry.st_mode) ? kNoReader : nullptr);
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != w.entry.st_dev ||
      opened.st_ino != w.entry.st_ino) {
    close(fd);
    return Refuse(EAGAIN, reason, kReplaced);
  }
  return fd;
}

// One attempt at the open in the folder `dir`.
int OpenInFolder(int dir, const char* base, const char** reason) {
  Walk w;
  int fd;
  if (int error = WalkLinks(dir, base, w, reason); error != 0) {
    fd = -error;
  } else if (w.missing) {
    // Created only where no entry of that name exists: never through a
    // link, not even a dangling one.
    fd = openat(w.dir, w.base, kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0) fd = errno == EEXIST ? Refuse(EAGAIN, reason, kReplaced) : -errno;
  } else if (!PrintableKind(w.entry.st_mode)) {
    fd = RefuseWrongKind(w.entry.st_mode, reason);
  } else {
    fd = OpenPinnedEntry(w, reason);
  }
  EndWalk(w);
  return fd;
}

// The descriptor, or the negated errno of the failure.
int OpenPrintable(const char* name, const char** reason) {
  char folder[kFileNameSize];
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

// The rest of the forecast, from where the walk ended; returns the errno of
// the failure the open would meet, or 0.
int ForecastWalked(const Walk& w, PrinterForecast& f) {
  if (w.missing) {
    // No entry: the open creates a file, asking for write access to the
    // folder in the effective user's name.
    if (faccessat(w.dir, ".", W_OK, AT_EACCESS) != 0) return errno;
    f.outcome = PrinterOutcome::kCreated;
    return 0;
  }
  f.target = KindOf(w.entry.st_mode);
  f.target_size = static_cast<uint64_t>(w.entry.st_size);
  if (!PrintableKind(w.entry.st_mode)) return WrongKindError(w.entry.st_mode);
  if (faccessat(w.dir, w.base, W_OK, AT_EACCESS) != 0) return errno;
  f.outcome = S_ISFIFO(w.entry.st_mode) ? PrinterOutcome::kIfReaderWaits : PrinterOutcome::kOpened;
  return 0;
}

}  // namespace

int OpenPrinterDevice(const char* name, FileHandle& file, const char** reason) {
  const int result = OpenPrintable(name, reason);
  file = result >= 0 ? result : kNoFile;
  return result >= 0 ? 0 : -result;
}

PrinterForecast ForecastPrinter(const char* name) {
  PrinterForecast f;
  char folder_name[kFileNameSize];
  const char* base = SplitName(name, folder_name);
  if (folder_name[0] == '\0') {
    f.error = ENAMETOOLONG;
    return f;
  }
  struct stat entry;
  if (fstatat(AT_FDCWD, name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    f.entry = KindOf(entry.st_mode);
    if (S_ISLNK(entry.st_mode)) ReadLink(name, f.link);
  }
  int dir = open(folder_name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    f.error = errno;
    return f;
  }
  Walk w;
  f.error = WalkLinks(dir, base, w, nullptr);
  close(dir);
  f.distrust = w.distrust;
  if (f.error == 0) f.error = ForecastWalked(w, f);
  EndWalk(w);
  return f;
}

bool PrinterHandOverOffered() {
  return true;
}

int CheckPrinterDescriptor(FileHandle file, const char** reason) {
  const int fd = static_cast<int>(file);
  // A terminal or a device would not be what the program that handed it
  // over meant to collect the printout with.
  const int flags = fcntl(fd, F_GETFL);
  struct stat st;
  int error = 0;
  const char* why = nullptr;
  if (flags < 0 || fstat(fd, &st) != 0) {
    error = errno;
    if (error == EBADF) why = kNotOpen;
  } else if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    why = kNotFileOrPipe;
  } else if ((flags & O_ACCMODE) == O_RDONLY) {
    error = EBADF;
    why = kNotForWriting;
  }
  if (reason != nullptr && why != nullptr) *reason = why;
  return error;
}

}  // namespace runtime
