/*
 * Creates the input widgets of the debt forms and reads them back, so that each form shows and
 * parses dates and numbers the same way. due_date_row hands its two widgets out through the
 * caller's pointers, and due_date_text later reads that same pair. Numbers are restricted while
 * typing by number_field and converted separately by typed_number.
 */
#include "ui/dialogs/debts/debt_dialog_fields.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <vector>

#include "core/number_text.h"
#include "ui/finance/lang_text.h"

namespace varnek::ui::debts {

QString key_text(const config::SafeLangDict& lang, const std::string& key) {
    return QString::fromStdString(finance::tr(lang, key));
}

QDateEdit* date_field(QWidget* parent) {
    auto* field = new QDateEdit(parent);
    field->setCalendarPopup(true);
    field->setDisplayFormat("dd.MM.yyyy");
    return field;
}

QHBoxLayout* due_date_row(QPointer<QCheckBox>& box, QPointer<QDateEdit>& field, const config::SafeLangDict& lang,
                          QWidget* parent) {
    auto* row = new QHBoxLayout;
    box = new QCheckBox(key_text(lang, "due_date"), parent);
    field = date_field(parent);
    // The date is in place before the box is ticked: a form opened on 1 March offers 31 March.
    field->setDate(QDate::currentDate().addDays(30));
    // toggled fires only on a change, so the starting state has to be set by hand to match the
    // unticked box.
    field->setEnabled(false);
    QObject::connect(box.data(), &QCheckBox::toggled, field.data(), &QWidget::setEnabled);
    row->addWidget(box);
    row->addWidget(field, 1);
    return row;
}

QLineEdit* number_field(int decimals, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    // The field owns the validator. Unfinished input such as an empty field can still be read, so
    // callers must handle typed_number returning none.
    auto* validator = new QDoubleValidator(0, 999999999, decimals, field);
    validator->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    field->setValidator(validator);
    return field;
}

std::string date_text(const QDateEdit* field) { return field->date().toString("dd.MM.yyyy").toStdString(); }

std::string due_date_text(const QCheckBox* box, const QDateEdit* field) {
    return box->isChecked() ? date_text(field) : "";
}

void align_labels(std::initializer_list<QFormLayout*> forms) {
    std::vector<QWidget*> labels;
    int width = 0;
    // Finds the widest label first, then applies it: widths of 60, 90 and 75 all become at least
    // 90. Rows that span the form have no label item and are skipped.
    for (QFormLayout* form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
                labels.push_back(item->widget());
                width = std::max(width, item->widget()->sizeHint().width());
            }
    for (QWidget* label : labels) label->setMinimumWidth(width);
}

std::optional<double> typed_number(const QString& text) {
    const std::string typed = text.trimmed().toStdString();
    if (typed.empty()) return std::nullopt;
    return number::cell_number(typed);
}

}  // namespace varnek::ui::debts
