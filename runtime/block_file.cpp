// Reading a file by blocks, on what each platform's block_file_*.cpp gives
// (file_internal.h).

#include "runtime/block_file.h"

#include <errno.h>

#include <cstdio>

#include "runtime/error_status.h"
#include "runtime/file_internal.h"
#include "runtime/text_output.h"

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
  if (file.fd >= 0) CloseBlockFile(file);
  file.name = name;
  file.size = 0;
  FileKind kind = FileKind::kNone;
  int fd = -1;
  uint64_t size = 0;
  if (int error = OpenFileToRead(name, file.entry, fd, size, kind)) {
    return Fail(file, error, "opened", NotAFileReason(kind));
  }
  file.fd = fd;
  file.block_size = block_size;
  file.size = size;
  return 0;
}

uint16_t BlockFileSize(BlockFile& file, size_t& blocks) {
  blocks = 0;
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "sized");
  if (int error = SizeOfFile(file.fd, file.size)) return Fail(file, error, "sized");
  blocks = static_cast<size_t>(file.size / file.block_size);
  return 0;
}

uint16_t ReadBlocks(BlockFile& file, void* dest, size_t blocks, size_t* bytes_read) {
  size_t unused;
  size_t& got = bytes_read != nullptr ? *bytes_read : unused;
  got = 0;
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "read");
  auto* p = static_cast<uint8_t*>(dest);
  const size_t wanted = blocks * file.block_size;
  while (got < wanted) {
    size_t n = 0;
    if (int error = ReadSome(file.fd, p + got, wanted - got, n)) return Fail(file, error, "read");
    if (n == 0) break;
    got += n;
  }
  return got < wanted ? Fail(file, kErrorShortRead, "read whole") : 0;
}

uint16_t CloseBlockFile(BlockFile& file) {
  if (file.fd < 0) return Fail(file, kErrorFileNotOpen, "closed");
  int error = CloseDescriptor(file.fd);
  file.fd = -1;
  return error != 0 ? Fail(file, error, "closed") : 0;
}

}  // namespace runtime
