// Names in the file system as a tool needs them: what a name is, which
// folder is the current one, and whether a file may be read.
#pragma once

#include <cstddef>

namespace runtime {

// Room for a file's name as the program asks for it, or as the folder holds
// it, with its terminating zero.
inline constexpr size_t kFileNameSize = 4096;

// What a name in a folder is.
enum class FileKind {
  kNone,  // nothing of that name
  kFile,
  kFolder,
  kLink,
  kNamedPipe,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
};

// What a name of `kind` is, in words for a message: "a folder", "a named
// pipe", ...; "something else" for kNone, where a caller has found a name of
// a kind the program has no word for.
const char* KindInWords(FileKind kind);

// Each returns 0, or the errno of the failure.

// What `name` leads to, following links, into `kind`.
int FindKind(const char* name, FileKind& kind);

// The current folder's full name into `path`.
int CurrentFolder(char (&path)[kFileNameSize]);

// Makes `path` the current folder.
int EnterFolder(const char* path);

// Whether the user may read the file `path`.
int CheckReadable(const char* path);

}  // namespace runtime
