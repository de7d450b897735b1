// Account transaction lists and per-currency totals of the cash and card
// pages.

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QTableWidget>
#include <algorithm>

#include "core/config/formats.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/finance/account_kind.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"

namespace varnek::finance {

namespace {

// The format is set outright because the captions carry bold tags.
QLabel* rich_label(const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::RichText);
    return label;
}

// One form row per currency in code order, or the single zero row.
QWidget* build_summary(const cash::Balances& balances, const config::SafeLangDict& lang) {
    // Made without a parent: put_summary_in_place takes it over and either places it or deletes
    // it.
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    const std::string net = tr(lang, "net");
    // A copy, since the balances are const and sorting works in place.
    auto entries = balances.entries;
    std::sort(entries.begin(), entries.end());
    if (entries.empty()) form->addRow(rich_label("<b>" + net + ":</b>"), new QLabel("0.00"));
    for (const auto& [code, value] : entries)
        form->addRow(rich_label("<b>" + code + " " + net + ":</b>"),
                     new QLabel(QString::fromStdString(config::format_number(value))));
    return widget;
}

// The new summary takes the old one's place in its layout; the old one goes.
void put_summary_in_place(ui::Shell& app, const std::string& attr, QWidget* fresh) {
    // Without an old summary there is no place for the new one, so it is deleted and the caller
    // must not use it afterwards.
    QWidget* old = app.widget(attr);
    if (!old) {
        delete fresh;
        return;
    }
    if (QWidget* parent = old->parentWidget(); parent && parent->layout()) {
        // replaceWidget hands back the old widget's layout item, which then belongs to the caller.
        // Deleting it frees the item, not the old widget.
        delete parent->layout()->replaceWidget(old, fresh);
    }
    // The name must point to the new widget before the old one goes, because the next update looks
    // its predecessor up by this name.
    app.set_widget(attr, fresh);
    old->deleteLater();
}

QTableWidgetItem* text_item(const std::string& text) { return new QTableWidgetItem(QString::fromStdString(text)); }

}  // namespace

// Sorts the ledger's records into a shared vector and lets the shell call the filler row by row.
// Row n of the table is entry n of that vector, so its order must not change once filling has
// begun.
void update_transaction_list_display(ui::ScreenHost& host, QTableWidget* table,
                                     cash::FinancialTransactionManager& manager) {
    std::vector<db::Record> records = manager.get_all();
    struct Keyed {
        std::optional<DateTime> date;
        std::string created_at;
        db::Record record;
    };
    // Rows after the first hundred are filled on later turns of the event
    // loop, so the filler owns what it reads.
    auto keyed = std::make_shared<std::vector<Keyed>>();
    keyed->reserve(records.size());
    // The order inside the braces matters: date and creation time are read first, then the record
    // is moved away. Members of a braced list are evaluated from left to right.
    for (auto& r : records)
        keyed->push_back({config::parse_date_from_display(r.get("transaction_date")), r.text("created_at"), std::move(r)});
    // Newest date first, then the later creation; unreadable dates last.
    std::stable_sort(keyed->begin(), keyed->end(), [](const Keyed& a, const Keyed& b) {
        // Two unreadable dates count as equal and fall through to the creation time, as two equal
        // dates do.
        if (a.date != b.date) {
            if (!a.date) return false;
            if (!b.date) return true;
            return *a.date > *b.date;
        }
        // This compares texts, so it gives the later creation first only while the stored form
        // sorts by time.
        return a.created_at > b.created_at;
    });

    ui::Shell& main_app = host.shell;
    // The filler keeps plain pointers to the language, the currency manager and the table, so all
    // three must live until the last batch is filled.
    const config::SafeLangDict* lang = &main_app.lang();
    cash::CurrencyManager* currency = &host.services.currency_manager;
    main_app.populate_table_in_batches(table, static_cast<int>(keyed->size()), [keyed, lang, currency, table](int row) {
        const db::Record& rec = (*keyed)[static_cast<std::size_t>(row)].record;
        auto* check = new QTableWidgetItem;
        // Without the selectable and editable flags the cell can only be ticked, so ticks and
        // selection stay separate for _delete_transaction.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        table->setItem(row, 0, check);

        auto* date = text_item(rec.text("transaction_date"));
        // _edit_transaction and _delete_transaction get the id back from this cell through row_id.
        date->setData(Qt::UserRole, QString::fromStdString(rec.text("id")));
        table->setItem(row, 1, date);

        const std::string type = rec.text("transaction_type");
        // The stored "Income" is looked up as "income"; a type without a language entry shows its
        // stored text.
        table->setItem(row, 2, text_item(lang->get(lower(type), Value(type)).to_text()));

        auto* amount = text_item(currency->format_currency(rec.get("original_amount"), rec.text("currency")));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The colour follows the stored type, not the translated word; everything but "Income" is
        // red.
        amount->setForeground(QBrush(QColor(type == "Income" ? "green" : "red")));
        table->setItem(row, 3, amount);

        table->setItem(row, 4, text_item(rec.text("description")));
    });
}

void FinanceManager::update_cash_transaction_display() { update_transaction_display(cash_kind()); }
void FinanceManager::update_card_transaction_display() { update_transaction_display(card_kind()); }

// Shows list and totals of the chosen account. With no choice, or no ledger under that id, the
// table is emptied and the balances stay empty, which build_summary shows as the single zero row.
void FinanceManager::update_transaction_display(const AccountKind& kind) {
    auto* combo = main_app.widget_as<QComboBox>(kind.selector);
    auto* table = main_app.widget_as<QTableWidget>(kind.table);
    if (!combo || !table) return;
    const std::string id = combo->currentData().toString().toStdString();
    auto& managers = managers_of(kind.kind);
    cash::Balances balances;
    if (auto it = managers.find(id); !id.empty() && it != managers.end()) {
        update_transaction_list_display(host, table, *it->second);
        balances = it->second->calculate_balance();
    } else {
        table->setRowCount(0);
    }
    put_summary_in_place(main_app, kind.summary, build_summary(balances, main_app.lang()));
}

// Runs an edit or delete method on the chosen account's ledger and does nothing when there is
// none. The method gets the ledger by reference, so its map entry must stay while a dialog is
// open.
void FinanceManager::with_selected_ledger(const AccountKind& kind,
                                          void (FinanceManager::*op)(cash::FinancialTransactionManager&,
                                                                     const std::string&)) {
    auto* combo = main_app.widget_as<QComboBox>(kind.selector);
    if (!combo) return;
    const std::string id = combo->currentData().toString().toStdString();
    auto& managers = managers_of(kind.kind);
    auto it = managers.find(id);
    if (id.empty() || it == managers.end()) return;
    guarded(main_app, "Transaction action", [&] { (this->*op)(*it->second, kind.table); });
}

// These four entry points only pair a kind with the method to run; the account is looked up anew
// on each call.
void FinanceManager::_edit_cash_transaction() { with_selected_ledger(cash_kind(), &FinanceManager::_edit_transaction); }
void FinanceManager::_delete_cash_transaction() {
    with_selected_ledger(cash_kind(), &FinanceManager::_delete_transaction);
}
void FinanceManager::_edit_card_transaction() { with_selected_ledger(card_kind(), &FinanceManager::_edit_transaction); }
void FinanceManager::_delete_card_transaction() {
    with_selected_ledger(card_kind(), &FinanceManager::_delete_transaction);
}

}  // namespace varnek::finance
