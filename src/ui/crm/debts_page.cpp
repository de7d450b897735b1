/*
 * Lists receivables and payables in two tables, for one person or for all, and carries out quick
 * payments, settlement in money or goods, corrections and deletions. An action on a row reads the
 * record again by the id kept in the row's first cell, asks the user what it needs, hands the
 * booking to a crm function and then redraws the views. Both sides share their code and differ by
 * the record type, "Receivable" or "Payable". The constructor leaves the person and account combos
 * empty; reload_lists fills them without redrawing the tables, which update_accounts_tab_display
 * does.
 */
#include "ui/crm/debts_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <tuple>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/config/app_config.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/debt_payment.h"
#include "modules/crm/debt_settlement.h"
#include "modules/crm/ledger_description.h"
#include "modules/stock/product_definition_manager.h"
#include "modules/stock/stock_manager.h"
#include "core/number_text.h"
#include "core/tolerances.h"
#include "ui/dialogs/debts/edit_debt_dialog.h"
#include "ui/dialogs/payment/neighbour_dialogs.h"
#include "modules/crm/debt_views.h"
#include "modules/crm/person_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/finance/lang_text.h"
#include "ui/host/delete_rule.h"
#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui {
namespace {

// The page's texts by key (named apart from QObject::tr, which would hide
// them inside the page's members).
std::string lt(const config::SafeLangDict& lang, const std::string& key) { return finance::tr(lang, key); }
std::string lt(const config::SafeLangDict& lang, const std::string& key, const finance::Fields& fields) {
    return finance::tr(lang, key, fields);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The six headers stand in the same order as the cells array in _populate_debt_table; a column
// changed here has to change there too.
QTableWidget* debt_table(QWidget* parent, const config::SafeLangDict& lang) {
    auto* table = new QTableWidget(0, 6, parent);
    QStringList headers;
    for (const char* key : {"customer", "date", "description", "debt_type", "total", "remaining"}) headers << q(lt(lang, key));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time: selected_debt takes the row of the first selected item, which is
    // unambiguous only under these two settings.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the general mode above, which sets all columns and would otherwise undo the
    // stretch of the description.
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    return table;
}

// Refills a combo with its signals blocked, keeping the current text when
// it is still offered.
void refill(QComboBox& combo, const std::vector<std::pair<QString, QVariant>>& items) {
    // Clearing and filling would otherwise emit currentTextChanged, and the person filter would
    // redraw both tables in the middle of the refill.
    const QSignalBlocker block(&combo);
    const QString current = combo.currentText();
    combo.clear();
    for (const auto& [text, data] : items) combo.addItem(text, data);
    // findText gives -1 when the old text is gone; the combo then stays on its first entry.
    const int keep = combo.findText(current);
    if (keep >= 0) combo.setCurrentIndex(keep);
}

// A field without a readable number is shown as zero.
std::string number_text(const db::Record& r, const char* field) {
    return config::format_number(r.get(field).to_number().value_or(0.0), 3);
}

}  // namespace

// Builds the widgets before it connects them and ends with the button states. The page keeps a
// reference to the host, which therefore has to outlive it.
DebtsPage::DebtsPage(ScreenHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    const auto& lang = host_.shell.lang();
    auto* layout = new QVBoxLayout(this);

    auto* filter_row = new QHBoxLayout;
    filter_row->addWidget(new QLabel(q(lt(lang, "customer") + ":"), this));
    accounts_person_combo = new QComboBox(this);
    accounts_person_combo->setMinimumWidth(260);
    filter_row->addWidget(accounts_person_combo);
    filter_row->addStretch();
    layout->addLayout(filter_row);

    auto* tables = new QHBoxLayout;
    // The members are references to the page's own pointers, so assigning side.table or side.edit
    // in the loop fills the page's fields and not a copy.
    struct Side {
        const char* title_key;
        const char* process_key;
        QPointer<QTableWidget>& table;
        QPointer<QLabel>& label;
        QPointer<QPushButton>&process, &edit, &remove;
    };
    const Side sides[] = {
        {"receivables", "settle_receivable", receivables_table, receivables_summary_label, process_receivable_btn,
         edit_receivable_btn, delete_receivable_btn},
        {"payables", "settle_payable", payables_table, payables_summary_label, process_payable_btn, edit_payable_btn,
         delete_payable_btn},
    };
    for (const Side& side : sides) {
        auto* box = new QGroupBox(q(lt(lang, side.title_key)), this);
        auto* v = new QVBoxLayout(box);
        side.table = debt_table(box, lang);
        side.label = new QLabel(box);
        // The summaries come from debt_summary_html, so the label has to read its text as HTML.
        side.label->setTextFormat(Qt::RichText);
        side.label->setWordWrap(true);
        auto* actions = new QHBoxLayout;
        side.process = new QPushButton(q(lt(lang, side.process_key)), box);
        side.process->setObjectName("primaryButton");
        side.edit = new QPushButton(q(lt(lang, "edit_debt")), box);
        side.remove = new QPushButton(q(lt(lang, "delete")), box);
        side.remove->setObjectName("dangerButton");
        actions->addWidget(side.process);
        actions->addWidget(side.edit);
        actions->addWidget(side.remove);
        actions->addStretch();
        v->addWidget(side.table, 1);
        v->addWidget(side.label);
        v->addLayout(actions);
        tables->addWidget(box, 1);
        // A selection change in either table recomputes the buttons of both sides.
        connect(side.table, &QTableWidget::itemSelectionChanged, this, [this] { _update_accounts_button_states(); });
    }
    layout->addLayout(tables, 1);

    auto* quick = new QGroupBox(q(lt(lang, "quick_payment")), this);
    auto* form = new QFormLayout(quick);
    quick_acc_person_combo = new QComboBox(quick);
    form->addRow(q(lt(lang, "customer") + ":"), quick_acc_person_combo);
    auto* amount_row = new QHBoxLayout;
    quick_acc_payment_amount = new QLineEdit(quick);
    auto* validator = float_validator(2);
    // setValidator does not take ownership; as a child of the line edit the validator is deleted
    // along with it.
    validator->setParent(quick_acc_payment_amount);
    quick_acc_payment_amount->setValidator(validator);
    quick_acc_payment_currency = new QComboBox(quick);
    for (const auto& code : config::SUPPORTED_CURRENCIES()) quick_acc_payment_currency->addItem(q(code));
    // If the display currency is not among the listed codes, the first code stays selected.
    quick_acc_payment_currency->setCurrentText(q(host_.shell.display_currency()));
    amount_row->addWidget(quick_acc_payment_amount, 1);
    amount_row->addWidget(quick_acc_payment_currency);
    form->addRow(q(lt(lang, "amount") + ":"), amount_row);
    quick_acc_payment_desc = new QLineEdit(quick);
    form->addRow(q(lt(lang, "description") + ":"), quick_acc_payment_desc);
    quick_acc_account_combo = new QComboBox(quick);
    form->addRow(q(lt(lang, "account") + ":"), quick_acc_account_combo);
    auto* buttons = new QHBoxLayout;
    quick_collect_btn = new QPushButton(q(lt(lang, "collect_receivable")), quick);
    quick_collect_btn->setObjectName("primaryButton");
    quick_pay_btn = new QPushButton(q(lt(lang, "pay_payable")), quick);
    quick_pay_btn->setObjectName("primaryButton");
    buttons->addStretch();
    buttons->addWidget(quick_collect_btn);
    buttons->addWidget(quick_pay_btn);
    form->addRow(buttons);
    layout->addWidget(quick);

    connect(accounts_person_combo, &QComboBox::currentTextChanged, this, [this] { update_accounts_tab_display(); });
    connect(quick_collect_btn, &QPushButton::clicked, this, [this] { _handle_quick_payment("Receivable"); });
    connect(quick_pay_btn, &QPushButton::clicked, this, [this] { _handle_quick_payment("Payable"); });
    // The tuples copy the button pointers, so this loop has to run after the one that creates the
    // buttons; earlier copies would still be null.
    for (const auto& [type, process, edit, remove] :
         {std::tuple{"Receivable", process_receivable_btn, edit_receivable_btn, delete_receivable_btn},
          std::tuple{"Payable", process_payable_btn, edit_payable_btn, delete_payable_btn}}) {
        // An own string for each side, captured by value, because the clicks come long after the
        // loop variables are gone.
        const std::string record_type = type;
        connect(process, &QPushButton::clicked, this, [this, record_type] { _handle_debt_payment(record_type); });
        connect(edit, &QPushButton::clicked, this, [this, record_type] { _edit_selected_debt(record_type); });
        connect(remove, &QPushButton::clicked, this, [this, record_type] { _delete_selected_debt(record_type); });
    }
    // This and ask_amount are replaceable functions. The callers test them before use and treat an
    // empty one like a cancelled dialog.
    payment_opener = payment::run_payment_dialog;
    // The ok flag tells a cancelled input from an entered 0. Negative numbers and zero can be
    // entered here; _handle_debt_payment turns them away.
    ask_amount = [this](const std::string& title, const std::string& label) -> std::optional<double> {
        bool ok = false;
        const double amount = QInputDialog::getDouble(host_.shell.window(), q(title), q(label), 0.0,
                                                      -2147483647, 2147483647, 2, &ok);
        if (!ok) return std::nullopt;
        return amount;
    };
    // With no row selected yet, all six row buttons start disabled.
    _update_accounts_button_states();
}

// Fills the filter, the quick payment persons and the accounts, and keeps each current choice that
// is still offered. Since the signals are blocked, a filter that falls back to its first entry
// does not redraw the tables by itself.
void DebtsPage::reload_lists() {
    const auto& lang = host_.shell.lang();
    std::vector<std::string> names;
    for (const auto& p : host_.services.person_manager.get_all()) names.push_back(p.text("full_name"));
    // The order is by bytes, not by alphabet: a name starting with Ç comes after one starting with
    // Z.
    std::sort(names.begin(), names.end());
    // The first entry stands for everybody and carries no mark of its own;
    // update_accounts_tab_display recognises it by its text.
    std::vector<std::pair<QString, QVariant>> filter{{q(lt(lang, "show_all")), QVariant()}};
    // The blank first entry means that no person is chosen, which _handle_quick_payment rejects,
    // so a payment does not go to whoever happens to be first.
    std::vector<std::pair<QString, QVariant>> quick{{QString(), QVariant()}};
    for (const auto& n : names) {
        filter.push_back({q(n), QVariant()});
        quick.push_back({q(n), QVariant()});
    }
    refill(*accounts_person_combo, filter);
    refill(*quick_acc_person_combo, quick);

    std::vector<std::pair<QString, QVariant>> accounts;
    const auto by_name = [](std::vector<db::Record> list) {
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.text("name") < b.text("name"); });
        return list;
    };
    // Cash accounts come before cards, each group sorted by name. The entry's data is the pair of
    // kind and id: the kind picks the ledger map in _handle_quick_payment and the id picks the
    // ledger within it.
    for (const auto& [kind, list] : {std::pair{"cash", by_name(host_._get_accessible_cash_accounts())},
                                     std::pair{"card", by_name(host_._get_accessible_card_accounts())}})
        for (const auto& a : list)
            accounts.push_back({q(lt(lang, kind) + " - " + a.text("name")), QStringList{kind, q(a.text("id"))}});
    refill(*quick_acc_account_combo, accounts);
}

