// The text codec's rule as a host meets it: a title read through the
// exports, with its broken sequences replaced by the one rule.
#include <gtest/gtest.h>

#include <string>

#include "plugin/field_catalogue.h"
#include "support/docx_fixture.h"
#include "support/host_fields.h"

namespace {

// What a host shows for a title with broken sequences: each one replaced,
// and the rest of the title still read as UTF-8.
TEST(TextCodec, HostSeesBrokenSequencesOfATitleReplaced) {
  TempDir dir;
  const std::string path = dir.File("broken.docx");
  ASSERT_TRUE(
      WriteDocx(path, DocxWith({{"docProps/core.xml", CoreXml("<dc:title>\xC3\xA9t\xC3\xA9 \xC0\xAF \xED\xA0\x80 "
                                                              "\xF4\x90\x80\x80 \xF0\x9F\x98\x80</dc:title>")}})));
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(TextFieldAsHost(path, FIELD_TITLE),
            "\xC3\xA9t\xC3\xA9 " + r + r + " " + r + r + r + " " + r + r + r + r + " \xF0\x9F\x98\x80");
}

}  // namespace
