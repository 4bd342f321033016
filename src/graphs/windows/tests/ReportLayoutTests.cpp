// The report window's rows: each label on its edit's row, left of it; keys of up to 17 characters on
// one line, longer keys on two lines that hold them; every edit in one column, whole on its page.
#include "GraphWindowTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>

#include "graphs/windows/ui/ReportWin.h"

namespace lu::graphs::test {
namespace {

class ReportLayoutTest : public GraphWindowFixture {};

TEST_F(ReportLayoutTest, LabelsStayLeftOfTheirEditsOnTheirRows) {
    Folder.WriteFile("r.rep", "[Experiment]\r\nOperator=\r\nTemperature (\xB0"
                              "C)=\r\nWWWWWWWWWWWWWWWWW=\r\nA key of twenty char=\r\n"
                              "Observations after the experiment=\r\n[Notes]\r\nComments=\r\n");
    const std::string report = Folder.Root() + "r.rep";
    TReportWin window;
    ASSERT_TRUE(window.LoadReport(report, report));
    window.show();
    ASSERT_EQ(window.Edits.size(), 6u);
    for (size_t i = 0; i < window.Edits.size(); ++i) {
        const QLabel* label = window.Labels[i];
        const QLineEdit* edit = window.Edits[i];
        const std::string key = label->text().toStdString();
        EXPECT_LT(label->geometry().right(), edit->x()) << key;
        EXPECT_EQ(edit->x(), window.Edits[0]->x()) << key;
        EXPECT_NEAR(label->geometry().center().y(), edit->geometry().center().y(), 1) << key;
        const int oneLine = label->fontMetrics().height();
        if (label->text().size() <= 17) {
            EXPECT_FALSE(label->wordWrap()) << key;
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << key;
        } else {
            EXPECT_TRUE(label->wordWrap()) << key;
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << key;
            EXPECT_LE(label->heightForWidth(label->width()), 2 * oneLine) << key;
        }
        // Whole on its page: the page has no horizontal scroll bar.
        const int p = edit->property("page").toInt();
        window.MainPageControl->setCurrentIndex(p);
        QCoreApplication::processEvents();
        const auto* page = qobject_cast<QScrollArea*>(window.MainPageControl->widget(p));
        ASSERT_NE(page, nullptr);
        EXPECT_LE(edit->geometry().right(), page->viewport()->width()) << key;
    }
    window.hide();
}

} // namespace
} // namespace lu::graphs::test
