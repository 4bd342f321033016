#include "analysis/FitResultsFile.h"

#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/IniFile.h"

namespace lu::analysis {

namespace {

constexpr const char* kHeaderStart = "=== ";
constexpr const char* kHeaderEnd = ") ===";

bool IsBlockHeader(const std::string& line) {
    return line.compare(0, 4, kHeaderStart) == 0;
}

// The file's lines without their CR LF. A save cut short by a full disk once left a line without its
// end, and the next block's header went on at its end: a line that ends as a header does (") ===") and
// holds "=== " further on is read as the lines before it and the header; a "=== " in a line of results
// that does not end so stays in its line.
class TFitLineReader {
public:
    explicit TFitLineReader(std::istream& in) : In(in) {}

    bool Next(std::string& line) {
        if (Rest.empty()) {
            if (!std::getline(In, Rest)) return false;
            if (!Rest.empty() && Rest.back() == '\r') Rest.pop_back();
            From = 0;
        }
        const size_t glued =
            Rest.ends_with(kHeaderEnd) ? Rest.find(kHeaderStart, From + 1) : std::string::npos;
        if (glued == std::string::npos) {
            line = Rest.substr(From);
            Rest.clear();
        } else {
            line = Rest.substr(From, glued - From);
            From = glued;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    // The next non-empty line; false at the end of the file.
    bool NextNonEmpty(std::string& line) {
        while (Next(line))
            if (!line.empty()) return true;
        return false;
    }

    bool Failed() const { return In.bad(); }

private:
    std::istream& In;
    std::string Rest; // what is left of the line read last, from From on
    size_t From = 0;
};

} // namespace

TFitBlockWalk ReadFitBlock(const std::string& fileName, int n) {
    TFitBlockWalk walk;
    std::ifstream in(fileName, std::ios::binary);
    TFitLineReader lines(in);
    std::string line;
    if (!in || !lines.Next(line) || !platform::SameTextW1252(line, kFitResultsHead)) return walk;
    if (!lines.NextNonEmpty(line)) return walk;
    walk.Valid = true;
    bool more = true;
    while (more) {
        if (IsBlockHeader(line)) {
            ++walk.Headers;
            if (walk.Headers > n) return walk; // block n is behind us
            if (walk.Headers == n) walk.Title = line;
        } else if (walk.Headers == n) {
            walk.Lines.push_back(line);
        }
        more = lines.NextNonEmpty(line);
    }
    walk.ReachedEnd = true;
    return walk;
}

bool DeleteFitBlock(const std::string& fileName, const std::string& tempFile, int n) {
    std::error_code ec;
    {
        std::ifstream in(fileName, std::ios::binary);
        std::ofstream out(tempFile, std::ios::binary | std::ios::trunc);
        TFitLineReader lines(in);
        std::string line;
        bool ok = in && out && lines.Next(line);
        if (ok) out << line << "\r\n";
        int block = 0;
        while (ok && lines.NextNonEmpty(line)) {
            if (IsBlockHeader(line)) {
                ++block;
                if (block != n) out << "\r\n";
            }
            if (block > 0 && block != n) out << line << "\r\n";
            ok = static_cast<bool>(out);
        }
        ok = ok && !lines.Failed();
        out.close();
        if (!ok || out.fail()) {
            std::filesystem::remove(tempFile, ec);
            return false;
        }
    }
    std::filesystem::rename(tempFile, fileName, ec);
    if (ec) {
        std::filesystem::remove(tempFile, ec);
        return false;
    }
    return true;
}

bool ReplaceFileWithCopy(const std::string& destination, const std::string& source) {
    return platform::CopyFileAtomically(source, destination);
}

} // namespace lu::analysis
