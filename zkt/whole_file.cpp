/*
 * Hands whole-file reads and writes to the runtime and turns its error codes into exceptions whose
 * messages name the file or folder. Both readers share one failure function, which never returns,
 * so a caller gets bytes only from a read that reported no error.
 */
#include "zkt/whole_file.h"

#include <new>

#include "runtime/error_status.h"
#include "runtime/path.h"
#include "runtime/port.h"
#include "runtime/whole_file.h"
#include "zkt/cli.h"

namespace zkt {
namespace {

// "NAME (a link to TARGET)" for a link, else "NAME".
std::string NameAndLink(const std::string& path, const char* link) {
  // An empty `link` stands for no link; the pointer must not be null, as its first byte is read.
  if (link[0] == '\0') return path;
  return path + " (a link to " + link + ")";
}

[[noreturn]] void CannotRead(const std::string& name, int error, const InputRules& rules,
                             const runtime::WholeFileFacts& facts) {
  switch (error) {
    // Running out of memory stays std::bad_alloc, apart from the DataErrors about the input.
    case runtime::kErrorOutOfMemory:
      throw std::bad_alloc();
    case runtime::kErrorNotAFile:
      throw DataError(NameAndLink(name, facts.link) + " is " + runtime::KindInWords(facts.kind) +
                      ", not a file: " + rules.not_a_file);
    // With a limit of 1000, a size of 5000 gives "holds 5000 bytes", and a size of 0 gives "holds
    // more than 1000 bytes".
    case runtime::kErrorTooLarge:
      // Without the file's size, the read itself went past the limit.
      throw DataError(name + " holds " +
                      (facts.size != 0 ? std::to_string(facts.size)
                                       : "more than " + std::to_string(rules.limit)) +
                      " bytes, " + rules.too_large);
    default:
      throw DataError("cannot read " + name + ": " + runtime::ErrorDescription(error));
  }
}

}  // namespace

std::string ReadInputStream(runtime::FileHandle input, const std::string& name,
                            const InputRules& rules) {
  std::string bytes;
  int error = runtime::ReadWholeStream(input, rules.limit, bytes);
  if (error != 0) CannotRead(name, error, rules, runtime::WholeFileFacts{});
  return bytes;
}

std::string ReadInputFile(const std::string& path, const InputRules& rules) {
  std::string bytes;
  runtime::WholeFileFacts facts;
  int error = runtime::ReadWholeFile(path.c_str(), rules.limit, bytes, facts);
  if (error != 0) CannotRead(path, error, rules, facts);
  return bytes;
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  runtime::WholeFileFacts facts;
  int error = runtime::WriteFileAtomically(path.c_str(), bytes.data(), bytes.size(), facts);
  if (error == 0) return;
  if (error == runtime::kErrorNotAFile) {
    throw DataError("cannot write " + NameAndLink(path, facts.link) + ": it is " +
                    runtime::KindInWords(facts.kind) + ", and only a file is replaced");
  }
  // The temporary file goes into the target's folder, so when making it fails the message names
  // that folder, not `path`; an empty folder part shows as ".".
  if (facts.making_temporary) {
    const std::string_view folder = runtime::FolderOf(path);
    throw DataError("cannot write in " + std::string(folder.empty() ? "." : folder) + ": " +
                    runtime::ErrorDescription(error));
  }
  throw DataError("cannot write " + path + ": " + runtime::ErrorDescription(error));
}

}  // namespace zkt
