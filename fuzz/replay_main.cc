// A plain driver for the fuzz targets, without libFuzzer: every file of the
// folders (or the files) named on the command line goes once through the
// target, in name order. The ASan build replays the seed corpora with it in
// every `make check`; fuzzing proper is the fuzz preset's (`make fuzz`).
//   <target>_replay FOLDER|FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The package targets' custom mutators fall back on libFuzzer's own; a
// replay runs each input as it is and never asks for a mutation.
extern "C" size_t LLVMFuzzerMutate(uint8_t*, size_t, size_t) {
  std::fprintf(stderr, "replay: a mutation was asked for, but the replay runs inputs unchanged\n");
  std::abort();
}

namespace fs = std::filesystem;

namespace {

bool ReadWhole(const fs::path& path, std::vector<char>* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER|FILE...\n", argv[0]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path named(argv[i]);
    std::error_code error;
    if (fs::is_directory(named, error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(named, error)) {
        if (entry.is_regular_file(error)) inputs.push_back(entry.path());
      }
    } else if (fs::is_regular_file(named, error)) {
      inputs.push_back(named);
    } else {
      std::fprintf(stderr, "replay: %s is no folder or file\n", argv[i]);
      return 2;
    }
  }
  // An empty seed folder would pass without having run anything.
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no input in the folders named\n");
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());

  for (const fs::path& input : inputs) {
    std::vector<char> bytes;
    if (!ReadWhole(input, &bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", input.string().c_str());
      return 2;
    }
    // Named before it runs, so that a sanitizer report follows its input.
    std::printf("replay: %s (%zu bytes)\n", input.string().c_str(), bytes.size());
    std::fflush(stdout);
    // A buffer of exactly the input's size, as libFuzzer passes it, so that
    // a read past the end is caught.
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  std::printf("replay: %zu inputs, no finding\n", inputs.size());
  return 0;
}
