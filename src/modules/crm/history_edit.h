#pragma once
// Corrections and deletions of one line of a person's account together
// with the main record it stands for (the debt record, money row, sale or
// repair whose id the line holds in related_id), each in one transaction
// with its change events.
//
// The main record is changed or deleted only when it belongs to the
// line's person in the line's profile; a related id that names another
// person's row touches the line alone. Deleting removes the rows outright
// and reverses nothing else (stock, tax rows and other lines stay).

#include <functional>
#include <optional>
#include <string>

#include "core/datetime.h"
#include "core/db/record.h"
#include "core/errors.h"

namespace varnek::db {
class DataManager;
}

namespace varnek::crm {

class CustomerHistoryManager;

// A correction of the line's date, description, amount and currency.
struct HistoryLineEdit {
    DateTime event_date;
    std::string description;
    double amount = 0.0;
    std::string currency;
};

// Whether the signed-in user may use a money account (by id).
using AccountScope = std::function<bool(const std::string& account_id)>;

// Raised before anything stays written when the line's main record is a
// money row of an account outside the user's scope.
class HistoryEditRefused : public PermissionError {
public:
    using PermissionError::PermissionError;
};
inline constexpr const char* HISTORY_EDIT_ACCOUNT_REFUSED = "Bu kaydın hesabı için yetkiniz yok.";

// Which main table was changed or deleted, if any.
struct HistoryLineOutcome {
    bool line_changed = false;
    std::optional<std::string> main_table;
};

// Writes the correction on the line and on its main record: the amount
// goes to the line's debt or credit side (whichever it had; a line with
// neither keeps both at 0), and to a debt record or money row with its
// base amount, currency, description and date. A line with neither
// amount (a goods debt) leaves its main record's amounts and currency as
// they are.
HistoryLineOutcome edit_history_line(db::DataManager& data, CustomerHistoryManager& history, const db::Record& line,
                                     const HistoryLineEdit& edit, const AccountScope& may_use_account);

// Deletes the line and the first main record of the same person found by
// its related id in money rows, debt records, sales and repairs.
HistoryLineOutcome delete_history_line(db::DataManager& data, CustomerHistoryManager& history,
                                       const db::Record& line);

}  // namespace varnek::crm
