// Every command of the program that replaces, empties or removes a file goes through the file routines
// that refuse a file a channel records (platform/Files.h, platform/Trash.h, fileio's CreateFileRetry):
// the program's sources are read, and every other way of writing over or removing a file found in them
// (standard streams, C and system calls, std::filesystem, Qt's files) fails the test, but the few that
// are known not to reach a file a user names.
#include <filesystem>
#include "BuildPaths.h"
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The ways past the routines that refuse a recorded file.
const std::regex& RawFileWriter() {
    static const std::regex writer(
        R"(std::ofstream|std::fstream|\bfopen\s*\(|\bfreopen\s*\()"
        R"(|(std::filesystem|fs)::(remove|remove_all|rename|copy|copy_file|resize_file)\s*\()"
        R"(|::unlink(at)?\s*\(|::rename(at2?)?\s*\(|std::rename\s*\(|std::remove\s*\([^,()]*c_str\(\)\s*\))"
        R"(|\bO_TRUNC\b|\bO_CREAT\b|::creat\s*\(|::truncate\s*\()"
        R"(|QFile::(remove|rename|copy|moveToTrash|resize)|QSaveFile|QDir[^;]*\.(remove|rename)\s*\()"
        R"(|QIODevice::(WriteOnly|ReadWrite|Append|Truncate)|\.save\(\s*[^)&\s]|setOutputFileName)");
    return writer;
}

// A word every such way holds: the lines without one are passed over at once.
bool MayWriteFiles(const std::string& code) {
    static const char* const kWords[] = {
        "stream",    "open",    "filesystem::", "fs::",  "unlink",           "rename",
        "remove",    "O_TRUNC", "O_CREAT",      "creat", "truncate",         "QFile",
        "QSaveFile", "QDir",    "QIODevice",    "save(", "setOutputFileName"};
    for (const char* word : kWords)
        if (code.find(word) != std::string::npos) return true;
    return false;
}

// Where the sources use them knowing that no file a user names is reached, with why.
struct TKnownWriter {
    const char* Source; // under src/
    const char* Line;   // a part of the line
    const char* Why;
};
const TKnownWriter kKnownWriters[] = {
    {"experiments/ExperimentRun.cpp", "std::filesystem::remove(name, error)",
     "a refused run removes the files it made itself that hold no point, while it still holds them"},
    {"graphs/windows/ui/TeePrint.cpp", "PagePrinter->setOutputFileName(",
     "the PDF beside the data file, which printing checks (RecordedFileRefusal) before it writes"},
    {"graphs/windows/ui/ChartCopy.cpp", "buffer.open(QIODevice::WriteOnly)",
     "a picture drawn into memory (saved by ReplaceFileAtomically, copied to the clipboard)"},
};

std::string SourceText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FileWriters, EveryCommandThatReplacesOrRemovesAFileGoesThroughTheRoutinesThatRefuseARecordedOne) {
    const fs::path src = fs::path(LU_SOURCE_DIR) / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    std::set<std::string> unknown;
    std::set<const TKnownWriter*> seen;
    size_t sources = 0;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& path = entry.path();
        const std::string relative = fs::relative(path, src).generic_string();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
        // The routines themselves, and the tests, which make their own files.
        if (relative.rfind("platform/", 0) == 0 || relative.find("/tests/") != std::string::npos) continue;
        ++sources;
        const std::string text = SourceText(path);
        size_t lineNo = 0;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            ++lineNo;
            const size_t comment = line.find("//");
            const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
            if (!MayWriteFiles(code) || !std::regex_search(code, RawFileWriter())) continue;
            const TKnownWriter* known = nullptr;
            for (const TKnownWriter& k : kKnownWriters)
                if (relative == k.Source && code.find(k.Line) != std::string::npos) known = &k;
            if (known)
                seen.insert(known);
            else
                unknown.insert(relative + ":" + std::to_string(lineNo) + ": " + line);
        }
    }
    EXPECT_GT(sources, 500u) << "the program's sources were read";
    EXPECT_TRUE(unknown.empty())
        << "writes over or removes a file past the routines that refuse a file a channel records:\n"
        << ::testing::PrintToString(unknown);
    for (const TKnownWriter& k : kKnownWriters)
        EXPECT_TRUE(seen.count(&k)) << k.Source << ": \"" << k.Line << "\" is gone: take it off the list";
}

} // namespace
