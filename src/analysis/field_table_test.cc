#include "analysis/field_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "package/package_reader.h"

namespace {

// The table's columns must agree with each other: a mistake in one row would
// otherwise show only for that field, in one direction of the interface.
TEST(FieldTable, EveryRowAgreesWithItself) {
  for (int i = 0; i < kFieldCount; ++i) {
    const FieldDefinition& field = kFieldTable[i];
    SCOPED_TRACE(field.name);
    EXPECT_EQ(field.index, i);
    EXPECT_EQ(FindFieldDefinition(i), &field);
    ASSERT_NE(field.logName, nullptr);
    EXPECT_EQ(std::strncmp(field.logName, "FIELD_", 6), 0);
    ASSERT_NE(field.access.copy, nullptr);
    ASSERT_NE(field.access.value, nullptr);
    EXPECT_TRUE(field.sortOrder == 1 || field.sortOrder == -1);

    // Only what the host may change has a route, and the other way round.
    EXPECT_EQ(field.editing == FieldEditing::kReadOnly, field.change == ChangeRoute::kNotSupported);
    EXPECT_EQ(field.editing == FieldEditing::kDialog,
              field.change == ChangeRoute::kProtection || field.change == ChangeRoute::kAuthors);

    // A property read from an element and changed there names both.
    const int stores =
        (field.access.storeText ? 1 : 0) + (field.access.storeNumber ? 1 : 0) + (field.access.storeFlag ? 1 : 0);
    EXPECT_LE(stores, 1);
    if (stores == 1) {
      EXPECT_NE(field.part, nullptr);
      EXPECT_NE(field.element, nullptr);
    }
    switch (field.change) {
      case ChangeRoute::kComparedText:
      case ChangeRoute::kText:
      case ChangeRoute::kDate:
        EXPECT_NE(field.access.storeText, nullptr);
        EXPECT_TRUE(field.part == kCorePropertiesEntry || field.part == kAppPropertiesEntry);
        break;
      case ChangeRoute::kNumber:
        EXPECT_NE(field.access.storeNumber, nullptr);
        EXPECT_TRUE(field.part == kCorePropertiesEntry || field.part == kAppPropertiesEntry);
        break;
      case ChangeRoute::kAutoUpdateStyles:
      case ChangeRoute::kTrackChanges:
        EXPECT_NE(field.access.storeFlag, nullptr);
        EXPECT_EQ(field.part, kSettingsEntry);
        break;
      default:
        break;
    }

    // The choices of a multiple-choice field are its units; other fields
    // have none but the editing time's minutes.
    if (field.type == FieldType::kChoice) {
      EXPECT_NE(std::string(field.units).find('|'), std::string::npos);
    } else if (field.index != FIELD_TOTAL_EDITING_TIME) {
      EXPECT_STREQ(field.units, "");
    }
    // The walked values copy nothing out of the record: the walk gives them.
    if (field.walk != WalkNeed::kNone) {
      EXPECT_EQ(field.part, nullptr);
      EXPECT_EQ(stores, 0);
    }
  }
  EXPECT_EQ(FindFieldDefinition(-1), nullptr);
  EXPECT_EQ(FindFieldDefinition(kFieldCount), nullptr);
}

// Each property element is read into one field only: two rows on one
// element would show one value twice and lose the other.
TEST(FieldTable, EachElementBelongsToOneField) {
  for (int i = 0; i < kFieldCount; ++i) {
    for (int j = i + 1; j < kFieldCount; ++j) {
      const FieldDefinition& a = kFieldTable[i];
      const FieldDefinition& b = kFieldTable[j];
      if (!a.element || !b.element) continue;
      EXPECT_FALSE(a.part == b.part && std::strcmp(a.element, b.element) == 0) << a.name << " and " << b.name;
    }
  }
}

}  // namespace
