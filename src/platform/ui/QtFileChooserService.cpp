#include "platform/ui/QtFileChooserService.h"

#include "platform/ui/QtText.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QShowEvent>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace lu::platform {
namespace {

// "*.KXR;*.kxs" -> "*.KXR *.kxs"; "*.*" means every file, which on this system is "*".
QString QtPatterns(const QString& patterns) {
    QStringList out;
    for (const QString& p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (t.isEmpty()) continue;
        out << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    return out.isEmpty() ? QStringLiteral("*") : out.join(QLatin1Char(' '));
}

} // namespace

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = FromWin1252(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty() && parts[i + 1].trimmed().isEmpty()) continue;
        // The description usually repeats its patterns in parentheses; Qt reads the patterns from
        // there, so the given ones replace them. Parentheses that hold no pattern (the columns the
        // files hold: "CV (Ewe/V, I/A)") stay.
        if (description.endsWith(QLatin1Char(')'))) {
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0 && description.indexOf(QLatin1Char('*'), open) >= 0)
                description = description.left(open).trimmed();
        }
        filters << description + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + QLatin1Char(')');
    }
    return filters;
}

namespace {

// Whether Qt's dialog can name the path: it lists a folder only through names that are UTF-8, and opens no
// folder whose path holds other bytes.
bool QtNames(const std::string& path) {
    return QByteArrayView(path).isValidUtf8();
}

// Qt's open dialog, with the files it cannot show offered beneath its own view: in the folder it shows,
// those whose names are not UTF-8 (copied from a disk of another code page); in a folder whose own path is
// not UTF-8 (the start folder, which the dialog cannot open), every file. Each is listed as the program
// shows a name (a byte of no character marked "\xE9") and keeps its bytes; picked and opened (or
// double-clicked), it is the answer, as the file system names it.
class TOpenDialog final : public QFileDialog {
public:
    TOpenDialog(QWidget* parent, const QString& title, const std::string& folder)
        : QFileDialog(parent, title, DialogPath(folder)) {
        setOption(QFileDialog::DontUseNativeDialog);
        Caption = new QLabel(this);
        Caption->setObjectName(QStringLiteral("lblHiddenNames"));
        Caption->setTextFormat(Qt::PlainText);
        Hidden = new QListWidget(this);
        Hidden->setObjectName(QStringLiteral("lstHiddenNames"));
        Hidden->setMaximumHeight(Hidden->fontMetrics().lineSpacing() * 6);
        Caption->hide();
        Hidden->hide();
        PlaceHidden();
        connect(Hidden, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
        // A file picked in the dialog's own view, or a name typed, takes the place of one picked below.
        connect(this, &QFileDialog::currentChanged, Hidden, &QListWidget::clearSelection);
        if (auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(typed, &QLineEdit::textEdited, Hidden, &QListWidget::clearSelection);
        connect(this, &QFileDialog::directoryEntered, this,
                [this](const QString& entered) { ShowHidden(QFile::encodeName(entered).toStdString()); });
        connect(this, &QFileDialog::filterSelected, this, [this] { ShowHidden(Folder); });
        ShowHidden(folder);
    }
    void setFileMode(FileMode mode) {
        QFileDialog::setFileMode(mode);
        Hidden->setSelectionMode(mode == ExistingFiles ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
    }
    // The files picked among those the dialog cannot show, as the file system names them.
    std::vector<std::string> Picked;

protected:
    void showEvent(QShowEvent* event) override {
        PlaceHidden();
        ShowHidden(Folder); // with the filter selected by now
        QFileDialog::showEvent(event);
    }
    void accept() override {
        Picked.clear();
        for (const QListWidgetItem* item : Hidden->selectedItems())
            Picked.push_back(item->data(Qt::UserRole).toByteArray().toStdString());
        if (Picked.empty())
            QFileDialog::accept();
        else
            QDialog::accept();
    }

private:
    // The list goes beneath the dialog's own rows, once the dialog has made them.
    void PlaceHidden() {
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (Placed || !grid) return;
        Placed = true;
        const int row = grid->rowCount();
        grid->addWidget(Caption, row, 0, 1, grid->columnCount());
        grid->addWidget(Hidden, row + 1, 0, 1, grid->columnCount());
        ShowHidden(Folder);
    }
    void ShowHidden(const std::string& folder) {
        Folder = folder;
        Hidden->clear();
        std::error_code error;
        if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
            Caption->hide();
            Hidden->hide();
            return;
        }
        // The patterns of the filter selected, compared without regard to case.
        std::vector<QRegularExpression> patterns;
        const QString filter = selectedNameFilter();
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        for (const QString& p : filter.mid(open + 1)
                                    .chopped(open >= 0 && filter.endsWith(QLatin1Char(')')))
                                    .split(QLatin1Char(' '), Qt::SkipEmptyParts))
            patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(p),
                                  QRegularExpression::CaseInsensitiveOption);
        const bool everyFile = !QtNames(folder);
        std::vector<std::string> names;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code kind;
            if ((!everyFile && QtNames(name)) || !it->is_regular_file(kind)) continue;
            const QString shown = FromFileName(name);
            if (!patterns.empty() && std::none_of(patterns.begin(), patterns.end(),
                                                  [&](const auto& p) { return p.match(shown).hasMatch(); }))
                continue;
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        std::string slashed = folder;
        if (slashed.back() != '/') slashed += '/';
        for (const std::string& name : names) {
            auto* item = new QListWidgetItem(FromFileName(name), Hidden);
            item->setData(Qt::UserRole, QByteArray::fromStdString(slashed + name));
            item->setToolTip(FromFileName(slashed + name));
        }
        Caption->setText(everyFile ? QStringLiteral("Files of ") + FromFileName(folder) +
                                         QStringLiteral(" (a folder whose name this dialog cannot open):")
                                   : QStringLiteral("Files whose names this dialog cannot show "
                                                    "(bytes of no character marked \\xNN):"));
        Caption->setVisible(Placed && !names.empty());
        Hidden->setVisible(Placed && !names.empty());
    }
    bool Placed = false;
    QLabel* Caption = nullptr;
    QListWidget* Hidden = nullptr;
    std::string Folder;
};

// Shows the open dialog of the request; the chosen paths that pass the request's checks, and the
// 1-based filter the user left selected (the requested one when cancelled).
TOpenFilesAnswer RunOpenDialog(const TOpenFileRequest& request, bool severalFiles) {
    TOpenFilesAnswer answer;
    answer.FilterIndex = request.FilterIndex;
    TOpenDialog dialog(QApplication::activeWindow(), FromWin1252(request.Title), request.InitialDir);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    // Qt's own dialog looks the same everywhere and can be filled and accepted from code.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(!request.FileMustExist ? QFileDialog::AnyFile
                       : severalFiles         ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    dialog.setSizeGripEnabled(true);
    // The filters were written for a system whose names ignore case: "*.TXT" takes "data.txt" too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    const QStringList filters = QtNameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.FilterIndex - 1]);
    }
    if (!request.FileName.empty()) dialog.selectFile(FromFileName(request.FileName));
    if (dialog.exec() != QDialog::Accepted) return answer;
    if (!dialog.Picked.empty()) {
        answer.Files = dialog.Picked;
        if (!severalFiles) answer.Files.resize(1);
    }
    for (const QString& chosen : dialog.Picked.empty() ? dialog.selectedFiles() : QStringList()) {
        const std::string file = DialogAnswer(chosen, request.FileName);
        if (request.PathMustExist &&
            !std::filesystem::is_directory(std::filesystem::path(file).parent_path()))
            continue;
        answer.Files.push_back(file);
    }
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0) answer.FilterIndex = static_cast<int>(filter) + 1;
    return answer;
}

} // namespace

std::optional<std::string> TQtFileChooserService::ChooseOpenFile(const TOpenFileRequest& request) {
    TOpenFilesAnswer answer = RunOpenDialog(request, false);
    if (answer.Files.empty()) return std::nullopt;
    return answer.Files.front();
}

TOpenFilesAnswer TQtFileChooserService::ChooseOpenFiles(const TOpenFileRequest& request) {
    return RunOpenDialog(request, request.AllowMultiSelect);
}

} // namespace lu::platform
