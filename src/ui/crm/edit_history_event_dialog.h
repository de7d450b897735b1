#pragma once
// The correction of one line of a person's account: its day, description,
// amount and currency. The line keeps its time of day, type, person, side
// and main record.

#include <QDateEdit>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>

#include "core/config/language.h"
#include "core/db/record.h"
#include "modules/crm/history_edit.h"

namespace varnek::ui {

class EditHistoryEventDialog : public QDialog {
    Q_OBJECT
public:
    EditHistoryEventDialog(const db::Record& event, const config::SafeLangDict& lang, QWidget* parent = nullptr);

    // The correction as the fields hold it: the picked day at the line's
    // time of day (now, for a line whose date does not read), the trimmed
    // description, the amount (0 when it does not read) and the currency.
    crm::HistoryLineEdit get_data() const;

    QPointer<QDateEdit> date_entry;
    QPointer<QLineEdit> description_entry;
    QPointer<QLineEdit> amount_entry;
    QPointer<QComboBox> currency_combo;
    QPointer<QDialogButtonBox> buttons;

private:
    DateTime base_moment() const;

    db::Record event_;
};

}  // namespace varnek::ui
