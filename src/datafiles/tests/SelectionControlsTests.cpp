/*
 * Drives the loop and cycle selection box, and the targets that settings lines are written to,
 * without a user present. The fixture writes small raw files into a temporary folder and answers
 * message boxes from a script. One test takes a single box through a file with cycles and loops, a
 * refused text and a file that has neither. The other sends lines to a list, the clipboard, an
 * image and a PDF through one shared output record, so each step must set again what the previous
 * target changed. Widgets and the clipboard need a QApplication to exist before the tests run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>

#include "RawFileMaker.h"
#include "ScriptedMessageBoxes.h"
#include "TempProgramFolder.h"
#include "datafiles/LoopIndexes.h"
#include "datafiles/ui/LoopCycleSelection.h"
#include "datafiles/ui/SettingsLineTargets.h"
#include "foundation/RefElectrodes.h"

using namespace lu::datafiles;
using namespace lu::datafiles::test;

namespace {

class SelectionControlsTest : public ::testing::Test {
protected:
    void SetUp() override { lu::foundation::InitRefElectrodes(); }
    std::string Path(const std::string& name) const { return Folder.Root() + name; }
    // With LU_SHOT_DIR set, the picture goes to that directory instead of the test folder. Path()
    // adds no separator because it relies on Root() ending in one.
    std::string ShotPath(const std::string& name) const {
        const QString dir = qEnvironmentVariable("LU_SHOT_DIR");
        return dir.isEmpty() ? Path(name) : dir.toStdString() + "/" + name;
    }
    // Cycles 0 to 2 and three loops.
    std::string Cycling() {
        TRawFile raw;
        // EXPECT rather than ASSERT, since the fatal macros compile only in functions that return
        // void.
        EXPECT_TRUE(
            MakeRawFile(Path("gcpl.kxr"), 4, {4, 24}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}, raw));
        EXPECT_TRUE(AppendLoopModule(raw.Name, {0, 2, 4, 6}, false));
        return raw.Name;
    }
    static QStringList Items(QComboBox* c) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        return items;
    }
    lu::test::TTempProgramFolder Folder;
    lu::test::TScriptedMessageBoxes Boxes;
};

TEST_F(SelectionControlsTest, ControlsOfferWhatTheFileHas) {
    const std::string file = Cycling();
    TLoopCycleSelectionBox box;
    box.resize(420, 30);
    TLoopCycleSelection sel;
    sel.Kind = TLoopCycleSelection::Cycles;
    box.SetFile(file, sel, "0;2");
    box.Check->setChecked(true);
    EXPECT_EQ(Items(box.Controls.Combo), (QStringList{"all", "loop", "cycle"}));
    EXPECT_EQ(box.Controls.Combo->currentText(), "cycle");
    // The label shows the highest number, not the count: cycles 0, 1 and 2 give "/ 2".
    EXPECT_EQ(box.Controls.CountLabel->text(), "/ 2");
    EXPECT_EQ(box.Controls.Edit->text(), "0;2");
    EXPECT_TRUE(box.Controls.Edit->isEnabled());
    EXPECT_TRUE(LoopCycleSelectionFilled());
    box.grab().save(QString::fromStdString(ShotPath("loop-cycle-selection.png")));

    box.Controls.Combo->setCurrentIndex(1); // the user picks "loop"
    EXPECT_EQ(box.Controls.CountLabel->text(), "/ 2");
    box.Controls.Edit->setText("1-2");
    TLoopCycleSelection chosen;
    ASSERT_TRUE(box.Selection(false, "", chosen));
    EXPECT_EQ(chosen.Kind, TLoopCycleSelection::Loops);
    // "1-2" is one range with two ends, so Count is 1 although two loops are chosen.
    EXPECT_EQ(chosen.Count, 1);
    EXPECT_EQ(chosen.Ranges[0], std::make_pair(1, 2));

    // A refused text: OK takes everything and clears the check box.
    box.Controls.Edit->setText("7");
    // The answer has to be queued before Selection() opens the box. Loop 7 lies beyond the last
    // loop, 2, yet the call still returns true because OK accepts the fallback to all loops.
    Boxes.Answer({lu::platform::IDOK});
    ASSERT_TRUE(box.Selection(true, "GCPL", chosen));
    EXPECT_EQ(Boxes.Texts().back(), "Error in the selection of the loops to export for the file\r\nGCPL\r\n"
                                    "All the loops will be exported !");
    EXPECT_FALSE(box.Check->isChecked());
    EXPECT_EQ(chosen.Kind, TLoopCycleSelection::All);

    box.Controls.Combo->setCurrentIndex(0);
    EXPECT_FALSE(box.Controls.Edit->isEnabled());
    EXPECT_TRUE(box.Controls.Edit->text().isEmpty());

    // A file without loops or cycles: only "all", nothing to enable.
    TRawFile plain;
    ASSERT_TRUE(MakeRawFile(Path("ocv.kxr"), 1, {4, 6}, {{0, 0.1}}, plain));
    // Loops are asked for although the file has none; the request must not add an entry to the
    // combo box.
    sel.Kind = TLoopCycleSelection::Loops;
    box.SetFile(plain.Name, sel, "1");
    EXPECT_EQ(Items(box.Controls.Combo), QStringList{"all"});
    EXPECT_FALSE(box.Controls.Combo->isEnabled());
    EXPECT_FALSE(box.Check->isEnabled());
}

TEST_F(SelectionControlsTest, WindowTargetsOfTheSettingsLines) {
    QListWidget list;
    TListLineTarget listTarget(&list);
    TSettingsOutput out;
    out.Target = stList;
    out.Form = &listTarget;
    EXPECT_TRUE(WriteSettingsLines(out, "  ", "Ewe\r\nI\r\n"));
    // The line break at the end of the text adds no empty third item.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), "  I");

    QApplication::clipboard()->setText("before");
    TClipboardLineTarget clip;
    // Target and Form change together, because Form must point to an object of the kind that
    // Target names.
    out.Target = stClipboard;
    out.Form = &clip;
    EXPECT_TRUE(WriteSettingsLine(out, "after"));
    // The clipboard target appends to the text already there and ends its line with a line break.
    EXPECT_EQ(QApplication::clipboard()->text(), "beforeafter\r\n");

    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TCanvasLineTarget canvas(painter);
        out.Target = stCanvas;
        out.Form = &canvas;
        out.X = 5;
        out.Y = 20;
        out.LineHeight = 15;
        EXPECT_TRUE(WriteSettingsLine(out, "Ewe"));
    }
    // One line moves Y down by LineHeight: 20 + 15 = 35.
    EXPECT_EQ(out.Y, 35);

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Path("settings.pdf")));
    QPainter painter(&printer);
    // The page height is passed as 60, so the page break does not depend on the paper size of the
    // printer.
    TPrinterLineTarget paper(printer, painter, 60);
    out.Target = stPrinter;
    out.Form = &paper;
    out.Y = 10;
    out.Margin = 10;
    out.LineHeight = 20;
    EXPECT_TRUE(WriteSettingsLines(out, "", "a\r\nb\r\nc\r\n"));
    EXPECT_EQ(out.Y, 30); // lines at 10 and 30; at 50 >= 60 - 10 a new page: the third at 10
    painter.end();
}

} // namespace
