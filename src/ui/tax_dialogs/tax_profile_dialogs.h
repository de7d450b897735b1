#pragma once
// The two dialogs of a tax profile: its name and description, and the
// choice of the taxes it holds. Neither checks nor writes anything; the
// caller stores what they give after OK.

#include <QDialog>
#include <optional>
#include <vector>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace varnek::ui {

class TaxProfileEditorDialog : public QDialog {
public:
    // `profile` is the TaxProfile to edit, none for a new one.
    explicit TaxProfileEditorDialog(const std::optional<db::Record>& profile = std::nullopt,
                                    QWidget* parent = nullptr, config::SafeLangDict lang = {});

    // {name (trimmed), description}: the fields of a new TaxProfile, or the
    // update of an edited one.
    Map get_data() const;

    QLineEdit* name_edit = nullptr;
    QPlainTextEdit* description_edit = nullptr;
};

class TaxProfileItemsDialog : public QDialog {
public:
    // One row per definition of `taxes` (inactive ones too), ticked with
    // the priority and default flag of `existing_items_by_tax_id` (tax id →
    // {priority, enabled_by_default}) when the profile holds it.
    TaxProfileItemsDialog(const db::Record& profile, const std::vector<db::Record>& taxes,
                          const Map& existing_items_by_tax_id, QWidget* parent = nullptr,
                          config::SafeLangDict lang = {});

    // The ticked rows in list order as {tax_id, priority,
    // enabled_by_default}; an empty list when none is ticked.
    List get_items() const;

    // Columns: chosen, tax, priority, applied by default.
    QTableWidget* table = nullptr;

private:
    std::vector<std::string> tax_ids_;
};

}  // namespace varnek::ui
