// The parameter forms of the techniques users add from the technique tree, in the assembled main
// window: added on the simulated instrument at 127.0.0.1, each technique's form is docked in the
// technique frame without an error box.
#include "AppFixture.h"
#include "UserActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include "editors/ui/LuTechniqueFrm.h"
#include "experiments/LuExperiment.h"
#include "experiments/ui/ExperimentBrowser.h"
#include "experiments/ui/MainForm.h"
#include "experiments/ui/TechniqueSelectionFrame.h"
#include "catalogue/FileParameters.h"
#include "catalogue/TechniqueCodes.h"
#include "foundation/ui/NumEdit.h"
#include "techniques/model/Technique.h"

namespace lu::app::test {
namespace {

using experiments::TfTechniqueSelection;

TEST_F(AppTest, ImpedanceAndPulseTechniquesAddedFromTheTreeShowTheirForms) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ASSERT_NE(browser, nullptr);

    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());

    struct TCase {
        int32_t TechID;
        const char* FormClass;
        const char* Shot;
    };
    for (const TCase& c : {TCase{104, "TfTechniqueFrm_PEIS", "form-peis.png"},
                           TCase{127, "TfTechniqueFrm_DPV", "form-dpv.png"}}) {
        SCOPED_TRACE(c.FormClass);
        browser->ForceSelection(4);
        QTreeWidgetItem* node = browser->TechSelPane()->FindTechnique(c.TechID);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(TfTechniqueSelection::IsNodeEnabled(node)) << node->toolTip(0).toStdString();
        browser->TechSelPane()->Tree()->clearSelection();
        node->setSelected(true);
        browser->TechSelPane()->AddFromTechID();
        // The user clicks the new technique in the experiment tree.
        experiments::TBrowserSelection selection;
        std::string reason;
        ASSERT_TRUE(browser->GetCurSelection(selection, reason)) << reason;
        ASSERT_NE(selection.TechsNode, nullptr);
        ASSERT_GT(selection.TechsNode->childCount(), 0);
        UserClickTreeItem(browser->Tree(), selection.TechsNode->child(selection.TechsNode->childCount() - 1));
        Pump(20);
        EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());

        editors::TTechniqueForm* shown = browser->RightFrame()->TechFrame()->Form();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(shown->FormClassName(), c.FormClass);
        EXPECT_TRUE(shown->isVisible());
        auto* site = shown->parentWidget();
        while (site && !qobject_cast<QScrollArea*>(site))
            site = site->parentWidget();
        EXPECT_NE(site, nullptr) << "docked in the technique frame's scroll box";
        shown->grab().save(QString::fromStdString(ShotPath(c.Shot)));
    }
    // The differential pulse form shows the scan rate of its defaults at once.
    EXPECT_EQ(Find<QLabel>(browser->RightFrame()->TechFrame()->Form(), "lbl_ScanRate")->text(), "10 mV/s");
    form.grab().save(QString::fromStdString(ShotPath("main-window-dpv.png")));
}

