// The values the program stores in its options file, as its own writers write them: every key each
// writer puts into the file, given every kind of value it can hold, is read and written again and
// reads back as it was written.
#include "AppFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/AnalysisToolSettings.h"
#include "analysis/AnalysisTools.h"
#include "analysis/ui/LinearInterpolationPage.h"
#include "analysis/ui/TeeAnalysis.h"
#include "app/ProgramSettings.h"
#include "experiments/ui/MainForm.h"
#include "foundation/ui/NumEdit.h"
#include "foundation/OptionsFile.h"
#include "foundation/UserSettings.h"
#include "platform/IniFile.h"

namespace lu::app::test {
namespace {

// A stored file as the program reads it into its values and writes them out again.
struct TStoredIniFile {
    std::function<void(const std::string&)> Read, Write;
};

// The texts a key is tried with, by the shape of the value the program wrote: integers at the ends of
// every width, reals of every size and either separator, and texts of every kind of character a
// folder, a name or a list holds. A key is tried with the texts of its own shape and a few of another.
const std::vector<std::string>& IniTrialTexts(const std::string& written) {
    static const std::vector<std::string> integers = {"0",          "-1",          "255", "256", "65535",
                                                      "2147483647", "-2147483648", "0.5", "x"};
    static const std::vector<std::string> reals = {"0",      "-0.001", "0.905", "0,25",
                                                   "1.5E-7", "3.4E38", "1E300", "x"};
    static const std::vector<std::string> texts = {"",
                                                   "R,C",
                                                   "C:\\data\\cell 1\\",
                                                   "\xB5"
                                                   "A \xE9t\xE9 \x80",
                                                   " lead",
                                                   "\"quoted\"",
                                                   "a=b",
                                                   std::string(300, 'z')};
    if (platform::ParseIniInteger(written)) return integers;
    if (platform::ParseIniFloat(written)) return reals;
    return texts;
}

// The families of numbered sections and keys ("Channel 3 filter", "Col2") are tried at their first
// member: the members are read and written by one routine.
std::string IniFamily(const std::string& section, const std::string& key) {
    std::string family;
    for (char c : section + "/" + key)
        if (!(c >= '0' && c <= '9'))
            family += c;
        else if (family.empty() || family.back() != '#')
            family += '#';
    return family;
}

// Every key of the file with its value, in file order.
std::vector<std::pair<std::string, std::pair<std::string, std::string>>> IniKeys(const std::string& path) {
    platform::TIniFile ini(path);
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> keys;
    for (const std::string& section : ini.ReadSections())
        for (auto& [key, value] : ini.ReadSectionValues(section))
            keys.push_back({section, {key, value}});
    return keys;
}

// The first line where two texts differ, with the other's line.
std::string FirstDifferentLine(const std::string& a, const std::string& b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
    const auto line = [&](const std::string& t) { return t.substr(start, t.find('\r', start) - start); };
    return "'" + line(a) + "' then '" + line(b) + "'";
}

class StoredValuesApp : public AppTest {
protected:
    // The program made afresh (the one before, if any, is gone), its main window shown.
    void Restart() {
        StartAfresh();
        ShowMainWindow();
    }
    // The analysis window on that tool's page, as the graph's analysis menu opens it.
    analysis::TTeeAnalysisFrm* OpenTool(int tool) {
        EXPECT_TRUE(analysis::ShowAnalysis(Program->AnalysisSession(), tool));
        analysis::TTeeAnalysisFrm* window = analysis::AnalysisWindow();
        EXPECT_TRUE(window && lu::test::PumpUntil([&] { return window->isVisible(); }, 2000));
        return window;
    }
    // A number typed into the edit as a user does: a click into it, the text replaced, Enter.
    static void TypeNumber(foundation::TNumEdit* edit, const char* typed) {
        ASSERT_NE(edit, nullptr);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
        ASSERT_NE(edit->Editor(), nullptr);
        edit->Editor()->selectAll();
        QTest::keyClicks(edit->Editor(), typed);
        QTest::keyClick(edit->Editor(), Qt::Key_Return);
    }
    // Each key of the file the store writes, set to each trial text in a copy of the file; the copy
    // read and written (A), A read and written again (B). A and B differ where the writer wrote what its
    // reader reads otherwise: those are listed. The store's values are read back from its first file at
    // the end.
    std::vector<std::string> SweepKeys(const TStoredIniFile& store, int& tried) {
        const std::string folder = Tmp.Root() + "sweep/";
        std::filesystem::create_directories(folder);
        const std::string first = folder + "first.ini", trial = folder + "trial.ini", a = folder + "a.ini",
                          b = folder + "b.ini";
        store.Write(first);
        const std::string firstText = Tmp.ReadFile("sweep/first.ini");
        std::vector<std::string> differences;
        std::set<std::string> families;
        for (const auto& [section, keyValue] : IniKeys(first)) {
            if (!families.insert(IniFamily(section, keyValue.first)).second) continue;
            for (const std::string& text : IniTrialTexts(keyValue.second)) {
                Tmp.WriteFile("sweep/trial.ini", firstText);
                {
                    platform::TIniFile ini(trial);
                    ini.WriteString(section, keyValue.first, text);
                    EXPECT_TRUE(ini.UpdateFile());
                }
                std::filesystem::remove(a);
                std::filesystem::remove(b);
                store.Read(trial);
                store.Write(a);
                store.Read(a);
                store.Write(b);
                ++tried;
                const std::string textA = Tmp.ReadFile("sweep/a.ini"), textB = Tmp.ReadFile("sweep/b.ini");
                if (textA != textB)
                    differences.push_back("[" + section + "] " + keyValue.first + "=" + text.substr(0, 40) +
                                          ": " + FirstDifferentLine(textA, textB));
            }
        }
        store.Read(first);
        return differences;
    }
};

std::string Listed(const std::vector<std::string>& lines) {
    std::string list;
    for (const std::string& line : lines)
        list += line + "\n";
    return list;
}

// The options file: the connection options and panel widths, the sections the subsystems keep (as the
// program lists them) and the analysis tools' settings.
TEST_F(StoredValuesApp, EveryKeyOfTheOptionsFileReadsBackAsItWasWritten) {
    Start();
    ShowMainWindow();
    const foundation::TSettingsSections& sections = Program->Settings().Sections();
    foundation::TIniOptions& options = *foundation::GetIniOptions();
    analysis::TAnalysisToolSettings tools;
    const TStoredIniFile store{[&](const std::string& path) {
                                   options.Load(path);
                                   foundation::LoadUserSettings(path, sections);
                                   platform::TIniFile ini(path);
                                   for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool)
                                       analysis::ReadAnalysisToolSettings(tool, ini, tools);
                               },
                               [&](const std::string& path) {
                                   ASSERT_TRUE(options.Save(path));
                                   ASSERT_TRUE(foundation::SaveUserSettings(path, sections));
                                   platform::TIniFile ini(path);
                                   for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool)
                                       analysis::WriteAnalysisToolSettings(tool, ini, tools);
                                   ASSERT_TRUE(ini.UpdateFile());
                               }};
    int tried = 0;
    const std::vector<std::string> differences = SweepKeys(store, tried);
    EXPECT_GT(tried, 1000);
    EXPECT_TRUE(differences.empty()) << differences.size() << " of " << tried
                                     << " values read back otherwise:\n"
                                     << Listed(differences);
}

