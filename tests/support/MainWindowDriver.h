#pragma once
// What the main-window tests do as a user would: answer the data-file name dialog, type a duration,
// let the event loop run while the recording thread writes. Header only: the test programs that drive
// the main window link the libraries it names.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editors/ui/TimeEditCombo.h"
#include "experiments/DataFileNaming.h"
#include "experiments/Services.h"
#include "foundation/ui/NumEdit.h"

namespace lu::test {

// The save dialog of the data-file name, answering with one path while alive (the bound dialog comes
// back afterwards).
class TOneSaveAnswer final : public experiments::ISaveFileChooser {
public:
    explicit TOneSaveAnswer(std::string path) : Path(std::move(path)) {
        Previous = experiments::ExperimentsServices().SaveFileChooser.Get();
        experiments::ExperimentsServices().SaveFileChooser.Bind(this);
    }
    ~TOneSaveAnswer() override { experiments::ExperimentsServices().SaveFileChooser.Bind(Previous); }
    std::optional<std::string> ChooseSaveFile(const experiments::TSaveFileRequest&) override { return Path; }

private:
    std::string Path;
    experiments::ISaveFileChooser* Previous = nullptr;
};

// The top-level windows, each behind a guard: closing one and letting the events run may delete others
// (the list of a choice is a window of its own), so a loop that closes them looks through the guards.
inline std::vector<QPointer<QWidget>> TopLevelWindows() {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows.emplace_back(w);
    return windows;
}

// Runs the event loop for a while (the recording thread writes meanwhile).
inline void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs the event loop until the condition holds or the time is over; whether it holds. A costly condition
// (one that reads a file the run is writing) is asked again only after ten times what it took, so that the
// test does not take the processor from the program it waits for.
inline bool PumpUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QElapsedTimer asked;
        asked.start();
        if (condition()) return true;
        const qint64 cost = asked.elapsed();
        if (clock.elapsed() >= ms) return condition();
        QElapsedTimer waited;
        waited.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        } while (waited.elapsed() < 10 * cost && clock.elapsed() < ms);
    }
}

// Picks a unit in a duration edit as the user does and types a value into its box.
inline void TypeDuration(editors::TTimeEditCombo& duration, const char* unit, const char* typed) {
    QComboBox* list = duration.UnitList();
    const int index = list->findText(QString::fromLatin1(unit));
    ASSERT_GE(index, 0) << unit;
    list->setCurrentIndex(index);
    emit list->activated(index);
    foundation::TNumEdit* edit = duration.NumEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_GT(edit->width(), 0) << unit;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    ASSERT_NE(edit->Editor(), nullptr);
    edit->Editor()->selectAll();
    QTest::keyClicks(edit->Editor(), typed);
    QTest::keyClick(edit->Editor(), Qt::Key_Return);
}

} // namespace lu::test
