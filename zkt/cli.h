// What the zkt subcommands share on their command lines: the two kinds of
// failure and their exit statuses, option values, whole numbers, reading a
// whole file, and telling a reference table from a name.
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

// -h or --help.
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

// Every byte of the file at `path`; a DataError naming the file and the
// reason when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The layout of one table's records: its capacity, and the table's name
// when it is one of the four.
struct TableLayout {
  std::string name;  // KENNUNG, NAME, BRS, VALOREN, or empty
  size_t capacity = 0;
  size_t record_size() const { return capacity + 3; }
  size_t table_size() const { return tables::kTableRoom * record_size(); }
};

// The table whose file name, or bare table name, is `name` in any case
// ("name.zkt", "NAME"); null if none.
const tables::TableSpec* TableByName(std::string_view name);

// The layout from --table or --capacity (at most one of them) when given,
// else from the last part of `path`; a UsageError when none of them tells it.
TableLayout ChooseLayout(const std::string& table_option, const std::string& capacity_option,
                         const std::string& path);

}  // namespace zkt
