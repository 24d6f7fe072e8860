/*
 * Builds the tax dialog from a rate spin box, an inclusive check box and an OK button. Each time
 * it is shown it loads the values in force, and OK writes them back. With a store, OK goes through
 * ApplyTaxSettings on application settings over that store; without one it only sets the
 * process-wide rate and inclusive flag.
 */
#include "forms/tax_settings_form.h"

#include "app/settings/app_settings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/tax_settings.h"
#include "framework/core/format_settings.h"
#include "framework/store/control_store.h"

namespace ll {

TfrmTAXSettings::TfrmTAXSettings(TControlStore* store, QWidget* parent)
    : QDialog(parent), store_(store) {
  setObjectName(QStringLiteral("frmTAXSettings"));
  setWindowTitle(QStringLiteral("TAX Settings"));
  // Removes the context-help button from the title bar.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  rate_ = new QDoubleSpinBox(this);
  rate_->setObjectName(QStringLiteral("TAX_Rate"));
  rate_->setRange(0, 100);
  rate_->setDecimals(3);
  rate_->setSingleStep(0.5);
  rate_->setSuffix(QStringLiteral(" %"));
  inclusive_ = new QCheckBox(QStringLiteral("TAX Inclusive Prices"), this);
  inclusive_->setObjectName(QStringLiteral("TAX_Inclusive"));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("BitBtn1"));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &TfrmTAXSettings::BitBtn1Click);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("TAX Rate"), rate_);
  form->addRow(QString(), inclusive_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

// Reading the values here rather than in the constructor means each opening shows the current
// ones, also after they changed elsewhere.
void TfrmTAXSettings::showEvent(QShowEvent* event) {
  rate_->setValue(TaxRate());
  inclusive_->setChecked(TaxInclusive());
  QDialog::showEvent(event);
}

void TfrmTAXSettings::BitBtn1Click() {
  TTaxSettings tax{rate_->value(), inclusive_->isChecked()};
  if (store_) {
    TAppSettings settings(*store_);
    ApplyTaxSettings(settings, tax);
  } else {
    SetTaxRate(tax.rate);
    SetTaxInclusive(tax.inclusive);
  }
  // The dialog closes with the Accepted result only after the values were set.
  accept();
}

}  // namespace ll
