// The line about the first failure: what it says of the lines written, and
// that nothing in it acts on the terminal it is shown on.

#include "runtime/error_status.h"

#include <gtest/gtest.h>

#include <string>

namespace runtime {
namespace {

std::string Report(size_t lines) {
  char line[kFailureReportSize];
  return std::string(line, FormatFailureReport(lines, line));
}

class FailureReportTest : public testing::Test {
 protected:
  void TearDown() override { ClearErrorStatus(); }
};

TEST_F(FailureReportTest, SaysHowManyLinesWereWrittenNotThatTheyArrived) {
  SetErrorStatus(32, "LPT1", "written", "Broken pipe");
  EXPECT_EQ(Report(0),
            "titlelist: LPT1 could not be written (Broken pipe); nothing was printed. Run 'zkt "
            "check' in this folder for details.\n");
  EXPECT_EQ(Report(1),
            "titlelist: LPT1 could not be written (Broken pipe); 1 line was written before the "
            "printer stopped taking the printout. Run 'zkt check' in this folder for details.\n");
  EXPECT_NE(Report(1028).find("; 1028 lines were written before the printer stopped taking"),
            std::string::npos);
}

TEST_F(FailureReportTest, ControlCharactersAreShownNotSent) {
  SetErrorStatus(5, "LPT1", "written", "a\x1b]2;X\x07\x7f\r");
  char line[kFailureReportSize];
  const std::string prompt(line, FormatPromptReport(false, line));
  EXPECT_EQ(prompt,
            "titlelist: LPT1 could not be written (a\\x1b]2;X\\x07\\x7f\\x0d), so nothing can be "
            "printed. Esc ends the program.\n");
}

}  // namespace
}  // namespace runtime
