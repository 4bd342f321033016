// Every label, field, title and list a user sees shows a path as the file system names it. A file is shown
// in a graph from a folder named in one script (accented, Cyrillic, Chinese letters, or the bytes of a
// Latin-1 disk, which are no UTF-8), and every window the program opens on it is looked at: each entry of
// the graph window's menus that opens a window ("..."), with the file and folder buttons of the window it
// opens answered with the file, and each page of the analysis window. The oracle: where a text names the
// folder or the file, it names them as the user's disk holds them, shown readably ("Donn\xE9es" for the
// byte 0xE9 of a Latin-1 name).
#include "AppFixture.h"
#include "UserActions.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <ostream>
#include <set>

#include "analysis/AnalysisTools.h"
#include "analysis/ui/TeeAnalysis.h"
#include "graphs/model/Services.h"
#include "graphs/windows/tests/GraphWindowTestSupport.h"
#include "graphs/windows/ui/ChartTraces.h"
#include "graphs/windows/ui/GraphWinManager.h"
#include "graphs/windows/ui/LegendWin.h"
#include "graphs/windows/ui/TeeGraph.h"
#include "graphs/windows/ui/TeeGraphWin.h"

namespace lu::app::test {
namespace {

// A folder and a word of one script, as their bytes and as a window must show them.
struct TShownScript {
    const char* Name;
    std::string Folder, FolderShown;
    std::string Word, WordShown;
};
const TShownScript kShownScripts[] = {
    {"Accented",
     "Donn\xC3\xA9"
     "es",
     "Donn\xC3\xA9"
     "es",
     "s\xC3\xA9rie", "s\xC3\xA9rie"},
    {"Cyrillic", "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5",
     "\xD0\x94\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\xD0\xB5", "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F",
     "\xD1\x81\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F"},
    {"Chinese", "\xE6\x95\xB0\xE6\x8D\xAE", "\xE6\x95\xB0\xE6\x8D\xAE", "\xE7\xB3\xBB\xE5\x88\x97",
     "\xE7\xB3\xBB\xE5\x88\x97"},
    {"Latin1",
     "Donn\xE9"
     "es",
     "Donn\\xE9es", "s\xE9rie", "s\\xE9rie"},
};

void PrintTo(const TShownScript& script, std::ostream* os) {
    *os << script.Name;
}

// Where a text names the folder or the file (their marks: "zqdLatin1-", "zqfLatin1-"), what follows the mark
// must be the name as shown, whole or up to a "..." that cuts it; the wrong part, or empty.
std::string MisshownName(const QString& text, const std::vector<std::pair<QString, QString>>& names) {
    for (const auto& [mark, shown] : names)
        for (qsizetype at = text.indexOf(mark); at >= 0; at = text.indexOf(mark, at + 1)) {
            const QString rest = text.mid(at);
            if (rest.startsWith(shown)) continue;
            const qsizetype cut = rest.indexOf(QStringLiteral("..."));
            if (cut >= 0 && cut < shown.size() && shown.startsWith(rest.left(cut))) continue;
            return rest.left(shown.size() + 4).toStdString();
        }
    return {};
}

// Every text a window shows: its title, the entries of its menus, and in each control shown its text,
// entries, items (every column and row of a list, tree or table) and tip; in a chart, the texts it draws
// (each layout element's text, the legend's rows and the axes' titles).
std::vector<std::pair<std::string, QString>> TextsShown(QWidget* window) {
    std::vector<std::pair<std::string, QString>> texts;
    const std::string where = window->metaObject()->className();
    texts.emplace_back(where + " title", window->windowTitle());
    for (QMenu* menu : window->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            texts.emplace_back(where + " / " + menu->objectName().toStdString() + " entry", a->text());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        const std::string at =
            where + " / " + w->objectName().toStdString() + " " + w->metaObject()->className();
        if (!w->toolTip().isEmpty()) texts.emplace_back(at + " tip", w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) texts.emplace_back(at, l->text());
        if (auto* e = qobject_cast<QLineEdit*>(w)) texts.emplace_back(at, e->text());
        if (auto* p = qobject_cast<QPlainTextEdit*>(w)) texts.emplace_back(at, p->toPlainText());
        if (auto* t = qobject_cast<QTextEdit*>(w)) texts.emplace_back(at, t->toPlainText());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts.emplace_back(at, b->text());
        if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
            for (QCPLayoutElement* e : plot->plotLayout()->elements(true))
                if (auto* t = qobject_cast<QCPTextElement*>(e)) texts.emplace_back(at + " text", t->text());
            for (int i = 0; i < plot->plottableCount(); ++i)
                if (plot->plottable(i)->visible())
                    texts.emplace_back(at + " row", plot->plottable(i)->name());
            for (QCPAxisRect* r : plot->axisRects())
                for (QCPAxis* axis : r->axes())
                    texts.emplace_back(at + " axis", axis->label());
        }
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i)
                texts.emplace_back(at, c->itemText(i));
        if (auto* h = qobject_cast<QHeaderView*>(w); h && h->model()) {
            for (int i = 0; i < h->count(); ++i)
                texts.emplace_back(at, h->model()->headerData(i, h->orientation()).toString());
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
            // The rows the view shows: those below its root, and in a tree those of the items it has opened.
            const QAbstractItemModel* m = v->model();
            auto* tree = qobject_cast<QTreeView*>(v);
            std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
                for (int r = 0; r < m->rowCount(parent); ++r)
                    for (int c = 0; c < m->columnCount(parent); ++c) {
                        const QModelIndex i = m->index(r, c, parent);
                        texts.emplace_back(at, i.data(Qt::DisplayRole).toString());
                        texts.emplace_back(at + " tip", i.data(Qt::ToolTipRole).toString());
                        if (c == 0 && tree && tree->isExpanded(i)) walk(i);
                    }
            };
            walk(v->rootIndex());
        }
    }
    return texts;
}

