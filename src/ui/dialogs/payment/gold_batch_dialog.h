#pragma once
// The batch dialog for barcoded gold pieces of the "Product" stock kind
// that leave stock ("Sale") or come into it ("Purchase") in one go: one
// row per piece with its barcode, weight, karat and unit price, each
// barcode checked against stock as it is entered. It writes nothing; the
// opener books what get_data() returns.

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "core/value.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace varnek::stock {
class ProductDefinitionManager;
class StockManager;
}  // namespace varnek::stock

namespace varnek::ui::payment {

// Columns of the batch table.
enum BatchColumn { COL_BARCODE = 0, COL_GRAM = 1, COL_KARAT = 2, COL_PRICE = 3, COL_STATUS = 4 };
inline constexpr int MAX_BATCH_ROWS = 500;
// Marks a row in error; such a row blocks saving.
inline constexpr const char* ERROR_MARK = "❌";

class GoldBatchDialog : public QDialog {
    Q_OBJECT
public:
    GoldBatchDialog(std::string mode, stock::StockManager& stock_manager,
                    stock::ProductDefinitionManager& product_manager, std::vector<std::string> depot_list,
                    QWidget* parent = nullptr);

    // The saved batch (items, total_gram, total_qty, action, depot); empty
    // before a save succeeded.
    const Map& get_data() const { return processed_data; }

    std::string mode;
    stock::StockManager& stock_manager;
    stock::ProductDefinitionManager& product_manager;
    std::vector<std::string> depot_list;
    bool use_barcode = true;
    Map processed_data;

    QPointer<QComboBox> depot_combo, product_combo;
    QPointer<QSpinBox> qty_spin;
    QPointer<QPushButton> btn_create, btn_remote_scan, btn_save;
    QPointer<QTableWidget> table;
    QPointer<QLabel> lbl_summary;

    void _init_ui();
    void _create_table_rows();
    void _on_cell_changed(int row, int column);
    void _start_remote_scan();
    void _update_summary();
    void _save_transaction();

private:
    bool is_sale() const { return mode == "Sale"; }
    bool is_purchase() const { return mode == "Purchase"; }
    std::string product_text() const;
    std::string cell_text(int row, int column) const;
    void set_cell(int row, int column, const std::string& text, bool read_only = false, bool grey = false);
    void set_status(int row, const std::string& text, const QColor* colour);
    bool fill_from_stock(int rows, const std::string& product, const std::string& depot, const std::string& karat,
                         const std::string& price);
    // Another row that already holds the barcode.
    bool barcode_in_other_row(int row, const std::string& barcode) const;
    void check_sale_barcode(int row, const std::string& barcode);
    void check_purchase_barcode(int row, const std::string& barcode);
    void warn(const std::string& title, const std::string& text);
};

}  // namespace varnek::ui::payment
