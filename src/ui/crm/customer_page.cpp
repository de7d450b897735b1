/*
 * Ties the text names of the customer screens to the typed widget pointers of the page through one
 * lookup table, built the first time it is asked for. The table stores pointers to members rather
 * than widgets, so it serves any instance of the page and can exist before the widgets do. Names
 * such as excel_table and lbl_borclu_val are the ones the statement code asks for as text, which
 * makes the strings here a contract with that code.
 */
#include "ui/crm/customer_page.h"

namespace varnek::ui {

// The page starts without tabs. Its QPointer members begin as null and become null again when the
// widget they point to is deleted, so a user of them has to check first.
CustomerPage::CustomerPage(QWidget* parent) : QTabWidget(parent) {}

// Renaming a member makes the compiler complain here, but a changed string does not: it shows only
// at run time, as a lookup that finds nothing. A new widget needs its own entry before it can be
// found by name.
const PageFields<CustomerPage>& CustomerPage::fields() {
    // Two names answer with the page itself. Further down excel_table is entered twice, also as
    // acc_tab_history_table, so a change made through one name is seen through the other.
    static const PageFields<CustomerPage> table = PageFields<CustomerPage>()
        .self("contacts_tab_widget")
        .self("customers_tab_widget")
        .member("contact_full_name_entry", &CustomerPage::contact_full_name_entry)
        .member("contact_phone_entry", &CustomerPage::contact_phone_entry)
        .member("contact_search_entry", &CustomerPage::contact_search_entry)
        .member("contact_address_text_edit", &CustomerPage::contact_address_text_edit)
        .member("contact_notes_text_edit", &CustomerPage::contact_notes_text_edit)
        .member("update_person_btn", &CustomerPage::update_person_btn)
        .member("delete_person_btn", &CustomerPage::delete_person_btn)
        .member("accounts_tab_widget", &CustomerPage::accounts_tab_widget)
        .member("process_receivable_btn", &CustomerPage::process_receivable_btn)
        .member("edit_receivable_btn", &CustomerPage::edit_receivable_btn)
        .member("delete_receivable_btn", &CustomerPage::delete_receivable_btn)
        .member("process_payable_btn", &CustomerPage::process_payable_btn)
        .member("edit_payable_btn", &CustomerPage::edit_payable_btn)
        .member("delete_payable_btn", &CustomerPage::delete_payable_btn)
        .member("person_table", &CustomerPage::person_table)
        .member("receivables_table", &CustomerPage::receivables_table)
        .member("payables_table", &CustomerPage::payables_table)
        .member("acc_search_combo", &CustomerPage::acc_search_combo)
        .member("acc_tab_person_combo", &CustomerPage::acc_tab_person_combo)
        .member("quick_acc_person_combo", &CustomerPage::quick_acc_person_combo)
        .member("affect_cash_checkbox", &CustomerPage::affect_cash_checkbox)
        .member("lbl_ad_soyad", &CustomerPage::lbl_ad_soyad)
        .member("lbl_telefon", &CustomerPage::lbl_telefon)
        .member("lbl_adres", &CustomerPage::lbl_adres)
        .member("lbl_borclu_val", &CustomerPage::lbl_borclu_val)
        .member("lbl_alacakli_val", &CustomerPage::lbl_alacakli_val)
        .member("excel_table", &CustomerPage::excel_table)
        .member("acc_tab_history_table", &CustomerPage::excel_table)
        .member("acc_excel_edit_btn", &CustomerPage::acc_excel_edit_btn)
        .member("acc_excel_delete_btn", &CustomerPage::acc_excel_delete_btn)
        .member("acc_tab_filter_btn", &CustomerPage::acc_tab_filter_btn)
        .member("acc_tab_start_date", &CustomerPage::acc_tab_start_date)
        .member("acc_tab_end_date", &CustomerPage::acc_tab_end_date)
        .member("acc_tab_nakit_giris_btn", &CustomerPage::acc_tab_nakit_giris_btn)
        .member("acc_tab_nakit_cikis_btn", &CustomerPage::acc_tab_nakit_cikis_btn)
        .member("acc_tab_urun_giris_btn", &CustomerPage::acc_tab_urun_giris_btn)
        .member("acc_tab_urun_cikis_btn", &CustomerPage::acc_tab_urun_cikis_btn)
        .member("acc_tab_print_pdf_btn", &CustomerPage::acc_tab_print_pdf_btn)
        .member("acc_tab_print_excel_btn", &CustomerPage::acc_tab_print_excel_btn)
        .member("acc_tab_edit_btn", &CustomerPage::acc_tab_edit_btn)
        .member("acc_tab_delete_btn", &CustomerPage::acc_tab_delete_btn)
        .member("acc_tab_name_label", &CustomerPage::acc_tab_name_label)
        .member("acc_tab_phone_label", &CustomerPage::acc_tab_phone_label)
        .member("acc_tab_address_label", &CustomerPage::acc_tab_address_label)
        .member("acc_tab_borclu_label", &CustomerPage::acc_tab_borclu_label)
        .member("acc_tab_alacakli_label", &CustomerPage::acc_tab_alacakli_label);
    // The static table lives until the program ends, so callers may keep the reference.
    return table;
}

}  // namespace varnek::ui
