#include "RepickSweep.h"

#include "UserActions.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QActionGroup>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "ScriptedMessageBoxes.h"
#include "foundation/ui/NumEdit.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace lu::app::test {

namespace {

// The rows of an item model below `parent` (first column), as "text [x]" lines, at most `limit`.
void RepickModelText(const QAbstractItemModel& model, const QModelIndex& parent, std::string& text,
                     int& limit) {
    for (int r = 0; r < model.rowCount(parent) && limit > 0; ++r, --limit) {
        const QModelIndex i = model.index(r, 0, parent);
        text += i.data(Qt::DisplayRole).toString().toStdString();
        const QVariant check = i.data(Qt::CheckStateRole);
        if (check.isValid()) text += check.toInt() == Qt::Checked ? " [x]" : " [ ]";
        text += "|";
        if (model.hasChildren(i)) {
            text += "(";
            RepickModelText(model, i, text, limit);
            text += ")";
        }
    }
}

std::string RepickIndexPath(const QModelIndex& index) {
    std::string path;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        path = std::to_string(i.row()) + "/" + path;
    return path;
}

// Runs a user action; the failures its checks report are returned instead of failing the test (a choice
// that opens a window the sweep cancels does not take, and the sweep goes on).
std::string RepickQuietly(const std::function<void()>& act) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        act();
    }
    std::string text;
    for (int i = 0; i < results.size(); ++i)
        text += std::string(results.GetTestPartResult(i).message()) + "\n";
    return text;
}

// A checkable button of a row of them (one checked at a time): a page selector, a mouse mode.
bool RepickChoiceButton(QAbstractButton* b) {
    if (!b || !b->isCheckable() || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b))
        return false;
    if (b->autoExclusive() || (b->group() && b->group()->exclusive())) return true;
    if (!b->parentWidget()) return false;
    for (QObject* o : b->parentWidget()->children())
        if (auto* other = qobject_cast<QAbstractButton*>(o);
            other && other != b && other->isCheckable() && other->metaObject() == b->metaObject())
            return true;
    return false;
}

// A list or tree of items whose current item is a choice (not a grid of values, not a header).
QAbstractItemView* RepickItemList(QWidget* w) {
    auto* view = qobject_cast<QAbstractItemView*>(w);
    if (!view || qobject_cast<QHeaderView*>(view) || qobject_cast<QTableView*>(view) || !view->model() ||
        view->selectionMode() == QAbstractItemView::NoSelection)
        return nullptr;
    return view;
}

// A list of ticks: a click on an item ticks it, as on a check box (not a choice).
bool RepickTickList(QAbstractItemView* view) {
    const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
    return first.isValid() && (first.flags() & Qt::ItemIsUserCheckable);
}

bool RepickIsChoice(QWidget* w) {
    // A list with no item offers no choice yet.
    QAbstractItemView* view = RepickItemList(w);
    return qobject_cast<QComboBox*>(w) || qobject_cast<QRadioButton*>(w) ||
           RepickChoiceButton(qobject_cast<QAbstractButton*>(w)) ||
           (view && view->model()->rowCount(view->rootIndex()) > 0 && !RepickTickList(view));
}

// Whether the control shows a choice that a user can pick again.
bool RepickShowsChoice(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentIndex() >= 0;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked();
    if (QAbstractItemView* view = RepickItemList(w)) return view->currentIndex().isValid();
    return false;
}

// The text of the shown choice (a list entry, a button).
QString RepickChoiceText(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (QAbstractItemView* view = RepickItemList(w)) return view->currentIndex().data().toString();
    return {};
}

// Cancels every modal window but the swept one while alive, and names those it cancelled.
class TRepickCanceller {
public:
    // `visit` runs on each modal window before it is cancelled (the canceller waits meanwhile).
    TRepickCanceller(QWidget* root, std::function<void(QWidget&)> visit) {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout,
                         [this, root = QPointer<QWidget>(root), visit = std::move(visit)] {
                             QWidget* modal = QApplication::activeModalWidget();
                             if (Busy || !modal || !root || modal == root->window()) return;
                             Cancelled.push_back(modal->metaObject()->className());
                             Busy = true;
                             if (visit) visit(*modal);
                             Busy = false;
                             if (!modal->isVisible()) return;
                             if (auto* dialog = qobject_cast<QDialog*>(modal))
                                 dialog->reject();
                             else
                                 modal->close();
                         });
        Timer.start();
    }
    std::vector<std::string> Cancelled;

private:
    QTimer Timer;
    bool Busy = false;
};

// The top-level windows shown now.
std::vector<QWidget*> RepickShownWindows() {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !qobject_cast<QMenu*>(w) && w->windowType() != Qt::Popup &&
            w->windowType() != Qt::ToolTip)
            shown.push_back(w);
    return shown;
}

// Windows shown now that were not before, closed; their class names.
std::vector<std::string> RepickCloseNewWindows(const std::vector<QWidget*>& before) {
    std::vector<std::string> opened;
    for (QWidget* w : RepickShownWindows())
        if (std::find(before.begin(), before.end(), w) == before.end()) {
            opened.push_back(w->metaObject()->className());
            w->close();
        }
    if (!opened.empty()) QApplication::processEvents();
    return opened;
}

