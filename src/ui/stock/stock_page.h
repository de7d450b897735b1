#pragma once
// The stock category: stock lists and definitions of each kind, movements, sold barcodes and depots.
// Sub-pages carry their object names ("product_definitions_<kind>", "depots_tab").
// It holds its widgets as typed members; its field table answers the names
// the screens look them up with. Members stay empty until the screen that
// builds them is there.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QPointer>
#include <map>
#include <string>

#include "ui/host/page_fields.h"

namespace varnek::ui {

class StockPage : public QTabWidget {
    Q_OBJECT
public:
    explicit StockPage(QWidget* parent = nullptr);

    static const PageFields<StockPage>& fields();

    QPointer<QTableWidget> depot_content_table;
    // The depots page: the selected depot (item data its id), its buttons,
    // its total and the manual transfer form.
    QPointer<QComboBox> depot_selector_combo;
    QPointer<QPushButton> edit_depot_btn, delete_depot_btn;
    QPointer<QLabel> depot_total_value_label;
    QPointer<QComboBox> depot_trans_dest_combo, depot_trans_type_combo, depot_trans_product_combo;
    QPointer<QLineEdit> depot_trans_qty_entry;
    // The categories page: the name of a new category and the list.
    QPointer<QLineEdit> cat_name_entry;
    QPointer<QListWidget> category_list_widget;
    // The stock pages' widgets per stock kind ("stock_table",
    // "movement_table", "delete_stock_btn", "update_price_btn", "def_form",
    // "def_form.table", "def_form.update_btn", "def_form.delete_btn").
    std::map<std::string, std::map<std::string, QPointer<QObject>>> stock_widgets;
};

}  // namespace varnek::ui
