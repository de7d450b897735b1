#pragma once
// Three small choosers of barcoded stock:
//
// - BarcodeSaleSelectionDialog: exactly N pieces of one product in one
//   depot, for the openers that take pieces out by count (the counter
//   sale, the depot transfers). Without the barcode system it ticks the
//   first N pieces itself and confirms as soon as it runs.
// - StockBarcodeListDialog: a read-only list of one product's barcodes.
// - BarcodeSelectionDialog: one stock row out of several that carry the
//   same barcode.

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QDialogButtonBox;

namespace varnek::stock {
class StockManager;
class ProductDefinitionManager;
}  // namespace varnek::stock

namespace varnek::ui::barcodes {

class BarcodeSaleSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // `lang` and `product_manager` are taken and not used. A failure of
    // the stock read leaves the constructor (the opener shows it).
    BarcodeSaleSelectionDialog(std::string product_name, int required_qty, stock::StockManager& stock_manager,
                               std::string depot_name, const config::SafeLangDict& lang,
                               stock::ProductDefinitionManager* product_manager, QWidget* parent = nullptr);

    const std::vector<std::string>& get_selected_barcodes() const { return selected_barcodes; }
    void verify_selection();
    void _update_count();

    std::string product_name;
    int required_qty;
    stock::StockManager& stock_manager;
    std::string depot_name;
    std::vector<std::string> selected_barcodes;
    bool use_barcode = true;

    QPointer<QTableWidget> table;
    QPointer<QLabel> lbl_status;
    QPointer<QDialogButtonBox> buttons;

private:
    void _init_ui();
    void _load_data();
    void auto_select();
    // The barcodes of the ticked rows, top to bottom.
    std::vector<std::string> ticked() const;
};

class StockBarcodeListDialog : public QDialog {
    Q_OBJECT
public:
    StockBarcodeListDialog(const std::string& product_name, const std::string& depot_name,
                           const std::vector<std::string>& barcode_list, QWidget* parent = nullptr);
    QPointer<QListWidget> list;
    QPointer<QPushButton> close_button;
};

class BarcodeSelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit BarcodeSelectionDialog(std::vector<db::Record> items, QWidget* parent = nullptr);
    // The item at the list's current row; none without one.
    std::optional<db::Record> get_selected_item() const;

    std::vector<db::Record> items;
    QPointer<QListWidget> list;
    QPointer<QDialogButtonBox> buttons;
};

}  // namespace varnek::ui::barcodes
