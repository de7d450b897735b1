/*
 * Looks up one barcode and shows the result in two tables, the piece's properties above and its
 * movements below. A click on the button or Enter in the field leads to _search, which reads the
 * history record, empties both tables and fills them again. The dialog keeps no record between
 * queries.
 */
#include "ui/stock/barcode_query_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/app_config.h"
#include "core/number_text.h"
#include "core/text.h"
#include "modules/stock/barcode_history_manager.h"
#include "ui/prompter.h"

namespace varnek::ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QTableWidget* read_only_table(QWidget* parent, const QStringList& headers) {
    auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

}  // namespace

BarcodeQueryDialog::BarcodeQueryDialog(stock::BarcodeHistoryManager& barcode_history_manager, QWidget* parent)
    : QDialog(parent), barcode_history_manager_(barcode_history_manager) {
    setWindowTitle("Barkod Sorgulama");
    setMinimumWidth(800);
    _init_ui();
}

void BarcodeQueryDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    barcode_input = new QLineEdit(this);
    barcode_input->setPlaceholderText("Barkod okutun...");
    auto* search = new QPushButton("Sorgula", this);
    search->setDefault(true);
    search->setAutoDefault(true);
    row->addWidget(barcode_input, 1);
    row->addWidget(search);
    layout->addLayout(row);

    info_table = read_only_table(this, {"Özellik", "Değer"});
    info_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(info_table);
    history_table = read_only_table(this, {"Tarih", "İşlem", "Yer", "Açıklama"});
    history_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(history_table, 1);

    // Enter in the field reaches the dialog, which clicks its default
    // button: one query per Enter.
    connect(search, &QPushButton::clicked, this, &BarcodeQueryDialog::_search);
}

void BarcodeQueryDialog::_search() {
    // Blanks and line ends that a scanner or a paste may add are removed; an empty input does
    // nothing and leaves the last result on show.
    const std::string barcode = text::strip(barcode_input->text().toStdString());
    if (barcode.empty()) return;
    std::optional<db::Record> record;
    try {
        record = barcode_history_manager_.get_history(barcode);
    } catch (const std::exception& e) {
        config::logger().error(std::string("Barkod sorgusu okunamadı: ") + e.what());
        app_prompter().critical(this, "Hata", std::string("Barkod geçmişi okunamadı: ") + e.what());
        return;
    }
    // The tables are emptied after the read and before the check for a record. A failed read thus
    // leaves the former result visible, while an unknown barcode does not leave another piece's
    // data on screen.
    info_table->setRowCount(0);
    history_table->setRowCount(0);
    if (!record) {
        app_prompter().warning(this, "Bulunamadı", "Kayıt yok.");
        return;
    }
    const bool sold = record->flag("is_sold");
    const std::pair<const char*, std::string> rows[] = {
        {"Barkod", record->text("barcode")},
        {"Ürün", record->text("product_type")},
        {"Gram", number::repr_float(record->real("gram")) + " gr"},
        {"Ayar", record->text("karat")},
        {"Durum", sold ? "SATILDI" : "STOKTA"},
        {"Alış Fiyatı", number::fixed(record->real("buy_price"), 2)},
        {"Satış Fiyatı", sold ? number::fixed(record->real("sell_price"), 2) : std::string("-")},
    };
    // The count 7 here and in the loop must match the rows array; a property added there needs
    // both changed.
    info_table->setRowCount(7);
    for (int r = 0; r < 7; ++r) {
        info_table->setItem(r, 0, new QTableWidgetItem(q(rows[r].first)));
        info_table->setItem(r, 1, new QTableWidgetItem(q(rows[r].second)));
    }
    const Value& movements = record->get("movements");
    // A named empty list lets the reference below bind to either list without copying. The real
    // one belongs to the record, which lives until the end of the function.
    const List empty;
    const List& list = movements.is_list() ? movements.as_list() : empty;
    history_table->setRowCount(static_cast<int>(list.size()));
    for (int r = 0; r < static_cast<int>(list.size()); ++r) {
        // An entry that is no map still takes a row, with blank fields, so the row count set above
        // stays right.
        const Map entry = list[r].is_map() ? list[r].as_map() : Map{};
        // A missing field becomes empty text: with no "from" and a "to" of "Vitrin" the place cell
        // reads " -> Vitrin".
        const auto field = [&](const char* k) { return entry.get(k).is_null() ? std::string() : entry.get(k).to_text(); };
        const std::string cells[] = {field("date"), field("desc"), field("from") + " -> " + field("to"), field("user")};
        for (int c = 0; c < 4; ++c) history_table->setItem(r, c, new QTableWidgetItem(q(cells[c])));
    }
}

}  // namespace varnek::ui
