// A data file written by an older program version, opened through File > "Load Data File..." of the
// assembled program: its CV parameters, stored in layout 2, are read in the current layout.
#include "AppFixture.h"

#include <QAction>
#include <QDialog>
#include <cmath>
#include <filesystem>
#include <optional>

#include "datafiles/LeBytes.h"
#include "datafiles/OpenDataFileDialog.h"
#include "datafiles/SettingsModule.h"
#include "datafiles/VarCatalogue.h"
#include "datafiles/tests/DataFileBuilder.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "foundation/SettingsRecords.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"

namespace lu::app::test {
namespace {

using namespace lu::datafiles;

std::vector<uint8_t> VersionedRecord(uint8_t version, const std::vector<uint8_t>& payload) {
    TByteWriter w;
    w.U8(version);
    w.I32(static_cast<int32_t>(payload.size()));
    w.Raw(payload.data(), payload.size());
    return w.Bytes;
}

// Two CV sweeps of layout 2 (21 parameters, 78 bytes): the first starts at Eoc + 50 mV, the second
// at 0.3 V; both scan at -20 mV/s as stored (the old sign is dropped).
std::vector<uint8_t> OldCVBlock() {
    TByteWriter w;
    w.U8(2);
    w.I32(2 * 78 + 260);
    w.I16(2);
    w.I16(21);
    for (int s = 0; s < 2; ++s) {
        w.F64(0);             // tR (h:m:s)
        w.F32(0);             // dER/dt (mV/h)
        w.F32(0);             // dER (mV)
        w.F64(0);             // dtR (s)
        w.U8(s == 0 ? 1 : 0); // use <Eoc> + dEi
        w.F32(50.0f);         // dEi (mV)
        w.U8(0);              // use Ei
        w.F32(0.3f);          // Ei (V)
        w.F32(-20.0f);        // dE/dt (mV/s)
        w.F32(1.0f);          // dE (mV)
        w.F64(0.05);          // dt (s)
        w.F32(0.8f + s);      // EL1 (V)
        w.U8(50);             // Step percent
        w.I32(10);            // N
        w.F32(0);             // dEN (mV)
        w.U8(3);              // I Range
        w.U8(5);              // Bandwidth
        w.F32(-0.2f);         // EL2 (V)
        w.I32(2 + s);         // nc cycles
        w.U8(0);              // Reverse Scan
        w.F32(0.1f);          // EL3 (V)
    }
    w.Zeros(256);
    return w.Bytes;
}

// What the program reads: the current CV layout (17 parameters, 44 bytes a sweep).
std::vector<uint8_t> CurrentCVSweeps() {
    TByteWriter w;
    for (int s = 0; s < 2; ++s) {
        w.F32(s == 0 ? 0.05f : 0.3f); // Ei (V)
        w.U8(s == 0 ? 0 : 4);         // vs. Eoc / Ref
        w.F32(20.0f);                 // dE/dt (mV/s)
        w.F32(0.8f + s);              // E1 (V)
        w.U8(4);                      // vs.
        w.U8(50);                     // Step percent
        w.I32(10);                    // N
        w.F32(-1.5f);                 // E range min (V)
        w.F32(2.5f);                  // E range max (V)
        w.U8(3);                      // I Range
        w.U8(5);                      // Bandwidth
        w.F32(-0.2f);                 // E2 (V)
        w.U8(4);                      // vs.
        w.I32(2 + s);                 // nc cycles
        w.U8(0);                      // Reverse Scan
        w.F32(0.1f);                  // Ef (V)
        w.U8(4);                      // vs.
    }
    return w.Bytes;
}

std::string OldCVFile() {
    std::vector<uint8_t> settings = {6, 0}; // exp code 6, the older CV
    datafiles::test::Append(settings, VersionedRecord(7, std::vector<uint8_t>(843, 0)));
    datafiles::test::Append(settings, VersionedRecord(5, std::vector<uint8_t>(272, 0)));
    datafiles::test::Append(settings, VersionedRecord(3, std::vector<uint8_t>(257, 0)));
    datafiles::test::Append(settings, OldCVBlock());
    // The advanced parameters (tag 9, version 3, 146 bytes) with the potential range.
    foundation::TAdvancedParams adv;
    adv.SetU8(foundation::TAdvancedParams::oEweRangeSet, 1);
    adv.SetEweCtrlRange(-1.5f, 2.5f);
    TByteWriter a;
    a.I16(9);
    a.U8(3);
    a.I32(146);
    for (size_t i = 0; i < 77; ++i)
        a.U8(adv.U8(i));
    a.Zeros(146 - 7 - 77);
    datafiles::test::Append(settings, a.Bytes);
    // Time, Ewe and <I> of a short sweep.
    const int ids[] = {4, 6, 11};
    std::vector<uint8_t> data = datafiles::test::DataHeader(20, {4, 6, 11});
    for (int i = 0; i < 20; ++i)
        for (int id : ids) {
            const double v = id == 4 ? i : id == 6 ? 0.05 * i : std::sin(0.3 * i);
            uint8_t b[8];
            if (VarStorageWidth(id) == 8) {
                PutF64(b, v);
                data.insert(data.end(), b, b + 8);
            } else {
                PutF32(b, static_cast<float>(v));
                data.insert(data.end(), b, b + 4);
            }
        }
    datafiles::test::TDataFileBuilder b;
    b.Module(kSetShort, settings).Module(kDataShort, data, 2);
    return b.Text();
}

using LayoutHistoryApp = AppTest;

TEST_F(LayoutHistoryApp, AnOldCVFileOpensWithItsParametersInTheCurrentLayout) {
    std::filesystem::create_directories(Tmp.Root() + "data");
    const std::string file = Tmp.Root() + "data/old-cv.kxr";
    Tmp.WriteFile("data/old-cv.kxr", OldCVFile());
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    // An experiment without techniques takes the settings of the file it loads.
    form.Browser()->ForceSelection(5);
    ASSERT_TRUE(form.Browser()->RemoveTechniques());

    EXPECT_EQ(LoadDataFileFromMenu(file), 1) << "the file reaches the file selection window";

    // Its settings were read (the technique itself has no place in this program's experiments): the
    // refusal names the technique, not an unreadable file.
    const std::vector<std::string> texts = Boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front().find("Cyclic Voltammetry is not compatible with Ondrix Luvenor"),
              std::string::npos)
        << ::testing::PrintToString(texts);
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("setting !"), std::string::npos) << t;
    Boxes.Clear();

    // The parameters as the program now holds them: the current layout, byte for byte.
    TFileSettings s;
    int h = -1;
    std::string reason;
    ASSERT_TRUE(LoadFileSettings(h, file, true, s, &reason)) << reason;
    EXPECT_EQ(s.ExpCode, 6);
    EXPECT_EQ(s.Params.NbSweep, 2);
    EXPECT_EQ(s.Params.NbParam, 17);
    EXPECT_EQ(s.Params.pBuf, CurrentCVSweeps());
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    datafiles::ResetOpenDataFileDialog();
}

} // namespace
} // namespace lu::app::test
