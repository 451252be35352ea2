// Printing through a real print spooler, the two ways titlelist-lp(1) tells:
// with titlelist-lp, and by hand with lp reading LPT1 as a named pipe. A
// private scheduler has a raw queue whose printer is a file, and a queue
// with a driver whose printer takes PDF; what arrives there must be the
// printout byte for byte, or a PDF whose text is the list. Esc must send
// nothing and leave nothing waiting, and a run broken off must leave no job
// at all, not even a cancelled one. Faults that need a stand-in for lp or
// zkt are in titlelist_lp_test.cpp.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/list_fixture.h"
#include "tests/private_spooler.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace pty_harness;
using namespace private_spooler;
using test_support::ReadFile;
using test_support::TempDir;
using Clock = std::chrono::steady_clock;

constexpr const char* kQueue = "titles";    // raw
constexpr const char* kPdfQueue = "laser";  // with a driver; its printer takes PDF

// Set in CI, where a spooler test that cannot run is a failure, not a skip.
bool SpoolerRequired() {
  return getenv("TITLELIST_SPOOLER_REQUIRED") != nullptr;
}

// An environment variable of this process set for a while, for the commands
// it starts, and given back its old value when the object goes.
struct ScopedEnv {
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    if (const char* old = getenv(name)) saved = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  const char* name;
  std::optional<std::string> saved;
};

// The PATH with the titlelist and zkt under test first.
std::string PathWithTitlelist() {
  const char* path = getenv("PATH");
  return fs::path(TitlelistPath()).parent_path().string() + ":" +
         fs::path(ZKT_BINARY).parent_path().string() + ":" + (path ? path : "");
}

bool Empty(const fs::path& folder) {
  return fs::is_empty(folder);
}

// The names in `folder`.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The printout of the example data, byte for byte.
std::string ExpectedPrintout() {
  return ReadFile(test_support::ExamplesDir() / "expected-printout");
}

class SpoolerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string problem = Start(spooler_);
    if (!problem.empty()) {
      if (SpoolerRequired()) FAIL() << problem;
      GTEST_SKIP() << "no print spooler to test with: " << problem;
    }
    Command added = AddFileQueue(kQueue, printer());
    ASSERT_EQ(added.status, 0) << added.output << Log(spooler_);
    test_support::CopyExamples(folder_.path);
    examples_ = Names(folder_.path);
    // Only what the test names decides the queue.
    unsetenv("LPDEST");
    unsetenv("PRINTER");
  }

  fs::path printer(const std::string& queue = kQueue) const {
    return spooler_.dir / (queue + ".printer");
  }

  // titlelist-lp FLAGS -d QUEUE in the folder, its temporary files in temp_.
  Options TitlelistLpOptions(const std::vector<std::string>& flags = {},
                             const std::string& queue = kQueue) const {
    Options options;
    options.cwd = folder_.path.string();
    options.args = flags;
    options.args.insert(options.args.end(), {"-d", queue});
    options.env = {"TMPDIR=" + temp_.path.string()};
    return options;
  }

  // titlelist-lp makes nothing in the folder it runs in, and leaves nothing.
  void ExpectFolderUntouched() const {
    EXPECT_EQ(Names(folder_.path), examples_) << "titlelist-lp made something in the folder";
    EXPECT_TRUE(Empty(temp_.path)) << "the captured printout is left behind";
  }

  Spooler spooler_;
  TempDir folder_;  // the reference files
  std::set<std::string> examples_;
  TempDir temp_;  // titlelist-lp's temporary folder
  // titlelist-lp runs the titlelist and zkt under test.
  ScopedEnv path_{"PATH", PathWithTitlelist()};
};

// True once the process `pid` holds `file` open.
bool HoldsOpen(pid_t pid, const fs::path& file) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (fs::read_symlink(fd.path(), error) == file) return true;
  }
  return false;
}

// The lines of `text`, each without the spaces, CR, SI and form feeds at
// its ends, and without the empty lines at the end.
std::vector<std::string> TrimmedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const char* blank = " \r\f\x0F";
    size_t first = line.find_first_not_of(blank);
    lines.push_back(first == std::string::npos
                        ? ""
                        : line.substr(first, line.find_last_not_of(blank) - first + 1));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The lines of the example data's printout as a person reads them: code
// page 437 in UTF-8, as pdftotext gives a PDF's text.
std::vector<std::string> ExpectedListLines() {
  std::string cp437 = ReadFile(test_support::ExamplesDir() / "expected-printout");
  iconv_t to_utf8 = iconv_open("UTF-8", "CP437");
  std::string utf8(cp437.size() * 3, '\0');
  char* in = cp437.data();
  char* out = utf8.data();
  size_t in_left = cp437.size(), out_left = utf8.size();
  size_t converted = iconv(to_utf8, &in, &in_left, &out, &out_left);
  iconv_close(to_utf8);
  if (converted == static_cast<size_t>(-1)) return {};
  utf8.resize(utf8.size() - out_left);
  return TrimmedLines(utf8);
}

