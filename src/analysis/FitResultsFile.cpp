#include "analysis/FitResultsFile.h"

#include <filesystem>
#include <fstream>

#include "platform/IniFile.h"

namespace lu::analysis {

namespace {

bool IsBlockHeader(const std::string& line) {
    return line.compare(0, 4, "=== ") == 0;
}

bool ReadLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// The first non-empty line; false at the end of the file.
bool ReadNonEmptyLine(std::istream& in, std::string& line) {
    while (ReadLine(in, line))
        if (!line.empty()) return true;
    return false;
}

} // namespace

TFitBlockWalk ReadFitBlock(const std::string& fileName, int n) {
    TFitBlockWalk walk;
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    if (!in || !ReadLine(in, line) || !platform::SameTextW1252(line, kFitResultsHead)) return walk;
    if (!ReadNonEmptyLine(in, line)) return walk;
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
        more = ReadNonEmptyLine(in, line);
    }
    walk.ReachedEnd = true;
    return walk;
}

bool DeleteFitBlock(const std::string& fileName, const std::string& tempFile, int n) {
    std::error_code ec;
    {
        std::ifstream in(fileName, std::ios::binary);
        std::ofstream out(tempFile, std::ios::binary | std::ios::trunc);
        std::string line;
        bool ok = in && out && ReadLine(in, line);
        if (ok) out << line << "\r\n";
        int block = 0;
        while (ok && ReadNonEmptyLine(in, line)) {
            if (IsBlockHeader(line)) {
                ++block;
                if (block != n) out << "\r\n";
            }
            if (block > 0 && block != n) out << line << "\r\n";
            ok = static_cast<bool>(out);
        }
        ok = ok && !in.bad();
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
    const std::string part = destination + ".part";
    std::error_code ec;
    std::filesystem::copy_file(source, part, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(part, destination, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return false;
    }
    return true;
}

} // namespace lu::analysis