// With all set, the filter text is ignored and the records of the type come back unfiltered.
std::vector<db::Record> DebtsPage::debts_of(const std::string& record_type, const std::string& filter, bool all) {
    auto& debts = host_.services.debt_manager;
    if (all) return debts.get_debts_by_type(record_type);
    std::vector<db::Record> out;
    // The database matches names without case and trailing blanks; the
    // table shows exactly this name's records.
    for (auto& r : debts.get_debts_by_type_and_person(record_type, filter))
        if (r.text("person_full_name") == filter) out.push_back(std::move(r));
    return out;
}

// Tables and summaries are drawn from the same two reads, so a summary covers exactly the records
// listed above it.
void DebtsPage::update_accounts_tab_display() {
    const auto& lang = host_.shell.lang();
    const std::string filter = accounts_person_combo->currentText().toStdString();
    // Compared with the text in the current language, the same one reload_lists puts first. A
    // combo that is still empty does not match it and asks for the records of an empty name.
    const bool all = filter == lt(lang, "show_all");
    const auto receivables = debts_of("Receivable", filter, all);
    const auto payables = debts_of("Payable", filter, all);
    _populate_debt_table(receivables_table, receivables);
    _populate_debt_table(payables_table, payables);
    receivables_summary_label->setText(q(crm::debt_summary_html(lt(lang, "overall_receivable_balance"), receivables)));
    payables_summary_label->setText(q(crm::debt_summary_html(lt(lang, "overall_payable_balance"), payables)));
    _update_accounts_button_states();
}