// The text of the PDF `pdf`, laid out as on its pages, or an empty text
// with `problem` set.
std::string PdfText(const fs::path& pdf, std::string& problem) {
  const fs::path text = pdf.string() + ".txt";
  Command run = private_spooler::Run({"pdftotext", "-layout", pdf.string(), text.string()});
  if (run.status == 127) problem = "pdftotext is missing (Debian's package poppler-utils)";
  if (run.status != 0 && problem.empty()) problem = "pdftotext failed: " + run.output;
  return ReadFile(text);
}

// How lp comes to read the pipe: titlelist-lp starts it, or it is started
// by hand before titlelist.
enum class Recipe { kTitlelistLp, kByHand };

// What reaches the queue's printer.
enum class Job { kNone, kPrintout, kPdf };

struct Case {
  const char* name;
  Recipe recipe;
  std::vector<std::string> flags;  // titlelist-lp's
  const char* queue;
  const char* key;
  Job job;
};

using test_support::PrintTo;

class PrintingTest : public SpoolerTest, public testing::WithParamInterface<Case> {
 protected:
  // titlelist-lp -d QUEUE, which starts titlelist and then lp. It says in
  // its own words which job it made and how; lp's own line would count no
  // file for a job read from its standard input.
  void RunTitlelistLp(PtyRun& run) {
    const std::string queue = GetParam().queue;
    Start(run, TITLELIST_LP, TitlelistLpOptions(GetParam().flags, queue));
    ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen;
    Type(run, GetParam().key);
    ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen << run.err;
    if (GetParam().job == Job::kNone) {
      EXPECT_EQ(run.err, "");
    } else {
      const std::string went = "titlelist-lp: the list went to " + queue + " as job " + queue + "-";
      const std::string form = GetParam().job == Job::kPdf ? " (PDF)\n" : " (raw)\n";
      EXPECT_TRUE(run.err.starts_with(went) && run.err.ends_with(form)) << run.err;
      EXPECT_EQ(run.err.find("request id"), std::string::npos) << run.err;
    }
    ExpectFolderUntouched();
  }

