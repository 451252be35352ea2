// The folder that zkt check and zkt list look at: titlelist finds its files
// in the current folder, so these commands move into it first.
#pragma once

#include <string>

#include "tables/table_files.h"

namespace zkt {

// Makes `dir` the current folder (a DataError when it cannot be entered)
// and loads the four reference files there as titlelist would.
void EnterFolderAndLoad(const std::string& dir, tables::TableFiles& files);

}  // namespace zkt
