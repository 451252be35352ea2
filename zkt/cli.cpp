/*
 * Turns a subcommand's arguments into options, values and operands, then settles which table
 * layout a file is handled with. ParseCommandLine runs first and throws UsageError on the first
 * bad argument; the strings it collects go on to ChooseLayout, which takes an empty string as an
 * option not given. Nothing is kept between calls.
 */
#include "zkt/cli.h"

#include <strings.h>

#include <charconv>

#include "runtime/path.h"
#include "runtime/port.h"

namespace zkt {

bool IsHelp(std::string_view arg) {
  return runtime::IsHelpOption(arg);
}

namespace {

// True for an argument that looks like an option ("-x", "--x"); "-" alone
// is a name.
bool IsOptionLike(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// If args[i] is the option `name`, as "NAME VALUE" or "NAME=VALUE", stores the
// value, moves `i` past it and returns true.
bool TakeOption(const Args& args, size_t& i, std::string_view name, std::string& value) {
  std::string_view arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value");
    // The next argument is taken whatever it looks like, so "--table -h" makes "-h" the value and
    // not a call for help.
    value = args[++i];
    return true;
  }
  // The size test keeps the index in range, and the '=' test stops "--tables" from matching
  // "--table".
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

bool CommandLine::has(std::string_view flag) const {
  for (const std::string& f : flags) {
    if (f == flag) return true;
  }
  return false;
}

std::string CommandLine::value(std::initializer_list<std::string_view> names) const {
  // The order of `names` decides before the order on the command line; for a repeated option the
  // first one given wins.
  for (std::string_view name : names) {
    for (const auto& [option, value] : values) {
      if (option == name) return value;
    }
  }
  return "";
}

CommandLine ParseCommandLine(const Args& args, std::initializer_list<std::string_view> flags,
                             std::initializer_list<std::string_view> valued, size_t max_operands,
                             std::string_view too_many) {
  CommandLine line;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Before the names: the help may look like one ("/?" on Windows).
    if (!options_ended && IsHelp(arg)) {
      line.help = true;
      return line;
    }
    if (options_ended || !IsOptionLike(arg)) {
      if (line.operands.size() == max_operands) throw UsageError(std::string(too_many));
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    bool known = false;
    for (std::string_view flag : flags) {
      if (arg == flag) {
        line.flags.push_back(arg);
        known = true;
      }
    }
    for (std::string_view name : valued) {
      std::string value;
      // Once a value is taken, `i` stands on it; without the `known` test a later name could match
      // that value as an option.
      if (!known && TakeOption(args, i, name, value)) {
        line.values.emplace_back(name, value);
        known = true;
      }
    }
    if (!known) throw UsageError("unknown option " + arg);
  }
  return line;
}

std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max) {
  // Ten characters are enough for 4294967295; leading zeros count too, so an eleven-character
  // "00000000001" is refused.
  if (text.empty() || text.size() > 10) return std::nullopt;
  unsigned long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit: "12x" parses as 12 but leaves `end` before the x,
  // hence the comparison with the end of the text.
  if (error != std::errc() || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

tables::TableSpec ChooseLayout(const std::string& table_option, const std::string& capacity_option,
                               const std::string& path) {
  // Capacity 0 stands for "not known yet" until the final check.
  tables::TableSpec layout{"", "", "", 0};
  if (!table_option.empty() && !capacity_option.empty()) {
    throw UsageError("give --table or --capacity, not both");
  }
  if (!table_option.empty()) {
    const tables::TableSpec* spec = tables::TableByName(table_option);
    if (spec == nullptr) {
      throw UsageError("unknown table " + table_option + " (KENNUNG, NAME, BRS or VALOREN)");
    }
    layout = *spec;
  } else {
    const std::string_view base = runtime::BaseName(path);
    // Only the file names tell a table; a bare "name" may be any file.
    const tables::TableSpec* spec = tables::TableByName(base);
    if (spec != nullptr && strcasecmp(std::string(base).c_str(), spec->file_name) == 0) {
      layout = *spec;
    }
  }
  if (!capacity_option.empty()) {
    std::optional<unsigned long> capacity = ParseNumber(capacity_option, 255);
    if (!capacity || *capacity == 0) {
      throw UsageError("--capacity must be a whole number from 1 to 255");
    }
    // Replaces the capacity alone: a layout recognized from the file name keeps its other fields.
    layout.capacity = *capacity;
  }
  if (layout.capacity == 0) {
    throw UsageError("cannot tell the table from the name " + path +
                     "; give --table NAME or --capacity C");
  }
  return layout;
}

}  // namespace zkt
