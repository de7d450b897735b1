#pragma once
// The pieces the two debt dialogs share: their date fields, the due date
// switched on by a check box, the English-locale number validators and the
// reading of a typed number.

#include <QPointer>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

#include "core/config/language.h"

class QCheckBox;
class QFormLayout;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace varnek::ui::debts {

// A language text by key alone (the key itself when the table lacks it).
QString key_text(const config::SafeLangDict& lang, const std::string& key);

// A date field with a calendar pop-up, shown as "dd.MM.yyyy".
QDateEdit* date_field(QWidget* parent);

// The due-date row: the box (unticked) beside the field, which is enabled
// exactly while the box is ticked and offers today + 30 days.
QHBoxLayout* due_date_row(QPointer<QCheckBox>& box, QPointer<QDateEdit>& field, const config::SafeLangDict& lang,
                          QWidget* parent);

// A line edit for numbers from 0 to 999999999 with `decimals` places, the
// decimal mark ".".
QLineEdit* number_field(int decimals, QWidget* parent);

// The date of a field as "dd.MM.yyyy"; the due date "" while its box is off.
std::string date_text(const QDateEdit* field);
std::string due_date_text(const QCheckBox* box, const QDateEdit* field);

// Gives the labels of forms nested in one another one width, so that their
// fields start in one column.
void align_labels(std::initializer_list<QFormLayout*> forms);

// A typed number with every "," read as the decimal point; none for an
// empty text or anything else that does not read.
std::optional<double> typed_number(const QString& text);

}  // namespace varnek::ui::debts
