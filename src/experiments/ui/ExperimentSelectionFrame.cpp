#include "experiments/ui/ExperimentSelectionFrame.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "experiments/DataFileNaming.h"
#include "experiments/LuExperiment.h"
#include "foundation/LuFolders.h"
#include "foundation/LuMessages.h"
#include "platform/Win1252.h"
#include "foundation/ui/WorkProgress.h"
#include "platform/ui/QtFileChooserService.h"
#include "platform/ui/QtText.h"

namespace lu::experiments {

namespace {

// The report view's grid: a line under every row and between the columns.
class TGridLinesDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// Whether every character of the text has a byte in the stored texts' code page.
bool StorableText(const QString& text) {
    for (const char32_t c : text.toUcs4())
        if (platform::UnicodeToWin1252(c) < 0) return false;
    return true;
}

} // namespace

TfExperimentSelectionFrm::TfExperimentSelectionFrm(TExperimentList& experiments,
                                                   instruments::TDeviceSynchroList& synchro,
                                                   std::function<void()> renamed, QWidget* parent)
    : QDialog(parent), Experiments(experiments), Synchro(synchro), Renamed(std::move(renamed)) {
    setObjectName(QStringLiteral("fExperimentSelectionFrm"));
    setWindowTitle(QStringLiteral("Experiment Synchronization"));
    auto* layout = new QVBoxLayout(this);
    auto* dir = new QHBoxLayout;
    // The folder is a path: shown as the file system names it, its bytes kept beside the text shown (a folder
    // whose name is not UTF-8 is taken as it is, never as the text that shows it).
    edDir = new QLineEdit;
    platform::SetFileNameText(edDir, foundation::DataFolder());
    edDir->setObjectName(QStringLiteral("edDir"));
    dir->addWidget(edDir, 1);
    auto* dirButton = new QPushButton(QStringLiteral("..."));
    dirButton->setObjectName(QStringLiteral("btnSelectDir"));
    // Enter in the folder field is the dialog's Run, not this button's chooser over the typed folder.
    dirButton->setAutoDefault(false);
    dir->addWidget(dirButton);
    layout->addLayout(dir);
    ListView1 = new QTreeWidget;
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Experiments Name"), QStringLiteral("Filename Prefix")});
    ListView1->setToolTip(QStringLiteral("Copy experiment name to filename prefix"));
    ListView1->setItemDelegate(new TGridLinesDelegate(ListView1));
    for (const TExperimentSelectionRow& row : InitialSelectionRows(Experiments)) {
        auto* item = new QTreeWidgetItem(
            ListView1, {platform::FromWin1252(row.Name), platform::FromWin1252(row.Prefix)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable |
                       Qt::ItemIsEditable);
        item->setCheckState(0, row.Ticked ? Qt::Checked : Qt::Unchecked);
    }
    // Opens wide enough for both columns: names and prefixes whole, headers included.
    for (int c = 0; c < ListView1->columnCount(); ++c)
        ListView1->resizeColumnToContents(c);
    ListView1->setMinimumWidth(ListView1->header()->length() + 2 * ListView1->frameWidth() +
                               ListView1->verticalScrollBar()->sizeHint().width());
    layout->addWidget(ListView1, 1);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Copy Names"));
    copy->setObjectName(QStringLiteral("btnCopyNames"));
    copy->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("Run      "));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setEnabled(false);
    btnOK->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(copy);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    UpdateRunButton();
    connect(copy, &QPushButton::clicked, this, [this] { btnCopyNamesClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QTreeWidget::itemChanged, this, [this] { UpdateRunButton(); });
    connect(dirButton, &QPushButton::clicked, this, [this] {
        const QString folder =
            QFileDialog::getExistingDirectory(this, QStringLiteral("KXR files Directory Selection"),
                                              platform::DialogPath(platform::FileNameOf(edDir)));
        if (folder.isEmpty()) return;
        const std::string chosen = platform::DialogAnswer(folder);
        platform::SetFileNameText(edDir, chosen);
        foundation::SetDataFolder(chosen + "/");
    });
}

void TfExperimentSelectionFrm::UpdateRunButton() {
    bool any = false;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        any |= ListView1->topLevelItem(i)->checkState(0) == Qt::Checked;
    btnOK->setEnabled(any);
}

void TfExperimentSelectionFrm::btnCopyNamesClick() {
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        ListView1->topLevelItem(i)->setText(1, ListView1->topLevelItem(i)->text(0));
}

void TfExperimentSelectionFrm::btnOKClick() {
    std::vector<TExperimentSelectionRow> rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        // Names and prefixes are stored texts: a letter they cannot hold would become '?' in the experiment
        // and in the name of the file the run writes.
        for (const auto& [column, what] : {std::pair{0, "name"}, std::pair{1, "filename prefix"}})
            if (!StorableText(item->text(column))) {
                foundation::MsgBoxError("Cannot run experiment [" + platform::ToWin1252(item->text(0)) +
                                        "]: its " + what +
                                        " has characters that the data files cannot store !");
                return;
            }
        rows.push_back({platform::ToWin1252(item->text(0)), platform::ToWin1252(item->text(1)),
                        item->checkState(0) == Qt::Checked});
    }
    std::string folder = platform::FileNameOf(edDir);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    bool applied = false;
    {
        foundation::TWorkProgress making(this, QStringLiteral("Making the files of the run..."));
        applied =
            ApplyExperimentSelection(Experiments, rows, folder, Synchro, Renamed,
                                     [&making](int32_t done, int32_t total) { making.Step(done, total); });
    }
    if (applied) {
        // The folder the run writes into is where the next data-file dialog starts.
        if (!folder.empty()) foundation::SetDataFolder(folder);
        accept();
        return;
    }
    // A refusal (shown) leaves the dialog open with what the user ticked, named and typed, to be put
    // right and run again or cancelled; nothing the refused run made stays behind.
    Experiments.DiscardFilesOfRefusedRun();
}

namespace {
class TQtSaveChooser : public ISaveFileChooser {
public:
    std::optional<std::string> ChooseSaveFile(const TSaveFileRequest& request) override {
        // Paths, handed over as the file system names them (the title is a stored text).
        QFileDialog dialog(QApplication::activeWindow(), platform::FromWin1252(request.Title),
                           platform::DialogPath(request.InitialDir));
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The filters were written for a system whose names ignore case: "*.KXR" takes "cell.kxr" too.
        dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
        // The kinds of file the caller writes (a text export is offered text files, not data files).
        const QStringList filters = platform::QtNameFilters(request.Filter);
        dialog.setNameFilters(filters.isEmpty() ? QStringList{QStringLiteral("Ondrix raw files (*.KXR)")}
                                                : filters);
        if (!request.FileName.empty()) dialog.selectFile(platform::FromFileName(request.FileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return platform::DialogAnswer(dialog.selectedFiles().front(), request.FileName);
    }
};
TQtSaveChooser QtSaveChooser;
} // namespace

ISaveFileChooser& QtSaveFileChooser() {
    return QtSaveChooser;
}

bool ExecuteExperimentSelection(TExperimentList& experiments, instruments::TDeviceSynchroList& synchro,
                                const std::function<void()>& renamed) {
    TfExperimentSelectionFrm dialog(experiments, synchro, renamed);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace lu::experiments
