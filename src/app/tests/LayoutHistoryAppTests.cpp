// Data files written by an older program version, opened through File > "Load Data File..." of the
// assembled program: their CV (layout 2) and ZVC (layout 1) parameters are read in the current layout.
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
#include "experiments/LuExperiment.h"
#include "datafiles/StoredParamBlocks.h"
#include "techniques/history/LayoutEngine.h"
#include "techniques/model/Technique.h"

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

// Two ZVC sweeps of layout 1 (19 parameters, 67 bytes), and the current layout they give (25
// parameters, 79 bytes): "record" 1, the charge units mA.h, the potential range from the file's
// advanced parameters before "I Range".
std::vector<uint8_t> OldZVCBlock() {
    TByteWriter w;
    w.U8(1);
    w.I32(2 * 67 + 260);
    w.I16(2);
    w.I16(19);
    for (int s = 0; s < 2; ++s) {
        for (int f = 0; f < 6; ++f)
            w.F32(1.0f + f + 10.0f * s); // tR1 (h:m:s) ... IM
        w.U8(2);                         // unit IM
        w.F32(7.0f);                     // tb (s)
        w.F32(5.0f + s);                 // dQ (mA.h)
        w.F32(9.0f);                     // dtq (s)
        w.F32(11.0f);                    // dQM (mA.h)
        w.U8(3);                         // I Range
        w.U8(5);                         // Bandwidth
        for (int f = 0; f < 4; ++f)
            w.F32(20.0f + f); // tR2 (h:m:s) ... dtR2 (s)
        w.I32(4 + s);         // nc
        w.F32(30.0f);         // QT (mA.h)
    }
    w.Zeros(256);
    return w.Bytes;
}

std::vector<uint8_t> CurrentZVCSweeps() {
    TByteWriter w;
    for (int s = 0; s < 2; ++s) {
        for (int f = 0; f < 6; ++f)
            w.F32(1.0f + f + 10.0f * s);
        w.U8(2);
        w.F32(7.0f);
        w.U8(1);         // record
        w.F32(5.0f + s); // dQ
        w.U8(1);         // unit dQ
        w.F32(9.0f);
        w.F32(11.0f);
        w.U8(1); // unit dQM
        w.F32(-1.5f);
        w.F32(2.5f);
        w.U8(3);
        w.U8(5);
        for (int f = 0; f < 4; ++f)
            w.F32(20.0f + f);
        w.I32(4 + s);
        w.F32(30.0f);
        w.U8(1); // unit QT
    }
    return w.Bytes;
}

std::string OldFile(uint8_t code, const std::vector<uint8_t>& block) {
    std::vector<uint8_t> settings = {code, 0};
    datafiles::test::Append(settings, VersionedRecord(7, std::vector<uint8_t>(843, 0)));
    datafiles::test::Append(settings, VersionedRecord(5, std::vector<uint8_t>(272, 0)));
    datafiles::test::Append(settings, VersionedRecord(3, std::vector<uint8_t>(257, 0)));
    datafiles::test::Append(settings, block);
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

class LayoutHistoryApp : public AppTest {
protected:
    // Loads the file into an experiment without techniques and expects its parameters in the current
    // layout, byte for byte; the technique itself has no place in this program's experiments.
    void ExpectOldFileOpens(uint8_t code, const std::string& longName, const std::vector<uint8_t>& block,
                            uint16_t nbParam, const std::vector<uint8_t>& current) {
        std::filesystem::create_directories(Tmp.Root() + "data");
        const std::string file = Tmp.Root() + "data/old.kxr";
        Tmp.WriteFile("data/old.kxr", OldFile(code, block));
        Start();
        experiments::TfMainForm& form = ShowMainWindow();
        form.Browser()->ForceSelection(5);
        ASSERT_TRUE(form.Browser()->RemoveTechniques());

        EXPECT_EQ(LoadDataFileFromMenu(file), 1) << "the file reaches the file selection window";

        // Its settings were read: the refusal names the technique, not an unreadable file.
        const std::vector<std::string> texts = Boxes.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts.front().find(longName + " is not compatible with Ondrix Luvenor"), std::string::npos)
            << ::testing::PrintToString(texts);
        for (const std::string& t : texts)
            EXPECT_EQ(t.find("setting !"), std::string::npos) << t;
        Boxes.Clear();

        TFileSettings s;
        int h = -1;
        std::string reason;
        ASSERT_TRUE(LoadFileSettings(h, file, true, s, &reason)) << reason;
        EXPECT_EQ(s.ExpCode, code);
        EXPECT_EQ(s.Params.NbSweep, 2);
        EXPECT_EQ(s.Params.NbParam, nbParam);
        EXPECT_EQ(s.Params.pBuf, current);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
        datafiles::ResetOpenDataFileDialog();
    }
};

