// What the zkt subcommands share on their command lines: the two kinds of
// failure and their exit statuses, options and their values, whole numbers,
// and the table a file is read or written as.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/reference_record.h"

namespace zkt {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadData = 1;
inline constexpr int kExitUsage = 2;

// A command line that does not make sense: exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Data or files that cannot be used: exit status 1.
struct DataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

// -h or --help, and /? on Windows.
bool IsHelp(std::string_view arg);

// One subcommand's command line taken apart.
struct CommandLine {
  bool help = false;                  // -h or --help: show the help, nothing else
  std::vector<std::string> operands;  // the names given, in order
  std::vector<std::string> flags;     // the flags given
  std::vector<std::pair<std::string, std::string>> values;  // option, value

  bool has(std::string_view flag) const;
  // The value of the first of `names` given, or "" when none was.
  std::string value(std::initializer_list<std::string_view> names) const;
};

// Takes `args` apart: `flags` stand alone, `valued` options take a value
// ("NAME VALUE" or "NAME=VALUE"), "--" ends the options. An unknown option, a
// missing value, or more than `max_operands` names is a UsageError; for too
// many names it says `too_many`.
CommandLine ParseCommandLine(const Args& args, std::initializer_list<std::string_view> flags,
                             std::initializer_list<std::string_view> valued, size_t max_operands,
                             std::string_view too_many);

// A whole decimal number from 0 to `max`, nothing else around it.
std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max);

// The table that the file at `path` holds, from --table or --capacity (at
// most one of them) when given, else from the last part of `path`: one of
// the four, or with --capacity alone a table named "" with that capacity. A
// UsageError when none of them tells the capacity.
tables::TableSpec ChooseLayout(const std::string& table_option, const std::string& capacity_option,
                               const std::string& path);

}  // namespace zkt
