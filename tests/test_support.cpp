#include "tests/test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "titlelist-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests make files read-only or unreadable; the owner may still remove them.
  std::filesystem::remove_all(path, ignored);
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

std::string WritableBlockDevice() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    if (!entry.is_block_file(error)) continue;
    int fd = open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    close(fd);
    return entry.path();
  }
  return "";
}

std::vector<std::string> Latin1Locale(const std::filesystem::path& dir) {
  const std::string make = "localedef -i de_DE -f ISO-8859-1 " +
                           (dir / "de_DE.ISO-8859-1").string() + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return {};
  return {"LOCPATH=" + dir.string(), "LC_ALL=de_DE.ISO-8859-1"};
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