TEST_F(LayoutHistoryApp, AnOldCVFileOpensWithItsParametersInTheCurrentLayout) {
    ExpectOldFileOpens(6, "Cyclic Voltammetry", OldCVBlock(), 17, CurrentCVSweeps());
}

TEST_F(LayoutHistoryApp, AnOldZVCFileOpensWithItsParametersInTheCurrentLayout) {
    ExpectOldFileOpens(10, "Zero Voltage Current", OldZVCBlock(), 25, CurrentZVCSweeps());
}

// The open dialog of File > "Load Settings..." answering with one file.
class TOneSettingsFile final : public platform::IFileChooserService {
public:
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest&) override { return Path; }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest&) override {
        return {{Path}, 1};
    }
    std::string Path;
};

// A raw file of an older program version, for every older stored layout of this program's own techniques,
// loaded through File > "Load Settings...": the experiment takes the technique and its
// form holds the parameters the file converts to. Two sweeps of values per slot of the old layout, then
// the same layout with every byte set (flags and choices out of their lists): loaded, nothing shown.
TEST_F(LayoutHistoryApp, EveryOlderLayoutOfTheOwnTechniquesLoadsIntoItsForm) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser& browser = *form.Browser();
    browser.ForceSelection(4);
    QAction* load = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == "Load Settings...") load = a;
    ASSERT_NE(load, nullptr);
    TOneSettingsFile chooser;
    platform::IFileChooserService* before = platform::PlatformServices().FileChoosers.Get();
    platform::PlatformServices().FileChoosers.Bind(&chooser);
    std::filesystem::create_directories(Tmp.Root() + "data");
    int files = 0;
    for (const history::TConverterRecord* c : history::AllConverterRecords()) {
        // The own techniques' converters; CV ADV has no place in this program's experiments.
        if (c->External || std::string(c->Name).find("LUparam") == std::string::npos || c->Code == 69)
            continue;
        int version = -1;
        for (int v = 0; v < 32 && version < 0; ++v)
            if (FindOldLayout(c->Code, static_cast<uint8_t>(v), -1).Converter == c->Name) version = v;
        if (version < 0) continue; // read from printed tables only
        const history::TLabelSet* set = c->OldLayout ? history::FindLabelSet(c->OldLayout) : nullptr;
        ASSERT_NE(set, nullptr) << c->Name;
        for (const bool everyBitSet : {false, true}) {
            SCOPED_TRACE(std::string(c->Name) + (everyBitSet ? ", every bit set" : ""));
            TByteWriter w;
            w.U8(static_cast<uint8_t>(version));
            w.I32(2 * c->OldSweepSize + 260);
            w.I16(2);
            w.I16(c->OldNbParam);
            for (int s = 0; s < 2; ++s) {
                int k = 0;
                for (const history::TOldSlot& slot : history::LabelSetSlots(*set)) {
                    ++k;
                    if (everyBitSet)
                        for (int b = 0; b < slot.Width; ++b)
                            w.U8(0xFF);
                    else if (slot.Width == 1)
                        w.U8(static_cast<uint8_t>(k % 2));
                    else if (slot.Width == 8)
                        w.F64(0.5 * k + s);
                    else if (slot.Type == 6)
                        w.I32(1 + s);
                    else
                        w.F32(0.25f * static_cast<float>(k) + static_cast<float>(s));
                }
            }
            w.Zeros(256);
            const std::string name = "data/old" + std::to_string(++files) + ".kxr";
            Tmp.WriteFile(name, OldFile(static_cast<uint8_t>(c->Code), w.Bytes));
            chooser.Path = Tmp.Root() + name;
            Boxes.Clear();
            load->trigger();
            Pump(5);
            EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
            experiments::TExperiment* e = browser.GetCurExperiment();
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(e->TechniqueCount(), 1);
            EXPECT_EQ(e->Technique(0)->GetExpCode(), c->Code);
            if (everyBitSet) continue;
            TFileSettings s;
            int h = -1;
            std::string reason;
            ASSERT_TRUE(LoadFileSettings(h, chooser.Path, true, s, &reason)) << reason;
            CloseFileSafe(h);
            EXPECT_EQ(s.Params.NbParam, c->NbParam);
            datafiles::TParamBlock shown;
            ASSERT_TRUE(e->Technique(0)->GetParams(shown));
            EXPECT_EQ(shown.NbSweep, 2);
            EXPECT_EQ(shown.pBuf, s.Params.pBuf);
        }
    }
    platform::PlatformServices().FileChoosers.Bind(before);
    EXPECT_GE(files, 2 * 30);
}

} // namespace
} // namespace lu::app::test