// Another choice of a control, set as a user sets it and set back afterwards: another entry of a list,
// another radio or page button, a tick, another item of a list.
struct TRepickOpener {
    std::string Key;
    int Row = -1;               // the entry of a list box
    QPersistentModelIndex Item; // the item of a list
    std::string Id() const { return Key + "#" + std::to_string(Row) + "#" + RepickIndexPath(Item); }
};

class TRepickRun {
public:
    TRepickRun(const TRepickTarget& target, lu::test::TScriptedMessageBoxes& boxes, TRepickSweep& sweep)
        : T(target), Root(target.Root), RootHeld(target.Root), Boxes(boxes), Sweep(sweep),
          Canceller(target.Root, [this](QWidget& w) { Visit(w); }) {}

    // Sweeps what the user reaches now, then sets each other choice (only those named, when given) in
    // turn, sweeps what it brings into view and sets it back; down to `depth` choices one after the other.
    void Explore(int depth, const std::set<std::string>* only = nullptr);
    void Finish();
    // Whether what the other windows show is read around each pick (see RepickSweepWindow).
    bool AroundEachPick = false;

private:
    // A window that a choice of this one opened (a list entry that asks for more, a tick that opens a
    // window): swept once, its own windows cancelled, before the canceller cancels it.
    void Visit(QWidget& w) {
        const std::string name = T.Where + " > " + w.metaObject()->className();
        if (!T.VisitWindows || qobject_cast<QFileDialog*>(&w) ||
            !Sweep.Visited.insert(w.metaObject()->className()).second)
            return;
        TRepickTarget target;
        target.Root = &w;
        target.Where = name;
        target.Stored = T.Stored;
        target.VisitWindows = false;
        RepickSweepWindow(target, Boxes, Sweep);
    }
    QWidget* Find(const std::string& key) const { return RepickFind(Root, key); }
    bool LeftOut(QWidget* w) const { return T.LeftOut.count(w->objectName().toStdString()) > 0; }
    bool Elsewhere(QWidget* w) const { return T.Elsewhere && T.Elsewhere(w); }
    // Every choice control not swept yet that the user can reach now, picked again.
    int SweepReachable();
    void PickAgain(QWidget* w, const std::string& key);

public:
    // The ticked menu item taken again, as a click on it does.
    void PickItemAgain(QAction* item, const std::string& key);
    // A pick compared: `pick` picks, `name` names it, `objectName` finds its expected effects.
    void Compare(const std::string& key, const std::string& name, const std::string& objectName,
                 const QString& text, const std::function<std::string()>& pick);

private:
    // The other choices of the window; only those shown and enabled now when `inSight`.
    std::vector<TRepickOpener> Openers(bool inSight = false) const;
    // Sets the opener; false when the user cannot reach it.
    bool Set(const TRepickOpener& o);
    void SetBack(const TRepickOpener& o, int row, const QPersistentModelIndex& item, bool checked,
                 const std::string& checkedKey);
    // The keys of the openers shown and enabled now (without clicking any tab).
    std::set<std::string> OpenersInSight() const;

    const TRepickTarget& T;
    QWidget* Root;
    QPointer<QWidget> RootHeld; // null once a pick closed the window
    lu::test::TScriptedMessageBoxes& Boxes;
    TRepickSweep& Sweep;
    TRepickCanceller Canceller;
    std::set<std::string> Met;
    std::set<std::string> Swept;
    std::set<std::string> PickedEntries;    // the other entries of lists picked again (TRepickOpener::Id)
    std::map<std::string, std::string> Why; // the last reason a control was not picked
    std::set<std::string> LeftOutKeys;
    // The choices set now, from the window as it opened.
    std::vector<std::pair<TRepickChoice, TRepickChoice>> Chain;
};

int TRepickRun::SweepReachable() {
    int picked = 0;
    // A pick may destroy controls after it and make others in their place (a row built again): each is
    // held by its path and found again when it went.
    std::vector<std::pair<QPointer<QWidget>, std::string>> choices;
    for (QWidget* w : RepickChoices(Root))
        choices.emplace_back(w, RepickPath(w, Root));
    for (const auto& [held, key] : choices) {
        if (!RootHeld) break;
        QWidget* w = held ? held.data() : Find(key);
        if (!w || Elsewhere(w)) continue;
        Met.insert(key);
        if (Swept.count(key)) continue;
        if (LeftOut(w)) {
            Why[key] = T.LeftOut.at(w->objectName().toStdString());
            LeftOutKeys.insert(key);
            continue;
        }
        QPointer<QWidget> control(w);
        if (!RepickReach(w, Root)) {
            if (control) Why[key] = !control->isVisible() ? "hidden" : "greyed";
            continue;
        }
        if (!control) continue;
        if (!RepickShowsChoice(control)) {
            // An unchecked radio or page button is another choice, not one shown.
            if (qobject_cast<QAbstractButton*>(control.data())) {
                Why[key] = "another choice of its row, never the checked one";
                continue;
            }
            Why[key] = "shows no choice";
            continue;
        }
        PickAgain(control, key);
        ++picked;
    }
    return picked;
}

void TRepickRun::PickAgain(QWidget* w, const std::string& key) {
    const std::string objectName = w->objectName().toStdString();
    const QString text = RepickChoiceText(w);
    const std::string name =
        std::string(w->metaObject()->className()) + " " + objectName + " \"" + text.toStdString() + "\"";
    QPointer<QWidget> control(w);
    Compare(key, name, objectName, text, [&] {
        std::string found;
        const std::string failed = RepickQuietly([&] {
            if (!RepickAgain(w)) found += "  could not be picked again\n";
        });
        if (!failed.empty()) found += "  the pick did not take: " + failed;
        QApplication::processEvents();
        if (!control) found += "  the control went away\n";
        return found;
    });
}

