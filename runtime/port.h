// The port: everything the runtime asks of the operating system, on one
// page. Each platform writes these functions in files of the names given
// below, in this order: runtime/posix/ for Linux and the other POSIX
// systems, runtime/win32/ for Windows, each with an internal.h for what its
// own files share. A new platform writes this page and nothing else; the
// rest of runtime/ is portable and built on it, and the program calls the
// few of these it needs (the console's texts, arguments, names) directly.
//
// Unless it says otherwise, a function returns 0 or the errno value of the
// failure (a platform turns its own error codes into the nearest errno, so
// that every failure reads alike), and sets no error status.
//
// Besides this page, posix/process.cpp implements process.h for
// titlelist-lp, which is built for POSIX systems alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runtime {

// ---- The platform's types -----------------------------------------------

// An open file, pipe or device: a descriptor on a POSIX system, a handle on
// Windows. The runtime speaks of nothing else; no conversion to another
// kind of handle ever happens.
using FileHandle = intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Room for a file's name as the program asks for it, or as the folder holds
// it, with its terminating zero.
inline constexpr size_t kFileNameSize = 4096;

// What a name in a folder is.
enum class FileKind {
  kNone,  // nothing of that name
  kFile,
  kFolder,
  kLink,
  kNamedPipe,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
};

// Why a tool's whole-file operation failed, beyond its code (whole_file.h).
struct WholeFileFacts {
  // kErrorNotAFile: what stands at the name (for a read, where it leads).
  FileKind kind = FileKind::kNone;
  // kErrorNotAFile: the name's own target where it is a link; else empty.
  char link[kFileNameSize] = {};
  // kErrorTooLarge: the file's size as its open found it; 0 when the read
  // itself ran past the bound (what lies beyond is never read).
  uint64_t size = 0;
  // WriteFileAtomically: the temporary file could not be made in the folder.
  bool making_temporary = false;
};

// Why an entry that the system would let us open is refused all the same.
enum class Distrust {
  kNone,
  kForeignLink,   // someone else's link, in a folder others may write to
  kForeignEntry,  // someone else's file or pipe, in a sticky folder anyone may write to
};

// What OpenPrinterDevice(name) would come to (see ForecastPrinter).
enum class PrinterOutcome {
  kCreated,        // no entry of that name: an empty file is created
  kOpened,         // a file, or a character device (its driver may still refuse)
  kIfReaderWaits,  // a named pipe: opened only if a program has it open for
                   // reading at that moment, which cannot be known beforehand
  kRefused,        // cannot be opened; `error` says why
};

struct PrinterForecast {
  PrinterOutcome outcome = PrinterOutcome::kRefused;
  int error = 0;                        // kRefused: the errno of the failure
  Distrust distrust = Distrust::kNone;  // refused by the folder's rules
  FileKind entry = FileKind::kNone;     // the name itself
  FileKind target = FileKind::kNone;    // what the name leads to; kNone when nothing
  uint64_t target_size = 0;             // of a file, in bytes
  char link[kFileNameSize] = {};        // a link's own target, as it reads
  // The name is the system's printer device, in every folder the same
  // (Windows), not an entry of the current folder: never created.
  bool device = false;
};

// A converter out of UTF-8 into the character set in which a person reads
// text, opened once; how it converts is the platform's business.
struct CharsetConverter;

struct KeyDecoder;  // key_decoder.h

// ---- system.cpp: the process and its command line -----------------------

// What the error `code` (an errno value) means, in English and in the
// system's own terms (on Windows a file that another program holds is "in
// use by another program"); "unknown error" for a code the system has no
// words for. Takes no memory: a signal handler asks too.
const char* ErrorDescription(int code);

// Where the program's image starts in memory, which the runtime error line
// counts its address from.
uintptr_t ImageStart();

// Makes `argc` and `argv` the program's arguments in UTF-8. On Windows they
// are taken from the system's wide-character command line, so that a name in
// any script arrives whole whatever the code page; the memory for them is
// taken once and kept (std::bad_alloc when there is none). Elsewhere they
// are left as given, and nothing is taken.
void TakeArguments(int& argc, char**& argv);

// Whether `arg` asks for the help: -h and --help, and on Windows /? as
// well, as its own programs take it.
bool IsHelpOption(std::string_view arg);

// Whether `c` separates the folders of a path: '/', and on Windows '\' too.
bool IsPathSeparator(char c);

