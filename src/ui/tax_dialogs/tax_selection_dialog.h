#pragma once
// The choice of the taxes to apply: the active tax definitions with check
// boxes, the ones chosen before ticked. After OK get_selected_taxes() holds
// the ticked ones, in list order, as {id, name, rate, type} maps.

#include <QDialog>
#include <string>
#include <vector>

#include "core/db/record.h"
#include "core/value.h"

class QListWidget;
class QListWidgetItem;

namespace varnek::ui {

class TaxSelectionDialog : public QDialog {
public:
    TaxSelectionDialog(const std::vector<db::Record>& available_taxes,
                       const std::vector<std::string>& selected_ids = {}, QWidget* parent = nullptr);

    const List& get_selected_taxes() const { return selected_taxes; }
    void _on_accept();

    // The text of a definition's row: "KDV (%18.0)", "Harç (50.0 (Sabit))".
    static std::string row_text(const db::Record& tax);

    List selected_taxes;
    QListWidget* list_widget = nullptr;
    // Each row's definition, keyed by the row.
    std::vector<std::pair<QListWidgetItem*, db::Record>> items_map;
};

}  // namespace varnek::ui
