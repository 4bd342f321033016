// The kinds of file a file dialog offers, as the user reads them in its list of filters: each kind named
// once with its patterns ("Ondrix raw files (*.KXR)"), never a description that shows its patterns
// followed by a second pair of them. The dialogs are those the program opens: every menu item of the main
// window (its graph's pop-up menus included) that opens a window, and the "..." and Browse buttons of the
// window it opens.
#include "RepickAppFixture.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <map>
#include <string>

namespace lu::app::test {
namespace {

// Whether a button of a window may ask for a file: "...", "Browse", "Save", "Load", "Open", "Add" (as the
// user reads them, with or without "...").
bool MayAskForAFile(const QAbstractButton& b) {
    QString text = b.text().remove('&').trimmed();
    if (text == QStringLiteral("...")) return true;
    if (text.endsWith(QStringLiteral("..."))) text.chop(3);
    for (const char* word : {"Browse", "Save", "Save As", "Load", "Open", "Add", "Select"})
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
    return b.text().endsWith(QStringLiteral("..."));
}

// The name filters of every file dialog that `open` shows, by where it was reached; the windows opened on
// the way are closed, after the buttons of each that may ask for a file were clicked (down to `depth`
// levels).
void CollectFileDialogFilters(const std::function<void()>& open, const std::string& where, QWidget* below,
                              int depth, std::map<std::string, QStringList>& dialogs) {
    std::vector<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) before.push_back(w);
    const auto followButtons = [&](QWidget& window) {
        if (depth <= 0) return;
        std::vector<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (b->window() == &window && MayAskForAFile(*b)) buttons.emplace_back(b);
        for (const QPointer<QAbstractButton>& b : buttons)
            if (b && b->isVisible() && b->isEnabled())
                CollectFileDialogFilters(
                    [b] {
                        if (b) UserClick(b.data());
                    },
                    where + " > " + b->text().toStdString(), &window, depth - 1, dialogs);
    };
    bool busy = false, seen = false;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (busy || seen || !modal || modal == below) return;
        busy = seen = true;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialogs[where] = dialog->nameFilters();
            dialog->reject();
        } else {
            followButtons(*modal);
            if (modal->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(modal))
                    d->reject();
                else
                    modal->close();
            }
        }
        QApplication::processEvents();
        busy = false;
    });
    watcher.start();
    open();
    QApplication::processEvents();
    watcher.stop();
    // A window shown beside the others (not modal): its buttons followed, then closed.
    for (const QPointer<QWidget>& w : lu::test::TopLevelWindows())
        if (w && w->isVisible() && w != below &&
            std::find(before.begin(), before.end(), w.data()) == before.end()) {
            followButtons(*w);
            if (w) w->close();
            QApplication::processEvents();
        }
}

class FileDialogFiltersApp : public RepickApp {};

TEST_F(FileDialogFiltersApp, EveryFileDialogNamesEachKindOfFileOnceWithItsPatterns) {
    StartOnALine();
    experiments::TfMainForm& form = ShowMainWindow();
    std::map<std::string, QStringList> dialogs;
    for (const QPointer<QAction>& item : MenuWindowItems(form)) {
        if (!item || !item->isEnabled()) continue;
        CollectFileDialogFilters(
            [item] {
                if (item) item->trigger();
            },
            item->text().toStdString(), nullptr, 1, dialogs);
    }
    // A description, then one group of patterns in parentheses, each pattern once; the description shows
    // no pattern of its own (it may name the columns the files hold in parentheses: "GPES CV (Ewe/V, I/A)").
    const QRegularExpression named(QStringLiteral("^(.+) \\(([^()]+)\\)$"));
    for (const auto& [where, filters] : dialogs) {
        SCOPED_TRACE(where);
        EXPECT_FALSE(filters.isEmpty());
        for (const QString& filter : filters) {
            const QRegularExpressionMatch m = named.match(filter);
            EXPECT_TRUE(m.hasMatch() && !m.captured(1).contains('*'))
                << where << ": \"" << filter.toStdString() << "\" names its patterns twice";
            const QStringList patterns = m.captured(2).split(' ', Qt::SkipEmptyParts);
            EXPECT_EQ(QSet<QString>(patterns.begin(), patterns.end()).size(), patterns.size())
                << where << ": " << filter.toStdString();
        }
    }
    // The sweep reached the dialogs it claims to look at.
    std::string reached;
    for (const auto& entry : dialogs)
        reached += entry.first + "\n";
    for (const char* expected : {"Save Data File As...", "Copy Graph Advanced... > ..."})
        EXPECT_TRUE(dialogs.count(expected)) << expected << " not reached; reached:\n" << reached;
    EXPECT_GE(dialogs.size(), 4u) << reached;
    std::cout << "[ DIALOGS  ] " << dialogs.size() << " file dialogs:\n" << reached;
}

} // namespace
} // namespace lu::app::test