void TRepickRun::PickItemAgain(QAction* item, const std::string& key) {
    Met.insert(key);
    const std::string objectName = item->objectName().toStdString();
    Compare(key, "menu item " + objectName + " \"" + item->text().toStdString() + "\"", objectName,
            item->text(), [item] {
                item->trigger();
                QApplication::processEvents();
                return std::string();
            });
}

// What the user sees around the swept root: every control shown in every window on the screen (the rest of
// the root's own window included, the root's controls left out), by window. A pick whose effect lands in
// another window (the graph, the panes, the analysis or results window) shows there. The live values of the
// instrument and whether a command can run (Run, Remove ...) follow the instrument and the experiment on
// the program's once-a-second tick, which lands at any pick: they are not read.
TRepickShown RepickShowAround(QWidget* root) {
    TRepickShown shown;
    const auto live = [](const QWidget* w) {
        for (const QWidget* p = w; p; p = p->parentWidget())
            if (p->objectName() == QStringLiteral("pnlCurValues")) return true;
        return false;
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || (top->windowType() & Qt::Popup) == Qt::Popup) continue;
        const std::string window =
            std::string(top->metaObject()->className()) + ":" + top->objectName().toStdString() + " > ";
        std::map<std::string, int> rank;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (w->window() != top || w == root || root->isAncestorOf(w) || !w->isVisible() || live(w))
                continue;
            if (dynamic_cast<foundation::TNumEdit*>(w->parentWidget())) continue;
            const std::string value = RepickValue(w);
            if (value.empty()) continue;
            const auto* command = qobject_cast<QAbstractButton*>(w);
            const std::string path = RepickPath(w, top);
            shown[window + path + "#" + std::to_string(rank[path]++)] =
                value + (w->isEnabled() || (command && !command->isCheckable()) ? "" : " (disabled)");
        }
    }
    return shown;
}

void TRepickRun::Compare(const std::string& key, const std::string& name, const std::string& objectName,
                         const QString& text, const std::function<std::string()>& pick) {
    Swept.insert(key);
    Why.erase(key);
    if (T.Prepare) T.Prepare();
    if (T.Settle) T.Settle();
    // What is stored is read first: reading a form is what the program does when it leaves it or runs it,
    // and settles what the form shows (a rate brought within its limits, the range a variant runs on).
    const std::string storedBefore = T.Stored ? T.Stored() : std::string();
    const TRepickShown before = RepickShow(Root);
    const TRepickShown aroundBefore = AroundEachPick ? RepickShowAround(Root) : TRepickShown();
    const size_t messages = Boxes.Texts().size();
    const size_t cancelled = Canceller.Cancelled.size();
    const std::vector<QWidget*> windows = RepickShownWindows();
    std::string found = pick();
    ++Sweep.Picked;
    if (!RootHeld) {
        // The pick closed the window or made it again: nothing of it is left to compare or pick.
        Sweep.Faults.push_back(T.Where + " / " + name + " (" + key + ")\n  the window went away\n" + found);
        return;
    }
    if (T.Settle) T.Settle();
    std::vector<std::string> opened = RepickCloseNewWindows(windows);
    opened.insert(opened.end(), Canceller.Cancelled.begin() + static_cast<std::ptrdiff_t>(cancelled),
                  Canceller.Cancelled.end());
    // An entry that says it opens a window ("...") may open one; the user cancels it.
    if (!text.endsWith(QStringLiteral("...")))
        for (const std::string& window : opened)
            found += "  opened " + window + "\n";
    TRepickShown after = RepickShow(Root);
    TRepickShown aroundAfter = AroundEachPick ? RepickShowAround(Root) : TRepickShown();
    std::set<std::string> ignored;
    for (const auto& [live, why] : T.Live)
        ignored.insert(live);
    if (const auto effect = T.Effects.find(objectName); effect != T.Effects.end())
        ignored.insert(effect->second.Sets.begin(), effect->second.Sets.end());
    TRepickShown shownBefore = before, aroundShownBefore = aroundBefore;
    for (TRepickShown* shown : {&shownBefore, &after, &aroundShownBefore, &aroundAfter})
        for (auto it = shown->begin(); it != shown->end();)
            it = std::any_of(
                     ignored.begin(), ignored.end(),
                     [&](const std::string& n) { return it->first.find(":" + n + "/") != std::string::npos; })
                     ? shown->erase(it)
                     : std::next(it);
    found += RepickDifferences(shownBefore, after);
    if (const std::string around = RepickDifferences(aroundShownBefore, aroundAfter); !around.empty())
        found += "  in another window:\n" + around;
    if (T.Stored) {
        const std::string storedAfter = T.Stored();
        if (storedAfter != storedBefore) found += RepickLineDifferences(storedBefore, storedAfter);
    }
    const auto texts = Boxes.Texts();
    for (size_t i = messages; i < texts.size(); ++i)
        found += "  message: " + texts[i] + "\n";
    if (!found.empty()) Sweep.Faults.push_back(T.Where + " / " + name + " (" + key + ")\n" + found);
}

