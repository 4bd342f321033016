#pragma once
// The app tests that read back the cell characteristics a window stored in a recorded file: a CV recorded
// with a surface and a mass of more decimals than the surface and mass editor shows, and the bytes of its
// cell characteristics.
#include "AppFixture.h"
#include "UserActions.h"

#include <cstdint>
#include <string>
#include <vector>

#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/LogModule.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/DataFileOpen.h"
#include "catalogue/TechniqueCodes.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "fileio/XLQfileIO.h"
#include "foundation/ui/NumEdit.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {

// The cell characteristics of the file's settings module, then "|LOG|" and those of its LOG when the run
// wrote one.
inline std::string StoredCellCharBytes(const std::string& file) {
    datafiles::TCellCharacteristics cell;
    int16_t code = 0;
    EXPECT_TRUE(datafiles::LoadCellCharOfFile(file, cell, code)) << file;
    std::string bytes(reinterpret_cast<const char*>(cell.Bytes.data()), cell.Bytes.size());
    int h = -1;
    datafiles::TLogHead head;
    int64_t pos = 0;
    datafiles::TModuleHeader mh;
    if (datafiles::ReadLogModuleHead(h, file, true, head, pos, mh))
        bytes += "|LOG|" + std::string(reinterpret_cast<const char*>(head.CellChar.Bytes.data()),
                                       head.CellChar.Bytes.size());
    datafiles::CloseFileSafe(h);
    return bytes;
}

// A CV recorded to its end on the simulated instrument with the surface 0.0707 and the mass 0.0123456
// typed on its experiment, its graph shown with its trace selected.
class TCellCharFileApp : public AppTest {
protected:
    struct TRecordedCv {
        std::string File;
        graphs::TTeeGraph* Graph = nullptr; // null when the run or its graph failed
    };

    TRecordedCv RecordCvWithSurfaceAndMass(const std::string& fileName) {
        TRecordedCv out;
        EXPECT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
        experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CV});
        if (HasFatalFailure()) return out;
        experiments::TExperiment& e = *browser.GetCurExperiment();
        UserClickTreeItem(browser.Tree(), browser.CurSelection().ExpNode);
        UserTypeNumber(Find<foundation::TNumEdit>(&Program->MainForm(), "edtSurface"), "0.0707");
        UserTypeNumber(Find<foundation::TNumEdit>(&Program->MainForm(), "edtMass"), "0.0123456");
        const std::vector<std::string> files = RunToItsEnd(e, fileName);
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return out;
        out.File = files[0];
        graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(out.File);
        EXPECT_NE(window, nullptr);
        graphs::TTeeGraph* graph = window ? window->GetActiveGraph() : nullptr;
        if (graph && lu::test::PumpUntil([&] { return graph->Traces()->SelectedTrace() != nullptr; }, 5000))
            out.Graph = graph;
        EXPECT_NE(out.Graph, nullptr) << "the recorded CV's graph with its trace selected";
        return out;
    }
};

} // namespace lu::app::test
