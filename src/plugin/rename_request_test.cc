#include "plugin/rename_request.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(RenameRequestTest, ParsesBothRequestForms) {
  struct Case {
    std::u16string request;
    Pairs pairs;
    std::string all;
  } cases[] = {
      {u"Alice|Bob", {{"Alice", "Bob"}}, ""},
      {u"|Carol", {}, "Carol"},
      {u"Carol", {}, "Carol"},
      {u"Alice|", {}, ""},
      {u"|", {}, ""},
      {u"", {}, ""},
      {u"A|B|C", {{"A", "B|C"}}, ""},
      {u"J\u00F6rg|Zo\u00EB", {{"J\xC3\xB6rg", "Zo\xC3\xAB"}}, ""},
      {u"PAIR\tAlice\tBob\r\nALL\tCarol\r\n", {{"Alice", "Bob"}}, "Carol"},
      {u"PAIR\tA\tB\textra\nPAIR\t\tX\nPAIR\tY\t\nPAIR\tC\tD", {{"A", "B"}, {"C", "D"}}, ""},
      {u"Pair\tA\tB\nALL\tX\nALL\tY", {}, "Y"},  // keywords compared exactly; the last ALL wins
      {u"ALL\t\nPAIR\tA", {}, ""},               // an empty ALL; a PAIR line without its third field
      {u"Alice|Bob\nALL\tCarol", {}, "Carol"},   // "ALL" and a tab anywhere choose the structured form
  };
  for (const Case& c : cases) {
    AuthorRenaming renaming;
    renaming.pairs = {{"stale", "stale"}};
    renaming.allAuthorsName = "stale";
    ParseRenameRequest(c.request, &renaming);
    EXPECT_EQ(renaming.pairs, c.pairs);
    EXPECT_EQ(renaming.allAuthorsName, c.all);
  }
}

}  // namespace