// How many characters of the drive `path` starts with ("C:"); 0 when it
// starts with none, and always on a system without drives.
size_t DriveLength(std::string_view path);

// Ends the process with `status` at once: nothing of the C library's end
// runs, as another thread or an interrupted call may be in the middle of
// it. Everything the program writes is written already.
[[noreturn]] void EndProcess(int status);

// ---- file.cpp: files read and written ----------------------------------

// The process's standard input, output and error.
FileHandle StandardInput();
FileHandle StandardOutput();
FileHandle StandardError();

// Whether `file` is a terminal or a console.
bool IsTerminal(FileHandle file);

// The careful open: opens the regular file `name` for reading into `file`
// and tells its `size`, without ever waiting (a named pipe without a writer
// must not hold the program up) and without opening anything else. What
// stands at the name decides before the open, and what was opened decides
// again, as the name may change meanwhile: anything but a regular file
// (a folder, a named pipe, a device, also behind a link) is kErrorNotAFile,
// with `kind` saying what it is. `file` is kNoFile on every failure.
int OpenToRead(const char* name, FileHandle& file, uint64_t& size, FileKind& kind);

// Sets `entry` to the current folder's first entry (in byte order) equal to
// `name` ignoring ASCII case, or to "" if there is none; always "" where the
// system's names ignore case already, so that nothing more is to be found.
void FindIgnoringCase(const char* name, char (&entry)[kFileNameSize]);

// The size of the open file `file`.
int SizeOfFile(FileHandle file, uint64_t& size);

// Reads up to `size` bytes of `file` into `dest`, at least one unless the
// file has ended; `got` is 0 at its end (also where a pipe's writer closed
// it).
int ReadSome(FileHandle file, void* dest, size_t size, size_t& got);

// Writes all `size` bytes to `file`, continuing after short writes and
// interruptions, and waiting where the file would block. A console takes
// the bytes as UTF-8 text (Windows writes them as its wide characters).
int WriteAll(FileHandle file, const void* data, size_t size);

// Closes `file`.
int CloseFile(FileHandle file);

// Writes `size` bytes at `data` to `path`, so that the file is either whole
// or not there: a temporary file in the same folder, renamed over `path` at
// the end. A file already at `path` is replaced, keeping its permissions
// (and its owner and group where the user may give them); a new one gets
// 0644 less the umask. Anything else at `path` (a device, a named pipe, a
// link, a folder) is kErrorNotAFile and left alone, its kind in `facts`. On
// any failure the temporary file is removed and `path` is left as it was.
// Takes no memory.
int WriteFileAtomically(const char* path, const void* data, size_t size, WholeFileFacts& facts);

// Makes a write that reaches the user's file-size limit fail like any other,
// instead of ending the process.
void FailWritesPastSizeLimit();

// ---- folder.cpp: names in the file system -------------------------------

// What `name` leads to, following links, into `kind`.
int FindKind(const char* name, FileKind& kind);

// The target of the link `name` as it reads into `target`; empty, with the
// errno, when `name` is no link or cannot be read.
int ReadLink(const char* name, char (&target)[kFileNameSize]);

// The current folder's full name into `path`.
int CurrentFolder(char (&path)[kFileNameSize]);

// Makes `path` the current folder.
int EnterFolder(const char* path);

// Whether the user may read the file `path`.
int CheckReadable(const char* path);

// ---- printer.cpp: the printer's name opened -----------------------------

// Opens `name` for the printout into `file`, as printer.h describes the
// printer. Returns 0, or the errno of the failure (ENODEV for a file of the
// wrong kind, EACCES for an entry the folder's rules refuse, EAGAIN for one
// that was replaced while it was opened), with `*reason` set where the
// errno's text alone would mislead; `file` is then kNoFile. Never blocks.
int OpenPrinterDevice(const char* name, FileHandle& file, const char** reason = nullptr);

// What OpenPrinterDevice(name) would come to, found out with the same
// decisions but without opening, creating or changing anything, so that a
// tool can tell the operator beforehand without disturbing a printer or a
// spooler.
PrinterForecast ForecastPrinter(const char* name);

// Whether the printer can be handed over as an open file here (printer.h).
bool PrinterHandOverOffered();

// Whether `file` can be the printer: a pipe or a file, open for writing.
// Returns 0, or the errno of why not with `*reason` set where the errno's
// text alone would mislead. Looks only; changes nothing.
int CheckPrinterDescriptor(FileHandle file, const char** reason);

