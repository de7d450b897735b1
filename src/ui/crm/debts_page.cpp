#include "ui/crm/debts_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/config/constants.h"
#include "core/config/formats.h"
#include "core/config/app_config.h"
#include "modules/cash/currency_manager.h"
#include "modules/crm/debt_manager.h"
#include "modules/crm/debt_payment.h"
#include "modules/crm/debt_views.h"
#include "modules/crm/person_manager.h"
#include "ui/crm/crm_text.h"
#include "ui/finance/lang_text.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {
namespace {

// The page's texts by key (named apart from QObject::tr, which would hide
// them inside the page's members).
std::string lt(const config::SafeLangDict& lang, const std::string& key) { return finance::tr(lang, key); }
std::string lt(const config::SafeLangDict& lang, const std::string& key, const finance::Fields& fields) {
    return finance::tr(lang, key, fields);
}

QString q(const std::string& s) { return QString::fromStdString(s); }

QTableWidget* debt_table(QWidget* parent, const config::SafeLangDict& lang) {
    auto* table = new QTableWidget(0, 6, parent);
    QStringList headers;
    for (const char* key : {"customer", "date", "description", "debt_type", "total", "remaining"}) headers << q(lt(lang, key));
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    return table;
}

// Refills a combo with its signals blocked, keeping the current text when
// it is still offered.
void refill(QComboBox& combo, const std::vector<std::pair<QString, QVariant>>& items) {
    const QSignalBlocker block(&combo);
    const QString current = combo.currentText();
    combo.clear();
    for (const auto& [text, data] : items) combo.addItem(text, data);
    const int keep = combo.findText(current);
    if (keep >= 0) combo.setCurrentIndex(keep);
}

std::string number_text(const db::Record& r, const char* field) {
    return config::format_number(r.get(field).to_number().value_or(0.0), 3);
}

}  // namespace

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
    const auto side = [&](const char* title_key, QPointer<QTableWidget>& table, QPointer<QLabel>& label) {
        auto* box = new QGroupBox(q(lt(lang, title_key)), this);
        auto* v = new QVBoxLayout(box);
        table = debt_table(box, lang);
        label = new QLabel(box);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        v->addWidget(table, 1);
        v->addWidget(label);
        tables->addWidget(box, 1);
    };
    side("receivables", receivables_table, receivables_summary_label);
    side("payables", payables_table, payables_summary_label);
    layout->addLayout(tables, 1);

    auto* quick = new QGroupBox(q(lt(lang, "quick_payment")), this);
    auto* form = new QFormLayout(quick);
    quick_acc_person_combo = new QComboBox(quick);
    form->addRow(q(lt(lang, "customer") + ":"), quick_acc_person_combo);
    auto* amount_row = new QHBoxLayout;
    quick_acc_payment_amount = new QLineEdit(quick);
    auto* validator = float_validator(2);
    validator->setParent(quick_acc_payment_amount);
    quick_acc_payment_amount->setValidator(validator);
    quick_acc_payment_currency = new QComboBox(quick);
    for (const auto& code : config::SUPPORTED_CURRENCIES()) quick_acc_payment_currency->addItem(q(code));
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
}

void DebtsPage::reload_lists() {
    const auto& lang = host_.shell.lang();
    std::vector<std::string> names;
    for (const auto& p : host_.services.person_manager.get_all()) names.push_back(p.text("full_name"));
    std::sort(names.begin(), names.end());
    std::vector<std::pair<QString, QVariant>> filter{{q(lt(lang, "show_all")), QVariant()}};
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
    for (const auto& [kind, list] : {std::pair{"cash", by_name(host_._get_accessible_cash_accounts())},
                                     std::pair{"card", by_name(host_._get_accessible_card_accounts())}})
        for (const auto& a : list)
            accounts.push_back({q(lt(lang, kind) + " - " + a.text("name")), QStringList{kind, q(a.text("id"))}});
    refill(*quick_acc_account_combo, accounts);
}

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

void DebtsPage::update_accounts_tab_display() {
    const auto& lang = host_.shell.lang();
    const std::string filter = accounts_person_combo->currentText().toStdString();
    const bool all = filter == lt(lang, "show_all");
    const auto receivables = debts_of("Receivable", filter, all);
    const auto payables = debts_of("Payable", filter, all);
    _populate_debt_table(receivables_table, receivables);
    _populate_debt_table(payables_table, payables);
    receivables_summary_label->setText(q(crm::debt_summary_html(lt(lang, "overall_receivable_balance"), receivables)));
    payables_summary_label->setText(q(crm::debt_summary_html(lt(lang, "overall_payable_balance"), payables)));
}

