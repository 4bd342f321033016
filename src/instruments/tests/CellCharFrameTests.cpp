// The cell description frame against the cell characteristics record and the reference electrodes.
#include "instruments/ui/CellCharFrame.h"

#include "foundation/LuUnits.h"
#include "foundation/RefElectrodes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace lu::instruments {
namespace {

using C = datafiles::TCellCharacteristics;

class CellCharFrame : public ::testing::Test {
protected:
    // The electrode table is global and a test here adds an entry to it, so it is initialised
    // again before and after each test.
    void SetUp() override { foundation::InitRefElectrodes(); }
    void TearDown() override { foundation::InitRefElectrodes(); }
    // Finds a widget by its object name. The result is null when the form has no such name or the
    // type differs, and the tests dereference it unchecked, so renaming a widget means changing
    // the names here too.
    template <class T> T* Child(TfCellCharFrm& f, const char* name) {
        return f.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(CellCharFrame, ReferenceElectrodesComeFromTheTableAndUnknownOnesAreAdded) {
    TfCellCharFrm frame;
    EXPECT_EQ(Child<QComboBox>(frame, "cmbSurfaceUnit")->currentText(), QString::fromUtf8("cm²"));
    EXPECT_EQ(Child<QComboBox>(frame, "cmbMassUnit")->currentText(), QStringLiteral("g"));

    C record;
    record.SetStr(C::oRefName, 50, "SCE Saturated Calomel Electrode");
    // Deliberately differs from the table's value for this electrode: for a known name the table
    // wins, and the record's 0.5 V must not come back.
    record.SetF32(C::oRefPotential, 0.5f);
    record.SetStr(C::oMaterial, 80, "Pt");
    record.SetF32(C::oSurface, 2.5f);
    record.SetU8(C::oSurfaceUnit, 3);
    frame.SetCellChar(record);
    // The label shows three decimals, while the record read back below carries the unrounded
    // 0.2412.
    EXPECT_EQ(Child<QLabel>(frame, "lblRefPotential")->text(), QStringLiteral("0.241 V"));
    C back;
    frame.GetCellChar(back);
    EXPECT_FLOAT_EQ(back.F32(C::oRefPotential), 0.2412f) << "the table's potential";
    EXPECT_EQ(back.Str(C::oMaterial, 80), "Pt");
    EXPECT_FLOAT_EQ(back.F32(C::oSurface), 2.5f);
    EXPECT_EQ(back.U8(C::oSurfaceUnit), 3);

    const int before = foundation::RefElectrodeCount();
    C custom;
    // A name the table does not know is added with the record's own potential, so here 0.123 V is
    // kept. The count is compared with the one taken just before, which keeps the test independent
    // of the table's size.
    custom.SetStr(C::oRefName, 50, "My own electrode");
    custom.SetF32(C::oRefPotential, 0.123f);
    frame.SetCellChar(custom);
    EXPECT_EQ(foundation::RefElectrodeCount(), before + 1);
    EXPECT_EQ(Child<QComboBox>(frame, "cmbRefElectrode")->currentText(), QStringLiteral("My own electrode"));
    EXPECT_EQ(Child<QLabel>(frame, "lblRefPotential")->text(), QStringLiteral("0.123 V"));

    // An empty name leaves the choice and its potential.
    frame.SetCellChar(C{});
    EXPECT_EQ(Child<QComboBox>(frame, "cmbRefElectrode")->currentText(), QStringLiteral("My own electrode"));
    EXPECT_EQ(Child<QLabel>(frame, "lblRefPotential")->text(), QStringLiteral("0.123 V"));
}

TEST_F(CellCharFrame, FieldsWithoutAChosenUnitKeepTheRecordsValues) {
    TfCellCharFrm frame;
    // Index -1 means no unit is chosen. Reading the frame then writes neither the surface nor its
    // unit, so the 7.0 and 4 already in the record survive.
    Child<QComboBox>(frame, "cmbSurfaceUnit")->setCurrentIndex(-1);
    C record;
    record.SetF32(C::oSurface, 7.0f);
    record.SetU8(C::oSurfaceUnit, 4);
    frame.GetCellChar(record);
    EXPECT_FLOAT_EQ(record.F32(C::oSurface), 7.0f);
    EXPECT_EQ(record.U8(C::oSurfaceUnit), 4);
    // Text fields need no unit and are still written while the surface has none.
    Child<QLineEdit>(frame, "edtElectrolyte")->setText(QStringLiteral("KCl"));
    frame.GetCellChar(record);
    EXPECT_EQ(record.Str(C::oElectrolyte, 80), "KCl");
}

// The comments take at most the 255 characters the record holds; typing more adds nothing.
TEST_F(CellCharFrame, CommentsStopAtTheirCapacity) {
    TfCellCharFrm frame;
    auto* comments = Child<QPlainTextEdit>(frame, "memComments");
    // With 254 characters present there is room for one more: of "bcd" only the b is taken, which
    // makes 255.
    comments->setPlainText(QString(254, QLatin1Char('a')));
    // Setting the text leaves the cursor at the start; without this move the b would land in
    // front.
    comments->moveCursor(QTextCursor::End);
    comments->insertPlainText(QStringLiteral("bcd"));
    EXPECT_EQ(comments->toPlainText(), QString(254, QLatin1Char('a')) + QLatin1Char('b'));
}

} // namespace
} // namespace lu::instruments