// ---- charset.cpp: text for a person, in the set they read it in ---------
//
// The program's own texts and what it shows of the reference files are made
// UTF-8 first; these take them on from there. Bytes meant for a printer or
// a file are never converted. On a POSIX system the set is the one the
// locale names (LC_CTYPE, as set by LC_ALL, LC_CTYPE or LANG). On Windows a
// console takes wide characters (see WriteAll) and needs no converter; text
// that goes into a pipe or a file while there is a console is for the
// programs that show it there, which read it in the console's output code
// page.

// The converter for titlelist's screen: into the locale's character set,
// with stand-ins for what it lacks; null where that set is UTF-8, and also
// where it is plain ASCII or none at all, as most terminals are UTF-8 then,
// or where no converter can be had. Null on Windows.
CharsetConverter* ConverterForTerminal();

// The converter for text for a person that a tool writes to `file`: as for
// the screen, but where the locale names no character set (the C locale)
// into plain ASCII with stand-ins ("Zuerich"), as a pager then shows every
// byte above ASCII as an escape. On Windows: none for a console, and for a
// pipe or a file the console's output code page while the program has a
// console; none without one, or where that page is UTF-8.
CharsetConverter* ConverterForReader(FileHandle file);

// Converts as much of the UTF-8 text `in` as fits into `out` (`room` bytes,
// at least 8) with `to_charset` (not null), takes what it converted off the
// front of `in` and returns the bytes written. A character that the set
// lacks, even as a stand-in, shows as '?'; bytes that are not UTF-8 (a file
// name in the terminal's own set) go on as they are. Takes no memory.
size_t ConvertForTerminal(CharsetConverter* to_charset, std::string_view& in, char* out,
                          size_t room);

// ---- console.cpp: the terminal or console window ------------------------
//
// console.h tells what the console does for the program; these are the
// platform's means for it. The console's modes are set at start-up and
// given back exactly as they were found on every way out.

// Opens the controlling terminal or the console window, and keeps its
// modes as found; returns the screen to write to, or kNoFile when there is
// none. Where open files are numbered (POSIX), a standard descriptor that
// whoever started the program left closed is first opened on the null
// device, so that the terminal never takes its place. Started in the
// background, waits for the foreground before the terminal's modes are read.
FileHandle OpenConsole();

// The handlers for Ctrl-Break (noted from here on), for the break requests
// of the system (each ends the program through EndOnBreakRequest), for
// stops, and for everything that would otherwise end the program with the
// console's modes changed. A printer that stops reading, or a printer file
// that reaches the size limit, is a failed write from here on.
void InstallSignalHandlers();

// Takes the stack the program will ever need, where the system would
// otherwise grow it later under limits that can refuse it by a crash: a
// refusal now ends the program as the memory failure does (memory.h).
// Called with the handlers installed.
void TakeStackAhead();

// Raw mode: keys one at a time as they are pressed, unseen, with the
// interrupt key (Ctrl-C) an ordinary key, and lines written as they are.
void SetUpConsole();

// Lets Ctrl-C raise a break request of the system from now on, so the
// operator can stop a slow printout.
void EnableInterruptKey();

// Stops every handler for good: from here on only the way out that calls it
// runs, and no late signal or event can undo the console's restore.
void BeginEnding();

// Gives the console's modes back as they were found. From any way out,
// also from a handler; a second call does nothing.
void RestoreConsole();

// Whether Ctrl-Break has come and is still to be acted on.
bool BreakPending();

// True once after the program came back from a stop into the foreground,
// with raw mode set again: the shell has written over the screen meanwhile.
// Never on Windows, whose programs are not stopped.
bool BackFromStop();

// Waits until the console gives something and feeds it to `keys`, or until
// there is something else to act on (Ctrl-Break, a stop, the end of an Esc's
// wait); it may return with no key code queued. False when the console is
// gone.
bool WaitForKeys(KeyDecoder& keys);

// Drops what was typed ahead.
void DropTypedAhead();

// Cursor home and erase the screen, whatever the error status.
void ClearScreen();

// The kind of console this build is made for, as the start screen names it
// (CP437): "Linux-Terminals", "Windows-Konsolen".
std::string_view ConsoleKind();

// What the program's help says of this system: what LPT1 is, the key that
// breaks off the program, and where the rest is told. Whole lines.
std::string_view SystemHelp();

}  // namespace runtime
