/*
 * Builds the two check-list dialogs: one offers a file's measured frequencies, the other the
 * element numbers of a stack file. Both take their list, "all" box and buttons from BuildDialog.
 * The caller fills a dialog first, which also ticks the current choice, and reads the ticked rows
 * afterwards. The frequency dialog keeps the numbers in Values, where index i belongs to row i, so
 * the rounded text of a row is never read back. The element dialog has no such copy and parses the
 * item text.
 */
#include "graphs/windows/ui/SelectionDialogs.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "datafiles/VarAvailability.h"
#include "foundation/LuDurations.h"
#include "foundation/LuUnitTexts.h"
#include "platform/ui/QtText.h"

namespace lu::graphs {

namespace {

// A check list in two columns of half its width each, items running down the first column, then the
// second; further columns are reached by the horizontal scroll bar. It is at least wide enough for two
// columns of its longest item.
class TTwoColumnList final : public QListWidget {
public:
    explicit TTwoColumnList(QWidget* parent) : QListWidget(parent) {
        // Columns come from the top-to-bottom flow together with wrapping: a full column continues
        // in the next one. Adjust lays the items out again at each resize.
        setFlow(QListView::TopToBottom);
        setWrapping(true);
        setResizeMode(QListView::Adjust);
        setUniformItemSizes(true);
    }
    QSize minimumSizeHint() const override {
        QSize size = QListWidget::minimumSizeHint();
        size.setWidth(std::max(size.width(), 2 * WidestItem() + 2 * frameWidth()));
        return size;
    }
    QSize sizeHint() const override {
        QSize size = QListWidget::sizeHint();
        size.setWidth(std::max(size.width(), minimumSizeHint().width()));
        return size;
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        FitColumns();
    }
    // A new item may be the longest so far, which changes minimumSizeHint, so updateGeometry makes
    // the layout ask for the hints again.
    void rowsInserted(const QModelIndex& parent, int start, int end) override {
        QListWidget::rowsInserted(parent, start, end);
        FitColumns();
        updateGeometry();
    }

private:
    // The room of the longest item: its check box, the gap and its text.
    int WidestItem() const {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fontMetrics().horizontalAdvance(item(i)->text()));
        // The check box and margin sizes belong to the current style, so they are asked for at
        // each call and not stored.
        const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
        return widest + check + 3 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    }
    // Sets the grid cell to half the visible width: a viewport of 301 pixels gives cells of 150,
    // so two columns fit. An empty list has no row to measure and takes its height from the font.
    // Both sizes are kept at 1 or more, because Qt switches the grid off for an empty size.
    void FitColumns() {
        const int row = count() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 4;
        setGridSize(QSize(std::max(1, viewport()->width() / 2), std::max(1, row)));
    }
};

// The list, the "all" box and the two buttons, laid out as both dialogs have them.
void BuildDialog(QDialog* dialog, QListWidget*& list, const char* listName, QCheckBox*& all,
                 const char* allName, const char* allCaption, QPushButton*& ok, QPushButton*& cancel) {
    // The dialog is the parent of each widget made here and deletes them with itself; the pointers
    // given back are for access only.
    auto* layout = new QVBoxLayout(dialog);
    list = new TTwoColumnList(dialog);
    list->setObjectName(listName);
    layout->addWidget(list);
    all = new QCheckBox(QString::fromLatin1(allCaption), dialog);
    all->setObjectName(allName);
    layout->addWidget(all);
    auto* buttons = new QHBoxLayout;
    ok = new QPushButton("&OK", dialog);
    ok->setObjectName("bOK");
    ok->setDefault(true);
    cancel = new QPushButton("&Cancel", dialog);
    cancel->setObjectName("bCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// The item adds itself to the list through its constructor. Its check state has to be set once,
// even to unchecked, or no box is drawn.
void AddCheckItem(QListWidget* list, const QString& text) {
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

void CheckAll(QListWidget* list, bool on) {
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

TSelFreqWin::TSelFreqWin(QWidget* parent) : QDialog(parent) {
    setObjectName("SelFreqWin");
    setWindowTitle("Frequencies");
    BuildDialog(this, cbFrequencies, "cbFrequencies", cbAllFreq, "cbAllFreq", "All frequencies", bOK,
                bCancel);
    // Connected to clicked and not to toggled, so only a user's click changes the rows; setting
    // the box from code would leave them alone.
    connect(cbAllFreq, &QCheckBox::clicked, this, [this] { cbAllFreqClick(); });
}

void TSelFreqWin::LoadFile(const foundation::TFileVarRec& vars, const foundation::TDataFileRec& file,
                           const std::vector<float>& selected) {
    // GetFileFrequencies is given copies, so the caller's constant records are not passed on.
    foundation::TFileVarRec header = vars;
    foundation::TDataFileRec record = file;
    foundation::TSingleList frequencies;
    datafiles::GetFileFrequencies(header, record, frequencies);
    SetFrequencies(frequencies.Items());
    CheckFrequencies(selected);
}

void TSelFreqWin::SetFrequencies(const std::vector<float>& frequencies) {
    cbFrequencies->clear();
    Values.clear();
    std::set<float> listed; // the values listed so far (a not-a-number value equals none)
    for (float f : frequencies) {
        // A not-a-number value stays out of the set, whose ordering it would break, so each one
        // gets its own row. Value and row are added together to keep their indexes equal.
        if (!std::isnan(f) && !listed.insert(f).second) continue;
        Values.push_back(f);
        AddCheckItem(cbFrequencies, platform::FromWin1252(foundation::FrequencyToText(f)));
    }
}

void TSelFreqWin::CheckFrequencies(const std::vector<float>& frequencies) {
    CheckAll(cbFrequencies, false);
    // The listed values in order of size, each with its place: the first item within a part per thousand
    // of a value is found among the few around it (a value that is not positive matches only itself).
    std::vector<std::pair<float, size_t>> bySize;
    // Not-a-number values are left out because they have no place in a sort order; their rows stay
    // unchecked.
    for (size_t i = 0; i < Values.size(); ++i)
        if (!std::isnan(Values[i])) bySize.emplace_back(Values[i], i);
    std::sort(bySize.begin(), bySize.end());
    for (float f : frequencies) {
        if (std::isnan(f)) continue;
        // The search range is a little wider than the tolerance, and SameSinglePerMil makes the
        // decision. For 1000 it runs from about 998.9 to 1001.1.
        const double lowest = f > 0 ? static_cast<double>(f) / 1.0011 : f;
        const double highest = f > 0 ? static_cast<double>(f) * 1.0011 : f;
        // Values.size() stands for "none found". Among several matches the lowest row wins, not
        // the nearest value: with rows 1000.5 and 1000, a wanted 1000 checks the first row if both
        // pass the test.
        size_t first = Values.size();
        for (auto it = std::lower_bound(bySize.begin(), bySize.end(),
                                        std::pair<float, size_t>(static_cast<float>(lowest), 0));
             it != bySize.end() && it->first <= highest; ++it)
            if (it->second < first && foundation::SameSinglePerMil(it->first, f)) first = it->second;
        if (first < Values.size()) cbFrequencies->item(static_cast<int>(first))->setCheckState(Qt::Checked);
    }
}

void TSelFreqWin::GetCheckedFrequencies(foundation::TSingleList& frequencies) const {
    frequencies.Clear();
    std::set<float> added;
    for (int i = 0; i < cbFrequencies->count() && i < static_cast<int>(Values.size()); ++i)
        if (cbFrequencies->item(i)->checkState() == Qt::Checked && Values[static_cast<size_t>(i)] > 0 &&
            added.insert(Values[static_cast<size_t>(i)]).second)
            frequencies.Add(Values[static_cast<size_t>(i)]);
}

void TSelFreqWin::cbAllFreqClick() {
    CheckAll(cbFrequencies, cbAllFreq->isChecked());
}

TSelStackEltsWin::TSelStackEltsWin(QWidget* parent) : QDialog(parent) {
    setObjectName("SelStackEltsWin");
    setWindowTitle("Stack Elements");
    BuildDialog(this, clStackElts, "clStackElts", cbAllElements, "cbAllElements", "All Elements", bOK,
                bCancel);
    connect(cbAllElements, &QCheckBox::clicked, this, [this] { cbAllElementsClick(); });
}

void TSelStackEltsWin::Fill(const datafiles::TFileVarRec& vars, const TIntList& x, const TIntList& y1,
                            const TIntList& y2) {
    clStackElts->clear();
    // The rows must exist before the second loop looks them up by text. An element that the
    // variable lists use but the file does not record finds no row and is passed over.
    for (int e : StackElementsOfFile(vars))
        AddCheckItem(clStackElts, QString::number(e));
    for (int e : StackElementsOfLists({&x, &y1, &y2})) {
        const auto found = clStackElts->findItems(QString::number(e), Qt::MatchExactly);
        if (!found.isEmpty()) found.first()->setCheckState(Qt::Checked);
    }
}

std::vector<int> TSelStackEltsWin::CheckedElements() const {
    std::vector<int> elements;
    for (int i = 0; i < clStackElts->count(); ++i) {
        const QListWidgetItem* item = clStackElts->item(i);
        if (item->checkState() != Qt::Checked) continue;
        bool ok = false;
        const int e = item->text().toInt(&ok);
        // The range is tested as well as the conversion, so a text of "0" or "31" is left out just
        // like one that is no number.
        if (ok && e >= 1 && e <= 30) elements.push_back(e);
    }
    return elements;
}

void TSelStackEltsWin::cbAllElementsClick() {
    CheckAll(clStackElts, cbAllElements->isChecked());
}

} // namespace lu::graphs
