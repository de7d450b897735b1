#pragma once
// Selects a debt on the debts page as a person would: everyone's debts
// shown, then the row of that record in whichever table holds it.

#include <gtest/gtest.h>

#include <QTableWidget>
#include <string>

#include "ui/crm/debts_page.h"

namespace varnek::test {

inline void select_debt_row(ui::DebtsPage& page, const std::string& id) {
    page.accounts_person_combo->setCurrentIndex(0);  // everyone
    page.update_accounts_tab_display();
    for (QTableWidget* t : {page.receivables_table.data(), page.payables_table.data()})
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 0)->data(Qt::UserRole).toString().toStdString() == id) {
                t->selectRow(r);
                return;
            }
    ADD_FAILURE() << "no row for " << id;
}

}  // namespace varnek::test