void DebtsPage::_populate_debt_table(QTableWidget* table, const std::vector<db::Record>& records) {
    if (!table) return;
    // The row function holds the sorted list through a shared pointer, so the records stay alive
    // for as long as the table filling keeps that function, and copies of the function share one
    // list.
    auto ordered = std::make_shared<const std::vector<db::Record>>(crm::debts_newest_first(records));
    // Taken once, so all rows are judged overdue or not against the same day.
    const Date today = Date::today();
    const auto& lang = host_.shell.lang();
    auto& currency = host_.services.currency_manager;
    host_.shell.populate_table_in_batches(table, static_cast<int>(ordered->size()), [=, &lang, &currency](int row) {
        const db::Record& r = (*ordered)[static_cast<std::size_t>(row)];
        const bool money = crm::is_money_debt(r);
        // The stored kind in lower case serves as the text key: "Product" looks up "product". A
        // kind without such a text is shown as stored.
        const std::string kind_key = QString::fromStdString(r.text("debt_type")).toLower().toStdString();
        const std::string kind = lang.contains(kind_key) ? lt(lang, kind_key) : r.text("debt_type");
        const std::string code = r.text("currency");
        const std::string product = r.text("product_type");
        // A money debt shows its original amount in its own currency, a goods debt its quantity
        // followed by the product.
        const std::string total = money ? currency.format_currency(r.get("original_amount"), code)
                                        : number_text(r, "product_quantity") + " " + product;
        // A paid record shows 0 without looking at its open amount or quantity.
        std::string remaining = "0";
        if (!r.get("is_paid").truthy()) {
            remaining = money ? currency.format_currency(
                                    currency._convert_to_display_currency(crm::open_amount(r), code), code)
                              : config::format_number(crm::open_quantity(r), 3) + " " + product;
        }
        const std::string cells[] = {r.text("person_full_name"), r.text("transaction_date"), r.text("description"),
                                     kind, total, remaining};
        // The tone is worked out once for the record and colours its six cells: gray when paid,
        // red when overdue, otherwise the table's own colour.
        const crm::DebtRowTone tone = crm::debt_row_tone(r, today);
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(q(cells[c]));
            // Only the first cell carries the id, which is why selected_debt goes back to column 0
            // whichever cell is selected.
            if (c == 0) item->setData(Qt::UserRole, q(r.text("id")));
            if (tone == crm::DebtRowTone::paid) item->setForeground(QColor("gray"));
            if (tone == crm::DebtRowTone::overdue) item->setForeground(QColor("red"));
            table->setItem(row, c, item);
        }
    });
}

