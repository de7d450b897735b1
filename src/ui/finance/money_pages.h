#pragma once
// The pages of the money category: daily income and expense, the transfer
// between accounts, the scheduled transactions, the cash and card account
// pages and the currency exchange. Each builds its widgets into the money
// page's typed members, wires its controls to the money controller or to
// the window's handlers (by their step names) and returns the page, which
// the caller adds to its tab set. The pages hold no logic: every check,
// booking and refill belongs to those handlers.

class QWidget;

namespace varnek::ui {
class Shell;
}

namespace varnek::finance {

// The save buttons reach the window's money controller at the moment of the
// click.
QWidget* create_income_subtab(ui::Shell& app);
QWidget* create_expense_subtab(ui::Shell& app);
// The transfer button calls the money controller the window holds now.
QWidget* create_account_transfer_subtab(ui::Shell& app);
// The form and the list reach the window's scheduled-transaction handlers.
QWidget* create_scheduled_transactions_subtab(ui::Shell& app);
// The cash and card account pages, wired to the money controller the
// window holds now.
QWidget* create_cash_content(ui::Shell& app);
QWidget* create_cards_content(ui::Shell& app);
// The exchange form and the live rates, whose first refresh runs about a
// second after the event loop starts.
QWidget* create_currency_exchange_tab(ui::Shell& app);

}  // namespace varnek::finance
