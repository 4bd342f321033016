// A data file records the potential range and the electrode connection the instrument was given, whatever
// path the user took to the run: a technique whose form was shown or not, settings loaded from a data file,
// a device-pane choice made before or after the current-values strip showed it. The oracle is the file.
#include "AppFixture.h"
#include "UserActions.h"

#include <QAction>
#include <QComboBox>
#include <fstream>
#include <iterator>
#include <sstream>

#include "catalogue/TechniqueCodes.h"
#include "datafiles/DataModule.h"
#include "datafiles/ExperimentSettingsRecords.h"
#include "datafiles/Recording.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "instruments/ui/DeviceSelectionForm.h"
#include "techniques/model/KernelParameters.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

using A = datafiles::TAdvancedParams;

// The settings a data file holds: its technique's parameter block and its records.
struct TRecordedSettings {
    datafiles::TParamBlock Block;
    datafiles::TTechniqueSettings Settings{0};
};

void ReadRecordedSettings(const std::string& file, TRecordedSettings& out) {
    int32_t techID = 0;
    std::string reason;
    ASSERT_TRUE(datafiles::GetParamsFromFile(file, techID, out.Block, out.Settings, reason)) << reason;
}

// File > "Load Settings..." answered with `file`.
void RecordedLoadSettings(experiments::TfMainForm& form, const std::string& file) {
    QAction* load = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Load Settings...")) load = a;
    ASSERT_NE(load, nullptr);
    TOneFileChooser chooser(file);
    load->trigger();
    lu::test::Pump(50);
}

// A CA, whose factory potential range is +/-2.5 V, recorded with its form shown; its settings loaded from
// that file into the experiment and run again, once without the form shown and once with it. Every file
// records the range the parameters hold, and the parameter blocks are the same.
TEST_F(AppTest, TheRecordedPotentialRangeIsTheParametersWhetherTheFormWasShownOrTheSettingsLoaded) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(ShowTechniqueForm(0), nullptr);
    const std::vector<std::string> first = RunToItsEnd(*browser.GetCurExperiment(), "shown.kxr");
    ASSERT_EQ(first.size(), 1u);
    TRecordedSettings shown;
    ReadRecordedSettings(first[0], shown);
    ASSERT_FALSE(HasFatalFailure());

    struct TPath {
        const char* Name;
        bool ShowForm;
    };
    for (const TPath path :
         {TPath{"settings loaded, form not shown", false}, TPath{"settings loaded, form shown", true}}) {
        SCOPED_TRACE(path.Name);
        RecordedLoadSettings(Program->MainForm(), first[0]);
        ASSERT_FALSE(HasFatalFailure());
        experiments::TExperiment& e = *browser.GetCurExperiment();
        ASSERT_EQ(e.TechniqueCount(), 1);
        if (path.ShowForm) {
            ASSERT_NE(ShowTechniqueForm(0), nullptr);
        }
        const std::vector<std::string> files =
            RunToItsEnd(e, std::string(path.ShowForm ? "form" : "loaded") + ".kxr");
        ASSERT_EQ(files.size(), 1u);
        TRecordedSettings again;
        ReadRecordedSettings(files[0], again);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(again.Block.pBuf, shown.Block.pBuf) << "the same parameters";
        for (const TRecordedSettings* s : {&shown, &again}) {
            EXPECT_EQ(s->Settings.AdvParams.U8(A::oEweRangeSet), 1);
            EXPECT_FLOAT_EQ(s->Settings.AdvParams.F32(A::oEweMin), -2.5f);
            EXPECT_FLOAT_EQ(s->Settings.AdvParams.F32(A::oEweMax), 2.5f);
        }
    }
}

