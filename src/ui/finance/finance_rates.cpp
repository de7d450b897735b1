// The live-rates panel of the currency-exchange page.

#include <QApplication>
#include <QLabel>
#include <QTableWidget>

#include "modules/cash/currency_manager.h"
#include "ui/finance/finance_manager.h"
#include "ui/finance/lang_text.h"
#include "ui/finance/rates_table.h"
#include "ui/host/page_set.h"

namespace varnek::finance {

void FinanceManager::_update_exchange_rates_display() {
    // The events let through before the fetch may hold another click or the
    // page's first timer: that one finds a fetch running and does nothing.
    if (rates_fetch_running_) return;
    rates_fetch_running_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{rates_fetch_running_};
    guarded(main_app, "Exchange rates display", [&] {
        const auto& lang = main_app.lang();
        main_app._show_status_message(tr(lang, "updating_rates"));
        // Paint the message before the fetch blocks the GUI thread.
        QApplication::processEvents();
        if (!currency_manager._fetch_all_rates()) {
            main_app._show_status_message(tr(lang, "rates_update_failed"), 5000);
            return;
        }
        if (auto* table = held(main_app.pages().finance, &ui::FinancePage::rates_table))
            fill_rates_table(*table, *currency_manager.rates_cache(), main_app.display_currency(), lang);
        if (auto* label = held(main_app.pages().finance, &ui::FinancePage::rates_last_updated_label))
            label->setText(QString::fromStdString(lang.text("last_update", "Last Update") + ": " +
                                                  DateTime::now().format("%d.%m.%Y %H:%M:%S")));
        main_app._show_status_message(tr(lang, "rates_updated"), 3000);
    });
}

}  // namespace varnek::finance