std::vector<TRepickOpener> TRepickRun::Openers(bool inSight) const {
    std::vector<TRepickOpener> openers;
    constexpr int kItemsPerList = 12;
    for (QWidget* w : Root->findChildren<QWidget*>()) {
        if (w->window() != Root->window() || LeftOut(w) || Elsewhere(w)) continue;
        if (inSight && !RepickInReach(w, Root)) continue;
        const std::string key = RepickPath(w, Root);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int row = 0; row < combo->count(); ++row) {
                // An entry that opens a window shows nothing of this one.
                if (row == combo->currentIndex() || combo->itemText(row).endsWith(QStringLiteral("...")))
                    continue;
                const auto* model = combo->model();
                if (!(model->flags(model->index(row, combo->modelColumn(), combo->rootModelIndex())) &
                      Qt::ItemIsEnabled))
                    continue;
                openers.push_back({key, row, {}});
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->isCheckable()) continue;
            // A tick or a toggle either way; a radio or page button when it is not the checked one.
            if ((qobject_cast<QRadioButton*>(button) || RepickChoiceButton(button)) && button->isChecked())
                continue;
            openers.push_back({key, -1, {}});
        } else if (QAbstractItemView* view = RepickItemList(w)) {
            if (qobject_cast<QComboBox*>(view->parentWidget())) continue;
            // Items spread over the whole list (its first and last among them): the items of a kind
            // (a user's entries after the program's) show the same controls.
            std::vector<QModelIndex> items;
            std::vector<QModelIndex> pending{view->rootIndex()};
            while (!pending.empty() && items.size() < 1000) {
                const QModelIndex parent = pending.back();
                pending.pop_back();
                for (int r = 0; r < view->model()->rowCount(parent); ++r) {
                    const QModelIndex i = view->model()->index(r, 0, parent);
                    if (i != view->currentIndex() && (i.flags() & Qt::ItemIsEnabled)) items.push_back(i);
                    if (view->model()->hasChildren(i)) pending.push_back(i);
                }
            }
            const size_t n = items.size();
            const size_t taken = std::min<size_t>(n, kItemsPerList);
            for (size_t k = 0; k < taken; ++k)
                openers.push_back(
                    {key, -1, QPersistentModelIndex(items[taken < 2 ? k : k * (n - 1) / (taken - 1)])});
        }
    }
    return openers;
}

std::set<std::string> TRepickRun::OpenersInSight() const {
    std::set<std::string> keys;
    for (const TRepickOpener& o : Openers(true))
        keys.insert(o.Id());
    return keys;
}

bool TRepickRun::Set(const TRepickOpener& o) {
    QWidget* w = Find(o.Key);
    if (!w || !RepickReach(w, Root)) return false;
    std::string failed;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (o.Row >= combo->count() || o.Row == combo->currentIndex()) return false;
        failed = RepickQuietly([&] { UserPickRow(combo, o.Row); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        failed = RepickQuietly([&] { UserClick(button); });
    } else if (QAbstractItemView* view = RepickItemList(w)) {
        if (!o.Item.isValid() || o.Item == view->currentIndex()) return false;
        failed = RepickQuietly([&] { UserClickItem(view, o.Item); });
    }
    QApplication::processEvents();
    return failed.empty();
}

void TRepickRun::SetBack(const TRepickOpener& o, int row, const QPersistentModelIndex& item, bool checked,
                         const std::string& checkedKey) {
    QWidget* w = Find(o.Key);
    RepickQuietly([&] {
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (row >= 0 && row < combo->count() && combo->currentIndex() != row && RepickReach(combo, Root))
                UserPickRow(combo, row);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (qobject_cast<QRadioButton*>(button) || RepickChoiceButton(button)) {
                // The one checked before clicked again.
                if (QWidget* before = Find(checkedKey); before && RepickReach(before, Root))
                    if (auto* b = qobject_cast<QAbstractButton*>(before); b && !b->isChecked()) UserClick(b);
            } else if (button->isChecked() != checked && RepickReach(button, Root)) {
                UserClick(button);
            }
        } else if (QAbstractItemView* view = RepickItemList(w)) {
            if (item.isValid() && view->currentIndex() != item && RepickReach(view, Root))
                UserClickItem(view, item);
        }
    });
    QApplication::processEvents();
}

// Whether the entry is one of six spread over a list of `count` (every entry of a list of up to six).
bool RepickSpreadEntry(int row, int count) {
    constexpr int kEntries = 6;
    if (count <= kEntries) return true;
    for (int k = 0; k < kEntries; ++k)
        if (k * (count - 1) / (kEntries - 1) == row) return true;
    return false;
}

