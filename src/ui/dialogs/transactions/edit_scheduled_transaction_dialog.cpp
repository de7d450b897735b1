/*
 * Shows one planned income or expense in a form and returns the edited values as a map. The
 * constructor fills the widgets from the given transaction, and get_data later reads them back;
 * nothing is stored here, so saving is left to the caller. Each account entry carries its kind and
 * id as a pair, and that pair, not the visible label, ties the selection to the plan's target.
 */
#include "ui/dialogs/transactions/edit_scheduled_transaction_dialog.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "core/config/constants.h"
#include "core/number_text.h"
#include "core/text.h"
#include "ui/dialogs/transactions/edit_transaction_dialog.h"

namespace varnek::ui {

namespace {

// Used for showing, parsing and returning the due date alike, so a change here also alters the
// text get_data hands back.
constexpr const char* kDateForm = "dd.MM.yyyy";

QString key_text(const config::SafeLangDict& lang, const std::string& key) {
    return QString::fromStdString(lang[key].to_text());
}

QString label(const config::SafeLangDict& lang, const std::string& key) { return key_text(lang, key) + ":"; }

}  // namespace

EditScheduledTransactionDialog::EditScheduledTransactionDialog(const Map& transaction,
                                                               const config::SafeLangDict& texts,
                                                               const std::vector<ScheduledAccountChoice>& accounts,
                                                               QWidget* parent)
    : QDialog(parent), lang(texts) {
    setWindowTitle(key_text(lang, "edit_scheduled_transaction"));
    auto* form = new QFormLayout(this);

    st_due_date = new QDateEdit;
    st_due_date->setCalendarPopup(true);
    st_due_date->setDisplayFormat(kDateForm);
    const QDate due = QDate::fromString(QString::fromStdString(display_date_text(transaction.get("due_date"))),
                                        kDateForm);
    // A due date that does not parse leaves the widget on its own starting date.
    if (due.isValid()) st_due_date->setDate(due);

    st_type_combo = new QComboBox;
    st_type_combo->addItem(key_text(lang, "income"));
    st_type_combo->addItem(key_text(lang, "expense"));
    // Index 0 is income because it was added first, so the order of the two lines above matters.
    // Any stored text other than "Income" selects expense.
    st_type_combo->setCurrentIndex(transaction.get("transaction_type").to_text() == "Income" ? 0 : 1);

    st_amount_entry = new QLineEdit(two_decimals(transaction.get("amount")));
    st_currency_combo = new QComboBox;
    for (const std::string& code : config::SUPPORTED_CURRENCIES()) st_currency_combo->addItem(QString::fromStdString(code));
    const int currency = st_currency_combo->findText(QString::fromStdString(transaction.get("currency").to_text()),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A currency that is not offered gives -1, and the first one then stays selected.
    if (currency >= 0) st_currency_combo->setCurrentIndex(currency);
    st_description_entry = new QLineEdit(QString::fromStdString(transaction.get("description").to_text()));

    st_target_account_combo = new QComboBox;
    for (const ScheduledAccountChoice& a : accounts)
        st_target_account_combo->addItem(QString::fromStdString(a.label),
                                         QStringList{QString::fromStdString(a.kind), QString::fromStdString(a.id)});
    // The first offered account that is the plan's target becomes current;
    // none such leaves the first account current.
    const std::string target = transaction.get("target").to_text();
    for (const ScheduledAccountChoice& a : accounts) {
        // The plan stores only the id, so accounts are matched on it alone. If two kinds share an
        // id, the one offered first is taken.
        if (target.empty() || a.id != target) continue;
        // The lookup uses the whole pair, as stored in the item data above.
        const int at = st_target_account_combo->findData(
            QStringList{QString::fromStdString(a.kind), QString::fromStdString(a.id)});
        if (at >= 0) st_target_account_combo->setCurrentIndex(at);
        break;
    }
    buttons = ok_cancel_buttons(*this);

    form->addRow(label(lang, "due_date"), st_due_date);
    form->addRow(label(lang, "transaction_type"), st_type_combo);
    auto* amount_row = new QHBoxLayout;
    amount_row->addWidget(st_amount_entry);
    amount_row->addWidget(st_currency_combo);
    form->addRow(label(lang, "amount"), amount_row);
    form->addRow(label(lang, "description"), st_description_entry);
    form->addRow(label(lang, "source_account"), st_target_account_combo);
    form->addRow(buttons);
}

// Returns no value when the amount does not read or no account with a full pair is selected. It
// shows no message itself.
std::optional<Map> EditScheduledTransactionDialog::get_data() const {
    const auto amount =
        number::typed_point(text::replace_all(st_amount_entry->text().toStdString(), ",", "."));
    if (!amount) return std::nullopt;
    if (st_target_account_combo->currentIndex() < 0) return std::nullopt;
    const QStringList account = st_target_account_combo->currentData().toStringList();
    // Guards the access to account[1] below, the id that is returned as the target.
    if (account.size() < 2) return std::nullopt;
    // The combo shows translated words, so the choice is recognised by the same translation, while
    // the map gets the fixed words "Income" or "Expense" that the constructor compares with.
    const bool income = st_type_combo->currentText() == key_text(lang, "income");
    return Map{{"due_date", st_due_date->date().toString(kDateForm).toStdString()},
               {"transaction_type", income ? "Income" : "Expense"},
               {"amount", *amount},
               {"currency", st_currency_combo->currentText().toStdString()},
               {"description", text::strip(st_description_entry->text().toStdString())},
               {"target", account[1].toStdString()}};
}

}  // namespace varnek::ui
