#include "platform/ui/QtFileChooserService.h"

#include "platform/ui/QtText.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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
        // there, so the given ones replace them.
        if (description.endsWith(QLatin1Char(')'))) {
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0) description = description.left(open).trimmed();
        }
        filters << description + QStringLiteral(" (") + QtPatterns(parts[i + 1]) + QLatin1Char(')');
    }
    return filters;
}

namespace {

// Shows the open dialog of the request; the chosen paths that pass the request's checks, and the
// 1-based filter the user left selected (the requested one when cancelled).
TOpenFilesAnswer RunOpenDialog(const TOpenFileRequest& request, bool severalFiles) {
    TOpenFilesAnswer answer;
    answer.FilterIndex = request.FilterIndex;
    QFileDialog dialog(QApplication::activeWindow(), FromWin1252(request.Title),
                       QFile::decodeName(QByteArray::fromStdString(request.InitialDir)));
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
    if (!request.FileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.FileName)));
    if (dialog.exec() != QDialog::Accepted) return answer;
    for (const QString& chosen : dialog.selectedFiles()) {
        if (request.PathMustExist && !QFileInfo(chosen).absoluteDir().exists()) continue;
        answer.Files.push_back(QFile::encodeName(chosen).toStdString());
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