void DebtsPage::_populate_debt_table(QTableWidget* table, const std::vector<db::Record>& records) {
    if (!table) return;
    auto ordered = std::make_shared<const std::vector<db::Record>>(crm::debts_newest_first(records));
    const Date today = Date::today();
    const auto& lang = host_.shell.lang();
    auto& currency = host_.services.currency_manager;
    host_.shell.populate_table_in_batches(table, static_cast<int>(ordered->size()), [=, &lang, &currency](int row) {
        const db::Record& r = (*ordered)[static_cast<std::size_t>(row)];
        const bool money = crm::is_money_debt(r);
        const std::string kind_key = QString::fromStdString(r.text("debt_type")).toLower().toStdString();
        const std::string kind = lang.contains(kind_key) ? lt(lang, kind_key) : r.text("debt_type");
        const std::string code = r.text("currency");
        const std::string product = r.text("product_type");
        const std::string total = money ? currency.format_currency(r.get("original_amount"), code)
                                        : number_text(r, "product_quantity") + " " + product;
        std::string remaining = "0";
        if (!r.get("is_paid").truthy()) {
            remaining = money ? currency.format_currency(
                                    currency._convert_to_display_currency(crm::open_amount(r), code), code)
                              : config::format_number(crm::open_quantity(r), 3) + " " + product;
        }
        const std::string cells[] = {r.text("person_full_name"), r.text("transaction_date"), r.text("description"),
                                     kind, total, remaining};
        const crm::DebtRowTone tone = crm::debt_row_tone(r, today);
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(q(cells[c]));
            if (c == 0) item->setData(Qt::UserRole, q(r.text("id")));
            if (tone == crm::DebtRowTone::paid) item->setForeground(QColor("gray"));
            if (tone == crm::DebtRowTone::overdue) item->setForeground(QColor("red"));
            table->setItem(row, c, item);
        }
    });
}

void DebtsPage::_handle_quick_payment(const std::string& record_type) {
    const auto& lang = host_.shell.lang();
    Shell& shell = host_.shell;
    const bool collection = record_type == "Receivable";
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
    if (payment.description.empty())
        payment.description = lt(lang, "payment_for_debt_desc", {{"person_name", person}});
    payment.event_type = lt(lang, "payment_for_debt_desc", {{"person_name", ""}});
    const QStringList entry = quick_acc_account_combo->currentData().toStringList();
    if (entry.size() < 2 || entry[1].isEmpty()) {
        shell.show_warning(lt(lang, "warning"), lt(lang, "no_selection", {{"item_type", lt(lang, "source_account")}}));
        return;
    }
    payment.account_kind = entry[0].toStdString();
    payment.account_text = quick_acc_account_combo->currentText().toStdString();
    auto& ledgers = payment.account_kind == "cash" ? host_.services.cash_managers : host_.services.card_managers;
    const auto ledger = ledgers.find(entry[1].toStdString());
    if (ledger == ledgers.end() || !ledger->second) return;

    try {
        crm::apply_quick_payment({host_.services.data_manager, host_.services.debt_manager,
                                  host_.services.customer_history_manager, host_.services.currency_manager,
                                  *ledger->second},
                                 payment);
    } catch (const crm::QuickPaymentRefused& refused) {
        const bool none = refused.reason == crm::QuickPaymentRefused::Reason::no_open_debt;
        const char* key = none ? (collection ? "no_receivable_found" : "no_payable_found")
                               : (collection ? "collection_exceeds_receivable" : "payment_exceeds_payable");
        shell.show_warning(lt(lang, "warning"), lt(lang, key));
        return;
    } catch (const std::exception& e) {
        config::logger().error(std::string("Hızlı ödeme hatası: ") + e.what());
        shell.show_critical("Hata", std::string("İşlem başarısız: ") + e.what());
        return;
    }
    shell.refresh_cash_table();
    shell.refresh_current_account_table();
    shell.refresh_dashboard_cards();
    update_accounts_tab_display();
    quick_acc_payment_amount->clear();
    quick_acc_payment_desc->clear();
    shell._show_status_message(lt(lang, collection ? "collection_applied" : "payment_applied"));
}

}  // namespace varnek::ui
