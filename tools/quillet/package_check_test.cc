// What quillet says of a package whose end records take the ZIP64 form,
// which large archives and some writers use: read like any other when the
// records agree, named as damaged when the locator leads nowhere.

#include <gtest/gtest.h>

#include <string>

#include "support/cli_runner.h"
#include "support/docx_fixture.h"
#include "support/handmade_zip.h"

namespace {

uint64_t Get(const std::string& bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The package with its end record deferring every location to a ZIP64 end
// record and its locator, put in front of it.
std::string WithZip64EndRecord(const std::string& package) {
  const size_t end = package.size() - 22;
  const uint64_t count = Get(package, end + 10, 2);
  const uint64_t size = Get(package, end + 12, 4);
  const uint64_t offset = Get(package, end + 16, 4);
  std::string out = package.substr(0, end);
  const uint64_t recordOffset = out.size();
  out += std::string("PK\6\6", 4);
  HandmadePut64(&out, 44);
  HandmadePut16(&out, 45);
  HandmadePut16(&out, 45);
  HandmadePut32(&out, 0);
  HandmadePut32(&out, 0);
  HandmadePut64(&out, count);
  HandmadePut64(&out, count);
  HandmadePut64(&out, size);
  HandmadePut64(&out, offset);
  out += std::string("PK\6\7", 4);
  HandmadePut32(&out, 0);
  HandmadePut64(&out, recordOffset);
  HandmadePut32(&out, 1);
  out += std::string("PK\5\6", 4);
  HandmadePut32(&out, 0);
  HandmadePut16(&out, 0xFFFF);
  HandmadePut16(&out, 0xFFFF);
  HandmadePut32(&out, 0xFFFFFFFFu);
  HandmadePut32(&out, 0xFFFFFFFFu);
  HandmadePut16(&out, 0);
  return out;
}

TEST(QuilletPackageCheck, Zip64EndRecordsAreReadOrNamedAsDamaged) {
  TempDir dir;
  const std::string path = dir.File("large.docx");
  ASSERT_TRUE(WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>Far end</dc:title>")}})));
  const std::string sound = WithZip64EndRecord(ReadFileBytes(path));
  const size_t locator = sound.size() - 22 - 20;
  std::string noLocator = sound;
  noLocator[locator + 2] = 'x';
  std::string misplaced = sound;
  misplaced[locator + 8] = static_cast<char>(misplaced[locator + 8] + 8);
  const struct {
    const char* what;
    const std::string& bytes;
    const char* problem;  // "" for a package read as usual
  } cases[] = {
      {"sound", sound, ""},
      {"no locator before the end record", noLocator, "a damaged package: the ZIP64 end record is missing"},
      {"locator naming another place", misplaced,
       "a damaged package: the ZIP64 end record is not where its locator says"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    const CliResult result = RunCli({"show", "--field", "Title", path});
    if (*c.problem == '\0') {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_NE(result.out.find("Far end"), std::string::npos) << result.out;
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_NE(result.err.find(path + ": " + c.problem), std::string::npos) << result.err;
    }
  }
}

}  // namespace
