#pragma once
// Fixtures of the graph window tests: data files of any variables, written whole or grown by a
// writer, and a clean window manager whose dialogs never block.
#include <QCoreApplication>
#include "foundation/Services.h"
#include <QEvent>
#include <cmath>
#include <cstdio>
#include <functional>

#include "ChartTestSupport.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/GlobalTables.h"
#include "graphs/model/TechRepresentations.h"
#include "graphs/windows/ui/ChartTrace.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"

namespace lu::graphs::test {

// The bytes of a modular data file: `points` whole points of the variables, value(var, point), then
// `partialBytes` bytes of a point still being written.
inline std::string DataFileBytes(const std::vector<int>& vars, int points, int16_t expCode,
                                 const std::function<double(int, int)>& value, int partialBytes = 0) {
    using namespace lu::datafiles;
    std::vector<uint8_t> data(405, 0);
    PutI32(data.data(), points);
    data[4] = static_cast<uint8_t>(vars.size());
    for (size_t k = 0; k < vars.size(); ++k)
        PutI16(data.data() + 5 + 2 * k, static_cast<int16_t>(vars[k]));
    std::vector<uint8_t> point;
    for (int i = 0; i < points; ++i) {
        for (int id : vars) {
            uint8_t b[8];
            if (VarStorageWidth(id) == 8) {
                PutF64(b, value(id, i));
                data.insert(data.end(), b, b + 8);
            } else if (VarStorageWidth(id) == 2) {
                PutI16(b, static_cast<int16_t>(std::lround(value(id, i))));
                data.insert(data.end(), b, b + 2);
            } else if (VarStorageWidth(id) == 1) { // a flag variable, alone in its byte
                data.push_back(static_cast<uint8_t>(std::lround(value(id, i))));
            } else {
                PutF32(b, static_cast<float>(value(id, i)));
                data.insert(data.end(), b, b + 4);
            }
        }
    }
    data.insert(data.end(), static_cast<size_t>(partialBytes), uint8_t{0});
    std::vector<uint8_t> set(2);
    PutI16(set.data(), expCode);
    lu::datafiles::test::TDataFileBuilder b;
    b.Module(kSetShort, set).Module(kDataShort, data, 2);
    return b.Text();
}

// Replaces the file whole (a reader sees the old or the new content, never a mix).
inline void ReplaceFile(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".part";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::rename(temp.c_str(), path.c_str());
}

// A trace of the file's X and Y variables added to the graph (on Y2 when asked), nullptr when the file
// cannot be opened or the graph refuses it.
inline TChartTrace* ShowFileTrace(TTeeGraph* g, const std::string& path, int x, int y, bool y2 = false,
                                  bool select = true) {
    foundation::TFileVarRec vars;
    foundation::TDataFileRec file;
    if (!OpenForTrace(path, vars, file)) return nullptr;
    TTraceParams p;
    p.XVar = static_cast<uint16_t>(x);
    p.YVar = static_cast<uint16_t>(y);
    p.Y2Axis = y2 ? 1 : 0;
    return g->AddTrace(vars, file, p, select, false);
}

// The upper half of a circle about (cx, cy) with radius r: the arc from east to west and its chord.
inline TCircleShape UpperHalfCircle(TChartTrace* trace, double cx, double cy, double r) {
    TCircleShape shape;
    shape.Trace = trace;
    shape.CentreX = cx;
    shape.CentreY = cy;
    shape.R = r;
    shape.Arc = 1;
    shape.ArcStart = shape.LineStart = {cx + r, cy};
    shape.ArcEnd = shape.LineEnd = {cx - r, cy};
    return shape;
}

inline void FlushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class GraphWindowFixture : public ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        foundation::InitialiseGlobalTables();
        InitialiseTechRepresentations();
        auto& m = GraphWinManager();
        m.Reset();
        m.Legend();
        m.ShowLegendModal = [this](TLegendWin& legend) {
            ++LegendShown;
            LegendFiles = legend.Model.Count();
            return static_cast<int>(QDialog::Rejected);
        };
        m.OpenDialog = [this](const std::string&) { return Chosen; };
    }
    void TearDown() override {
        GraphWinManager().Reset();
        FlushDeferredDeletes();
        ChartFixture::TearDown();
    }
    // The main window's own graph window.
    TTeeGraphWin* FrameWindow() {
        TTeeGraphWin* w = GraphWinManager().NewGraphWin(3);
        GraphWinManager().SetGraphFrameWin(w);
        w->resize(800, 600);
        return w;
    }
    int LegendShown = 0;
    int LegendFiles = 0;
    std::vector<std::string> Chosen;
};

} // namespace lu::graphs::test