// Pays against the person's debts as a whole, not against the selected row. Person, amount and
// account are checked in that order, and nothing is booked until all three are there.
void DebtsPage::_handle_quick_payment(const std::string& record_type) {
    const auto& lang = host_.shell.lang();
    Shell& shell = host_.shell;
    const bool collection = record_type == "Receivable";
    // A text of blanks counts as no person.
    const std::string person = crm::trimmed(quick_acc_person_combo->currentText().toStdString());
    if (person.empty()) {
        shell.show_warning(lt(lang, "warning"), lt(lang, "no_selection", {{"item_type", lt(lang, "person")}}));
        return;
    }
    const auto amount = shell.get_float_from_entry(quick_acc_payment_amount, lt(lang, "amount"), false);
    if (!amount) return;
    crm::QuickPayment payment;
    payment.person = person;
    payment.record_type = record_type;
    payment.amount = *amount;
    payment.currency = quick_acc_payment_currency->currentText().toStdString();
    payment.description = crm::trimmed(quick_acc_payment_desc->text().toStdString());
    // An empty description is replaced by a standard text that names the person.
    if (payment.description.empty())
        payment.description = lt(lang, "payment_for_debt_desc", {{"person_name", person}});
    // The same text with the name left blank, so the event type does not vary from person to
    // person.
    payment.event_type = lt(lang, "payment_for_debt_desc", {{"person_name", ""}});
    const QStringList entry = quick_acc_account_combo->currentData().toStringList();
    // An empty combo or an entry without data gives an empty list, so the size has to be tested
    // before entry[1] is read.
    if (entry.size() < 2 || entry[1].isEmpty()) {
        shell.show_warning(lt(lang, "warning"), lt(lang, "no_selection", {{"item_type", lt(lang, "source_account")}}));
        return;
    }
    payment.account_kind = entry[0].toStdString();
    payment.account_text = quick_acc_account_combo->currentText().toStdString();
    auto& ledgers = payment.account_kind == "cash" ? host_.services.cash_managers : host_.services.card_managers;
    const auto ledger = ledgers.find(entry[1].toStdString());
    // The ledger is dereferenced in the call below, so it must be both found and not null.
    if (ledger == ledgers.end() || !ledger->second) return;

    try {
        crm::apply_quick_payment({host_.services.data_manager, host_.services.debt_manager,
                                  host_.services.customer_history_manager, host_.services.currency_manager,
                                  *ledger->second},
                                 payment);
    } catch (const crm::QuickPaymentRefused& refused) {
        // A refusal is an answer about the debts and not a failure, so it is shown as a warning
        // and not logged. Reason and side select one of four texts: with no open debt a payable
        // gives no_payable_found, while any other reason on a receivable gives
        // collection_exceeds_receivable.
        const bool none = refused.reason == crm::QuickPaymentRefused::Reason::no_open_debt;
        const char* key = none ? (collection ? "no_receivable_found" : "no_payable_found")
                               : (collection ? "collection_exceeds_receivable" : "payment_exceeds_payable");
        shell.show_warning(lt(lang, "warning"), lt(lang, key));
        // The entered values stay in the form, so the user can correct the amount and try again.
        return;
    } catch (const std::exception& e) {
        config::logger().error(std::string("Hızlı ödeme hatası: ") + e.what());
        shell.show_critical("Hata", std::string("İşlem başarısız: ") + e.what());
        return;
    }
    // Reached only after a successful booking, which touches the cash ledger as well as the debts,
    // so the views of both are redrawn.
    shell.refresh_cash_table();
    shell.refresh_current_account_table();
    shell.refresh_dashboard_cards();
    update_accounts_tab_display();
    // Amount and description are emptied so that another click does not repeat the payment; person
    // and account remain chosen.
    quick_acc_payment_amount->clear();
    quick_acc_payment_desc->clear();
    shell._show_status_message(lt(lang, collection ? "collection_applied" : "payment_applied"));
}

