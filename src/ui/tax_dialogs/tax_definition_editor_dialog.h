#pragma once
// The editor of one tax definition: name, type (percent or fixed) and rate.
// It validates nothing and writes nothing; the caller stores get_data()
// after OK.

#include <QDialog>
#include <optional>

#include "core/config/language.h"
#include "core/db/record.h"
#include "core/value.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

namespace varnek::ui {

class TaxDefinitionEditorDialog : public QDialog {
public:
    // `tax` is the TaxDefinition to edit, none for a new one; `lang` is the
    // language table of the owning window (texts fall back to defaults).
    explicit TaxDefinitionEditorDialog(const std::optional<db::Record>& tax = std::nullopt,
                                       QWidget* parent = nullptr, config::SafeLangDict lang = {});

    // name, type, rate, country, active: the form as it stands. A new
    // definition gets country "TR" and active true; an edited one keeps its
    // own country and active flag.
    Map get_data() const;

    config::SafeLangDict lang;
    QLineEdit* name_edit = nullptr;
    QComboBox* type_combo = nullptr;
    QDoubleSpinBox* rate_spin = nullptr;

private:
    Value country_ = "TR";
    Value active_ = true;
};

}  // namespace varnek::ui
