// Text for a person at a terminal, in the character set that the locale
// names. The program's own texts and what it shows of the reference files
// are made UTF-8 first; this is the one place that takes them on from there.
// Bytes meant for a printer or a file are never converted.
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

// The converter into the terminal's character set, opened once; how it
// converts is the system's business.
struct CharsetConverter;

// Takes the character set from the locale (LC_CTYPE, as set by LC_ALL,
// LC_CTYPE or LANG) and returns the converter from UTF-8 into it, with
// stand-ins for what it lacks; null where that set is UTF-8, and
// also where it is plain ASCII or none at all, as most terminals are UTF-8
// then, or where no converter can be had.
CharsetConverter* ConverterForTerminal();

// Converts as much of the UTF-8 text `in` as fits into `out` (`room` bytes,
// at least 8) with `to_charset` (not null), takes what it converted
// off the front of `in` and returns the bytes written. A character that the
// terminal's set lacks, even as a stand-in, shows as '?'; bytes that are not
// UTF-8 (a file name in the terminal's own set) go on as they are. Takes no
// memory.
size_t ConvertForTerminal(CharsetConverter* to_charset, std::string_view& in, char* out,
                          size_t room);

}  // namespace runtime
