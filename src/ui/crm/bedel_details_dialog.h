#pragma once
// The read-only list of what was given or taken in return for one account
// line (its consideration items): amount, type, weight and purity, or one
// row saying that the line has none or cannot be read.

#include <QDialog>
#include <QPointer>
#include <QTableWidget>
#include <string>

namespace varnek::crm {

class BedelDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit BedelDetailsDialog(const std::string& description_json, QWidget* parent = nullptr);

    void _parse_and_fill(const std::string& json_str);
    void _show_empty(const std::string& message);

    QPointer<QTableWidget> table;
};

}  // namespace varnek::crm
