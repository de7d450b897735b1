/*
 * Shows the consideration items stored in an account line's description as a four-column read-only
 * table. The constructor creates the table and then calls _parse_and_fill, which reads the JSON
 * and writes one row per item. When there is nothing to list, or the data has an unexpected shape,
 * _show_empty writes a single message row instead.
 */
#include "ui/crm/bedel_details_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/config/formats.h"
#include "core/number_text.h"
#include "modules/crm/ledger_description.h"

namespace varnek::crm {
namespace {

QTableWidgetItem* cell(const std::string& text) { return new QTableWidgetItem(QString::fromStdString(text)); }

// A number of the list: its text with "," read as ".", 0.0 when it does
// not read.
double item_number(const Value& v) {
    // A number is taken as it is and a boolean counts as 1 or 0; other values go through text,
    // where "12,5" becomes "12.5".
    if (v.is_null()) return 0.0;
    if (v.is_bool()) return v.as_bool() ? 1.0 : 0.0;
    if (v.is_number()) return v.as_double();
    std::string text = v.to_text();
    for (char& c : text)
        if (c == ',') c = '.';
    return number::float_text(text).value_or(0.0);
}

}  // namespace

BedelDetailsDialog::BedelDetailsDialog(const std::string& description_json, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("İşlem Bedelleri / Karşılıkları"));
    setMinimumWidth(560);
    setMinimumHeight(300);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QString::fromUtf8("Bu işlem karşılığında alınan/verilen bedeller:"), this);
    caption->setStyleSheet("font-weight: bold; font-size: 14px;");
    layout->addWidget(caption);

    table = new QTableWidget(0, 4, this);
    table->setHorizontalHeaderLabels(
        {QString::fromUtf8("Miktar"), QString::fromUtf8("Tür (TL/Altın vb.)"), "Gram", "Ayar"});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);
    // Needs the table created above, since both filling methods write to it without a check.
    _parse_and_fill(description_json);

    auto* close = new QPushButton(QString::fromUtf8("Kapat"), this);
    close->setDefault(true);
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);
}

void BedelDetailsDialog::_parse_and_fill(const std::string& json_str) {
    const auto map = read_description(json_str);
    if (!map) {
        _show_empty("Bu işlem detaylandırılamadı.");
        return;
    }
    const Value& items = map->get("exchange_items");
    // A missing or empty list means the line has no consideration, while a value of another type
    // counts as unreadable, so the two messages differ.
    if (items.is_null() || (items.is_list() && items.as_list().empty())) {
        _show_empty("Bu işlem bedelsizdir (Nakit/Cari işlem).");
        return;
    }
    if (!items.is_list()) {
        _show_empty("Bu işlem detaylandırılamadı.");
        return;
    }
    const List& list = items.as_list();
    // All elements are checked before a row is written, so one bad element gives the message row
    // and not a half-filled list.
    for (const Value& element : list)
        if (!element.is_map()) {
            _show_empty("Bu işlem detaylandırılamadı.");
            return;
        }
    table->setRowCount(static_cast<int>(list.size()));
    for (int n = 0; n < static_cast<int>(list.size()); ++n) {
        const Map& item = list[static_cast<std::size_t>(n)].as_map();
        const double amount = item_number(item.get("amount"));
        const Value& type = item.get("type");
        const double gram = item_number(item.get("gram"));
        const std::string karat =
            QString::fromStdString(item.get("karat").is_null() ? std::string() : item.get("karat").to_text())
                .trimmed()
                .toStdString();
        table->setItem(n, 0, cell(config::format_number(amount)));
        table->setItem(n, 1, cell(type.is_null() ? "-" : type.to_text()));
        // A weight that is zero, negative or unreadable shows as a dash, whereas such an amount is
        // still shown as a number.
        table->setItem(n, 2, cell(gram > 0 ? config::format_number(gram, 2) + " gr" : "-"));
        table->setItem(n, 3, cell(karat.empty() ? "-" : karat));
    }
}

// Cutting the table to one row also drops further rows from an earlier fill.
void BedelDetailsDialog::_show_empty(const std::string& message) {
    table->setRowCount(1);
    table->setItem(0, 0, cell("-"));
    table->setItem(0, 1, cell(message));
    table->setItem(0, 2, cell("-"));
    table->setItem(0, 3, cell("-"));
}

}  // namespace varnek::crm
