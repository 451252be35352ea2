// Reading a file by blocks, on the careful open and the reads each platform
// gives (port.h).

#include "runtime/block_file.h"

#include <errno.h>

#include <cstdio>

#include "runtime/error_status.h"
#include "runtime/path.h"

namespace runtime {
namespace {

uint16_t Fail(const BlockFile& file, int error, const char* operation,
              const char* reason = nullptr) {
  uint16_t code = static_cast<uint16_t>(error);
  SetErrorStatus(code, file.name, operation, reason);
  return code;
}

// What a name that is not a regular file is, where the code of a missing
// file would mislead: "it is a named pipe, not a file". The error status
// keeps the text to the end, so each kind's is made once, here.
const char* NotAFileReason(FileKind kind) {
  if (kind == FileKind::kNone || kind == FileKind::kFolder) return nullptr;
  static char reasons[static_cast<int>(FileKind::kSocket) + 1][48];
  char* reason = reasons[static_cast<int>(kind)];
  if (reason[0] == '\0') {
    std::snprintf(reason, sizeof reasons[0], "it is %s, not a file", KindInWords(kind));
  }
  return reason;
}

}  // namespace

uint16_t OpenBlockFile(BlockFile& file, const char* name, size_t block_size) {
  if (file.handle != kNoFile) CloseBlockFile(file);
  file.name = name;
  file.size = 0;
  std::snprintf(file.entry, sizeof file.entry, "%s", name);
  FileKind kind = FileKind::kNone;
  FileHandle handle = kNoFile;
  uint64_t size = 0;
  int error = OpenToRead(name, handle, size, kind);
  if (error == ENOENT) {
    FindIgnoringCase(name, file.entry);
    if (file.entry[0] != '\0') error = OpenToRead(file.entry, handle, size, kind);
  }
  // Something else at the name is the file missing, or a folder.
  if (error == kErrorNotAFile) error = kind == FileKind::kFolder ? EISDIR : ENOENT;
  if (error != 0) return Fail(file, error, "opened", NotAFileReason(kind));
  file.handle = handle;
  file.block_size = block_size;
  file.size = size;
  return 0;
}

uint16_t BlockFileSize(BlockFile& file, size_t& blocks) {
  blocks = 0;
  if (file.handle == kNoFile) return Fail(file, kErrorFileNotOpen, "sized");
  if (int error = SizeOfFile(file.handle, file.size)) return Fail(file, error, "sized");
  blocks = static_cast<size_t>(file.size / file.block_size);
  return 0;
}

uint16_t ReadBlocks(BlockFile& file, void* dest, size_t blocks, size_t* bytes_read) {
  size_t unused;
  size_t& got = bytes_read != nullptr ? *bytes_read : unused;
  got = 0;
  if (file.handle == kNoFile) return Fail(file, kErrorFileNotOpen, "read");
  auto* p = static_cast<uint8_t*>(dest);
  const size_t wanted = blocks * file.block_size;
  while (got < wanted) {
    size_t n = 0;
    if (int error = ReadSome(file.handle, p + got, wanted - got, n))
      return Fail(file, error, "read");
    if (n == 0) break;
    got += n;
  }
  return got < wanted ? Fail(file, kErrorShortRead, "read whole") : 0;
}

uint16_t CloseBlockFile(BlockFile& file) {
  if (file.handle == kNoFile) return Fail(file, kErrorFileNotOpen, "closed");
  int error = CloseFile(file.handle);
  file.handle = kNoFile;
  return error != 0 ? Fail(file, error, "closed") : 0;
}

}  // namespace runtime
