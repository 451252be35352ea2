/*
 * Puts a file, folder, pipe, socket or link under the name LPT1 in a given folder and returns
 * whether that worked. The link makers all go through LinkTo, and GiveAway changes the owner of an
 * entry that already exists.
 */
#include "tests/lpt1_kinds.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/test_support.h"

namespace lpt1_kinds {
namespace {

// A block device that we may open for writing, or "" when there is none.
std::string WritableBlockDevice() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    if (!entry.is_block_file(error)) continue;
    // Opening is the real test of permission; O_NONBLOCK keeps a device that is not ready from
    // stalling the search.
    int fd = open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    close(fd);
    return entry.path();
  }
  return "";
}

}  // namespace

bool PlainFile(const fs::path& dir) {
  test_support::WriteFile(dir / "LPT1", "earlier printout\r\n");
  return true;
}

bool ReadOnlyFile(const fs::path& dir) {
  return PlainFile(dir) && chmod((dir / "LPT1").c_str(), 0444) == 0;
}

bool Folder(const fs::path& dir) {
  return fs::create_directory(dir / "LPT1");
}

bool NamedPipe(const fs::path& dir) {
  return mkfifo((dir / "LPT1").c_str(), 0644) == 0;
}

bool Socket(const fs::path& dir) {
  const std::string path = (dir / "LPT1").string();
  sockaddr_un address{};
  // The terminating zero must fit too: with room for 108 bytes, 107 characters are the longest
  // path.
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool made = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // The name made by bind stays in the folder after the close.
  close(s);
  return made;
}

bool LinkTo(const fs::path& dir, const fs::path& target) {
  fs::create_symlink(target, dir / "LPT1");
  return true;
}

bool DanglingLinkIntoAFolder(const fs::path& dir) {
  fs::create_directory(dir / "folder");
  // Only the last part is missing, so creating a file through the link can succeed.
  return LinkTo(dir, dir / "folder" / "lp0");
}

bool DanglingLinkIntoAMissingFolder(const fs::path& dir) {
  return LinkTo(dir, dir / "missing" / "lp0");
}

bool LinkToABlockDevice(const fs::path& dir) {
  const std::string device = WritableBlockDevice();
  return !device.empty() && LinkTo(dir, device);
}

bool GiveAway(const fs::path& entry) {
  // lchown changes a link itself, not its target.
  return geteuid() == 0 && lchown(entry.c_str(), kSomeoneElse, kSomeoneElse) == 0;
}

}  // namespace lpt1_kinds
