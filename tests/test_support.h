// Small helpers shared by the tests: a temporary folder that cleans up after
// itself, whole-file reads and writes, and the names of tables of cases.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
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

// A fresh temporary folder as the current folder while it lives, for code
// that looks its files up there as the program does.
struct InTempFolder {
  InTempFolder();
  ~InTempFolder();
  TempDir dir;
  std::filesystem::path old_cwd;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// The folder of the example data set.
std::filesystem::path ExamplesDir();
// Copies the example data set's four reference files into `dir`.
void CopyExamples(const std::filesystem::path& dir);

// Checks `holds` every 10 ms until it is true or `timeout` has passed; true
// if it came true. Every wait of the tests for a state goes through here.
template <typename Pred>
bool Eventually(Pred holds, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A table of cases is a struct with a `name` per case. GoogleTest prints a
// case by its name (a test file says `using test_support::PrintTo;` in the
// namespace of its cases) and names each instance after it (CaseName, as the
// last argument of INSTANTIATE_TEST_SUITE_P).
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

struct CaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace test_support