// ---- the selected debt ------------------------------------------------------------

std::optional<db::Record> DebtsPage::selected_debt(const std::string& record_type) {
    // Gives the record behind the selected row, or nothing when no row is selected or its first
    // cell is missing. Any type other than "Receivable" reads the payables table.
    QTableWidget* table = record_type == "Receivable" ? receivables_table : payables_table;
    if (!table) return std::nullopt;
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    const QTableWidgetItem* key = table->item(selected.first()->row(), 0);
    if (!key) return std::nullopt;
    // Fetched from the debt manager instead of rebuilt from the cells, so the paid mark and the
    // amounts are those stored now, not those of the last redraw.
    return host_.services.debt_manager.find_by_id(key->data(Qt::UserRole).toString().toStdString());
}

// Settling needs a record that is not yet paid, while edit and delete need only a record. For a
// selected paid debt the first button is off and the other two are on.
void DebtsPage::_update_accounts_button_states() {
    for (const auto& [type, process, edit, remove] :
         {std::tuple{"Receivable", process_receivable_btn, edit_receivable_btn, delete_receivable_btn},
          std::tuple{"Payable", process_payable_btn, edit_payable_btn, delete_payable_btn}}) {
        QTableWidget* table = std::string(type) == "Receivable" ? receivables_table : payables_table;
        const bool selected = table && !table->selectedItems().isEmpty();
        std::optional<db::Record> debt;
        // The record is looked up only when a row is selected; if it no longer exists, debt stays
        // empty and the three buttons of that side are disabled.
        if (selected) debt = selected_debt(type);
        if (process) process->setEnabled(debt && !debt->get("is_paid").truthy());
        if (edit) edit->setEnabled(debt.has_value());
        if (remove) remove->setEnabled(debt.has_value());
    }
}