void TRepickRun::Explore(int depth, const std::set<std::string>* only) {
    SweepReachable();
    if (depth <= 0 || !RootHeld) return;
    for (const TRepickOpener& o : Openers()) {
        if (!RootHeld) return;
        if (only && !only->count(o.Id())) continue;
        QWidget* w = Find(o.Key);
        if (!w) continue;
        // What the user sets back afterwards.
        int row = -1;
        QPersistentModelIndex item;
        bool checked = false;
        std::string checkedKey;
        if (auto* combo = qobject_cast<QComboBox*>(w)) row = combo->currentIndex();
        if (QAbstractItemView* view = RepickItemList(w)) item = view->currentIndex();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            checked = button->isChecked();
            if (w->parentWidget())
                for (QObject* sibling : w->parentWidget()->children())
                    if (auto* b = qobject_cast<QAbstractButton*>(sibling);
                        b && b->isChecked() && b->isCheckable())
                        if (qobject_cast<QRadioButton*>(b) || RepickChoiceButton(b))
                            checkedKey = RepickPath(b, Root);
        }
        const std::set<std::string> inSight = depth > 1 ? OpenersInSight() : std::set<std::string>();
        const std::vector<QWidget*> windows = RepickShownWindows();
        const bool set = Set(o);
        if (!set) continue;
        ++Sweep.Openers;
        RepickCloseNewWindows(windows);
        // A list set to another entry is picked again there, once: every entry of a list of up to six,
        // six spread over a longer one (its first and last among them).
        if (auto* list = qobject_cast<QComboBox*>(Find(o.Key));
            list && !LeftOut(list) && RepickSpreadEntry(o.Row, list->count()) &&
            PickedEntries.insert(o.Id()).second && RepickReach(list, Root) && RepickShowsChoice(list))
            PickAgain(list, o.Key);
        if (T.Moved) Sweep.Moved += RepickMoveEveryChoice(T, T.Moved);
        TRepickChoice back{o.Key, row, checked, RepickIndexPath(item)};
        if (!checkedKey.empty()) back = {checkedKey, -1, true, {}};
        Chain.emplace_back(TRepickChoice{o.Key, o.Row, !checked, RepickIndexPath(o.Item)}, back);
        if (SweepReachable() > 0 && T.Revealing) T.Revealing->push_back(Chain);
        if (depth > 1) {
            // The choices this one brought into sight, set in turn.
            std::set<std::string> fresh;
            for (const std::string& id : OpenersInSight())
                if (!inSight.count(id)) fresh.insert(id);
            if (!fresh.empty()) Explore(depth - 1, &fresh);
        }
        SetBack(o, row, item, checked, checkedKey);
        Chain.pop_back();
        RepickCloseNewWindows(windows);
    }
}

void TRepickRun::Finish() {
    ++Sweep.Windows;
    for (const std::string& key : Met) {
        const std::string entry = T.Where + ": " + key;
        if (Swept.count(key)) {
            Sweep.Reached.insert(entry);
            Sweep.Unreached.erase(entry);
            Sweep.Unexplained.erase(entry);
        } else if (!Sweep.Reached.count(entry)) {
            const auto it = Why.find(key);
            Sweep.Unreached[entry] = it == Why.end() ? "?" : it->second;
            if (!LeftOutKeys.count(key)) Sweep.Unexplained.insert(entry);
        }
    }
    Sweep.Controls = static_cast<int>(Sweep.Reached.size() + Sweep.Unreached.size());
}

} // namespace

std::string TRepickChoice::Text() const {
    return Key + (Row >= 0 ? " row " + std::to_string(Row) : "") + (Item.empty() ? "" : " item " + Item) +
           (Row < 0 && Item.empty() ? (Tick ? " ticked" : " unticked") : "");
}

bool RepickSet(QWidget* root, const TRepickChoice& choice) {
    QWidget* w = RepickFind(root, choice.Key);
    if (!w || !RepickReach(w, root)) return false;
    std::string failed;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (choice.Row < 0 || choice.Row >= combo->count()) return false;
        if (combo->currentIndex() != choice.Row)
            failed = RepickQuietly([&] { UserPickRow(combo, choice.Row); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->isChecked() != choice.Tick) failed = RepickQuietly([&] { UserClick(button); });
    } else if (QAbstractItemView* view = RepickItemList(w)) {
        QModelIndex index;
        size_t from = 0;
        for (size_t slash = choice.Item.find('/'); slash != std::string::npos;
             from = slash + 1, slash = choice.Item.find('/', from))
            index = view->model()->index(std::stoi(choice.Item.substr(from, slash - from)), 0, index);
        if (!index.isValid()) return false;
        if (view->currentIndex() != index) failed = RepickQuietly([&] { UserClickItem(view, index); });
    }
    QApplication::processEvents();
    return failed.empty();
}

std::string RepickValue(QWidget* w) {
    if (auto* e = dynamic_cast<foundation::TNumEdit*>(w)) return e->Text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return std::to_string(c->currentIndex()) + " " + c->currentText().toStdString() + " of " +
               std::to_string(c->count());
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text().toStdString() + (b->isCheckable() ? (b->isChecked() ? " [x]" : " [ ]") : "");
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) return s->text().toStdString();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText().toStdString();
    if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText().toStdString();
    if (auto* s = qobject_cast<QSlider*>(w)) return std::to_string(s->value());
    if (auto* t = qobject_cast<QTabWidget*>(w)) return "tab " + std::to_string(t->currentIndex());
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
        std::string cells;
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                if (const QTableWidgetItem* item = t->item(r, c)) cells += item->text().toStdString() + "|";
        return cells;
    }
    if (QAbstractItemView* view = RepickItemList(w)) {
        if (qobject_cast<QComboBox*>(view->parentWidget())) return {};
        std::string text = "current " + RepickIndexPath(view->currentIndex()) + ": ";
        int limit = 400;
        RepickModelText(*view->model(), view->rootIndex(), text, limit);
        return text;
    }
    if (auto* chart = qobject_cast<QCustomPlot*>(w)) {
        std::string text;
        for (QCPAxisRect* rect : chart->axisRects())
            for (QCPAxis* axis : rect->axes())
                text += QString("%1..%2 ")
                            .arg(axis->range().lower, 0, 'g', 9)
                            .arg(axis->range().upper, 0, 'g', 9)
                            .toStdString();
        for (int i = 0; i < chart->plottableCount(); ++i)
            if (auto* graph = qobject_cast<QCPGraph*>(chart->plottable(i)))
                text += "| " + graph->name().toStdString() + " " + std::to_string(graph->dataCount());
            else if (auto* curve = qobject_cast<QCPCurve*>(chart->plottable(i)))
                text += "| " + curve->name().toStdString() + " " + std::to_string(curve->dataCount());
        return text + " | items " + std::to_string(chart->itemCount());
    }
    return {};
}

