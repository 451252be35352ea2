#include "runtime/printer.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/text_output.h"
#include "runtime/win32/internal.h"
#include "tests/test_support.h"

namespace runtime {
namespace {

// The printer on Windows: a device's name, the same in every folder. The
// cases name other devices than LPT1, whose mapping is the system's (and
// under wine the tests' on the console, tests/wine): NUL, a printer port
// that is not there, and a file's path as the system maps a port onto a
// file.
class WindowsPrinterTest : public testing::Test {
 protected:
  test_support::InTempFolder folder_;
};

TEST_F(WindowsPrinterTest, TheForecastSaysWhatTheDeviceLeadsTo) {
  test_support::WriteFile("printout", std::string(18, 'p'));
  struct Case {
    const char* name;
    PrinterOutcome outcome;
    int error;
    FileKind target;
    uint64_t size;
  };
  for (const Case& c : {Case{"NUL", PrinterOutcome::kOpened, 0, FileKind::kCharacterDevice, 0},
                        Case{"printout", PrinterOutcome::kOpened, 0, FileKind::kFile, 18},
                        Case{"LPT8", PrinterOutcome::kRefused, ENOENT, FileKind::kNone, 0}}) {
    const PrinterForecast f = ForecastPrinter(c.name);
    EXPECT_TRUE(f.device) << c.name;
    EXPECT_EQ(f.outcome, c.outcome) << c.name;
    EXPECT_EQ(f.error, c.error) << c.name;
    EXPECT_EQ(f.target, c.target) << c.name;
    EXPECT_EQ(f.target_size, c.size) << c.name;
  }
  EXPECT_EQ(test_support::ReadFile("printout"), std::string(18, 'p')) << "the forecast wrote";
}

TEST_F(WindowsPrinterTest, APortThatIsNotThereIsSaidSo) {
  FileHandle file = 0;
  const char* reason = nullptr;
  EXPECT_EQ(OpenPrinterDevice("LPT8", file, &reason), ENOENT);
  EXPECT_EQ(file, kNoFile);
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason,
               "the system has no printer port of that name, and no printer is mapped onto it");
}

// Earlier printouts are kept, as on every other system.
TEST_F(WindowsPrinterTest, AFileCollectsThePrintoutAtItsEnd) {
  test_support::WriteFile("printout", "earlier\r\n");
  FileHandle file = kNoFile;
  ASSERT_EQ(OpenPrinterDevice("printout", file), 0);
  EXPECT_EQ(WriteAll(file, "later\r\n", 7), 0);
  EXPECT_EQ(CloseFile(file), 0);
  EXPECT_EQ(test_support::ReadFile("printout"), "earlier\r\nlater\r\n");
}

}  // namespace
}  // namespace runtime