class ShownPathsApp : public AppTest, public ::testing::WithParamInterface<TShownScript> {
protected:
    // Looks at every text the window shows.
    void Look(QWidget* window, const std::string& how) {
        if (!window) return;
        ++Windows;
        for (const auto& [where, text] : TextsShown(window)) {
            if (std::any_of(Names.begin(), Names.end(),
                            [&](const auto& n) { return text.contains(n.first); }))
                ++Quotes;
            if (const std::string wrong = MisshownName(text, Names); !wrong.empty())
                Faults.push_back(how + " > " + where + ": \"" + wrong + "\" in \"" + text.toStdString() +
                                 "\"");
        }
    }
    // While the command runs, each modal window it opens is looked at; then its buttons that load, open or
    // browse are clicked (an open chooser of the program's answers with the file) and it is looked at again;
    // then it is cancelled. A window the command leaves open is looked at and closed.
    void RunLooking(const std::function<void()>& act, const std::string& how) {
        const QWidgetList before = QApplication::topLevelWidgets();
        std::set<QWidget*> handled;
        QTimer driver;
        driver.setInterval(0);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || !handled.insert(d).second) return;
            const std::string name = how + " > " + d->metaObject()->className();
            QPointer<QDialog> held(d);
            QMetaObject::invokeMethod(
                d,
                [this, held, name] {
                    if (!held) return;
                    Look(held, name);
                    if (!qobject_cast<QFileDialog*>(held.data())) {
                        static const QRegularExpression opens(
                            QStringLiteral("(load|open|browse|^\\.\\.\\.$)"),
                            QRegularExpression::CaseInsensitiveOption);
                        for (QAbstractButton* b : held->findChildren<QAbstractButton*>()) {
                            if (!held || !b->isVisible() || !b->isEnabled()) continue;
                            if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
                            if (!opens.match(b->text().remove(QLatin1Char('&'))).hasMatch() &&
                                !opens.match(b->objectName()).hasMatch())
                                continue;
                            b->click();
                            QApplication::processEvents();
                            if (!held) return;
                            Look(held, name + " after " + b->objectName().toStdString());
                        }
                    }
                    if (held && held->isVisible()) held->reject();
                },
                Qt::QueuedConnection);
        });
        driver.start();
        {
            TOneFileChooser chooser(File);
            act();
            QApplication::processEvents();
        }
        driver.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w) && !qobject_cast<QMenu*>(w)) {
                Look(w, how + " > " + w->metaObject()->className());
                w->close();
            }
        Pump(10);
    }
    std::vector<std::pair<QString, QString>> Names;
    std::string File;
    int Windows = 0;
    std::vector<std::string> Faults;
    int Quotes = 0;
};

