// The main of a fuzz target in the ordinary build, where no fuzzing engine links: it runs the target
// over the files and folders it is given (its seed corpus), each file whole and then cut at up to 64
// lengths spread over it (fewer for a corpus of many files: about kRunsPerCorpus runs in all), so every
// CI run builds the targets and finds a reader that a change made crash, hang or read past its input. Exit
// code 0 when every input ran, 2 when an input cannot be read.
//   fuzz_<target> <file or folder>...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

constexpr size_t kCutsPerInput = 64;
constexpr size_t kRunsPerCorpus = 1024;

bool ReadWhole(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The input whole and its first `length` bytes for a spread of lengths (every length of a short input).
void Replay(const std::vector<uint8_t>& bytes, size_t cutsPerInput) {
    // A copy of exactly the bytes run, so that a read past them lands outside the allocation.
    const auto run = [&](size_t length) {
        std::vector<uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    };
    run(bytes.size());
    const size_t cuts = std::min(cutsPerInput, bytes.size());
    for (size_t k = 0; k < cuts; ++k)
        run(bytes.size() * k / std::max<size_t>(cuts, 1));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file or folder>...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i], error))
                if (entry.is_regular_file(error)) inputs.push_back(entry.path());
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "%s: no input\n", argv[0]);
        return 2;
    }
    const size_t cutsPerInput = std::clamp<size_t>(kRunsPerCorpus / inputs.size(), 1, kCutsPerInput);
    for (const auto& path : inputs) {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(path, bytes)) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], path.c_str());
            return 2;
        }
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
        Replay(bytes, cutsPerInput);
    }
    std::fprintf(stderr, "%zu input(s) replayed\n", inputs.size());
    return 0;
}
