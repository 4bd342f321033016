#pragma once
// Picking again what a window shows changes nothing. The choice controls of a window are taken from its
// widget tree: every list box, every radio button, the checked one of a row of checkable buttons (a page
// selector, the mouse modes) and every list or tree of items. Each is brought into view as a user does
// (the tabs that hold it clicked) and its shown choice picked again: the list opened and its shown item
// clicked, the checked button clicked, the current item clicked. Everything the window shows (numbers,
// texts, lists, spin boxes, ticks, charts) and what the program stores are read before and after each
// pick and must be the same.
//
// Controls that no tab brings into view (a page that a method choice shows, a list greyed until a box is
// ticked, a section folded away) are reached by the user's own choices: every other choice of the window
// (another entry of a list, another radio button or page button, a tick, another item of a list) is set
// as a user sets it, the controls it brings into view are swept, and it is set back. A control that no
// choice brings into view is named among the unreached, with why.
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lu::test {
class TScriptedMessageBoxes;
}

namespace lu::app::test {

// What a window shows, by the path of each control (the class and name of it and of its parents, and its
// rank among the controls of the same path).
using TRepickShown = std::map<std::string, std::string>;

// What a control shows, as text (empty for a control that shows no value).
std::string RepickValue(QWidget* w);
// Every control of the root's window below the root (hidden and greyed ones marked so).
TRepickShown RepickShow(QWidget* root);
// The controls whose value differs, one a line (empty when none does).
std::string RepickDifferences(const TRepickShown& before, const TRepickShown& after);
// The lines of a stored text that differ, before and after ("stored was:" / "stored now:" lines).
std::string RepickLineDifferences(const std::string& before, const std::string& after);
// The path of a control below the root, as RepickShow names it.
std::string RepickPath(QWidget* w, QWidget* root);
// The first control of the root's window with that path (in the order of the widget tree), or null.
QWidget* RepickFind(QWidget* root, const std::string& path);

// The choice controls of the root's window below the root, in the order of the widget tree.
std::vector<QWidget*> RepickChoices(QWidget* root);
// Whether the user can reach the control now by clicking tabs only (enabled, hidden only by tab pages).
bool RepickInReach(QWidget* w, QWidget* root);
// Brings the control into view as a user does (the tab of every page that holds it clicked, the scroll
// area scrolled to it); whether the user can then pick it (shown and enabled).
bool RepickReach(QWidget* w, QWidget* root);
// The shown choice of the control picked again as a user does; false when it shows none (a list with no
// entry chosen, a radio button not checked).
bool RepickAgain(QWidget* w);

// A choice set to a value as a user sets it: the entry of a list box, the tick of a box or button (a
// radio or page button ticked is chosen), the item of a list.
struct TRepickChoice {
    std::string Key; // the control's path below the window (RepickPath)
    int Row = -1;
    bool Tick = false;
    std::string Item; // the item's rows from the top, "2/0/"
    std::string Text() const;
};
// Brings the control of the choice to its value as a user does (nothing when it has it already); false
// when the user cannot reach the control or its value.
bool RepickSet(QWidget* root, const TRepickChoice& choice);

// The counts of a sweep and what it found.
struct TRepickSweep {
    int Windows = 0;  // windows, pages and forms swept
    int Controls = 0; // choice controls met
    int Picked = 0;   // choices picked again
    int Openers = 0;  // other choices set (and set back) to reach hidden or greyed controls
    int Moved = 0;    // choices set off their values before the picks (TRepickTarget::Moved)
    std::vector<std::string> Faults;
    // Choice controls that no tab and no choice brought into view in any sweep of their window (by
    // "where: control"), with why; and those of them the target did not leave out with a reason.
    std::map<std::string, std::string> Unreached;
    std::set<std::string> Unexplained;
    // The controls picked again, by "where: control" (a window swept in two states counts once).
    std::set<std::string> Reached;
    // The kinds of window a choice opened, each swept once.
    std::set<std::string> Visited;
};

struct TRepickTarget {
    QWidget* Root = nullptr;
    std::string Where;
    // What the program stores (read before and after each pick; none when empty).
    std::function<std::string()> Stored;
    // How many choices are set one after the other to reach a control (0: only tabs).
    int Depth = 2;
    // Controls to leave out, by object name, each with why (they show in Unreached with it).
    std::map<std::string, std::string> LeftOut;
    // Whether a control belongs to a part of the window swept on its own (neither picked nor set here).
    std::function<bool(QWidget*)> Elsewhere;
    // The program's own periodic work, run before the state is read on each side of a pick (what a window
    // updates once a second is read as the user sees it a second later).
    std::function<void()> Settle;
    // What the user has set before each pick beyond the window's choices (a graph zoomed in, cursors
    // placed): a pick that throws it away shows.
    std::function<void()> Prepare;
    // Controls whose values follow the instrument (not compared), by object name, with why.
    std::map<std::string, std::string> Live;
    // What picking a control again may change by design: by the picked control's object name, the object
    // names of the controls it sets, and why.
    struct TEffect {
        std::set<std::string> Sets;
        std::string Why;
    };
    std::map<std::string, TEffect> Effects;
    // Whether a window a choice opens is swept before it is cancelled (once per kind of window a sweep).
    bool VisitWindows = true;
    // When given, the controls a choice brings into view are set off their values before they are picked
    // again (as RepickMoveEveryChoice sets them), each once: the controls set so far, by path.
    std::set<std::string>* Moved = nullptr;
    // When given, receives the choices that brought controls into view: each as the user's choices one
    // after the other from the window as it opened, each with the value to set it back.
    std::vector<std::vector<std::pair<TRepickChoice, TRepickChoice>>>* Revealing = nullptr;
};

// Sweeps the target: every choice control reachable picked again, the differences and messages of each
// pick among the faults. Windows a pick or a choice opens are cancelled or closed (a window a pick of the
// shown choice opens is a fault unless its entry ends with "...").
void RepickSweepWindow(const TRepickTarget& target, lu::test::TScriptedMessageBoxes& boxes,
                       TRepickSweep& sweep);

// Every choice of the target's window that the user reaches now (by tabs only) set off the value it shows,
// one after the other as a user sets them: the next entry of each list box that opens no window, the first
// unchecked radio or page button of each row, another item of each list, each tick turned over, and each
// number field (number edits, spin boxes) typed over with a value far from the one it shows, within its
// limits. Windows they open are cancelled; controls left out or swept elsewhere stay. The number of choices
// and numbers set. A sweep after it picks each choice again while every other one is off its first value,
// where a pick that puts another choice or a typed number back to its default shows. With `done`, the
// controls it names (by path) stay as they are and those it sets are added to it.
int RepickMoveEveryChoice(const TRepickTarget& target, std::set<std::string>* done = nullptr);

// Every group of choices of the target's menus (its pop-up menus too; a menu with several tickable items,
// or an exclusive group) set off the item it ticks as a user does: the first other item that opens no
// window taken. The number of items taken.
int RepickMoveEveryMenuChoice(const TRepickTarget& target);

// The menus of the target's window (its pop-up menus too), each opened as the user opens it: every
// ticked item of a group of choices (a menu with other tickable items, or an exclusive group) taken again,
// compared as above.
void RepickSweepMenus(const TRepickTarget& target, lu::test::TScriptedMessageBoxes& boxes,
                      TRepickSweep& sweep);

} // namespace lu::app::test
