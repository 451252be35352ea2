/*
 * Loads the tables through the shared open and fill steps and turns the one error status into a
 * separate result per file. LoadTableFiles sizes each vector and hands its buffer to
 * LoadTableFile, which clears the status before opening. The pointers from view() hold only while
 * those vectors are neither resized nor destroyed.
 */
#include "tables/table_files.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "runtime/error_status.h"

namespace tables {
namespace {

// The name of the folder entry behind an open file descriptor.
std::string EntryName(int fd) {
  char path[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminator, so its count alone sets the length.
  ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return {};
  std::string full(path, static_cast<size_t>(n));
  size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

size_t LoadedBlocks(size_t file_blocks, size_t table_size) {
  return std::min(file_blocks, table_size / kBlockSize);
}

FileLoad LoadTableFile(const TableSpec& spec, uint8_t* table) {
  FileLoad load;
  runtime::ClearErrorStatus();
  runtime::BlockFile file;
  runtime::OpenBlockFile(file, spec.file_name, kBlockSize);
  load.open_error = runtime::ErrorStatus();
  // Name and size are taken here because FillTable closes the descriptor.
  if (file.fd >= 0) {
    load.opened_name = EntryName(file.fd);
    struct stat st {};
    if (fstat(file.fd, &st) == 0) load.file_size = static_cast<uint64_t>(st.st_size);
  }
  FillTable(file, table, spec.table_size());
  load.error = runtime::ErrorStatus();
  if (load.error == 0) {
    // A 1000-byte file counts as 7 blocks, 896 bytes.
    load.loaded_blocks = LoadedBlocks(load.file_size / kBlockSize, spec.table_size());
  }
  return load;
}

ReferenceTables TableFiles::view() {
  return ReferenceTables{kennung.data(), name.data(), brs.data(), valoren.data()};
}

bool TableFiles::all_loaded() const {
  return std::all_of(std::begin(loads), std::end(loads),
                     [](const FileLoad& load) { return load.error == 0; });
}

void LoadTableFiles(TableFiles& files) {
  // Must match kLoadOrder: one index picks both spec and vector.
  std::vector<uint8_t>* tables[] = {&files.kennung, &files.name, &files.brs, &files.valoren};
  for (size_t i = 0; i < 4; ++i) {
    tables[i]->assign(kLoadOrder[i]->table_size(), 0);
    files.loads[i] = LoadTableFile(*kLoadOrder[i], tables[i]->data());
  }
}

}  // namespace tables