std::string RepickLineDifferences(const std::string& before, const std::string& after) {
    const auto lines = [](const std::string& text) {
        std::multiset<std::string> set;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            set.insert(line);
        return set;
    };
    const std::multiset<std::string> a = lines(before), b = lines(after);
    std::string text;
    for (const std::string& line : a)
        if (a.count(line) > b.count(line)) text += "  stored was: " + line + "\n";
    for (const std::string& line : b)
        if (b.count(line) > a.count(line)) text += "  stored now: " + line + "\n";
    return text.empty() ? "  stored: the same lines in another order\n" : text;
}

namespace {

// The first widget below `at` (in the order of the widget tree) whose path continues with `rest`.
QWidget* RepickFindBelow(QObject* at, const std::string& rest) {
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return nullptr;
    const std::string step = rest.substr(0, slash);
    for (QObject* child : at->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || std::string(w->metaObject()->className()) + ":" + w->objectName().toStdString() != step)
            continue;
        if (slash + 1 == rest.size()) return w;
        if (QWidget* found = RepickFindBelow(w, rest.substr(slash + 1))) return found;
    }
    return nullptr;
}

} // namespace

QWidget* RepickFind(QWidget* root, const std::string& path) {
    QWidget* w = RepickFindBelow(root, path);
    return w && w->window() == root->window() ? w : nullptr;
}

std::string RepickPath(QWidget* w, QWidget* root) {
    std::string path;
    for (QObject* o = w; o && o != root; o = o->parent())
        path = std::string(o->metaObject()->className()) + ":" + o->objectName().toStdString() + "/" + path;
    return path;
}

TRepickShown RepickShow(QWidget* root) {
    TRepickShown shown;
    std::map<std::string, int> rank;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root->window()) continue; // an open list is no value
        // The box a number edit opens for typing comes and goes with the focus; the edit shows the value.
        if (dynamic_cast<foundation::TNumEdit*>(w->parentWidget())) continue;
        const std::string path = RepickPath(w, root);
        shown[path + "#" + std::to_string(rank[path]++)] =
            RepickValue(w) + (w->isEnabled() ? "" : " (disabled)") + (w->isHidden() ? " (hidden)" : "");
    }
    return shown;
}

std::string RepickDifferences(const TRepickShown& before, const TRepickShown& after) {
    std::string text;
    for (const auto& [key, value] : before) {
        const auto it = after.find(key);
        if (it == after.end())
            text += "  gone: " + key + " = " + value + "\n";
        else if (it->second != value)
            text += "  " + key + ": " + value + " -> " + it->second + "\n";
    }
    for (const auto& [key, value] : after)
        if (!before.count(key)) text += "  new: " + key + " = " + value + "\n";
    return text;
}

std::vector<QWidget*> RepickChoices(QWidget* root) {
    std::vector<QWidget*> choices;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->window() == root->window() && RepickIsChoice(w) &&
            !qobject_cast<QComboBox*>(w->parentWidget()))
            choices.push_back(w);
    return choices;
}

bool RepickInReach(QWidget* w, QWidget* root) {
    if (!w->isEnabled()) return false;
    for (QWidget* p = w; p && p != root; p = p->parentWidget()) {
        QWidget* stack = p->parentWidget();
        const bool tabPage = stack && qobject_cast<QTabWidget*>(stack->parentWidget()) &&
                             static_cast<QTabWidget*>(stack->parentWidget())->indexOf(p) >= 0;
        if (p->isHidden() && !tabPage) return false;
    }
    return true;
}

bool RepickReach(QWidget* w, QWidget* root) {
    // Only tabs are clicked here: a control greyed, or hidden other than by a tab page, stays out of reach.
    if (!RepickInReach(w, root)) return false;
    std::vector<std::pair<QTabWidget*, QWidget*>> pages; // innermost first
    for (QWidget* p = w; p && p != root; p = p->parentWidget())
        if (QWidget* stack = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && tabs->indexOf(p) >= 0)
                pages.emplace_back(tabs, p);
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        QTabBar* bar = it->first->tabBar();
        const int tab = it->first->indexOf(it->second);
        if (it->first->currentIndex() == tab) continue;
        if (!bar->isVisible() || !bar->isEnabled() || !it->first->isTabEnabled(tab)) return false;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
        if (it->first->currentIndex() != tab) return false;
        QApplication::processEvents();
    }
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p);
            area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w);
    return w->isVisible() && w->isEnabled();
}

bool RepickAgain(QWidget* w) {
    if (!RepickShowsChoice(w)) return false;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        UserPickRow(combo, combo->currentIndex());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        UserClick(button);
    } else if (QAbstractItemView* view = RepickItemList(w)) {
        UserClickItem(view, view->currentIndex());
    }
    return true;
}