// What the analysis window holds when it is left is written at the close and comes back after a
// restart: its place, a tool's setting typed on its page and the circuit chosen on the impedance page.
// Each round leaves the window in another way (closed by the user, still open when the program closes,
// never shown in the session): a window never shown leaves what the round before stored. The panel
// widths have their own tests (PanelWidthsApp).
TEST_F(StoredValuesApp, WhatTheAnalysisWindowHoldsComesBackAfterARestartWhicheverWayItWasLeft) {
    enum class ELeft { ClosedByTheUser, OpenWhenTheProgramCloses, NeverShown };
    struct TRound {
        ELeft Left;
        QPoint MoveTo;
        const char* Points;
        int Circuit;
    };
    const TRound rounds[] = {{ELeft::ClosedByTheUser, {321, 234}, "345", 1},
                             {ELeft::NeverShown, {}, "", 0},
                             {ELeft::OpenWhenTheProgramCloses, {401, 177}, "456", 2},
                             {ELeft::NeverShown, {}, "", 0}};
    struct TStored {
        QPoint At;
        double Points = 0;
        int Circuit = 0;
    };
    std::optional<TStored> stored;
    for (const TRound& round : rounds) {
        const std::string name = "round " + std::to_string(&round - rounds);
        Restart();
        if (round.Left != ELeft::NeverShown) {
            analysis::TTeeAnalysisFrm* window = OpenTool(foundation::kToolLinearInterpolation);
            ASSERT_NE(window, nullptr);
            TypeNumber(static_cast<analysis::TLinearInterpolationPage*>(
                           window->Page(foundation::kToolLinearInterpolation))
                           ->neNbPts_INTPL,
                       round.Points);
            ASSERT_EQ(OpenTool(foundation::kToolZfit), window);
            QComboBox* circuits = window->Page(foundation::kToolZfit)->CircuitCombo();
            ASSERT_GT(circuits->count(), round.Circuit);
            circuits->setCurrentIndex(round.Circuit);
            emit circuits->activated(round.Circuit);
            window->move(round.MoveTo); // dragged by its title bar
            stored = TStored{window->pos(), std::stod(round.Points), round.Circuit};
            if (round.Left == ELeft::ClosedByTheUser) {
                window->btClose->click();
                ASSERT_TRUE(lu::test::PumpUntil([&] { return !window->isVisible(); }, 2000));
            }
        }
        Program->MainForm().close();
        ASSERT_TRUE(stored.has_value());

        Restart();
        analysis::TTeeAnalysisFrm* window = OpenTool(foundation::kToolLinearInterpolation);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->pos(), stored->At) << name;
        EXPECT_EQ(static_cast<analysis::TLinearInterpolationPage*>(
                      window->Page(foundation::kToolLinearInterpolation))
                      ->neNbPts_INTPL->Value(),
                  stored->Points)
            << name;
        ASSERT_EQ(OpenTool(foundation::kToolZfit), window);
        EXPECT_EQ(window->Page(foundation::kToolZfit)->CircuitCombo()->currentIndex(), stored->Circuit)
            << name;
        stored->At = window->pos(); // the larger page may have moved it onto the screen
        window->btClose->click();
        Program->MainForm().close();
    }
}

} // namespace
} // namespace lu::app::test
