#pragma once
// The stock status page of one stock kind: the depot filter (and on the
// gold page the product filter), the stock table with its row actions,
// and below it the day's sold barcoded pieces (gold) or the kind's
// movement log with the total stock value (scrap, Ziynet). The page holds
// its widgets as typed members; the stock screens build, wire and fill it.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <string>

namespace varnek::ui {

class StockStatusPage : public QWidget {
    Q_OBJECT
public:
    explicit StockStatusPage(std::string stock_type, QWidget* parent = nullptr);

    const std::string stock_type;
    bool is_product() const { return stock_type == "Product"; }

    QPointer<QComboBox> depot_filter_combo;
    // Gold page only.
    QPointer<QComboBox> type_filter_combo;
    QPointer<QTableWidget> stock_table;
    QPointer<QPushButton> manual_entry_btn;
    QPointer<QPushButton> manual_exit_btn;
    QPointer<QPushButton> update_price_btn;
    QPointer<QPushButton> delete_stock_btn;
    // Gold page only: the sold list.
    QPointer<QDateEdit> sold_barcode_date_edit;
    QPointer<QComboBox> sold_depot_filter;
    QPointer<QTableWidget> sold_barcodes_table;
    // Scrap and Ziynet pages only: the movement log and the summary.
    QPointer<QComboBox> movement_depot_filter;
    QPointer<QCheckBox> movement_date_filter_enabled;
    QPointer<QDateEdit> movement_date_filter;
    QPointer<QTableWidget> movement_table;
    QPointer<QLabel> total_stock_value_label;
};

}  // namespace varnek::ui
