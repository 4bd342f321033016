#pragma once
// The two small choices of the file selection window: which measured frequencies of an impedance
// file it shows ("Frequencies"), and which stack elements of a stack file ("Stack Elements").
// Created for one use, shown modally, read by their caller when they close with OK.
#include <vector>

#include <QDialog>

#include "fileio/DataRecords.h"
#include "foundation/GlobalTables.h"
#include "foundation/SingleList.h"
#include "graphs/windows/IntList.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace lu::graphs {

class TSelFreqWin : public QDialog {
    Q_OBJECT
public:
    explicit TSelFreqWin(QWidget* parent = nullptr);

    // Lists the file's distinct frequencies and checks those of `selected` (within one part per
    // thousand; the others are ignored).
    void LoadFile(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                  const std::vector<float>& selected);
    // Lists the given frequencies (each once), one item each.
    void SetFrequencies(const std::vector<float>& frequencies);
    // Checks the items of the given frequencies (within one part per thousand); others are ignored.
    void CheckFrequencies(const std::vector<float>& frequencies);
    // The checked frequencies above 0, in list order, each once.
    void GetCheckedFrequencies(foundation::TSingleList& frequencies) const;
    const std::vector<float>& FreqValues() const { return Values; }
    void cbAllFreqClick();

    QListWidget* cbFrequencies = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;
    QCheckBox* cbAllFreq = nullptr;

private:
    std::vector<float> Values;
};

class TSelStackEltsWin : public QDialog {
    Q_OBJECT
public:
    explicit TSelStackEltsWin(QWidget* parent = nullptr);

    // One item per element the file records (increasing order); the elements of the slot's three
    // variable lists are checked.
    void Fill(const datafiles::TFileVarRec& vars, const TIntList& x, const TIntList& y1, const TIntList& y2);
    // The checked elements (items whose text is no element number 1..30 are ignored).
    std::vector<int> CheckedElements() const;
    void cbAllElementsClick();

    QListWidget* clStackElts = nullptr;
    QCheckBox* cbAllElements = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;
};

} // namespace lu::graphs
