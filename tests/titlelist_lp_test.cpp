// titlelist-lp where a fault must be caused, with stand-ins for lp, lpstat
// and zkt (small scripts on the PATH ahead of the real ones): an lp that
// fails at once, a capture that fails as on a full disk, a zkt pdf that
// fails, and what other users can reach of the printout while titlelist
// waits at its prompt. What the real spooler does with the job is in
// spooler_test.cpp.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/list_fixture.h"
#include "tests/pty_harness.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace pty_harness;
using test_support::ReadFile;
using test_support::TempDir;

// lpstat as it answers with a scheduler running and this one queue.
constexpr const char* kLpstat = R"(#!/bin/sh
case $1 in
  -r) echo "scheduler is running" ;;
  -d) echo "system default destination: standin" ;;
  -a) [ "$2" = standin ] ;;
  *) exit 1 ;;
esac
)";

class StandInTest : public testing::Test {
 protected:
  void SetUp() override { WriteStandIn("lpstat", kLpstat); }

  // An lp that notes each call (its arguments, a line each) in calls(), and
  // then does `rest`.
  void WriteLp(const std::string& rest) {
    WriteStandIn("lp", "#!/bin/sh\necho \"$*\" >>'" + calls().string() + "'\n" + rest);
  }

  void WriteStandIn(const std::string& name, const std::string& script) {
    test_support::WriteFile(bin_ / name, script);
    fs::permissions(bin_ / name, fs::perms::owner_all);
  }

  fs::path calls() const { return bin_ / "lp.calls"; }

  // titlelist-lp FLAGS -d standin in the folder, with the stand-ins, then
  // the titlelist and zkt under test first on the PATH, and its temporary
  // files in temp_.
  Options RunOptions(const std::vector<std::string>& flags) const {
    Options options;
    options.cwd = folder_.path.string();
    options.args = flags;
    options.args.insert(options.args.end(), {"-d", "standin"});
    const char* path = getenv("PATH");
    options.env = {"PATH=" + bin_.path.string() + ":" +
                       fs::path(TitlelistPath()).parent_path().string() + ":" +
                       fs::path(ZKT_BINARY).parent_path().string() + ":" + (path ? path : ""),
                   "TMPDIR=" + temp_.path.string()};
    return options;
  }

  TempDir folder_;  // the reference files and LPT1
  TempDir bin_;     // the stand-ins
  TempDir temp_;    // titlelist-lp's temporary folder
};

// ---- Faults after the run ----------------------------------------------------

struct Fault {
  const char* name;
  std::vector<std::string> flags;  // titlelist-lp's
  const char* lp;                  // what the stand-in lp does after noting the call
  const char* zkt;                 // a stand-in zkt, or none for the zkt under test
  bool full_list;                  // 1360 long lines (148 KB) instead of the example data
  rlim_t file_size;                // the largest file any of them may write
  bool lp_called;                  // whether the list was handed to lp
  const char* said[2];             // what is said on standard error, among other things
};

using test_support::PrintTo;

class FaultTest : public StandInTest, public testing::WithParamInterface<Fault> {};