TEST_P(ShownPathsApp, EveryWindowOpenOnAFileShowsItsPathAsNamed) {
    const TShownScript& script = GetParam();
    // Marks of this script's folder and file (the file dialogs may show other tests' folders too).
    const std::string folderMark = std::string("zqd") + script.Name + "-";
    const std::string fileMark = std::string("zqf") + script.Name + "-";
    const std::string folder = folderMark + script.Folder;
    const std::string name = fileMark + script.Word + "-cell.kxr";
    Names = {
        {QString::fromStdString(folderMark), QString::fromStdString(folderMark + script.FolderShown)},
        {QString::fromStdString(fileMark), QString::fromStdString(fileMark + script.WordShown + "-cell")}};
    Tmp.WriteFile(folder + "/" + name, graphs::test::DataFileBytes({4, 6, 8}, 40, 6, [](int var, int i) {
                      return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i : -1e-4 * i;
                  }));
    File = Tmp.Root() + folder + "/" + name;
    Start();
    ShowMainWindow();
    OfferEveryTool();
    // The file is shown without a file dialog (none may wait for an answer).
    QTimer noDialog;
    noDialog.setInterval(0);
    QObject::connect(&noDialog, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    noDialog.start();
    ShowFileWithAxes(Tmp.Root() + folder + "/", name, 4, 6);
    noDialog.stop();
    graphs::TTeeGraphWin* window = graphs::GraphWinManager().FindFileWin(File);
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    ASSERT_TRUE(graph && graph->TraceCount() > 0);
    Boxes.AllowUnscripted();
    const TZoneChoiceAnswer zones;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) Look(w, "shown at first");

    // Each entry of the graph window's menus that opens a window, and each of the main window's that opens
    // one on files (their choosers answered with the file).
    for (QWidget* root : {static_cast<QWidget*>(window), static_cast<QWidget*>(&Program->MainForm())})
        for (QMenu* menu : root->findChildren<QMenu*>())
            emit menu->aboutToShow();
    Look(window, "menus filled");
    static const QRegularExpression files(QStringLiteral("\\b(load|open|import|export|file|files)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    std::vector<QPointer<QAction>> entries;
    for (QAction* a : window->findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu() && a->text().endsWith(QStringLiteral("...")))
            entries.emplace_back(a);
    for (QAction* a : Program->MainForm().findChildren<QAction*>())
        if (!a->isSeparator() && !a->menu() && a->text().endsWith(QStringLiteral("...")) &&
            files.match(a->text().remove(QLatin1Char('&'))).hasMatch() &&
            std::find(entries.begin(), entries.end(), a) == entries.end())
            entries.emplace_back(a);
    int opened = 0;
    for (const QPointer<QAction>& a : entries) {
        if (!a || !a->isEnabled()) continue;
        graph->Traces()->SelectTrace(graph->Traces()->At(0));
        ++opened;
        RunLooking([a] { a->trigger(); }, a->text().remove(QLatin1Char('&')).toStdString() + " (" +
                                              a->objectName().toStdString() + ")");
        Boxes.Clear();
        if (!graphs::GraphWinManager().FindFileWin(File)) break; // an entry closed the window
    }
    // Each page of the analysis window.
    for (int tool = 0; tool < analysis::kAnalysisToolCount; ++tool) {
        graph->Traces()->SelectTrace(graph->Traces()->At(0));
        graphs::GraphModelServices().ShowAnalysis.Get()(tool);
        Pump(10);
        if (analysis::TTeeAnalysisFrm* frm = analysis::AnalysisWindow()) {
            Look(frm, std::string("analysis page ") + analysis::kAnalysisPageCaptions[tool]);
        }
    }
    if (analysis::AnalysisWindow()) analysis::AnalysisWindow()->close();
    Boxes.Clear();
    std::cout << opened << " entries, " << Windows << " windows looked at, " << Quotes
              << " texts naming the file\n";
    EXPECT_GT(opened, 10);
    EXPECT_GT(Quotes, 10);
    EXPECT_TRUE(Faults.empty()) << Faults.size() << " texts show the path otherwise than named:\n"
                                << ::testing::PrintToString(Faults);
}

// Two files of one folder in one graph: the legend names each trace's file in its row, and the Active Trace
// menu, whose two traces share a caption, follows each caption with its trace's file; every such text names
// the folder and the files as the disk holds them.
TEST_P(ShownPathsApp, AGraphOfTwoFilesNamesEachInItsLegendAndActiveTraceMenu) {
    const TShownScript& script = GetParam();
    const std::string folderMark = std::string("zqd") + script.Name + "-";
    const std::string fileMark = std::string("zqf") + script.Name + "-";
    const std::string folder = Tmp.Root() + folderMark + script.Folder + "/";
    Names = {{QString::fromStdString(folderMark), QString::fromStdString(folderMark + script.FolderShown)},
             {QString::fromStdString(fileMark), QString::fromStdString(fileMark + script.WordShown + "-")}};
    for (const char* n : {"1", "2"})
        Tmp.WriteFile(folderMark + script.Folder + "/" + fileMark + script.Word + "-" + n + ".kxr",
                      graphs::test::DataFileBytes({4, 6, 8}, 20, 6, [n](int var, int i) {
                          return var == 4 ? i : var == 6 ? 0.5 - 0.01 * i * (*n - '0') : -1e-4 * i;
                      }));
    Start();
    ShowMainWindow();
    ShowFileWithAxes(folder, fileMark + script.Word + "-1.kxr", 4, 6);
    graphs::TTeeGraphWin* window =
        graphs::GraphWinManager().FindFileWin(folder + fileMark + script.Word + "-1.kxr");
    ASSERT_NE(window, nullptr) << ::testing::PrintToString(Boxes.Texts());
    graphs::TTeeGraph* graph = window->GetActiveGraph();
    graphs::TTeeGraphWinManager& manager = graphs::GraphWinManager();
    manager.ShowLegendModal = [](graphs::TLegendWin& legend) {
        UserChooseAxes(legend, 4, 6, 0);
        UserClick(legend.bOK);
        return legend.result();
    };
    {
        TOneFileChooser chooser(folder + fileMark + script.Word + "-2.kxr");
        graph->PopupMnu2DPopup();
        QAction* add = graph->PopupMnu2D()->findChild<QAction*>("mnuAddFiles");
        ASSERT_NE(add, nullptr);
        add->trigger();
        Pump(10);
    }
    manager.ShowLegendModal = nullptr;
    ASSERT_EQ(graph->TraceCount(), 2) << ::testing::PrintToString(Boxes.Texts());
    graph->PopupMnu2DPopup();
    graph->PopupMnu2D()->close();
    Look(window, "two files");
    EXPECT_GE(Quotes, 4); // two legend rows and two menu entries name the files
    EXPECT_TRUE(Faults.empty()) << Faults.size() << " texts show the path otherwise than named:\n"
                                << ::testing::PrintToString(Faults);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShownPathsApp, ::testing::ValuesIn(kShownScripts),
                         [](const ::testing::TestParamInfo<TShownScript>& info) { return info.param.Name; });

} // namespace
} // namespace lu::app::test
