#pragma once
// The life of one barcoded piece: the user scans or types a barcode and
// sees the piece's record (product, weight, karat, in stock or sold, its
// buying and selling prices) and every movement logged for it. It reads
// the barcode history only and changes nothing.

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

namespace varnek::stock {
class BarcodeHistoryManager;
}

namespace varnek::ui {

class BarcodeQueryDialog : public QDialog {
    Q_OBJECT
public:
    explicit BarcodeQueryDialog(stock::BarcodeHistoryManager& barcode_history_manager, QWidget* parent = nullptr);

    void _search();

    QPointer<QLineEdit> barcode_input;
    QPointer<QTableWidget> info_table;
    QPointer<QTableWidget> history_table;

private:
    void _init_ui();
    stock::BarcodeHistoryManager& barcode_history_manager_;
};

}  // namespace varnek::ui
