#include "text/secret_wiping.h"

void WipeSecret(void* data, size_t size) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// Resizing to the capacity first makes the whole buffer part of the string,
// so characters of a longer earlier content are wiped as well.
void WipeText(std::string* text) {
  text->resize(text->capacity());
  WipeSecret(&(*text)[0], text->size());
  text->clear();
}

void WipeText(std::u16string* text) {
  text->resize(text->capacity());
  WipeSecret(&(*text)[0], text->size() * sizeof(char16_t));
  text->clear();
}