void RepickSweepWindow(const TRepickTarget& target, lu::test::TScriptedMessageBoxes& boxes,
                       TRepickSweep& sweep) {
    // What the other windows show (the rest of the root's window included) is read before and after the
    // whole sweep: what a pick changes there stays. When it differs, the window is swept again reading
    // them around each pick, so that the pick is named; an effect that the second sweep no longer makes
    // (it was made once for all) is told with the window swept.
    const QPointer<QWidget> root = target.Root;
    std::set<std::string> ignored;
    for (const auto& [live, why] : target.Live)
        ignored.insert(live);
    for (const auto& [control, effect] : target.Effects)
        ignored.insert(effect.Sets.begin(), effect.Sets.end());
    const auto around = [&] {
        TRepickShown shown = RepickShowAround(root);
        for (auto it = shown.begin(); it != shown.end();)
            it = std::any_of(
                     ignored.begin(), ignored.end(),
                     [&](const std::string& n) { return it->first.find(":" + n + "/") != std::string::npos; })
                     ? shown.erase(it)
                     : std::next(it);
        return shown;
    };
    const TRepickShown before = around();
    {
        TRepickRun run(target, boxes, sweep);
        run.Explore(target.Depth);
        run.Finish();
    }
    if (!root) return;
    const std::string changed = RepickDifferences(before, around());
    if (changed.empty()) return;
    TRepickSweep again;
    TRepickRun run(target, boxes, again);
    run.AroundEachPick = true;
    run.Explore(target.Depth);
    bool named = false;
    for (const std::string& fault : again.Faults)
        if (fault.find("in another window:") != std::string::npos) {
            sweep.Faults.push_back(fault);
            named = true;
        }
    if (!named)
        sweep.Faults.push_back(target.Where + ": picking its choices again changed another window:\n" +
                               changed);
}

namespace {

// Whether a number moved from `was` to `now` went far: by a quarter of itself and at least 2, so that a
// field put back to what it held before shows whatever its display rounds.
bool RepickFar(double was, double now) {
    return std::fabs(now - was) >= std::max(2.0, 0.25 * std::fabs(was));
}

// The values a number field showing `was` is moved to, within its limits when it has any (`low` below
// `high`): those far from it first, the nearest of them first (a count of points grown a hundredfold would
// only make the sweep slow).
std::vector<double> RepickNumberTargets(double was, double low, double high) {
    const double step = 1.5 * std::max(2.0, 0.25 * std::fabs(was));
    std::vector<double> targets = {was + step, was - step, was * 4 + 3, was / 4 - 3, -was * 4 - 3};
    if (high > low) {
        targets.insert(targets.end(), {low + (high - low) / 2, low + (high - low) / 4, high, low});
        std::erase_if(targets, [&](double v) { return v < low || v > high; });
    }
    std::stable_sort(targets.begin(), targets.end(), [&](double a, double b) {
        const bool farA = RepickFar(was, a), farB = RepickFar(was, b);
        return farA != farB ? farA : std::fabs(a - was) < std::fabs(b - was);
    });
    return targets;
}

// The number field typed over as a user types it, with a value far from the one it shows where it takes
// one, else another; false when it keeps the value it had.
bool RepickTypeOtherNumber(QWidget* w) {
    if (auto* edit = dynamic_cast<foundation::TNumEdit*>(w)) {
        const double was = edit->Value();
        const int decimals = edit->ValueReal ? std::min<int>(edit->ValueDigits(), 6) : 0;
        for (const double to : RepickNumberTargets(was, edit->MinValue(), edit->MaxValue())) {
            UserTypeNumber(edit, QString::number(to, 'f', decimals));
            if (edit->Value() != was) return true;
        }
        return false;
    }
    auto* spin = qobject_cast<QAbstractSpinBox*>(w);
    auto* real = qobject_cast<QDoubleSpinBox*>(w);
    auto* whole = qobject_cast<QSpinBox*>(w);
    if (!spin || (!real && !whole)) return false;
    const auto value = [&] { return real ? real->value() : whole->value(); };
    const double was = value();
    for (const double to : RepickNumberTargets(was, real ? real->minimum() : whole->minimum(),
                                               real ? real->maximum() : whole->maximum())) {
        UserType(spin, real ? QString::number(to, 'f', real->decimals())
                            : QString::number(static_cast<int>(std::lround(to))));
        UserLeave(spin);
        if (value() != was) return true;
    }
    return false;
}

bool RepickNumberField(QWidget* w) {
    return dynamic_cast<foundation::TNumEdit*>(w) || qobject_cast<QSpinBox*>(w) ||
           qobject_cast<QDoubleSpinBox*>(w);
}

} // namespace