  // mkfifo LPT1; lp -d QUEUE -o raw < LPT1 &; titlelist
  void RunByHand(PtyRun& run) {
    ASSERT_EQ(mkfifo((folder_ / "LPT1").c_str(), 0644), 0);
    PtyRun lp;
    Options lp_options;
    lp_options.terminal = false;
    lp_options.cwd = folder_.path.string();
    lp_options.args = {"-c", std::string("exec lp -d ") + kQueue + " -o raw < LPT1"};
    Start(lp, "sh", lp_options);
    // A person types titlelist after lp has long been waiting on the pipe.
    // The test waits for that (a writer's open succeeds once a reader is
    // there) and keeps this writer until titlelist has the pipe open too,
    // so that lp cannot see the end of its input before.
    int waiting = -1;
    ASSERT_TRUE(test_support::Eventually([&] {
      waiting = open((folder_ / "LPT1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return waiting >= 0 || errno != ENXIO;
    })) << "lp never opened the pipe";
    ASSERT_GE(waiting, 0) << strerror(errno);

    Options options;
    options.cwd = folder_.path.string();
    Start(run, TitlelistPath(), options);
    ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen;
    // Opened at the start, so lp also gets the end of its input after Esc.
    EXPECT_TRUE(test_support::Eventually([&] { return HoldsOpen(run.pid, folder_ / "LPT1"); }))
        << "titlelist has not opened LPT1 at its start screen";
    close(waiting);
    Type(run, GetParam().key);
    ASSERT_TRUE(WaitForExit(run)) << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    ASSERT_TRUE(WaitForExit(lp)) << "lp did not end: " << lp.out << lp.err;
    // lp sends the job, or, given nothing, says so and fails.
    EXPECT_EQ(lp.status == 0, GetParam().job != Job::kNone)
        << "lp ended with " << lp.status << ": " << lp.out << lp.err;
  }
};

TEST_P(PrintingTest, TheQueuesPrinterGetsTheList) {
  const std::string queue = GetParam().queue;
  if (queue == kPdfQueue) {
    Command added = AddPdfQueue(queue, printer(queue));
    ASSERT_EQ(added.status, 0) << added.output << Log(spooler_);
  }
  PtyRun run;
  if (GetParam().recipe == Recipe::kTitlelistLp) {
    ASSERT_NO_FATAL_FAILURE(RunTitlelistLp(run));
  } else {
    ASSERT_NO_FATAL_FAILURE(RunByHand(run));
  }
  ASSERT_TRUE(WaitUntilIdle(queue)) << Log(spooler_);

  if (GetParam().job == Job::kNone) {
    EXPECT_FALSE(fs::exists(printer(queue))) << "a job reached the printer after Esc";
    // lp given nothing to read still makes a job and cancels it, which
    // stays in the queue's history; titlelist-lp does not call it at all.
    if (GetParam().recipe == Recipe::kTitlelistLp) {
      EXPECT_EQ(FinishedJobs(queue), std::vector<std::string>{});
    }
    return;
  }
  EXPECT_EQ(FinishedJobs(queue).size(), 1u);
  ASSERT_TRUE(fs::exists(printer(queue))) << Log(spooler_);
  std::string printed = ReadFile(printer(queue));
  if (GetParam().job == Job::kPrintout) {
    // Not EXPECT_EQ on the bytes: 150 KB of differences help nobody.
    std::string expected = ExpectedPrintout();
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_TRUE(printed == expected) << "the printer got other bytes than the printout";
  } else {
    EXPECT_TRUE(printed.starts_with("%PDF-")) << printed.substr(0, 40);
    std::string problem;
    std::string text = PdfText(printer(queue), problem);
    if (!problem.empty()) {
      if (SpoolerRequired()) FAIL() << problem;
      GTEST_SKIP() << problem;
    }
    std::vector<std::string> expected = ExpectedListLines();
    ASSERT_EQ(expected.size(), 1351u);
    std::vector<std::string> lines = TrimmedLines(text);
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected) << "the PDF's text is not the list";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recipes, PrintingTest,
    testing::Values(
        Case{"titlelist_lp_enter", Recipe::kTitlelistLp, {}, kQueue, "\r", Job::kPrintout},
        Case{"titlelist_lp_esc", Recipe::kTitlelistLp, {}, kQueue, "\x1b", Job::kNone},
        Case{"titlelist_lp_pdf_enter", Recipe::kTitlelistLp, {"--pdf"}, kQueue, "\r", Job::kPdf},
        Case{"titlelist_lp_pdf_esc", Recipe::kTitlelistLp, {"--pdf"}, kQueue, "\x1b", Job::kNone},
        // The choice without --pdf or --raw: a queue with a driver gets PDF.
        Case{"titlelist_lp_driver_queue", Recipe::kTitlelistLp, {}, kPdfQueue, "\r", Job::kPdf},
        Case{"titlelist_lp_driver_queue_raw",
             Recipe::kTitlelistLp,
             {"--raw"},
             kPdfQueue,
             "\r",
             Job::kPrintout},
        Case{"by_hand_enter", Recipe::kByHand, {}, kQueue, "\r", Job::kPrintout},
        Case{"by_hand_esc", Recipe::kByHand, {}, kQueue, "\x1b", Job::kNone}),
    test_support::CaseName());

// ---- A run broken off ------------------------------------------------------

// The entries of a folder of /proc, where processes come and go meanwhile.
std::vector<fs::path> Entries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  return entries;
}

// The processes of `session`: titlelist-lp, when it leads one, and all it
// started.
std::vector<pid_t> SessionProcesses(pid_t session) {
  std::vector<pid_t> pids;
  for (const fs::path& entry : Entries("/proc")) {
    pid_t pid = atoi(entry.filename().c_str());
    if (pid > 0 && getsid(pid) == session) pids.push_back(pid);
  }
  return pids;
}

std::string ProcFile(pid_t pid, const std::string& name) {
  return ReadFile("/proc/" + std::to_string(pid) + "/" + name);
}

// The process of `session` whose command is `name`, or -1.
pid_t FindProcess(pid_t session, const std::string& name) {
  for (pid_t pid : SessionProcesses(session)) {
    if (ProcFile(pid, "comm") == name + "\n") return pid;
  }
  return -1;
}

// Its state letter (R, S, T, Z, ...), or 0 once it has gone.
char ProcessState(pid_t pid) {
  std::string stat = ProcFile(pid, "stat");
  size_t end = stat.rfind(')');  // after the command, which may hold anything
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

bool Ended(pid_t pid) {
  char state = ProcessState(pid);
  return state == 0 || state == 'Z';
}

// A process of `session` holding `pipe` open for reading only, and which
// descriptor.
struct PipeEnd {
  pid_t pid = -1;
  int fd = -1;
};

PipeEnd FindReader(pid_t session, const fs::path& pipe) {
  for (pid_t pid : SessionProcesses(session)) {
    std::error_code error;
    for (const fs::path& fd : Entries("/proc/" + std::to_string(pid) + "/fd")) {
      if (fs::read_symlink(fd, error) != pipe) continue;
      std::ifstream info(fs::path("/proc/" + std::to_string(pid) + "/fdinfo") / fd.filename());
      std::string field, flags;
      while (info >> field >> flags && field != "flags:") {
      }
      if (field == "flags:" && (std::stoi(flags, nullptr, 8) & O_ACCMODE) == O_RDONLY) {
        return {pid, atoi(fd.filename().c_str())};
      }
    }
  }
  return {};
}

// Holds the list run up in a full pipe, with part of the list printed:
// stops titlelist-lp, the printout's reader, at titlelist's prompt and
// presses Enter. titlelist-lp goes on at SIGCONT. Asserts.
void HoldUpTheRun(PtyRun& run, pid_t& titlelist) {
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen;
  // The pipe titlelist prints into, its descriptor 3, and its reader.
  fs::path pipe;
  ASSERT_TRUE(test_support::Eventually([&] {
    titlelist = FindProcess(run.pid, "titlelist");
    std::error_code error;
    pipe = fs::read_symlink("/proc/" + std::to_string(titlelist) + "/fd/3", error);
    return titlelist > 0 && pipe.string().starts_with("pipe:");
  })) << "titlelist has no pipe for a printer";
  PipeEnd reader;
  ASSERT_TRUE(test_support::Eventually([&] {
    return (reader = FindReader(run.pid, pipe)).pid > 0;
  })) << "nothing reads the printout";
  ASSERT_EQ(reader.pid, run.pid) << "the printout's reader is not titlelist-lp";
  ASSERT_EQ(kill(reader.pid, SIGSTOP), 0);
  ASSERT_TRUE(test_support::Eventually([&] { return ProcessState(reader.pid) == 'T'; }));
  Type(run, "\r");
  // Another reader's end of the same pipe, only to see how much it holds.
  std::string end = "/proc/" + std::to_string(reader.pid) + "/fd/" + std::to_string(reader.fd);
  int queued = open(end.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(queued, 0) << strerror(errno);
  bool full = list_fixture::WaitUntilPipeFull(queued);
  close(queued);
  ASSERT_TRUE(full) << "the list run did not fill the pipe";
}

struct Break {
  const char* name;
  void (*act)(PtyRun& run, pid_t titlelist);
  // It ends titlelist while its write waits; Ctrl-\ is acted on after that.
  bool ends_at_once;
  std::vector<std::string> flags = {};  // titlelist-lp's
};

class BreakTest : public SpoolerTest, public testing::WithParamInterface<Break> {};

// The run waits in a full pipe with part of the list printed, and the
// break comes there, by the keys or to titlelist alone (a signal to
// titlelist-lp at each stage is in SignalTest). Whatever titlelist-lp got,
// no job is sent.
TEST_P(BreakTest, SendsNoJob) {
  PtyRun run;
  Start(run, TITLELIST_LP, TitlelistLpOptions(GetParam().flags));
  pid_t titlelist = -1;
  ASSERT_NO_FATAL_FAILURE(HoldUpTheRun(run, titlelist));

  GetParam().act(run, titlelist);
  if (GetParam().ends_at_once) {
    EXPECT_TRUE(test_support::Eventually([&] { return Ended(titlelist); }))
        << "titlelist did not end at the break";
  }
  kill(run.pid, SIGCONT);
  ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << run.screen << run.err;
  EXPECT_EQ(run.status, 255) << run.err;

  ASSERT_TRUE(WaitUntilIdle(kQueue)) << Log(spooler_);
  EXPECT_EQ(FinishedJobs(kQueue), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(printer())) << "part of the list reached the printer";
  ExpectFolderUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    TitlelistLp, BreakTest,
    testing::Values(
        Break{"ctrl_c", [](PtyRun& run, pid_t) { Type(run, "\x03"); }, true},
        Break{"ctrl_backslash",
              [](PtyRun& run, pid_t) {
                // The terminal makes the key a signal as it takes the input
                // in, which can come after the reader goes on and the list
                // is done. A byte typed after it, once in the input queue
                // (titlelist reads no keys during the run), shows that the
                // signal is on its way before the test goes on.
                Type(run, "\x1c.");
                EXPECT_TRUE(test_support::Eventually([&] {
                  int queued = 0;
                  return ioctl(run.slave, FIONREAD, &queued) == 0 && queued > 0;
                })) << "the terminal never took the keys in";
              },
              false},
        Break{"sigterm_to_titlelist", [](PtyRun&, pid_t titlelist) { kill(titlelist, SIGTERM); },
              true},
        Break{"hang_up", [](PtyRun& run, pid_t) { HangUp(run); }, true},
        Break{"ctrl_c_pdf", [](PtyRun& run, pid_t) { Type(run, "\x03"); }, true, {"--pdf"}}),
    test_support::CaseName());

// What titlelist-lp refuses before it starts titlelist.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  bool scheduler_down;  // the client is sent to a socket where no scheduler listens
  int status;
  const char* message;
};

class RefusalTest : public SpoolerTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, SaysWhyAndStartsNothing) {
  std::vector<std::string> argv = {TITLELIST_LP};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  Command run;
  {
    ScopedEnv temp("TMPDIR", temp_.path.string());
    std::optional<ScopedEnv> server;
    if (GetParam().scheduler_down) server.emplace("CUPS_SERVER", (folder_ / "no.sock").string());
    run = private_spooler::Run(argv, folder_.path);
  }
  EXPECT_EQ(run.status, GetParam().status) << run.output;
  EXPECT_NE(run.output.find(GetParam().message), std::string::npos) << run.output;
  // Without a terminal, titlelist would have said that it has none.
  EXPECT_EQ(run.output.find("no terminal"), std::string::npos) << "titlelist was started";
  ExpectFolderUntouched();
  EXPECT_TRUE(FinishedJobs(kQueue).empty());
}

INSTANTIATE_TEST_SUITE_P(
    TitlelistLp, RefusalTest,
    testing::Values(
        Refusal{"unknown_queue", {"-d", "nowhere"}, false, 1, "no print queue nowhere"},
        Refusal{"no_default_queue", {}, false, 1, "there is no default print queue"},
        Refusal{"no_scheduler",
                {"-d", kQueue},
                true,
                1,
                "titlelist-lp: the print scheduler is not running"},
        // Names that lpstat and lp would take for options of their own.
        Refusal{"queue_like_an_option",
                {"-d", "-E"},
                false,
                2,
                "titlelist-lp: a queue name cannot start with '-': -E\nUsage: titlelist-lp"},
        Refusal{"queue_like_an_option_attached",
                {"-d-hhost:631"},
                false,
                2,
                "titlelist-lp: a queue name cannot start with '-': -hhost:631\n"},
        Refusal{"unknown_option",
                {"-x"},
                false,
                2,
                "titlelist-lp: unknown option -x\nUsage: titlelist-lp"}),
    test_support::CaseName());

// ---- Nothing in the folder takes part -----------------------------------------

// The user nobody, or nothing where there is none.
std::optional<User> Nobody() {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return std::nullopt;
  return User{nobody->pw_uid, nobody->pw_gid};
}

// What stands at the name LPT1 in the folder before titlelist-lp starts.
struct Occupied {
  const char* name;
  // Someone else's named pipe with their lines in it, in a folder anyone
  // may write to; else a file of earlier printouts.
  bool pipe;
  const char* key;
};

class OccupiedLpt1Test : public SpoolerTest, public testing::WithParamInterface<Occupied> {};

// Whatever is at LPT1 has no part in the job: it is neither used, nor read,
// nor changed. The job holds titlelist's list alone, and after Esc there is
// none.
TEST_P(OccupiedLpt1Test, IsLeftAlone) {
  const fs::path lpt1 = folder_ / "LPT1";
  const std::string planted = "\x0F   1 = not from titlelist\r\n";
  int holder = -1;  // keeps the lines in the pipe
  if (GetParam().pipe) {
    fs::permissions(folder_.path, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(mkfifo(lpt1.c_str(), 0666), 0);
    const std::optional<User> nobody = Nobody();
    if (geteuid() == 0 && nobody) {
      ASSERT_EQ(lchown(lpt1.c_str(), nobody->uid, nobody->gid), 0);
    }
    holder = open(lpt1.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0) << strerror(errno);
    ASSERT_EQ(write(holder, planted.data(), planted.size()), static_cast<ssize_t>(planted.size()));
  } else {
    test_support::WriteFile(lpt1, planted);
  }
  struct stat before {};
  ASSERT_EQ(lstat(lpt1.c_str(), &before), 0);
  examples_ = Names(folder_.path);
  const bool enter = GetParam().key == std::string("\r");

  PtyRun run;
  Start(run, TITLELIST_LP, TitlelistLpOptions({"--raw"}));
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen << run.err;
  Type(run, GetParam().key);
  ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(WaitUntilIdle(kQueue)) << Log(spooler_);
  EXPECT_EQ(FinishedJobs(kQueue).size(), enter ? 1u : 0u);
  if (enter) {
    EXPECT_TRUE(ReadFile(printer()) == ExpectedPrintout()) << "the job is not titlelist's list";
  } else {
    EXPECT_FALSE(fs::exists(printer())) << "a job was sent after Esc";
  }

  struct stat after {};
  ASSERT_EQ(lstat(lpt1.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "LPT1 was replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  std::string left(planted.size() + 1, '\0');
  if (GetParam().pipe) {
    const ssize_t got = read(holder, left.data(), left.size());
    left.resize(got > 0 ? static_cast<size_t>(got) : 0);
    close(holder);
  } else {
    left = ReadFile(lpt1);
  }
  EXPECT_EQ(left, planted) << "LPT1 was read or written";
  ExpectFolderUntouched();
}

INSTANTIATE_TEST_SUITE_P(TitlelistLp, OccupiedLpt1Test,
                         testing::Values(Occupied{"someone_elses_pipe_enter", true, "\r"},
                                         Occupied{"someone_elses_pipe_esc", true, "\x1b"},
                                         Occupied{"a_file_enter", false, "\r"},
                                         Occupied{"a_file_esc", false, "\x1b"}),
                         test_support::CaseName());

// Two titlelist-lp in one folder at once, each to a queue of its own, and
// a third there that gets Esc: two whole jobs, each the list alone, and none
// from the third.
TEST_F(SpoolerTest, RunsInOneFolderAreIndependent) {
  constexpr const char* kOther = "copies";
  Command added = AddFileQueue(kOther, printer(kOther));
  ASSERT_EQ(added.status, 0) << added.output << Log(spooler_);
  PtyRun first, second, third;
  Start(first, TITLELIST_LP, TitlelistLpOptions({"--raw"}, kQueue));
  Start(second, TITLELIST_LP, TitlelistLpOptions({"--raw"}, kOther));
  Start(third, TITLELIST_LP, TitlelistLpOptions({"--raw"}, kQueue));
  // All three wait at their prompts at once.
  for (PtyRun* run : {&first, &second, &third}) {
    ASSERT_TRUE(WaitForScreen(*run, StartScreenBytes())) << run->screen << run->err;
  }
  Type(first, "\r");
  Type(second, "\r");
  Type(third, "\x1b");
  for (PtyRun* run : {&first, &second, &third}) {
    ASSERT_TRUE(WaitForExit(*run, std::chrono::seconds(30))) << run->err;
    EXPECT_EQ(run->status, 0) << run->err;
  }
  EXPECT_EQ(third.err, "") << "the run that got Esc sent something";
  const std::string expected = ExpectedPrintout();
  for (const char* queue : {kQueue, kOther}) {
    ASSERT_TRUE(WaitUntilIdle(queue)) << Log(spooler_);
    EXPECT_EQ(FinishedJobs(queue).size(), 1u) << queue;
    EXPECT_TRUE(ReadFile(printer(queue)) == expected) << queue << " got another job than the list";
  }
  ExpectFolderUntouched();
}

// The other user's swaps: as fast as they can, a link to the file given and
// a named pipe of theirs in turn at the name LPT1, until a file "stop"
// appears (or ten million swaps). Says how many swaps it made.
constexpr const char* kSwapper = R"(
my ($file, $swaps) = ($ARGV[0], 0);
until (-e "stop" || $swaps >= 10_000_000) {
  symlink($file, "link") and rename("link", "LPT1");
  mkfifo("pipe", 0666) and rename("pipe", "LPT1");
  ++$swaps;
}
print "$swaps\n";
)";

struct Swapped {
  const char* name;
  fs::perms folder;
};

class SwappedLpt1Test : public SpoolerTest, public testing::WithParamInterface<Swapped> {};

// Another user swaps LPT1 in the folder again and again, between a named
// pipe and a link to a file only root may read or write, while root runs
// titlelist-lp there time after time: every run ends by itself, every Enter
// sends the whole list and nothing else, Esc sends nothing, and the file is
// never written or read into a job.
TEST_P(SwappedLpt1Test, NeverReachesTheFile) {
  const std::optional<User> nobody = Nobody();
  if (geteuid() != 0 || !nobody) GTEST_SKIP() << "another user's swaps take root and nobody";
  TempDir secrets;  // root's alone
  const fs::path secret = secrets / "secret";
  const std::string secret_text = "only root may read this\r\n";
  test_support::WriteFile(secret, secret_text);
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(folder_.path, GetParam().folder);

  Options swapping;
  swapping.terminal = false;
  swapping.cwd = folder_.path.string();
  swapping.user = nobody;
  swapping.args = {"-MPOSIX=mkfifo", "-e", kSwapper, secret.string()};
  PtyRun swapper;
  Start(swapper, "perl", swapping);
  ASSERT_TRUE(test_support::Eventually([&] {
    struct stat st;
    return lstat((folder_ / "LPT1").c_str(), &st) == 0 || !Running(swapper);
  }));
  ASSERT_TRUE(Running(swapper)) << swapper.err;

  const std::string expected = ExpectedPrintout();
  constexpr int kRuns = 12;
  size_t sent = 0;
  for (int i = 0; i < kRuns; ++i) {
    const bool enter = i % 2 == 0;
    PtyRun run;
    Start(run, TITLELIST_LP, TitlelistLpOptions({"--raw"}));
    ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << "run " << i << ": " << run.err;
    Type(run, enter ? "\r" : "\x1b");
    ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << "run " << i << " hangs: " << run.err;
    EXPECT_EQ(run.status, 0) << "run " << i << ": " << run.err;
    ASSERT_TRUE(WaitUntilIdle(kQueue)) << Log(spooler_);
    if (enter) {
      ++sent;
      EXPECT_TRUE(ReadFile(printer()) == expected) << "run " << i << ": the job is not the list";
    }
    ASSERT_EQ(FinishedJobs(kQueue).size(), sent) << "run " << i;
    ASSERT_EQ(ReadFile(secret), secret_text) << "run " << i << " wrote into the file";
  }
  test_support::WriteFile(folder_ / "stop", "");
  ASSERT_TRUE(WaitForExit(swapper)) << swapper.err;
  EXPECT_GT(atol(swapper.out.c_str()), 0) << "no swaps were made: " << swapper.err;
  EXPECT_TRUE(Empty(temp_.path)) << "the captured printout is left behind";
}

INSTANTIATE_TEST_SUITE_P(TitlelistLp, SwappedLpt1Test,
                         testing::Values(Swapped{"anyone_may_write", fs::perms::all},
                                         Swapped{"anyone_may_write_sticky",
                                                 fs::perms::all | fs::perms::sticky_bit}),
                         test_support::CaseName());

// ---- A signal at every stage -------------------------------------------------

// Where titlelist-lp is when the signal comes.
enum class Stage {
  kChecks,    // lpstat asks the scheduler about the queue, before titlelist
  kPrompt,    // titlelist waits at its prompt
  kPrinting,  // titlelist prints, and waits in a full pipe
  kZkt,       // zkt pdf renders the list
  kLp,        // lp makes the job
};

// How it comes: sent to titlelist-lp alone, or typed at the terminal,
// which sends it to every process of the job.
enum class Sent { kToTitlelistLp, kTyped };

struct Signal {
  const char* name;
  Stage stage;
  int sig;
  Sent how = Sent::kToTitlelistLp;
};

// The program `name` as the PATH finds it.
std::string OnPath(const std::string& name) {
  std::istringstream folders(getenv("PATH") ? getenv("PATH") : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path path = fs::path(folder) / name;
    if (access(path.c_str(), X_OK) == 0) return path.string();
  }
  return name;
}

class SignalTest : public SpoolerTest, public testing::WithParamInterface<Signal> {
 protected:
  ~SignalTest() override {
    if (gate_ >= 0) close(gate_);
  }

  // Puts a stand-in for `program` first on the PATH that only holds it up
  // (a fake of timing alone): it waits until the test writes a line into the
  // named pipe gate(), and then runs the real program `real` as it was called.
  void HoldUp(const std::string& program, const std::string& real) {
    ASSERT_EQ(mkfifo(gate().c_str(), 0600), 0);
    test_support::WriteFile(shims_ / program, "#!/bin/sh\nread line <'" + gate().string() +
                                                  "'\nexec '" + real + "' \"$@\"\n");
    fs::permissions(shims_ / program, fs::perms::owner_all);
  }

  fs::path gate() const { return shims_ / "gate"; }

  // Waits until the held-up program waits at the gate: then a writer's end
  // opens without waiting, which the test keeps.
  bool WaitAtGate() {
    return test_support::Eventually([&] {
      gate_ = open(gate().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return gate_ >= 0;
    });
  }

  // Lets the held-up program go on. One that was ended meanwhile no longer
  // reads the gate, which must not end the test.
  void OpenGate() {
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(gate_, "go\n", 3), 3);
    close(gate_);
    gate_ = -1;
  }

  TempDir shims_;
  int gate_ = -1;
};

// titlelist-lp ends with 255, no job is sent or left (nothing printed,
// nothing waiting or held), and it leaves no temporary folder.
TEST_P(SignalTest, EndsWith255AndNoJob) {
  const Signal& signal = GetParam();
  std::vector<std::string> flags = {"--raw"};
  if (signal.stage == Stage::kZkt) {
    flags = {"--pdf"};
    ASSERT_NO_FATAL_FAILURE(HoldUp("zkt", ZKT_BINARY));
  }
  if (signal.stage == Stage::kLp) {
    ASSERT_NO_FATAL_FAILURE(HoldUp("lp", OnPath("lp")));
  }
  if (signal.stage == Stage::kChecks) {
    ASSERT_NO_FATAL_FAILURE(HoldUp("lpstat", OnPath("lpstat")));
  }
  Options options = TitlelistLpOptions(flags);
  options.env.push_back("PATH=" + shims_.path.string() + ":" + PathWithTitlelist());
  // Ctrl-\ ends a held-up stand-in with a core dump, which is not wanted
  // in the folder.
  options.limits = {{RLIMIT_CORE, 0}};
  PtyRun run;
  Start(run, TITLELIST_LP, options);
  if (signal.stage == Stage::kChecks) {
    ASSERT_TRUE(WaitAtGate()) << "it never asked lpstat: " << run.err;
  } else if (signal.stage == Stage::kPrinting) {
    pid_t titlelist = -1;
    ASSERT_NO_FATAL_FAILURE(HoldUpTheRun(run, titlelist));
  } else {
    ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen << run.err;
  }
  if (signal.stage == Stage::kZkt || signal.stage == Stage::kLp) {
    Type(run, "\r");
    ASSERT_TRUE(WaitAtGate()) << "it never came to the held-up program: " << run.err;
  }

  if (signal.how == Sent::kTyped) {
    // The terminal makes the key a signal as it takes the input in; the
    // line typed after it, once in the input queue, shows that the signal
    // has been sent.
    Type(run, std::string(1, signal.sig == SIGINT ? '\x03' : '\x1c') + ".\n");
    EXPECT_TRUE(test_support::Eventually([&] {
      int queued = 0;
      return ioctl(run.slave, FIONREAD, &queued) == 0 && queued > 0;
    })) << "the terminal never took the keys in";
  } else {
    ASSERT_EQ(kill(run.pid, signal.sig), 0);
  }
  if (signal.stage == Stage::kPrinting) kill(run.pid, SIGCONT);
  // lp makes its job only now, after the signal.
  if (signal.stage == Stage::kLp) OpenGate();

  ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << run.screen << run.err;
  EXPECT_EQ(run.status, 255) << run.err;
  if (signal.stage == Stage::kChecks) {
    EXPECT_EQ(run.screen, "") << "titlelist was started";
  }
  ASSERT_TRUE(WaitUntilIdle(kQueue)) << "a job waits in the queue\n" << Log(spooler_);
  EXPECT_FALSE(fs::exists(printer())) << "the list reached the printer";
  EXPECT_EQ(PrintedJobs(spooler_), std::vector<std::string>{});
  // lp, once it has begun, makes its job whole, and titlelist-lp cancels it.
  EXPECT_LE(FinishedJobs(kQueue).size(), signal.stage == Stage::kLp ? 1u : 0u);
  ExpectFolderUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    TitlelistLp, SignalTest,
    testing::Values(Signal{"checks_int", Stage::kChecks, SIGINT},
                    Signal{"checks_term", Stage::kChecks, SIGTERM},
                    Signal{"prompt_int", Stage::kPrompt, SIGINT},
                    Signal{"prompt_term", Stage::kPrompt, SIGTERM},
                    Signal{"prompt_hup", Stage::kPrompt, SIGHUP},
                    Signal{"prompt_quit", Stage::kPrompt, SIGQUIT},
                    Signal{"printing_int", Stage::kPrinting, SIGINT},
                    Signal{"printing_term", Stage::kPrinting, SIGTERM},
                    Signal{"printing_hup", Stage::kPrinting, SIGHUP},
                    Signal{"printing_quit", Stage::kPrinting, SIGQUIT},
                    Signal{"zkt_int", Stage::kZkt, SIGINT},
                    Signal{"zkt_term", Stage::kZkt, SIGTERM},
                    Signal{"zkt_hup", Stage::kZkt, SIGHUP},
                    Signal{"zkt_quit", Stage::kZkt, SIGQUIT},
                    Signal{"zkt_ctrl_c", Stage::kZkt, SIGINT, Sent::kTyped},
                    Signal{"lp_int", Stage::kLp, SIGINT}, Signal{"lp_term", Stage::kLp, SIGTERM},
                    Signal{"lp_hup", Stage::kLp, SIGHUP}, Signal{"lp_quit", Stage::kLp, SIGQUIT},
                    Signal{"lp_ctrl_c", Stage::kLp, SIGINT, Sent::kTyped},
                    Signal{"lp_ctrl_backslash", Stage::kLp, SIGQUIT, Sent::kTyped}),
    test_support::CaseName());

}  // namespace
