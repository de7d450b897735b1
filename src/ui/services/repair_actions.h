#pragma once
// The repair tracking page's actions: taking a piece in (a new customer
// added on the way after a question), the form, the list newest first with
// its customer filter and status colours, status changes, deletion behind
// the delete rule, and the delivery that collects the fee through the
// payment dialog and books it in one transaction.
//
// The status list carries each status key as item data; the stored status
// is the key's word ("in_repair" is stored as "In Repair"), whatever the
// key's translated text, and the list shows a stored word through the
// language table again.

#include <optional>
#include <string>

#include "core/db/record.h"
#include "ui/services/delivery_payment.h"

namespace varnek::config {
class SafeLangDict;
}

namespace varnek::ui {

class PageSet;
class ScreenHost;

// The word stored for a status key: every run of letters title-cased,
// underscores turned into blanks.
std::string repair_status_word(const std::string& key);
// The text a stored status word shows: the language table's text of its
// key (lower case, blanks as underscores), else the word itself.
std::string repair_status_text(const config::SafeLangDict& lang, const std::string& word);

class RepairActions {
public:
    explicit RepairActions(ScreenHost& host);

    // The actions and the list refresh under their step names.
    void register_steps(PageSet& pages);

    void _add_repair_record();
    void _clear_repair_form();
    void _repair_record_selected();
    void _update_repair_status();
    void _delete_repair_record();
    void update_repair_list_display();
    void _deliver_and_collect_repair();

    // Runs the payment dialog of a delivery; tests replace it.
    PaymentOpener payment_opener = payment::run_payment_dialog;

private:
    // The record of the first selected row, read afresh; none without a
    // selection or when it is gone.
    std::optional<db::Record> selected_record();
    std::optional<std::string> selected_id();

    ScreenHost& host_;
};

}  // namespace varnek::ui
