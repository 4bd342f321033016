#include "analysis/FitResultsFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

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

// A results text taken apart: its head line and its blocks, each its header and non-empty lines, every
// line followed by CR LF. Lines before the first header are no block's and are left out, as a deletion
// leaves them out.
struct TFitBlocks {
    bool Valid = false; // empty, or the head line in any letter case
    std::string Head;
    std::vector<std::string> Blocks;
};

TFitBlocks SplitFitBlocks(const std::string& text) {
    TFitBlocks parts;
    if (text.empty()) {
        parts.Valid = true;
        parts.Head = kFitResultsHead;
        return parts;
    }
    std::istringstream in(text);
    TFitLineReader lines(in);
    std::string line;
    if (!lines.Next(line) || !platform::SameTextW1252(line, kFitResultsHead)) return parts;
    parts.Valid = true;
    parts.Head = line;
    while (lines.NextNonEmpty(line)) {
        if (IsBlockHeader(line))
            parts.Blocks.emplace_back();
        else if (parts.Blocks.empty())
            continue;
        parts.Blocks.back() += line + "\r\n";
    }
    return parts;
}

// The text a deletion writes: the head line, then every block after an empty line.
std::string JoinFitBlocks(const std::string& head, const std::vector<std::string>& blocks) {
    std::string text = head + "\r\n";
    for (const std::string& block : blocks)
        text += "\r\n" + block;
    return text;
}

} // namespace

TFitBlockWalk ReadFitBlock(const std::string& fileName, int n) {
    const std::optional<std::string> text = platform::ReadWholeFile(fileName, platform::EName::Own);
    return text ? WalkFitBlocks(*text, n) : TFitBlockWalk{};
}

TFitBlockWalk WalkFitBlocks(const std::string& text, int n) {
    TFitBlockWalk walk;
    std::istringstream in(text);
    TFitLineReader lines(in);
    std::string line;
    if (!lines.Next(line) || !platform::SameTextW1252(line, kFitResultsHead)) return walk;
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

bool DeleteFitBlock(const std::string& fileName, int n, std::string* reason) {
    const std::optional<std::string> text = platform::ReadWholeFile(fileName, platform::EName::Own);
    if (!text) {
        if (reason) *reason = platform::LastErrorText();
        return false;
    }
    const std::optional<std::string> out = FitTextWithoutBlock(*text, n, reason);
    // Written through the program's own temporary (a new file of a unique name, no link followed), then
    // renamed over the file.
    return out && platform::ReplaceFileAtomically(fileName, *out, reason);
}

std::optional<std::string> FitTextWithoutBlock(const std::string& text, int n, std::string* reason) {
    std::istringstream in(text);
    TFitLineReader lines(in);
    std::string line;
    if (!lines.Next(line)) {
        if (reason) *reason = "the file is empty";
        return std::nullopt;
    }
    std::string out = line + "\r\n";
    int block = 0;
    while (lines.NextNonEmpty(line)) {
        if (IsBlockHeader(line)) {
            ++block;
            if (block != n) out += "\r\n";
        }
        if (block > 0 && block != n) out += line + "\r\n";
    }
    return out;
}

TFitSave SaveFitWorkingCopy(const std::string& fitFile, const std::optional<std::string>& work,
                            const std::optional<std::string>& base) {
    TFitSave save;
    const auto fail = [&](std::string why) {
        save.Reason = std::move(why);
        return false;
    };
    platform::WithFileUpdateLock(
        fitFile,
        [&] {
            // One open of the results file's own name: a link another account put there (to a file of
            // the user's), a file of another name or a FIFO is refused, never read or waited on.
            std::optional<std::string> current;
            errno = 0;
            const platform::TOpenFile file =
                platform::OpenFile(fitFile, platform::EOpen::Read, platform::EName::Own);
            if (!file.IsOpen() && errno != ENOENT) return fail(platform::FailureReason());
            if (file.IsOpen()) {
                if (platform::FileHasOtherNames(file)) return fail(platform::FailureReason());
                current = platform::ReadWholeOpenFile(file);
                if (!current) return fail(platform::LastErrorText());
            }
            std::optional<std::string> next = work;
            if (current != base) {
                // Another copy of the program wrote the file since the working copy was made: only the
                // user's removals are applied to it, each block removed once.
                const TFitBlocks now = SplitFitBlocks(current.value_or(std::string()));
                if (!now.Valid) return fail("the file is no fit results file any more");
                std::vector<std::string> removed = SplitFitBlocks(base.value_or(std::string())).Blocks;
                for (const std::string& kept : SplitFitBlocks(work.value_or(std::string())).Blocks)
                    if (auto it = std::find(removed.begin(), removed.end(), kept); it != removed.end())
                        removed.erase(it);
                std::vector<std::string> blocks;
                for (const std::string& block : now.Blocks) {
                    if (auto it = std::find(removed.begin(), removed.end(), block); it != removed.end())
                        removed.erase(it);
                    else
                        blocks.push_back(block);
                }
                next.reset();
                if (!blocks.empty()) next = JoinFitBlocks(now.Head, blocks);
                save.Merged = true;
            }
            if (next) {
                if (next != current && !platform::ReplaceFileAtomically(fitFile, *next, &save.Reason))
                    return false;
            } else if (current && !platform::DeleteFile(fitFile)) {
                return fail(platform::LastErrorText());
            }
            save.Text = std::move(next);
            save.Saved = true;
            return true;
        },
        &save.Reason);
    return save;
}

} // namespace lu::analysis
