#pragma once
// Labels printed ahead of time for a gold product that has a barcode
// prefix: the next free codes of that prefix are listed and printed, one
// 40 x 25 mm label page per code, into a PDF that is saved where the user
// chooses or, in auto-print mode, written to a folder of the user's own
// and opened with a print script. The codes are neither stored nor
// reserved: they become stock only when pieces carrying them are taken in.

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <functional>
#include <string>

namespace varnek::stock {
class ProductDefinitionManager;
class StockManager;
}

namespace varnek::ui {

class BulkBarcodeDialog : public QDialog {
    Q_OBJECT
public:
    BulkBarcodeDialog(stock::ProductDefinitionManager& product_manager, stock::StockManager& stock_manager,
                      QWidget* parent = nullptr);

    void generate_preview();
    void print_labels(bool auto_print = false);
    // The delayed Ctrl+P of an auto-print: there is no keyboard automation
    // on this platform, so it ends at once and no keystroke reaches
    // whatever window is active.
    static void _delayed_ctrl_p();

    // The folder auto-print files go to: the user's runtime folder, else
    // the cache folder, below them "varnek-labels", made readable by its
    // owner only.
    static std::string auto_print_folder();

    QPointer<QComboBox> product_combo;
    QPointer<QSpinBox> quantity_spin;
    QPointer<QListWidget> list_widget;

    // The local time of file names (tests fix it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

private:
    void _init_ui();
    stock::ProductDefinitionManager& product_manager_;
    stock::StockManager& stock_manager_;
};

}  // namespace varnek::ui