// On a series-4 instrument, "CE to Ground" then "Standard" picked in the device pane: a run at once and a
// run after the current-values strip has shown the connection both record a defined standard connection
// (what the settings description prints as "Electrode connection : Standard"); a run on CE to ground
// records it.
TEST_F(AppTest, TheRecordedElectrodeConnectionIsTheSameBeforeAndAfterTheStripsUpdate) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 12, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::OCV});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    struct TPath {
        const char* Name;
        std::vector<const char*> Picks; // the entries picked, by the start of their text
        bool WaitForStrip;
        uint8_t Mode;
    };
    const TPath paths[] = {
        {"CE to ground", {"CE"}, false, 1},
        {"standard again, run at once", {"CE", "Standard"}, false, 0},
        {"standard again, run after the strip's update", {"CE", "Standard"}, true, 0},
    };
    int run = 0;
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.Name);
        UserClickTreeItem(browser.Tree(), browser.CurSelection().DeviceNode);
        auto* connection = Find<QComboBox>(browser.DeviceSelPane(), "cmbElectConn");
        ASSERT_TRUE(connection->isEnabled());
        for (const char* pick : path.Picks) {
            const int row = connection->findText(QString::fromLatin1(pick), Qt::MatchStartsWith);
            ASSERT_GE(row, 0) << pick;
            UserPick(connection, connection->itemText(row));
        }
        if (path.WaitForStrip)
            lu::test::PumpUntil([&] { return e.Settings().AdvParams.U8(A::oConnectionSet) != 0; }, 5000);
        const std::vector<std::string> files = RunToItsEnd(e, "conn" + std::to_string(++run) + ".kxr");
        ASSERT_EQ(files.size(), 1u);
        const TFileHardware stored = ReadFileHardware(files[0]);
        EXPECT_EQ(stored.AdvParams.U8(A::oConnectionSet), 1);
        EXPECT_EQ(stored.AdvParams.U8(A::oConnectionMode), path.Mode);
    }
}

// On the model 5, whose files keep no extra records (its device pane greys the recording options), the
// options kept from another instrument's settings or a loaded file ask the instrument for nothing: the
// kernel's extra-recording mask and time base are those of a run without them, and the file's variables
// are the same.
TEST_F(AppTest, RecordingOptionsTheInstrumentDoesNotKeepAreNotAskedOfIt) {
    ASSERT_EQ(lu::test::SimCtl().SetClockSpeed(2000.0), 0);
    ASSERT_EQ(lu::test::SimCtl().DefineInstrument("127.0.0.1", 5, 4), 0);
    experiments::TBrowser& browser = StartWithTechniques({catalogue::techid::CA});
    ASSERT_FALSE(HasFatalFailure());
    experiments::TExperiment& e = *browser.GetCurExperiment();
    using R = datafiles::TRecordOptions;
    int run = 0;
    const auto given = [&](uint8_t tick) {
        datafiles::TRecordOptions options = e.GetSaveOpt();
        for (size_t at : {R::oRecEce, R::oRecAin1, R::oRecAin2, R::oRecControl, R::oRecCharge, R::oRecIRange})
            options.SetU8(at, tick);
        e.SetSaveOpt(options); // as the settings of a file made on a series-4 instrument bring them
        const std::vector<std::string> files = RunToItsEnd(e, "kept" + std::to_string(++run) + ".kxr");
        std::ostringstream s;
        if (files.size() != 1) return std::string("no file");
        datafiles::TFileVarRec header;
        datafiles::TDataFileRec rec;
        datafiles::ClearFileRecord(header, rec);
        if (!datafiles::OpenFileData(files[0], header, rec)) return std::string("unreadable");
        s << "variables:";
        for (int i = 0; i < header.NbVar; ++i)
            s << " " << header.VarIds[static_cast<size_t>(i)];
        datafiles::ClearFileRecord(header, rec);
        const techniques::TKernelParameters* kernel = e.Technique(0)->KernelParams.get();
        for (int32_t i = 0; kernel && i < kernel->GetCount(); ++i) {
            const techniques::TTechniqueParameter& p = kernel->Parameter(i);
            if (p.Name == "xctr" || p.Name == "tb")
                s << "; " << p.Name << " "
                  << (p.Type == techniques::KSingle ? static_cast<double>(p.Values[0].F)
                                                    : static_cast<double>(p.Values[0].I));
        }
        return s.str();
    };
    const std::string without = given(0);
    EXPECT_EQ(given(1), without);
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    e.CloseConnection();
}

} // namespace
} // namespace lu::app::test
