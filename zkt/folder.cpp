#include "zkt/folder.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "zkt/cli.h"

namespace zkt {

void EnterFolderAndLoad(const std::string& dir, tables::TableFiles& files) {
  if (chdir(dir.c_str()) != 0) {
    throw DataError("cannot enter the folder " + dir + ": " + std::strerror(errno));
  }
  tables::LoadTableFiles(files);
}

}  // namespace zkt
