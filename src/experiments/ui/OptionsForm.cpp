#include "experiments/ui/OptionsForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "experiments/MainFormLogic.h"
#include "foundation/LuException.h"
#include "foundation/OptionsFile.h"

namespace lu::experiments {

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
    // Whole seconds, as the options keep the time-out: a tenth shown would be rounded away on OK.
    EdtCommTimeOut = new QSpinBox(device);
    EdtCommTimeOut->setObjectName(QStringLiteral("EdtCommTimeOut"));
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
    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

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
    accept();
}

} // namespace lu::experiments
