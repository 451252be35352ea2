// Small helpers shared by the tests: a temporary folder that cleans up after
// itself, and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::filesystem::path path;
  std::filesystem::path operator/(std::string_view name) const { return path / name; }
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A block device this process may open for writing, if the machine has one,
// or "".
std::string WritableBlockDevice();

// Builds the locale de_DE.ISO-8859-1 (Latin-1) with localedef into `dir`,
// and returns the environment that selects it (LOCPATH and LC_ALL), or
// nothing when it cannot be built.
std::vector<std::string> Latin1Locale(const std::filesystem::path& dir);

// The folder of the example data set.
std::filesystem::path ExamplesDir();
// Copies the example data set's four reference files into `dir`.
void CopyExamples(const std::filesystem::path& dir);

}  // namespace test_support
