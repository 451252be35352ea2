#include "tests/test_support.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() {
  // A new folder of a random name that nobody else has made: the call that
  // makes it fails when the name is taken.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "titlelist-test-%08x", random());
    std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::create_directory(candidate)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace);
      path = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only or unreadable; the owner may still remove them.
  std::filesystem::remove_all(path, ignored);
}

InTempFolder::InTempFolder() : old_cwd(std::filesystem::current_path()) {
  std::filesystem::current_path(dir.path);
}

InTempFolder::~InTempFolder() {
  std::error_code ignored;
  std::filesystem::current_path(old_cwd, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path ExamplesDir() {
  return TITLELIST_EXAMPLES_DIR;
}

void CopyExamples(const std::filesystem::path& dir) {
  for (const char* name : {"KENNUNG.ZKT", "NAME.ZKT", "BRS.ZKT", "VALOREN.ZKT"}) {
    std::filesystem::copy_file(ExamplesDir() / name, dir / name);
  }
}

}  // namespace test_support
