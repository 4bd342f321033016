// The text import window and the custom units window, offscreen, driven by their controls' names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <string>

#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/VarCatalogue.h"
#include "foundation/SettingChoices.h"
#include "foundation/UserSettings.h"
#include "platform/FileChooserService.h"
#include "platform/Services.h"
#include "textio/ForeignFormats.h"
#include "textio/ForeignImport.h"
#include "textio/ui/CustomUnitsWin.h"
#include "textio/ui/ImportTextWin.h"

using namespace lu;
using namespace lu::textio;

namespace {

// Answers every open dialog with one file and filter.
class TImportFileChooser final : public platform::IFileChooserService {
public:
    // Registers itself with the platform services for its own lifetime. The destructor binds null
    // and does not restore an earlier chooser, so a test keeps this object alive for as long as
    // the window may open a dialog.
    TImportFileChooser() { platform::PlatformServices().FileChoosers.Bind(this); }
    ~TImportFileChooser() override { platform::PlatformServices().FileChoosers.Bind(nullptr); }
    // An empty Answer.Files stands for a cancelled dialog and gives nullopt. With several files
    // the first one is returned, and FilterIndex has no way back through this call.
    std::optional<std::string> ChooseOpenFile(const platform::TOpenFileRequest& request) override {
        Requests.push_back(request);
        return Answer.Files.empty() ? std::nullopt : std::optional<std::string>(Answer.Files.front());
    }
    platform::TOpenFilesAnswer ChooseOpenFiles(const platform::TOpenFileRequest& request) override {
        Requests.push_back(request);
        return Answer;
    }
    platform::TOpenFilesAnswer Answer;
    std::vector<platform::TOpenFileRequest> Requests;
};

// EXPECT is used because ASSERT needs a function returning void. A missing or mistyped control is
// therefore reported by name, and null still goes back to the caller.
template <class T> T* Child(QWidget* root, const char* name) {
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class ImportTextWinTest : public ::testing::Test {
protected:
    // The settings live behind global accessors, so a value changed by one test would carry over
    // to the next. Assigning a default TUserSettings gives each test the same starting point.
    void SetUp() override {
        foundation::InitialiseSettingChoices();
        foundation::UserSettings() = foundation::TUserSettings{};
    }
    void TearDown() override { foundation::InitialiseSettingChoices(); }
    // Binary mode keeps "\r\n" exactly as given, which the byte count checked after loading
    // depends on. The temporary stream closes at the end of its statement, so the file is complete
    // before its path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(Folder.Root() + name, std::ios::binary) << text;
        return Folder.Root() + name;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(ImportTextWinTest, FormatChoiceSetsTheLayoutAndTheGuessKeepsTheShownFamily) {
    TImportTextWin win;
    win.show();
    auto* format = Child<QComboBox>(&win, "cFileFormat");
    // Tab, automatic detection, positive oxidation: the first of seven matches is shown.
    EXPECT_EQ(format->currentText().toStdString(), "CView ZView");

    format->setCurrentText(QStringLiteral("GPES CM (Time/s, I/A)"));
    // Setting the text from code does not emit the combo box's activated signal, so the handler is
    // called by hand.
    win.cFileFormatClick();
    EXPECT_FALSE(Child<QCheckBox>(&win, "cbAutoDetect")->isChecked());
    EXPECT_EQ(Child<QComboBox>(&win, "cColSep")->currentText().toStdString(), "Space");
    EXPECT_EQ(Child<QLineEdit>(&win, "tColNb")->text().toStdString(), "2");
    EXPECT_EQ(Child<QLabel>(&win, "lColumns")->text().toStdString(), "Time/s I/A ");
    EXPECT_TRUE(Child<QComboBox>(&win, "cColVar")->isEnabled());

    format->setCurrentText(QStringLiteral("Gamry"));
    win.cFileFormatClick();
    EXPECT_EQ(format->currentText().toStdString(), "Gamry");
    EXPECT_TRUE(Child<QLabel>(&win, "lColumns")->text().isEmpty());
    // A change of the convention guesses again: no tab format inverts currents but Chi uses ",".
    QTest::mouseClick(Child<QWidget>(&win, "rbAmericanCurrentConv"), Qt::LeftButton);
    EXPECT_EQ(format->currentIndex(), -1);
    win.bCloseClick();
    EXPECT_EQ(foundation::UserSettings().CurrentConv, 1);
    // -1, no matching format, is a value the settings can hold after closing.
    EXPECT_EQ(foundation::UserSettings().FileFmtIndx, -1);
}

TEST_F(ImportTextWinTest, ColumnEditsClampAndRefuse) {
    auto& s = foundation::UserSettings();
    foundation::CustomUnitList() = {"a/V", "b/V", "c/V", "d/V", "e/V"};
    // The settings are filled before the window is built, because opening it reads them and writes
    // corrections back: the out-of-range entry below becomes kColumnSkip in the settings too.
    s.AutoDetectVariables = false;
    s.NumberOfColumns = 2;
    s.ColumnVariables[0] = 40; // beyond the five custom variables
    s.ColumnVariables[1] = 33; // "c/V"
    TImportTextWin win;
    win.show();
    auto* colVar = Child<QComboBox>(&win, "cColVar");
    EXPECT_EQ(colVar->currentIndex(), kColumnSkip);
    EXPECT_EQ(s.ColumnVariables[0], kColumnSkip);
    // 31 built-in entries (0 to 30) come first, then the five custom ones at 31 to 35. So 33 is
    // the third custom unit, "c/V", and 40 is past the end.
    EXPECT_EQ(colVar->count(), 36);
    // Custom entries are drawn in blue, while 30, the last built-in one, keeps the default colour.
    EXPECT_EQ(colVar->itemData(33, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_FALSE(colVar->itemData(30, Qt::ForegroundRole).isValid());
    EXPECT_EQ(Child<QLabel>(&win, "lColumns")->text().toStdString(), "<skip> c/V ");

    auto* count = Child<QLineEdit>(&win, "tColNb");
    count->setFocus();
    // The beep counter keeps adding up, so later checks are relative to this reading, and each
    // refused action must add exactly one.
    const int beeps = Boxes.Beeps();
    QTest::keyClick(count, Qt::Key_A);
    EXPECT_EQ(count->text().toStdString(), "2");
    EXPECT_EQ(Boxes.Beeps(), beeps + 1);
    QTest::mouseClick(Child<QToolButton>(&win, "bDecCurCol"), Qt::LeftButton); // already column 1
    EXPECT_EQ(Boxes.Beeps(), beeps + 2);
    Child<QLineEdit>(&win, "tCurCol")->setText(QStringLiteral("9"));
    // 9 is cut to the number of columns, 2. The current column moves with it, so the type list now
    // shows column 2's variable, 33.
    EXPECT_EQ(Child<QLineEdit>(&win, "tCurCol")->text().toStdString(), "2");
    EXPECT_EQ(colVar->currentIndex(), 33);
    // Display before any import only beeps.
    QTest::mouseClick(Child<QPushButton>(&win, "bDisplay"), Qt::LeftButton);
    EXPECT_EQ(Boxes.Beeps(), beeps + 3);
    EXPECT_TRUE(win.isVisible());
}

TEST_F(ImportTextWinTest, LoadingShowsTheFileAndItsFirstLines) {
    TImportFileChooser chooser;
    std::string text;
    // The last line has no line end, so the file holds exactly 100 lines, with line i reading i, a
    // tab and 2i.
    for (int i = 1; i <= 100; ++i)
        text += std::to_string(i) + "\t" + std::to_string(i * 2) + (i < 100 ? "\r\n" : "");
    chooser.Answer.Files = {Write("hundred.dta", text)};
    chooser.Answer.FilterIndex = 8; // Gamry files
    TImportTextWin win;
    win.show();
    QTest::mouseClick(Child<QPushButton>(&win, "bLoad"), Qt::LeftButton);
    ASSERT_EQ(chooser.Requests.size(), 1u);
    // The dialog is asked to start on filter 1 from the default settings; the 8 that comes back
    // with the answer is what gets remembered.
    EXPECT_EQ(chooser.Requests[0].FilterIndex, 1);
    auto* scroll = Child<QScrollBar>(&win, "sbTextFile");
    EXPECT_EQ(scroll->minimum(), 1);
    EXPECT_EQ(scroll->maximum(), 95);
    EXPECT_FALSE(scroll->isHidden());
    // Lines of numbers show no Gamry title: the filter leaves the format the window showed.
    EXPECT_EQ(Child<QComboBox>(&win, "cFileFormat")->currentText().toStdString(), "CView ZView");
    EXPECT_EQ(foundation::UserSettings().OpenDlgFilterIndx, 8);
    EXPECT_EQ(Child<QLabel>(&win, "lTextFileName")->text().toStdString(), "File : hundred.dta");
    // Tab-separated columns set in columns: each field padded to its column's widest, plus two.
    EXPECT_EQ(Child<QLabel>(&win, "lLine1")->text().toStdString(), "1  2");
    scroll->setValue(96 - 5);
    // Widths follow the lines on show, not the whole file: "95" is two wide, plus two spaces.
    // Counting the "100" of the last line would give three spaces here.
    EXPECT_EQ(Child<QLabel>(&win, "lLine5")->text().toStdString(), "95  190");
    Child<QCheckBox>(&win, "cShowTabAndSpace")->click();
    // With the box ticked the tab is spelled out and the padding goes.
    EXPECT_EQ(Child<QLabel>(&win, "lLine1")->text().toStdString(), "91<Tab>182");

    chooser.Answer.Files = {Write("three.txt", "a\r\nb\r\nc")};
    QTest::mouseClick(Child<QPushButton>(&win, "bLoad"), Qt::LeftButton);
    EXPECT_TRUE(scroll->isHidden());
    // Three letters and two line ends of two bytes each make 7.
    EXPECT_EQ(Child<QLabel>(&win, "lTextFileSize")->text().toStdString(), "Size : 7 bytes");
}

// Runs `act` on the custom units window once it shows.
void OnCustomUnitsWin(std::function<void(TCustomUnitsWin&)> act) {
    // Must be called before the window opens: the timer fires inside the modal window's own event
    // loop, while the opening call is still blocked. `act` is captured by copy because this
    // function has returned by then.
    QTimer::singleShot(0, [act] {
        if (auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            if (auto* units = dynamic_cast<TCustomUnitsWin*>(w)) act(*units);
    });
}

TEST_F(ImportTextWinTest, CustomUnitsWindowEditsACopyOfTheList) {
    foundation::CustomUnitList() = {"x(y)", "Speed/rpm"};
    {
        TCustomUnitsWin win;
        auto* list = Child<QListWidget>(&win, "ListBox1");
        list->setCurrentRow(0);
        EXPECT_EQ(Child<QLineEdit>(&win, "tName")->text().toStdString(), "x");
        EXPECT_EQ(Child<QLineEdit>(&win, "tUnit")->text().toStdString(), "y");
        win.bAddClick();
        Child<QLineEdit>(&win, "tName")->setText(QStringLiteral("P"));
        Child<QLineEdit>(&win, "tUnit")->setText(QStringLiteral("W"));
        win.bAcceptEditClick();
        list->setCurrentRow(1);
        win.bAddClick();
        Child<QLineEdit>(&win, "tName")->setText(QStringLiteral("Q"));
        Child<QLineEdit>(&win, "tUnit")->setText(QStringLiteral("C"));
        win.bAcceptEditClick();
        ASSERT_EQ(list->count(), 4);
        // A new entry goes to the end and takes the form of the row selected when Add was pressed:
        // "x(y)" gives "P(W)", and "Speed/rpm" gives "Q/C".
        EXPECT_EQ(list->item(2)->text().toStdString(), "P(W)");
        EXPECT_EQ(list->item(3)->text().toStdString(), "Q/C");
        // An unchanged title, or the same in another case, is refused.
        list->setCurrentRow(1);
        win.ListBox1Click();
        win.bEditClick();
        Child<QLineEdit>(&win, "tName")->setText(QStringLiteral("SPEED"));
        win.bAcceptEditClick();
        ASSERT_EQ(Boxes.Texts().size(), 1u);
        EXPECT_EQ(Boxes.Texts()[0], "SPEED/rpm is already into the custom units list !");
        // The refusal leaves the edit open, so the next steps go on with the same row.
        EXPECT_TRUE(Child<QToolButton>(&win, "bAcceptEdit")->isEnabled());
        Boxes.Clear();
        // An empty name beeps; OK stores the pending edit.
        Child<QLineEdit>(&win, "tName")->setText(QString());
        const int beeps = Boxes.Beeps();
        win.bAcceptEditClick();
        EXPECT_EQ(Boxes.Beeps(), beeps + 1);
        Child<QLineEdit>(&win, "tName")->setText(QStringLiteral("Rate"));
        // OK accepts the open edit first, turning "Speed/rpm" into "Rate/rpm", and then writes the
        // window's copy to the global list.
        win.bOKClick();
        EXPECT_EQ(foundation::CustomUnitList(),
                  (std::vector<std::string>{"x(y)", "Rate/rpm", "P(W)", "Q/C"}));
    }
    {
        foundation::CustomUnitList() = {"only/V"};
        TCustomUnitsWin win;
        EXPECT_FALSE(Child<QPushButton>(&win, "bRemove")->isEnabled());
        Child<QListWidget>(&win, "ListBox1")->setCurrentRow(0);
        const int beeps = Boxes.Beeps();
        // The handler is called directly because a disabled button ignores clicks; it must itself
        // refuse to remove the last entry.
        win.bRemoveClick();
        EXPECT_EQ(Boxes.Beeps(), beeps + 1);
        EXPECT_EQ(Child<QListWidget>(&win, "ListBox1")->count(), 1);
    }
}

TEST_F(ImportTextWinTest, ColumnTypesFollowTheEditedCustomUnits) {
    auto& s = foundation::UserSettings();
    foundation::CustomUnitList() = {"a/V", "b/V", "c/V"};
    s.AutoDetectVariables = false;
    s.NumberOfColumns = 4;
    s.ColumnVariables[0] = 0;
    s.ColumnVariables[1] = 7;
    s.ColumnVariables[2] = 32; // "b/V"
    s.ColumnVariables[3] = 33; // "c/V"
    TImportTextWin win;
    win.show();
    // Queued first, since the click below returns only after the units window has closed.
    OnCustomUnitsWin([](TCustomUnitsWin& units) {
        units.findChild<QListWidget*>(QStringLiteral("ListBox1"))->setCurrentRow(1);
        units.bRemoveClick();
        units.bOKClick();
    });
    win.bCustomiUnitsClick();
    EXPECT_EQ(foundation::CustomUnitList(), (std::vector<std::string>{"a/V", "c/V"}));
    // Stored types are list positions, so removing "b/V" (32) turns its column into a skipped one
    // and moves "c/V" from 33 to 32. The built-in 0 and 7 stay as they are.
    EXPECT_EQ(s.ColumnVariables[2], kColumnSkip);
    EXPECT_EQ(s.ColumnVariables[3], 32);
    EXPECT_EQ(Child<QLabel>(&win, "lColumns")->text().toStdString(), "Time/s I/A <skip> c/V ");
    // 31 built-in entries plus the two custom units left.
    EXPECT_EQ(Child<QComboBox>(&win, "cColVar")->count(), 33);
}

} // namespace