// The books that money settlement, correction and deletion share; settlement in goods builds its
// own set, which includes stock.
crm::SettlementBooks DebtsPage::settlement_books() {
    ProfileServices& s = host_.services;
    return {s.data_manager, s.debt_manager, s.customer_history_manager, s.currency_manager, s.cash_managers,
            s.card_managers};
}

// Read when the booking is made. If the shell has no such checkbox, the cash is affected.
bool DebtsPage::affect_cash() const {
    auto* box = host_.shell.widget_as<QCheckBox>("affect_cash_checkbox");
    return box ? box->isChecked() : true;
}

payment::PaymentDialogArgs DebtsPage::payment_args(double total, const std::string& currency,
                                                   const db::Record& debt) {
    payment::PaymentDialogArgs args = payment::payment_dialog_args(host_, total, currency, debt.text("person_full_name"));
    // The debt is to be closed with money here, so the dialog offers neither goods in trade nor
    // leaving a part on credit.
    args.allow_product_trade = false;
    args.allow_credit = false;
    return args;
}

// The common end of both kinds of settlement. Callers refresh the cash and current account views
// themselves before they come here.
void DebtsPage::after_settlement(const std::string& status) {
    host_.shell.refresh_dashboard_cards();
    update_accounts_tab_display();
    host_.shell._show_status_message(status);
}

// ---- settlement -------------------------------------------------------------------

void DebtsPage::_handle_debt_payment(const std::string& record_type) {
    // Reads the record anew, so a debt that was paid since the table was drawn stops here. Money
    // debts go straight to the payment dialog; goods debts first ask how they are to be closed.
    const auto debt = selected_debt(record_type);
    if (!debt || debt->get("is_paid").truthy()) return;
    if (debt->text("debt_type") != "Product") {
        _open_payment_dialog_for_cash_debt(*debt);
        return;
    }
    Shell& shell = host_.shell;
    const std::string product = debt->text("product_type");
    // Offered as a choice and compared with the answer below, so both must use this one string;
    // the other answer leads to the goods path.
    const std::string by_money = "Nakit Karşılığı İle Öde/Tahsil Et";
    const auto way = shell.choose_item("Ödeme Yöntemi Seçin", "Bu '" + product + "' borcunu nasıl kapatmak istersiniz?",
                                       {by_money, "Ürünü Fiziksel Olarak Geri Al/Ver"});
    if (!way) return;
    if (*way != by_money) {
        _handle_product_payment(record_type);
        return;
    }
    // The label names the display currency, and the amount typed is passed on in that currency
    // without conversion.
    const std::string label = number::repr_float(crm::safe_to_float(debt->get("product_quantity"), 0.0)) + " " +
                              product + " için nakit karşılığını girin (" + shell.display_currency() + "):";
    const auto amount = ask_amount ? ask_amount("Nakit Karşılığı", label) : std::nullopt;
    // The input starts at 0, so confirming it unchanged ends here, as does a negative amount.
    if (!amount || *amount <= 0) return;
    _open_payment_dialog_for_cash_equivalent(*debt, *amount);
}

void DebtsPage::_open_payment_dialog_for_cash_debt(const db::Record& debt_record) {
    Shell& shell = host_.shell;
    const double remaining = crm::money_debt_remaining(debt_record);
    // A remainder within the balance tolerance counts as closed, so that a rounding residue does
    // not open a payment dialog.
    if (remaining <= tolerance::kBalance) {
        shell.show_information("Bilgi", crm::DEBT_ALREADY_CLOSED);
        return;
    }
    std::string currency = debt_record.text("currency");
    // The fallback has to come before the conversion, which needs a currency to work with.
    if (currency.empty()) currency = shell.display_currency();
    // The remainder goes through the same conversion as the remaining column of the table, and the
    // dialog then works in the record's currency.
    settle_in_money(debt_record, host_.services.currency_manager._convert_to_display_currency(remaining, currency),
                    currency, false);
}