// titlelist-lp ends by itself, says what failed, and leaves nothing behind.
TEST_P(FaultTest, EndsWithALineAndStatus3) {
  WriteLp(GetParam().lp);
  if (GetParam().zkt != nullptr) WriteStandIn("zkt", GetParam().zkt);
  if (GetParam().full_list) {
    list_fixture::WriteFullList(folder_);
  } else {
    test_support::CopyExamples(folder_.path);
  }
  Options options = RunOptions(GetParam().flags);
  options.limits = {{RLIMIT_FSIZE, GetParam().file_size}};
  PtyRun run;
  Start(run, TITLELIST_LP, options);
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen << run.err;
  Type(run, "\r");
  ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << "it hangs:\n" << run.err;

  EXPECT_EQ(run.status, 3) << run.err;
  for (const char* line : GetParam().said) {
    if (line != nullptr) {
      EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(fs::exists(calls()), GetParam().lp_called) << run.err;
  EXPECT_FALSE(fs::exists(folder_ / "LPT1")) << "the pipe it made is left behind";
  EXPECT_TRUE(fs::is_empty(temp_.path)) << "the captured printout is left behind";
}

constexpr const char* kLpFailing = "echo 'lp: the queue takes no jobs' >&2\nexit 1\n";
constexpr const char* kLpFailed = "titlelist-lp: lp failed (status 1); the list was not printed\n";

INSTANTIATE_TEST_SUITE_P(
    TitlelistLp, FaultTest,
    testing::Values(
        Fault{"lp_fails_at_once",
              {"--raw"},
              kLpFailing,
              nullptr,
              false,
              RLIM_INFINITY,
              true,
              {"lp: the queue takes no jobs\n", kLpFailed}},
        // A full disk under the capture: its reader fails after 16 KiB, and
        // titlelist, whose list is more than the pipe and the reader hold,
        // finds the pipe broken.
        Fault{"capture_fails",
              {"--raw"},
              "cat >/dev/null\n",
              nullptr,
              true,
              16 * 1024,
              false,
              {"titlelist: the printer's descriptor 3 could not be written (Broken pipe)",
               "titlelist-lp: the list could not be kept in a temporary file in "}},
        Fault{"pdf_zkt_fails",
              {"--pdf"},
              "cat >/dev/null\n",
              "#!/bin/sh\necho 'zkt: the PDF could not be written' >&2\nexit 1\n",
              false,
              RLIM_INFINITY,
              false,
              {"zkt: the PDF could not be written\n",
               "titlelist-lp: zkt pdf failed (status 1); nothing was sent to standin\n"}},
        Fault{"pdf_lp_fails",
              {"--pdf"},
              kLpFailing,
              nullptr,
              false,
              RLIM_INFINITY,
              true,
              {"lp: the queue takes no jobs\n", kLpFailed}}),
    test_support::CaseName());

// ---- Other users -------------------------------------------------------------

// What dd says when the user nobody opens `path` for reading, without
// waiting (a pipe's reader would otherwise wait for a writer): its message
// when the open fails, "opened" when it does not, or why the open could not
// be tried.
std::string OpenAsNobody(const fs::path& path) {
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return "there is no user nobody";
  Options options;
  options.terminal = false;
  options.args = {"if=" + path.string(), "iflag=nonblock", "count=0", "status=none"};
  options.env = {"LC_ALL=C"};
  options.user = User{nobody->pw_uid, nobody->pw_gid};
  PtyRun run;
  Start(run, "dd", options);
  if (!WaitForExit(run)) return "dd did not end";
  if (run.status == 0) return "opened";
  return run.status == 124 ? "cannot become the user nobody" : run.err;
}

// As dd says EACCES in the C locale.
bool Refused(const std::string& said) {
  return said.ends_with(": Permission denied\n");
}

// The names in `folder`.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// While titlelist waits at its prompt, nothing of the printout is in the
// folder it runs in, and what titlelist-lp keeps is the user's alone: its
// temporary folder and the file in it, and the pipe between the two
// programs, which another user cannot open through /proc either. The
// folders are open to all, so that only those modes keep others out.
TEST_F(StandInTest, OtherUsersCannotReadThePrintout) {
  WriteLp("cat >/dev/null\n");
  test_support::CopyExamples(folder_.path);
  const std::set<std::string> before = Names(folder_.path);
  for (const TempDir* dir : {&folder_, &temp_}) {
    fs::permissions(dir->path,
                    fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  }
  PtyRun run;
  Start(run, TITLELIST_LP, RunOptions({"--raw"}));
  ASSERT_TRUE(WaitForScreen(run, StartScreenBytes())) << run.screen << run.err;

  EXPECT_EQ(Names(folder_.path), before) << "titlelist-lp made something in the folder";
  std::vector<fs::path> captures;
  for (const auto& entry : fs::directory_iterator(temp_.path)) captures.push_back(entry.path());
  ASSERT_EQ(captures.size(), 1u) << "no capture folder in " << temp_.path;
  struct stat folder;
  ASSERT_EQ(lstat(captures[0].c_str(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  std::vector<fs::path> readable;
  for (const auto& file : fs::directory_iterator(captures[0])) {
    struct stat capture;
    ASSERT_EQ(lstat(file.path().c_str(), &capture), 0);
    EXPECT_TRUE(S_ISREG(capture.st_mode)) << file.path();
    EXPECT_EQ(capture.st_mode & 07777, 0600u) << file.path();
    readable.push_back(file.path());
  }
  // titlelist-lp's pipes: the printout's and its standard error's.
  std::error_code error;
  const fs::path fds = "/proc/" + std::to_string(run.pid) + "/fd";
  for (const auto& fd : fs::directory_iterator(fds, error)) {
    if (fs::read_symlink(fd.path(), error).string().starts_with("pipe:")) {
      readable.push_back(fd.path());
    }
  }
  if (geteuid() == 0) {
    for (const fs::path& path : readable) {
      const std::string said = OpenAsNobody(path);
      EXPECT_TRUE(Refused(said)) << path << ": " << said;
    }
  } else {
    std::cout << "[ INFO ] not root: not read as another user\n";
  }

  Type(run, "\x1b");
  ASSERT_TRUE(WaitForExit(run)) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(calls())) << "lp was called after Esc";
  EXPECT_TRUE(fs::is_empty(temp_.path));
  EXPECT_EQ(Names(folder_.path), before);
}

// ---- What the programs it starts are given -----------------------------------

// The signals whose actions a process holds (a mask, as /proc shows it)
// from a stand-in's notes: the line of `field` after the line `who`.
std::string NotedMask(const std::string& notes, const std::string& who, const std::string& field) {
  size_t at = notes.find(who + "\n");
  if (at == std::string::npos) return "(" + who + " was not started)";
  at = notes.find(field + ":\t", at);
  if (at == std::string::npos) return "(no " + field + ")";
  at += field.size() + 2;
  return notes.substr(at, notes.find('\n', at) - at);
}

std::string Mask(std::initializer_list<int> signals) {
  uint64_t mask = 0;
  for (int sig : signals) mask |= uint64_t{1} << (sig - 1);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mask));
  return text;
}

// Each program starts as from a shell, whatever titlelist-lp itself was
// given (here: signals blocked): every signal's action the default, none
// blocked. Only lp ignores the signals that end titlelist-lp, so that a job
// it has begun is made whole and can be cancelled. titlelist gets its
// printer as descriptor 3, a pipe, and keeps the terminal; lp gets the PDF
// that zkt made of titlelist's printout; and titlelist-lp says in its own
// words where the list went.
TEST_F(StandInTest, ProgramsStartAsFromAShell) {
  const std::string notes = (bin_ / "notes").string();
  // Each stand-in notes its name and arguments, and then what its children
  // inherit from it, which is what it was given: a caught signal's action
  // is the default in a child, an ignored one stays ignored.
  auto note = [&](const std::string& who) {
    return "{ echo \"" + who + "\"; grep -E '^Sig(Blk|Ign)' /proc/self/status; } >>'" + notes +
           "'\n";
  };
  WriteStandIn("titlelist", "#!/bin/sh\n" + note("titlelist $*") +
                                "[ -t 0 ] && [ -p /dev/fd/3 ] && printf 'a line\\r\\n' >&3\n");
  WriteStandIn("zkt", "#!/bin/sh\n" + note("zkt") + "cp \"$2\" \"$4\"\n");
  WriteLp(note("lp $1") + "case $* in\n  *'-H hold'*) cat >'" + (bin_ / "job").string() +
          "'\n    echo 'request id is standin-7 (0 file(s))' ;;\nesac\n");
  Options options = RunOptions({"--pdf"});
  options.blocked = {SIGTERM, SIGUSR1, SIGWINCH};
  PtyRun run;
  Start(run, TITLELIST_LP, options);
  ASSERT_TRUE(WaitForExit(run, std::chrono::seconds(30))) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;

  const std::string noted = ReadFile(notes);
  const std::string none = Mask({});
  EXPECT_EQ(NotedMask(noted, "titlelist --printer-fd 3", "SigBlk"), none) << noted;
  EXPECT_EQ(NotedMask(noted, "titlelist --printer-fd 3", "SigIgn"), none) << noted;
  EXPECT_EQ(NotedMask(noted, "zkt", "SigBlk"), none) << noted;
  EXPECT_EQ(NotedMask(noted, "zkt", "SigIgn"), none) << noted;
  const std::string shielded = Mask({SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2});
  for (const char* lp : {"lp -d", "lp -i"}) {
    EXPECT_EQ(NotedMask(noted, lp, "SigBlk"), none) << noted;
    EXPECT_EQ(NotedMask(noted, lp, "SigIgn"), shielded) << noted;
  }
  EXPECT_EQ(ReadFile(calls()),
            "-d standin -o document-format=application/pdf -t titlelist -H hold\n"
            "-i standin-7 -H resume\n");
  EXPECT_EQ(ReadFile(bin_ / "job"), "a line\r\n") << "the job is not titlelist's printout";
  EXPECT_NE(run.err.find("titlelist-lp: the list went to standin as job standin-7 (PDF)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("request id"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_empty(temp_.path));
}

// ---- Options -----------------------------------------------------------------

// Answered as titlelist answers it: its name and the same version on
// standard output, status 0; 1 when that cannot be written.
TEST(TitlelistLpVersion, AnswersLikeTitlelist) {
  Options options;
  options.terminal = false;
  options.args = {"--version"};
  PtyRun titlelist;
  Start(titlelist, TitlelistPath(), options);
  ASSERT_TRUE(WaitForExit(titlelist));
  ASSERT_EQ(titlelist.out.rfind("titlelist ", 0), 0u) << titlelist.out;

  PtyRun run;
  Start(run, TITLELIST_LP, options);
  ASSERT_TRUE(WaitForExit(run));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "titlelist-lp " + titlelist.out.substr(std::string("titlelist ").size()));
  EXPECT_EQ(run.err, "");

  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  options.stdout_fd = full;
  PtyRun unwritable;
  Start(unwritable, TITLELIST_LP, options);
  close(full);
  ASSERT_TRUE(WaitForExit(unwritable));
  EXPECT_EQ(unwritable.status, 1) << unwritable.err;
}

}  // namespace
