#include "text/secret_wiping.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretWiping, ZeroesTheBytesAndEmptiesTheText) {
  unsigned char key[16];
  for (unsigned char& b : key) b = 0xA5;
  WipeSecret(key, sizeof key);
  for (unsigned char b : key) EXPECT_EQ(b, 0);

  std::string password = "a password longer than the inline buffer of a string";
  const char* buffer = password.data();
  password.resize(3);  // what was cut off is still in the buffer
  WipeText(&password);
  EXPECT_TRUE(password.empty());
  EXPECT_EQ(password.data(), buffer);  // the same buffer, now all zeros
  const size_t capacity = password.capacity();
  password.resize(capacity);
  for (char c : password) EXPECT_EQ(c, '\0');

  std::u16string wide = u"secret";
  WipeText(&wide);
  EXPECT_TRUE(wide.empty());
  wide.resize(wide.capacity());
  for (char16_t c : wide) EXPECT_EQ(c, u'\0');
}

}  // namespace