int RepickMoveEveryChoice(const TRepickTarget& target, std::set<std::string>* done) {
    QWidget* root = target.Root;
    const auto skipped = [&](QWidget* w) {
        return target.LeftOut.count(w->objectName().toStdString()) > 0 ||
               (target.Elsewhere && target.Elsewhere(w));
    };
    std::set<std::string> own;
    if (!done) done = &own;
    // The controls in reach not set yet, by their paths (a choice may rebuild the controls after it); a row
    // of radio or page buttons is one choice.
    const auto inReach = [&] {
        std::vector<std::string> keys;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (w->window() != root->window() || skipped(w) || !RepickInReach(w, root)) continue;
            auto* button = qobject_cast<QAbstractButton*>(w);
            std::string row;
            if (button && (qobject_cast<QRadioButton*>(button) || RepickChoiceButton(button))) {
                if (button->isChecked()) continue;
                row = "row " + RepickPath(w->parentWidget(), root);
            } else if (!(button && button->isCheckable()) && !qobject_cast<QComboBox*>(w) &&
                       !(RepickItemList(w) && !qobject_cast<QComboBox*>(w->parentWidget())) &&
                       !RepickNumberField(w)) {
                continue;
            }
            if (done->insert(row.empty() ? RepickPath(w, root) : row).second)
                keys.push_back(RepickPath(w, root));
        }
        return keys;
    };
    TRepickCanceller canceller(root, {});
    const std::vector<QWidget*> windows = RepickShownWindows();
    int moved = 0;
    // A choice set may bring others into reach (a tick that ungreys a list): those are set in the next round.
    for (int round = 0; round < 4; ++round) {
        const std::vector<std::string> keys = inReach();
        if (keys.empty()) break;
        for (const std::string& key : keys) {
            QWidget* w = RepickFind(root, key);
            if (!w || !RepickReach(w, root)) continue;
            std::string failed;
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                int row = -1;
                for (int step = 1; step < combo->count() && row < 0; ++step) {
                    const int r = (std::max(combo->currentIndex(), 0) + step) % combo->count();
                    const auto* model = combo->model();
                    if (!combo->itemText(r).endsWith(QStringLiteral("...")) &&
                        (model->flags(model->index(r, combo->modelColumn(), combo->rootModelIndex())) &
                         Qt::ItemIsEnabled))
                        row = r;
                }
                if (row < 0) continue;
                failed = RepickQuietly([&] { UserPickRow(combo, row); });
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                failed = RepickQuietly([&] { UserClick(button); });
            } else if (QAbstractItemView* view = RepickItemList(w)) {
                const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
                const QModelIndex last = view->model()->index(view->model()->rowCount(view->rootIndex()) - 1,
                                                              0, view->rootIndex());
                const QModelIndex other = view->currentIndex() == last ? first : last;
                if (!other.isValid() || other == view->currentIndex() || !(other.flags() & Qt::ItemIsEnabled))
                    continue;
                failed = RepickQuietly([&] { UserClickItem(view, other); });
            } else if (RepickNumberField(w)) {
                bool typed = false;
                failed = RepickQuietly([&] { typed = RepickTypeOtherNumber(w); });
                if (!typed) continue;
            }
            QApplication::processEvents();
            RepickCloseNewWindows(windows);
            moved += failed.empty() ? 1 : 0;
        }
    }
    return moved;
}

int RepickMoveEveryMenuChoice(const TRepickTarget& target) {
    std::vector<QPointer<QMenu>> menus;
    for (QMenu* menu : target.Root->findChildren<QMenu*>())
        menus.emplace_back(menu);
    TRepickCanceller canceller(target.Root, {});
    const std::vector<QWidget*> windows = RepickShownWindows();
    int moved = 0;
    for (const QPointer<QMenu>& menu : menus) {
        if (!menu) continue;
        emit menu->aboutToShow();
        QApplication::processEvents();
        // The groups of the menu: its exclusive groups, and its other tickable items as one group.
        std::map<QObject*, std::vector<QPointer<QAction>>> groups;
        for (QAction* item : menu->actions())
            if (item->isCheckable())
                groups[item->actionGroup() && item->actionGroup()->isExclusive()
                           ? static_cast<QObject*>(item->actionGroup())
                           : static_cast<QObject*>(menu.data())]
                    .emplace_back(item);
        for (const auto& [group, items] : groups) {
            if (items.size() < 2 && group == menu.data()) continue; // a lone tick is no choice
            for (const QPointer<QAction>& item : items)
                if (item && !item->isChecked() && item->isEnabled() && item->isVisible() &&
                    !item->text().endsWith(QStringLiteral("..."))) {
                    item->trigger();
                    QApplication::processEvents();
                    RepickCloseNewWindows(windows);
                    ++moved;
                    break;
                }
        }
    }
    return moved;
}

void RepickSweepMenus(const TRepickTarget& target, lu::test::TScriptedMessageBoxes& boxes,
                      TRepickSweep& sweep) {
    TRepickRun run(target, boxes, sweep);
    std::vector<QPointer<QMenu>> menus;
    for (QMenu* menu : target.Root->findChildren<QMenu*>())
        menus.emplace_back(menu);
    for (const QPointer<QMenu>& menu : menus) {
        if (!menu) continue;      // an item taken again made its menus again
        emit menu->aboutToShow(); // a menu fills and updates its items as it opens
        QApplication::processEvents();
        int tickable = 0;
        for (QAction* item : menu->actions())
            tickable += item->isCheckable() ? 1 : 0;
        std::vector<QPointer<QAction>> ticked;
        for (QAction* item : menu->actions())
            if (item->isCheckable() && item->isChecked() && item->isEnabled() && item->isVisible() &&
                (tickable > 1 || (item->actionGroup() && item->actionGroup()->isExclusive())))
                ticked.emplace_back(item);
        for (const QPointer<QAction>& item : ticked)
            if (item && menu)
                run.PickItemAgain(item, RepickPath(menu, target.Root) + item->text().toStdString());
    }
    run.Finish();
}

} // namespace lu::app::test