// CPP keeps an initial potential of 1000 V once the user moves away and back (its range reaches
// 50 000 V) and reads "I Range  =", "E Range  =" and "Bandwidth  ="; MIR shows its resistance in ohms
// with the sign; SCC's wording opens with "Do"; PZIR reads "I Range  =" and "Bandwidth  =".
TEST_F(AppTest, CorrosionIrAndChronocoulometryFormsAsTheUserSeesThem) {
    constexpr int32_t kCppID = 136, kMirID = 140, kSccID = 173, kPzirID = 141;
    experiments::TBrowser* browser = &StartWithTechniques({kCppID, kMirID, kSccID, kPzirID});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(browser->GetCurExperiment()->TechniqueCount(), 4);
    auto show = [&](int index) { return ShowTechniqueForm(index); };

    editors::TTechniqueForm* cpp = show(0);
    ASSERT_NE(cpp, nullptr);
    // The corrosion forms name their lists with two blanks before "=" too.
    QStringList cppTexts;
    for (const QLabel* label : cpp->findChildren<QLabel*>())
        cppTexts << label->text().trimmed();
    for (const char* caption : {"I Range  =", "E Range  =", "Bandwidth  ="})
        EXPECT_TRUE(cppTexts.contains(QString::fromLatin1(caption))) << cppTexts.join('|').toStdString();
    UserTypeNumber(Find<foundation::TNumEdit>(cpp, "ne_Ei"), "1000");
    UserTypeNumber(Find<foundation::TNumEdit>(cpp, "ne_EL"), "-1000");
    editors::TTechniqueForm* mir = show(1);
    ASSERT_NE(mir, nullptr);
    bool ohmSign = false, ohmWord = false;
    for (const QLabel* label : mir->findChildren<QLabel*>()) {
        ohmSign |= label->text() == QString(QChar(0x03A9));
        ohmWord |= label->text().contains(QStringLiteral("Ohm"));
    }
    EXPECT_TRUE(ohmSign);
    EXPECT_FALSE(ohmWord);
    cpp = show(0);
    EXPECT_DOUBLE_EQ(Find<foundation::TNumEdit>(cpp, "ne_Ei")->Value(), 1000);
    EXPECT_DOUBLE_EQ(Find<foundation::TNumEdit>(cpp, "ne_EL")->Value(), -1000);

    editors::TTechniqueForm* scc = show(2);
    ASSERT_NE(scc, nullptr);
    bool doShown = false;
    for (const QLabel* label : scc->findChildren<QLabel*>())
        doShown |= label->text() == QStringLiteral("Do");
    EXPECT_TRUE(doShown);
    // The IR determinations name their lists with two blanks before "=".
    editors::TTechniqueForm* pzir = show(3);
    ASSERT_NE(pzir, nullptr);
    QStringList texts;
    for (const QLabel* label : pzir->findChildren<QLabel*>())
        texts << label->text().trimmed();
    EXPECT_TRUE(texts.contains(QStringLiteral("I Range  ="))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Bandwidth  ="))) << texts.join('|').toStdString();
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
    Boxes.Clear();
}

// A numeric field takes a second edit after the focus went to a control that is no numeric field (the
// experiment tree here): a click opens its edit box again and the keys reach it. An emptied box commits 0.
TEST_F(AppTest, ANumericFieldOpensAgainAfterTheFocusLeftForTheTree) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    browser->ForceSelection(4);
    ASSERT_TRUE(browser->RemoveTechniques());
    ASSERT_TRUE(AddTechniqueFromTree(catalogue::techid::OCV));
    browser->ForceSelection(5);
    Pump(20);
    editors::TTechniqueForm* shown = browser->RightFrame()->TechFrame()->Form();
    ASSERT_NE(shown, nullptr);
    ASSERT_STREQ(shown->FormClassName(), "TfTechniqueFrm_OCV");
    auto* dtR = Find<foundation::TNumEdit>(shown, "ne_RecordEveryDTr");
    ASSERT_NE(dtR, nullptr);
    QTreeWidget* tree = browser->Tree();
    QTreeWidgetItem* ocvItem = tree->currentItem();
    ASSERT_NE(ocvItem, nullptr);
    const auto type = [&](const char* keys) {
        QTest::mouseClick(dtR, Qt::LeftButton, {}, QPoint(5, dtR->height() / 2));
        ASSERT_NE(dtR->Editor(), nullptr);
        ASSERT_TRUE(dtR->Editor()->isVisible()) << keys;
        dtR->Editor()->selectAll();
        if (*keys)
            QTest::keyClicks(dtR->Editor(), keys);
        else
            QTest::keyClick(dtR->Editor(), Qt::Key_Backspace);
        // The user clicks the technique in the experiment tree.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(ocvItem).center());
        Pump(20);
    };
    type("0.5");
    EXPECT_EQ(dtR->Value(), 0.5);
    type("9");
    EXPECT_EQ(dtR->Value(), 9.0);
    type("");
    EXPECT_EQ(dtR->Value(), 0.0);
    EXPECT_EQ(dtR->Text(), "0.00000");
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The limit tests of a chronoamperometry with limits as the user clicks them: checking the third test
// checks the two before it and enables the three rows, both logic lists and the action; a charge test
// joined by AND is stored as its configuration word when the user moves to another technique, and the
// experiment then records the charge; clearing the first test clears the rows and the charge record.
TEST_F(AppTest, LimitTestRowsAsTheUserClicksThemAndTheChargeRecord) {
    constexpr int32_t kCaLimitID = 157, kOcvID = 100;
    experiments::TBrowser* browser = &StartWithTechniques({kCaLimitID, kOcvID});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(browser->GetCurExperiment()->TechniqueCount(), 2);
    auto show = [&](int index) { return ShowTechniqueForm(index); };
    editors::TTechniqueForm* limits = show(0);
    ASSERT_NE(limits, nullptr);
    ASSERT_STREQ(limits->FormClassName(), "TfTechniqueFrm_CALIMIT");
    auto* box1 = Find<QCheckBox>(limits, "cbTest1Active");
    auto* box2 = Find<QCheckBox>(limits, "cbTest2Active");
    auto* box3 = Find<QCheckBox>(limits, "cbTest3Active");
    const char* rowControls[] = {"cmbTest1Var",  "cmbTest1Sign",  "neTest1Value",  "cmbTest2Var",
                                 "cmbTest2Sign", "neTest2Value",  "cmbTest3Var",   "cmbTest3Sign",
                                 "neTest3Value", "cmbTest1Logic", "cmbTest2Logic", "cmbExit"};
    for (const char* name : rowControls)
        EXPECT_FALSE(Find<QWidget>(limits, name)->isEnabled()) << name;

    QTest::mouseClick(box3, Qt::LeftButton, {}, QPoint(2, box3->height() / 2));
    EXPECT_TRUE(box1->isChecked());
    EXPECT_TRUE(box2->isChecked());
    EXPECT_TRUE(box3->isChecked());
    for (const char* name : rowControls)
        EXPECT_TRUE(Find<QWidget>(limits, name)->isEnabled()) << name;

    // Test 1: Q < 0.5 C joined by AND; test 2: I > 1 mA joined by OR; test 3 cleared again.
    QTest::mouseClick(box3, Qt::LeftButton, {}, QPoint(2, box3->height() / 2));
    EXPECT_TRUE(box2->isChecked());
    EXPECT_FALSE(box3->isChecked());
    UserPick(Find<QComboBox>(limits, "cmbTest1Var"), "Q");
    EXPECT_EQ(Find<QLabel>(limits, "lbTest1Unit")->text(), "C");
    UserPick(Find<QComboBox>(limits, "cmbTest1Logic"), "AND");
    UserTypeNumber(Find<foundation::TNumEdit>(limits, "neTest1Value"), "0.5");
    UserPick(Find<QComboBox>(limits, "cmbTest2Sign"), ">");
    UserTypeNumber(Find<foundation::TNumEdit>(limits, "neTest2Value"), "0.001");
    UserPick(Find<QComboBox>(limits, "cmbExit"), "Stop Experiment");

    show(1);
    experiments::TExperiment& e = *browser->GetCurExperiment();
    techniques::TTechnique& technique = *e.Techniques().GetItem(0);
    const catalogue::TFileParameters& params = *technique.FileParams;
    const int32_t kTest1Word = 11, kTest1Value = 12, kTest2Word = 13, kTest3Word = 15, kExit = 17;
    EXPECT_EQ(catalogue::VarToInt64(params.GetValue(kTest1Word, 0)), 1 + 2 + 32 * 4); // Q "<" AND
    EXPECT_NEAR(catalogue::VarToDouble(params.GetValue(kTest1Value, 0)), 0.5, 1e-7);
    EXPECT_EQ(catalogue::VarToInt64(params.GetValue(kTest2Word, 0)), 1 + 4 + 32 * 3); // I ">" OR
    EXPECT_EQ(catalogue::VarToInt64(params.GetValue(kTest3Word, 0)) & 1, 0);
    EXPECT_EQ(catalogue::VarToInt64(params.GetValue(kExit, 0)), 2);
    EXPECT_TRUE(e.ChargeLimitActive(technique));

    // Back on the form the rows are shown as stored; clearing the first test clears them all.
    limits = show(0);
    box1 = Find<QCheckBox>(limits, "cbTest1Active");
    EXPECT_TRUE(box1->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(limits, "cbTest2Active")->isChecked());
    EXPECT_EQ(Find<QComboBox>(limits, "cmbTest1Var")->currentText(), "Q");
    EXPECT_EQ(Find<QComboBox>(limits, "cmbTest1Logic")->currentText(), "AND");
    QTest::mouseClick(box1, Qt::LeftButton, {}, QPoint(2, box1->height() / 2));
    EXPECT_FALSE(Find<QCheckBox>(limits, "cbTest2Active")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(limits, "cbTest3Active")->isChecked());
    for (const char* name : rowControls)
        EXPECT_FALSE(Find<QWidget>(limits, name)->isEnabled()) << name;
    show(1);
    EXPECT_FALSE(e.ChargeLimitActive(technique));
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

// The captions of the range lists as each form's design has them: the stack, pulse and chronoamperometry
// with limits forms put two blanks before "=", the basic, impedance and chronopotentiometry with limits
// forms one; the stack impedance forms word their record row and points spacing their own way.
TEST_F(AppTest, RangeAndRecordCaptionsAsEachFormsDesignHasThem) {
    Start();
    experiments::TfMainForm& form = ShowMainWindow();
    experiments::TBrowser* browser = form.Browser();
    ConnectSimulator({1});
    ASSERT_FALSE(HasFatalFailure());
    struct TCaptionCase {
        int32_t TechID;
        std::vector<const char*> Shown;
    };
    const TCaptionCase cases[] = {
        {115, {"I Range  =", "Bandwidth  ="}},
        {117, {"I Range  =", "Bandwidth  ="}},
        {109, {"I Range  =", "Bandwidth  =", "or       = dt", "points spacing ="}},
        {119, {"I Range  =", "Bandwidth  =", "mV or       = dt", "points spacing  ="}},
        {127, {"I Range  =", "E Range  =", "Bandwidth  =", "Scan rate ="}},
        {132, {"I Range  =", "E Range  =", "Bandwidth  ="}},
        {157, {"I Range  =", "E Range  =", "Bandwidth  ="}},
        {155, {"I Range =", "E Range =", "Bandwidth ="}},
        {104, {"I Range =", "Bandwidth =", "or dt =", "points spacing ="}},
        {101, {"I Range =", "E Range =", "Bandwidth ="}},
    };
    for (const TCaptionCase& c : cases) {
        SCOPED_TRACE(c.TechID);
        browser->ForceSelection(4);
        ASSERT_TRUE(browser->RemoveTechniques());
        ASSERT_TRUE(AddTechniqueFromTree(c.TechID));
        browser->ForceSelection(5);
        Pump(20);
        editors::TTechniqueForm* shown = browser->RightFrame()->TechFrame()->Form();
        ASSERT_NE(shown, nullptr);
        QStringList texts;
        for (const QLabel* label : shown->findChildren<QLabel*>())
            texts << label->text().trimmed();
        for (const char* text : c.Shown)
            EXPECT_TRUE(texts.contains(QString::fromLatin1(text)))
                << text << ": " << texts.join('|').toStdString();
    }
    EXPECT_TRUE(Boxes.Texts().empty()) << ::testing::PrintToString(Boxes.Texts());
}

} // namespace
} // namespace lu::app::test