void DebtsPage::_open_payment_dialog_for_cash_equivalent(const db::Record& debt_record, double amount) {
    settle_in_money(debt_record, amount, host_.shell.display_currency(), true);
}

// The shared path of both money settlements; goods tells whether the money closes a goods debt or
// a money debt and chooses the booking function and the messages.
void DebtsPage::settle_in_money(const db::Record& debt, double total, const std::string& currency, bool goods) {
    Shell& shell = host_.shell;
    // A cancelled dialog gives no parts, and the debt is left untouched.
    const auto parts = payment_opener ? payment_opener(payment_args(total, currency, debt)) : std::nullopt;
    if (!parts) return;
    const crm::SettlementBooks books = settlement_books();
    try {
        // The debt is passed by its id and not as the record read before the dialog, which may be
        // out of date by the time the user confirms.
        if (goods)
            crm::settle_goods_debt_by_money(books, debt.text("id"), *parts, currency, affect_cash());
        else
            crm::settle_money_debt(books, debt.text("id"), *parts, currency, affect_cash());
    } catch (const std::exception& e) {
        // This case is recognised by its message, so whoever throws it has to use the same
        // constant. It is told as information and not logged, and the tables are redrawn because
        // they still showed the debt as open.
        if (std::string(e.what()) == crm::DEBT_ALREADY_CLOSED) {
            shell.show_information("Bilgi", e.what());
            update_accounts_tab_display();
            return;
        }
        config::logger().error(std::string(goods ? "Ürün borcu nakit kapatma hatası: " : "Nakit borç kapatma hatası: ") +
                               e.what());
        shell.show_critical("Hata", std::string("Ödeme işlenemedi: ") + e.what());
        return;
    }
    // Runs for goods debts too, since their settlement by money also writes to cash or card.
    shell.refresh_cash_table();
    shell.refresh_current_account_table();
    after_settlement(goods ? "Ürün borcu nakit olarak kapatıldı. Kasa/kart kayıtları işlendi."
                           : "Borç/alacak ödemesi işlendi ve kasa/kart kayıtlarına yazıldı.");
}

