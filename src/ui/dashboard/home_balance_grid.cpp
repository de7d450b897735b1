/*
 * Fills two tables with the money accounts open to the user: balances per currency, and the latest
 * movements. Both start from the same two sets of permitted ids, one for cash and one for card
 * accounts, which filter the full account lists and the ledger maps. The balance rows are
 * collected before the grid is sized, because the columns are the currencies found on the way.
 * Movements from the ledgers are then merged, sorted by day and cut to ten. The caller owns both
 * tables and may pass null for either.
 */
#include "ui/dashboard/home_balance_grid.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <set>

#include "core/config/formats.h"
#include "core/text.h"
#include "modules/cash/account_managers.h"
#include "modules/cash/currency_manager.h"
#include "modules/cash/financial_transaction_manager.h"
#include "ui/host/screen_host.h"

namespace varnek::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// One grid line before it is drawn. Name and label together identify it, so a cash and a card
// account of the same name stay separate.
struct BalanceRow {
    std::string name, label;
    cash::Balances balances;
};

std::set<std::string> ids_of(const std::vector<db::Record>& accounts) {
    std::set<std::string> ids;
    for (const db::Record& a : accounts) ids.insert(a.text("id"));
    return ids;
}

// A ledger record with its sort keys worked out once, so that the sort does not parse a date in
// every comparison.
struct Movement {
    db::Record record;
    std::string account;
    DateTime day;
    std::string created;
};

}  // namespace

void update_home_tab_display(ScreenHost& host, QTableWidget* grid, QTableWidget* recent) {
    if (!grid) return;
    const auto& lang = host.shell.lang();
    const std::string cash_label = lang["cash"].to_text(), card_label = lang["card"].to_text();
    const std::set<std::string> cash_ids = ids_of(host._get_accessible_cash_accounts());
    const std::set<std::string> card_ids = ids_of(host._get_accessible_card_accounts());

    std::vector<BalanceRow> rows;
    std::set<std::string> currencies;
    // The accounts are taken by value because the list is sorted in place.
    const auto add_rows = [&](std::vector<db::Record> accounts, const std::set<std::string>& allowed,
                              const cash::AccountLedgers& ledgers, const std::string& label) {
        std::stable_sort(accounts.begin(), accounts.end(),
                         [](const db::Record& a, const db::Record& b) { return a.text("name") < b.text("name"); });
        for (const db::Record& a : accounts) {
            const auto ledger = ledgers.find(a.text("id"));
            // An account that is not permitted or has no ledger gets no row at all, rather than a
            // row of zeros.
            if (!allowed.count(a.text("id")) || ledger == ledgers.end() || !ledger->second) continue;
            cash::Balances balances = ledger->second->calculate_balance();
            // The currencies have to be noted before the balances are moved into a row below.
            for (const auto& [currency, amount] : balances.entries) currencies.insert(currency);
            // A second account with the same name and label takes over the existing row instead of
            // adding one.
            const auto same = std::find_if(rows.begin(), rows.end(), [&](const BalanceRow& r) {
                return r.name == a.text("name") && r.label == label;
            });
            if (same != rows.end()) same->balances = std::move(balances);
            else rows.push_back({a.text("name"), label, std::move(balances)});
        }
    };
    add_rows(host.services.cash_account_manager.get_all(), cash_ids, host.services.cash_managers, cash_label);
    add_rows(host.services.card_account_manager.get_all(), card_ids, host.services.card_managers, card_label);

    // The set has already made the currencies unique and sorted them by code. With no balances
    // anywhere the display currency stands in, so the grid keeps one amount column.
    std::vector<std::string> columns(currencies.begin(), currencies.end());
    if (columns.empty()) columns.push_back(host.shell.display_currency());

    // clear removes items and headers but keeps the old dimensions, so both counts are set anew.
    // Column 0 holds the name, which is why currency c sits in column c + 1.
    grid->clear();
    grid->setRowCount(static_cast<int>(rows.size()));
    grid->setColumnCount(static_cast<int>(columns.size()) + 1);
    QStringList headers{qs(lang["account_name_col_header"].to_text())};
    for (const std::string& c : columns) headers << qs(c);
    grid->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const BalanceRow& row = rows[static_cast<std::size_t>(r)];
        auto* name = new QTableWidgetItem(qs(row.name + " (" + row.label + ")"));
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->setItem(r, 0, name);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            auto* cell = new QTableWidgetItem(qs(config::format_number(row.balances.get(columns[c]))));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, static_cast<int>(c) + 1, cell);
        }
    }
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < grid->columnCount(); ++c) grid->setColumnWidth(c, 150);

    if (!recent) return;
    // The column count is not set here: the loop at the end writes five cells per row, so the
    // caller's table must already have five columns.
    recent->setRowCount(0);
    std::vector<Movement> movements;
    const DateTime earliest = DateTime::at_midnight(Date{1, 1, 1});
    const auto gather = [&](const cash::AccountLedgers& ledgers, const std::set<std::string>& allowed,
                            db::BaseManager& accounts, const std::string& label) {
        for (const auto& [id, ledger] : ledgers) {
            if (!allowed.count(id) || !ledger) continue;
            const auto account = accounts.find_by_id(id);
            const std::string text = label + " - " + (account ? account->text("name") : std::string("N/A"));
            for (db::Record& r : ledger->get_all()) {
                // A date that does not parse becomes 1 January of year 1, which sorts the movement
                // behind all dated ones instead of losing it.
                const DateTime day = config::parse_date_from_display(r.get("transaction_date")).value_or(earliest);
                const std::string created = r.text("created_at");
                // The day and the creation stamp are read above, before the record is moved from.
                movements.push_back({std::move(r), text, day, created});
            }
        }
    };
    gather(host.services.cash_managers, cash_ids, host.services.cash_account_manager, cash_label);
    gather(host.services.card_managers, card_ids, host.services.card_account_manager, card_label);
    // Newest day first; within a day the later creation stamp wins, compared as text. Full ties
    // keep the gathering order, cash before card.
    std::stable_sort(movements.begin(), movements.end(), [](const Movement& a, const Movement& b) {
        if (a.day != b.day) return b.day < a.day;
        return a.created > b.created;
    });
    if (movements.size() > 10) movements.erase(movements.begin() + 10, movements.end());
    recent->setRowCount(static_cast<int>(movements.size()));
    const cash::CurrencyManager& currency = host.services.currency_manager;
    for (int r = 0; r < static_cast<int>(movements.size()); ++r) {
        const Movement& m = movements[static_cast<std::size_t>(r)];
        const std::string type = m.record.text("transaction_type");
        // The lower-cased type is the language key, so "Income" looks up "income"; the stored type
        // is passed as the fallback text.
        const std::string cells[] = {m.record.text("transaction_date"), lang.text(text::lower_ascii(type), type),
                                     currency.format_currency(m.record.get("original_amount"), m.record.text("currency")),
                                     m.record.text("description"), m.account};
        for (int c = 0; c < 5; ++c) recent->setItem(r, c, new QTableWidgetItem(qs(cells[c])));
    }
}

}  // namespace varnek::ui
