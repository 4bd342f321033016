#include "graphs/model/GraphContext.h"

#include <algorithm>
#include <cctype>

#include "foundation/LuException.h"

namespace lu::graphs {

namespace {
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

void TGraphContext::Clear() {
    FileNames.clear();
    Setup = TGraphSetup{};
}

void TGraphWinContext::DeleteFile(int index) {
    foundation::GuardedVoid("TGraphWinContext", "DeleteFile", {}, [&] {
        if (index < 0) return;
        for (TGraphContext& c : Contexts)
            if (static_cast<int>(c.FileNames.size()) > index) c.FileNames.erase(c.FileNames.begin() + index);
    });
}

void TGraphWinContext::DeleteAllFiles() {
    for (TGraphContext& c : Contexts)
        c.FileNames.clear();
}

void TGraphWinContext::Clear() {
    for (TGraphContext& c : Contexts)
        c.Clear();
}

bool TGraphWinContext::IsSame(const TGraphWinContext& other) const {
    return foundation::Guarded("TGraphWinContext", "IsSame", {}, false, [&] {
        if (UsedGraphs != other.UsedGraphs) return false;
        const int used = std::clamp(UsedGraphs, 0, static_cast<int>(Contexts.size()));
        for (int k = 0; k < used; ++k) {
            const TGraphContext& a = Contexts[static_cast<size_t>(k)];
            const TGraphContext& b = other.Contexts[static_cast<size_t>(k)];
            if (EncodeGraphSetup(a.Setup) != EncodeGraphSetup(b.Setup)) return false;
            std::string ta, tb;
            for (const std::string& n : a.FileNames)
                ta += n + "\r\n";
            for (const std::string& n : b.FileNames)
                tb += n + "\r\n";
            if (Lower(ta) != Lower(tb)) return false;
        }
        return true;
    });
}

} // namespace lu::graphs
