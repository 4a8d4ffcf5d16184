// A write to standard output that fails (a full disk, here /dev/full) fails
// the run with a message: a script must not take a cut-short CSV for all of it.

#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"

namespace {

TEST(OutputFailure, AFullDiskFailsTheRunWithAMessage) {
  TempDir dir;
  const std::string document = dir.File("a.docx");
  ASSERT_TRUE(WriteDocx(document, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Old</dc:title>")}})));
  RunSetting full;
  full.outputPath = "/dev/full";
  for (const std::vector<std::string>& command : {std::vector<std::string>{"show", "--csv", "-r", dir.path()},
                                                  {"show", document},
                                                  {"fields", "--json"},
                                                  {"set", document, "Title", "x"}}) {
    CliResult result = RunCli(command, "", u"", full);
    EXPECT_EQ(result.exitCode, 1) << command[0];
    EXPECT_NE(result.err.find("quillet: cannot write the output: No space left on device\n"), std::string::npos)
        << command[0] << ": " << result.err;
  }
}

}  // namespace
