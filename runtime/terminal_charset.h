// Text for a person, in the character set in which they read it. The
// program's own texts and what it shows of the reference files are made
// UTF-8 first; this is the one place that takes them on from there. Bytes
// meant for a printer or a file are never converted.
//
// On a POSIX system that set is the one the locale names (LC_CTYPE, as set
// by LC_ALL, LC_CTYPE or LANG). On Windows a console takes wide characters
// (see WriteAll) and needs no converter; text that goes into a pipe or a
// file while there is a console is for the programs that show it there
// (more, findstr, type), which read it in the console's output code page.
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

// A converter out of UTF-8, opened once; how it converts is the system's
// business.
struct CharsetConverter;

// The converter for titlelist's screen: into the locale's character set,
// with stand-ins for what it lacks; null where that set is UTF-8, and also
// where it is plain ASCII or none at all, as most terminals are UTF-8 then,
// or where no converter can be had. Null on Windows.
CharsetConverter* ConverterForTerminal();

// The converter for text for a person that a tool writes to the descriptor
// `fd`: as for the screen, but where the locale names no character set
// (the C locale, with LANG and LC_ALL unset) into plain ASCII with
// stand-ins ("Zuerich"), as a pager then shows every byte above ASCII as an
// escape. On Windows: none for a console, and for a pipe or a file the
// console's output code page while the program has a console; none without
// one, or where that page is UTF-8.
CharsetConverter* ConverterForReader(int fd);

// Converts as much of the UTF-8 text `in` as fits into `out` (`room` bytes,
// at least 8) with `to_charset` (not null), takes what it converted
// off the front of `in` and returns the bytes written. A character that the
// set lacks, even as a stand-in, shows as '?'; bytes that are not UTF-8 (a
// file name in the terminal's own set) go on as they are. Takes no memory.
size_t ConvertForTerminal(CharsetConverter* to_charset, std::string_view& in, char* out,
                          size_t room);

}  // namespace runtime