void DebtsPage::_handle_product_payment(const std::string& record_type) {
    // The record is read again because a choice dialog may have been open since the caller's read.
    const auto debt = selected_debt(record_type);
    if (!debt || debt->get("is_paid").truthy()) return;
    Shell& shell = host_.shell;
    ProfileServices& s = host_.services;
    const crm::GoodsBooks books{s.data_manager,  s.debt_manager,    s.customer_history_manager,
                                s.currency_manager, s.stock_manager, s.product_manager,
                                s.barcode_history_manager};
    // Declared outside the block because the depot question, the piece entry and the stock check
    // below all use it.
    crm::GoodsSettlementPlan plan;
    try {
        plan = crm::plan_goods_settlement(books, *debt);
    } catch (const crm::SettlementRefused& e) {
        // The refusal brings its own title, which also decides its form: "Bilgi" is shown as
        // information, any other title as a warning.
        if (e.title == "Bilgi")
            shell.show_information(e.title, e.what());
        else
            shell.show_warning(e.title, e.what());
        return;
    }
    // Only the depots the user may use are offered; a user with none is
    // told so rather than offered a depot outside their scope.
    const std::vector<std::string> depots = shell._get_accessible_depots();
    if (depots.empty()) {
        shell.show_warning("Uyarı", "Erişim izniniz olan hiçbir depo bulunamadı.");
        return;
    }
    const auto depot = shell.choose_item("Depo Seçin", "'" + plan.product + "' için kullanılacak depoyu seçin:", depots);
    if (!depot || depot->empty()) return;
    // Settling a receivable brings goods in, settling a payable gives them out.
    const bool collection = record_type == "Receivable";
    // Stays empty for a product that is not defined; such a product gets the stock check instead
    // of the piece entry.
    List pieces;
    if (plan.defined) {
        // A defined product has its pieces entered in the gold dialog, with "In" for a receivable
        // and "Out" for a payable.
        const auto details = payment::open_gold_entry_dialog(
            {collection ? "In" : "Out", plan.product, plan.pieces, &s.stock_manager, &s.product_manager, this});
        if (!details) return;
        // The number of entries has to match the plan exactly: with 3 planned pieces and 2
        // entered, nothing is booked.
        if (static_cast<int>(details->size()) != plan.pieces) {
            shell.show_warning("Uyarı", crm::GOLD_DETAILS_MISSING);
            return;
        }
        pieces = *details;
    } else if (const std::string shortage = crm::goods_payment_shortage(books, plan, collection, *depot);
               !shortage.empty()) {
        // An empty text means there are enough goods; otherwise the text itself is the warning,
        // and the settlement stops before anything is written.
        shell.show_warning("Uyarı", shortage);
        return;
    }
    try {
        // By now the record, depot and pieces are all settled, so the booking is a single call and
        // a cancelled question earlier leaves nothing behind.
        crm::settle_debt_in_goods(books, {debt->text("id"), *depot, pieces});
    } catch (const std::exception& e) {
        // Told apart by its message, as in settle_in_money, and followed by a redraw that shows
        // the debt as it now stands.
        if (std::string(e.what()) == crm::DEBT_ALREADY_CLOSED) {
            shell.show_information("Bilgi", e.what());
            update_accounts_tab_display();
            return;
        }
        config::logger().error(std::string("Ürün borcu kapatma hatası: ") + e.what());
        shell.show_critical("Hata", std::string("Ürün borcu kapatılamadı: ") + e.what());
        return;
    }
    shell.refresh_current_account_table();
    shell.refresh_cash_table();
    after_settlement("Ürün borcu fiziksel ürün hareketiyle kapatıldı.");
}

// ---- correction and deletion ------------------------------------------------------

void DebtsPage::_edit_selected_debt(const std::string& record_type) {
    // Works on paid debts as well, since only the existence of the record is checked.
    const auto debt = selected_debt(record_type);
    if (!debt) return;
    Shell& shell = host_.shell;
    EditDebtDialog dialog(*debt, shell.lang(), this);
    if (app_prompter().run_dialog(dialog) != QDialog::Accepted) return;
    // An accepted dialog can still give no changes; the record is then left alone.
    const auto changes = dialog.get_data();
    if (!changes) return;
    try {
        // The changes are applied through the settlement books rather than to the debt alone, so
        // the correction has the history and the cash and card ledgers at hand.
        crm::update_debt_record(settlement_books(), debt->text("id"), *changes);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Borç düzenleme hatası: ") + e.what());
        shell.show_critical("Hata", std::string("İşlem başarısız: ") + e.what());
        return;
    }
    // Cash table and dashboard are not redrawn here, unlike after a settlement.
    shell.refresh_current_account_table();
    update_accounts_tab_display();
    shell._show_status_message(lt(shell.lang(), "debt_record_updated"));
}

void DebtsPage::_delete_selected_debt(const std::string& record_type) {
    const auto debt = selected_debt(record_type);
    if (!debt) return;
    Shell& shell = host_.shell;
    // The right to delete is settled before the confirmation, so a user without it is not asked to
    // confirm something that would then be refused.
    if (!may_delete_records(shell, this)) return;
    const auto& lang = shell.lang();
    // Declining ends the method before the first write.
    if (!shell._show_confirm_dialog(lt(lang, "delete"), lt(lang, "confirm_delete_prompt"))) return;
    try {
        // On failure the method returns without a redraw and the row stays in the table; on
        // success the redraw below takes it out.
        crm::delete_debt_record(settlement_books(), debt->text("id"));
    } catch (const std::exception& e) {
        config::logger().error(std::string("Borç silme hatası: ") + e.what());
        shell.show_critical("Hata", std::string("İşlem başarısız: ") + e.what());
        return;
    }
    shell.refresh_current_account_table();
    update_accounts_tab_display();
    shell._show_status_message(lt(lang, "debt_record_deleted"));
}

}  // namespace varnek::ui
