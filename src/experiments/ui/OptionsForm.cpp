/*
 * Shows the stored options for editing and writes them back only when OK is pressed. Each show
 * event copies the options into the widgets. After that the widgets hold the edits on their own,
 * so Cancel has nothing to undo. The time-out box turns typed text into whole seconds in two steps
 * that share one parser: validate judges the text during typing, and valueFromText produces the
 * number the dialog later stores.
 */
#include "experiments/ui/OptionsForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "experiments/MainFormLogic.h"
#include "foundation/LuException.h"
#include "foundation/OptionsFile.h"

namespace lu::experiments {

namespace {
// Whole seconds, as the options keep the time-out; a decimal typed ("7.6" or "7,6") is taken and rounded
// to the nearest second rather than read without its separator.
class TSecondsBox final : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Text outside the range counts as Intermediate, not Invalid, so that typing can go on through
    // it. The range is tested after rounding: "0.5" gives 1 and is accepted, "100.4" gives 100 and
    // is accepted, but "100.5" gives 101 and stays Intermediate.
    QValidator::State validate(QString& text, int& /*pos*/) const override {
        const QString t = text.trimmed();
        if (t.isEmpty()) return QValidator::Intermediate;
        bool ok = false;
        const double seconds = Seconds(t, ok);
        if (!ok) {
            // A separator just typed waits for its digits.
            if ((t.endsWith(QLatin1Char('.')) || t.endsWith(QLatin1Char(','))) && t.size() > 1) {
                Seconds(t.left(t.size() - 1), ok);
                if (ok) return QValidator::Intermediate;
            }
            return QValidator::Invalid;
        }
        if (seconds < 0) return QValidator::Invalid;
        const long long whole = std::llround(seconds);
        return whole >= minimum() && whole <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
    }
    // Intermediate text can end up here too, so the result is clamped: "0.4" rounds to 0 and
    // becomes 1, "250" becomes 100. Text that is no number, an empty one included, keeps the
    // present value.
    int valueFromText(const QString& text) const override {
        bool ok = false;
        const double seconds = Seconds(text.trimmed(), ok);
        return ok ? static_cast<int>(std::clamp<long long>(std::llround(seconds), minimum(), maximum()))
                  : value();
    }

private:
    static double Seconds(QString text, bool& ok) {
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        for (const QChar c : text)
            if (!c.isDigit() && c != QLatin1Char('.')) {
                ok = false;
                return 0;
            }
        return QLocale::c().toDouble(text, &ok);
    }
};
} // namespace

TfOptionsFrm::TfOptionsFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fOptionsFrm"));
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    // One page, "General", holding both groups.
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* general = new QWidget(pages);
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto* generalLayout = new QVBoxLayout(general);
    pages->addTab(general, QStringLiteral("General"));
    layout->addWidget(pages);
    auto* device = new QGroupBox(QStringLiteral(" Device "), general);
    auto* dl = new QVBoxLayout(device);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Device communication time-out :"), device));
    EdtCommTimeOut = new TSecondsBox(device);
    EdtCommTimeOut->setObjectName(QStringLiteral("EdtCommTimeOut"));
    // The limits that validate and valueFromText read back through minimum() and maximum().
    EdtCommTimeOut->setRange(1, 100);
    row->addWidget(EdtCommTimeOut);
    row->addWidget(new QLabel(QStringLiteral("sec"), device));
    dl->addLayout(row);
    ckbAutoReconnect = new QCheckBox(QStringLiteral("Automatic reconnection at startup"), device);
    ckbAutoReconnect->setObjectName(QStringLiteral("ckbAutoReconnect"));
    dl->addWidget(ckbAutoReconnect);
    generalLayout->addWidget(device);
    auto* interface = new QGroupBox(QStringLiteral(" Interface "), general);
    auto* il = new QVBoxLayout(interface);
    ckbBrowser = new QCheckBox(QStringLiteral("Advanced interface"), interface);
    ckbBrowser->setObjectName(QStringLiteral("ckbBrowser"));
    il->addWidget(ckbBrowser);
    generalLayout->addWidget(interface);
    generalLayout->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK goes through btnOKClick, which stores the values before it closes the window; Cancel
    // closes it directly.
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Filling on show rather than in the constructor lets one dialog be opened repeatedly without
// bringing back cancelled edits. Without options the widgets keep what they hold.
void TfOptionsFrm::showEvent(QShowEvent* event) {
    foundation::GuardedVoid("TfOptionsFrm", "FormShow", {}, [&] {
        const auto* options = foundation::GetIniOptions();
        if (!options) return;
        ckbAutoReconnect->setChecked(options->AutoReconnect);
        EdtCommTimeOut->setValue(options->CommTimeout);
        ckbBrowser->setChecked(options->Browser);
    });
    QDialog::showEvent(event);
}

void TfOptionsFrm::btnOKClick() {
    foundation::GuardedVoid("TfOptionsFrm", "btnOKClick", {}, [&] {
        auto* options = foundation::GetIniOptions();
        if (!options) return;
        options->AutoReconnect = ckbAutoReconnect->isChecked();
        options->CommTimeout = OptionsTimeout(EdtCommTimeOut->value());
        options->Browser = ckbBrowser->isChecked();
    });
    // Outside the guarded block on purpose: the early return for missing options leaves only the
    // lambda, so the window still closes.
    accept();
}

} // namespace lu::experiments
