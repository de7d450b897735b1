/*
 * Lets the user tick taxes in a list and collects the ticked ones as maps. The constructor makes
 * one checkable row per active tax and stores each row's record in items_map. Pressing OK runs
 * _on_accept(), which walks the rows, finds their records and fills selected_taxes before closing.
 * Cancel leaves selected_taxes as it was.
 */
#include "ui/tax_dialogs/tax_selection_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace varnek::ui {

std::string TaxSelectionDialog::row_text(const db::Record& tax) {
    const std::string rate = repr_float(tax.real("rate"));
    // Any type other than "percent" gets the fixed amount form.
    const std::string rate_text = tax.text("type") == "percent" ? "%" + rate : rate + " (Sabit)";
    return tax.text("name") + " (" + rate_text + ")";
}

TaxSelectionDialog::TaxSelectionDialog(const std::vector<db::Record>& available_taxes,
                                       const std::vector<std::string>& selected_ids, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Uygulanacak Vergileri Seç"));
    setMinimumSize(300, 400);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Listeden uygulanacak vergileri işaretleyiniz:"), this));
    list_widget = new QListWidget(this);
    layout->addWidget(list_widget);

    for (const db::Record& tax : available_taxes) {
        // An inactive tax gets no row, so it is missing from the result even when its id is in
        // selected_ids.
        if (!tax.flag("active")) continue;
        auto* item = new QListWidgetItem(QString::fromStdString(row_text(tax)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool ticked =
            std::find(selected_ids.begin(), selected_ids.end(), tax.text("id")) != selected_ids.end();
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        list_widget->addItem(item);
        // The record is stored beside its row, so _on_accept() does not need available_taxes,
        // which may be gone by then. The item pointer stays valid as long as the list widget, its
        // owner, keeps the row.
        items_map.emplace_back(item, tax);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { _on_accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TaxSelectionDialog::_on_accept() {
    // Starts afresh, so that accepting the dialog a second time does not add the same taxes twice.
    selected_taxes.clear();
    for (int row = 0; row < list_widget->count(); ++row) {
        QListWidgetItem* item = list_widget->item(row);
        if (item->checkState() != Qt::Checked) continue;
        auto it = std::find_if(items_map.begin(), items_map.end(), [item](const auto& e) { return e.first == item; });
        if (it == items_map.end()) continue;
        const db::Record& tax = it->second;
        selected_taxes.push_back(
            Map{{"id", tax.get("id")}, {"name", tax.get("name")}, {"rate", tax.get("rate")}, {"type", tax.get("type")}});
    }
    accept();
}

}  // namespace varnek::ui
