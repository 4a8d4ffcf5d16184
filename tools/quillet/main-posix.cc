#include "quillet/main.h"

int main(int argc, char** argv) {
  // Arguments are taken as the UTF-8 bytes they are.
  return RunQuillet(std::vector<std::string>(argv, argv + argc));
}
