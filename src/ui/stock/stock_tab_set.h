#pragma once
// The per-kind stock tab set's own pages: the transfer page, which moves a
// kind's stock from one depot to another (gold pieces chosen by barcode,
// scrap and Ziynet first in, first out), and the stock value report page
// with its fixed-width text. Their widgets live in the stock category's
// widget map under the kind ("transfer.source_combo", "report_display",
// ...); a tab set built again for a kind takes them over. The window owns
// one and registers its step.

#include <string>

#include "ui/host/screen_host.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace varnek::ui {

class DepotsScreen;
class PageSet;

class StockTabSet {
public:
    // The depots screen's moves and piece choice serve this page's
    // transfers too.
    StockTabSet(ScreenHost& host, DepotsScreen& depots);

    ScreenHost& host;

    // Provides _update_transfer_product_combo (argument: the stock kind).
    void register_steps(PageSet& pages);

    QWidget* create_stock_transfer_subtab(const std::string& stock_type);
    QWidget* create_stock_report_subtab(const std::string& stock_type);

    // The products the selected source depot holds above 0, sorted.
    void _update_transfer_product_combo(const std::string& stock_type);
    void _execute_stock_transfer(const std::string& stock_type);
    // Writes the kind's stock value report into its report box.
    void _generate_stock_report_text(const std::string& stock_type);

private:
    Shell& shell() const { return host.shell; }
    std::string text(const char* key) const;
    // A widget of the kind's map, or nullptr.
    template <typename W>
    W* widget(const std::string& stock_type, const std::string& name) const;

    DepotsScreen& depots_;
};

}  // namespace varnek::ui
