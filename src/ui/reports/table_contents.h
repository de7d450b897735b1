#pragma once
// A table as shown, for the report writers: the header texts in column
// order and the text of every cell row by row ("" where a cell holds no
// item, such as a cell showing a button).

#include <QTableWidget>
#include <string>
#include <vector>

#include "modules/reports/report_generator.h"

namespace varnek::ui {

struct TableContents {
    std::vector<std::string> headers;
    reports::ReportRows rows;
};

inline TableContents table_contents(const QTableWidget& table) {
    TableContents out;
    for (int c = 0; c < table.columnCount(); ++c) {
        const QTableWidgetItem* header = table.horizontalHeaderItem(c);
        out.headers.push_back(header ? header->text().toStdString() : std::string());
    }
    for (int r = 0; r < table.rowCount(); ++r) {
        List cells;
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            cells.emplace_back(item ? item->text().toStdString() : std::string());
        }
        out.rows.push_back(std::move(cells));
    }
    return out;
}

}  // namespace varnek::ui
