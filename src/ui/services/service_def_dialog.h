#pragma once
// The dialog that defines a new service type: its name, the extra fields a
// job of the type records and its workflow stages. "Teslim Edildi" closes
// every job: it stays last in the stage list and cannot be deleted. Field
// and stage names are taken as typed (duplicates included); only an empty
// text is refused.

#include <QDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QPointer>

#include "core/config/language.h"
#include "core/db/record.h"

namespace varnek::ui {

class ServiceDefDialog : public QDialog {
    Q_OBJECT
public:
    // The texts come from the language table of the parent's shell, when
    // it has one; otherwise every text is its default.
    explicit ServiceDefDialog(QWidget* parent = nullptr);

    // The new type: the trimmed name, the fields top to bottom, the stages
    // top to bottom with "Teslim Edildi" added at the end when no entry is
    // exactly that. Stores nothing.
    db::Record get_data() const;

    void _add_column();
    void _del_column();
    void _add_stage();
    void _del_stage();

    config::SafeLangDict lang;
    QPointer<QLineEdit> name_edit;
    QPointer<QListWidget> col_list;
    QPointer<QListWidget> stage_list;
    QPointer<QWidget> add_field_btn, delete_field_btn, add_stage_btn, delete_stage_btn;

private:
    std::string text(const char* key, const char* fallback) const;
};

}  // namespace varnek::ui
