#pragma once
// One line per gold piece (barcode, weight in grams, karat) for a gold
// product bought or sold by count. In mode "In" the pieces come into
// stock: the user types or scans new barcodes (without the barcode system
// every piece gets a generated "SYS-" code). In mode "Out" they leave it:
// the barcode of each piece is typed or scanned and its weight and karat
// come from the stock piece (without the barcode system the dialog picks
// the pieces). It books nothing; the opener books what get_details()
// returns.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

#include "core/config/language.h"
#include "core/value.h"

class QDialogButtonBox;
class QPushButton;
class QTableWidget;

namespace varnek::stock {
class BarcodeHistoryManager;
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock

namespace varnek::ui::barcodes {

// The OK and Cancel buttons of a box labelled with the texts of `ok` and
// `cancel` ("OK", "Cancel"); a button the box lacks is skipped.
void _set_dialog_button_texts(QDialogButtonBox* button_box, const config::SafeLangDict& lang);

class AdvancedGoldEntryDialog : public QDialog {
    Q_OBJECT
public:
    AdvancedGoldEntryDialog(std::string mode, std::string product_name, int quantity,
                            stock::StockManager* stock_manager, stock::ProductDefinitionManager* product_manager,
                            QWidget* parent = nullptr);

    // After an accepted run the N piece lines (barcode, gram, karat) in
    // row order; else empty.
    const List& get_details() const { return data_rows; }

    void verify();
    void _on_cell_changed(int row, int column);
    void _start_remote_scan();

    std::string mode;
    std::string product_name;
    int quantity;
    stock::StockManager* stock_manager;
    stock::ProductDefinitionManager* product_manager;
    config::SafeLangDict lang;
    bool use_barcode = true;
    stock::BarcodeHistoryManager* barcode_history_manager = nullptr;
    List data_rows;
    // Draws the code of a piece taken in without the barcode system ("SYS-"
    // and 8 upper-case hexadecimal digits of a random UUID); tests script it.
    std::function<std::string()> system_code_source;

    QPointer<QTableWidget> table;
    QPointer<QPushButton> btn_remote_scan;
    QPointer<QDialogButtonBox> buttons;

    enum Column { COL_BARCODE = 0, COL_GRAM = 1, COL_KARAT = 2 };

private:
    void _init_ui();
    void fill_rows();
    std::string default_karat() const;
    std::string karat_of(const std::string& item_type) const;
    std::string cell_text(int row, int column) const;
    // Whether the stock (any row of the kind) or the barcode history knows
    // the code; a failed history read counts as unknown.
    bool stock_knows(const std::string& barcode) const;
    bool history_knows(const std::string& barcode) const;
    // A "SYS-" code that neither the stock, the history nor `taken` holds.
    std::string fresh_system_code(const List& taken) const;
    void warn(const std::string& title, const std::string& text);
    bool is_out() const { return mode == "Out"; }
};

// Opens the dialog for the payment dialog and the counter (their gold
// entry opener): none unless it was accepted.
void install_gold_entry_dialog();

}  // namespace varnek::ui::barcodes
