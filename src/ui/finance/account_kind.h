#pragma once
// The cash page and the card page differ only in names, texts and a few
// rules; one table row per kind carries those differences.

#include <string>

namespace varnek::finance {

struct AccountKind {
    std::string kind;             // "cash" or "card"
    std::string selector;         // the page's account selector
    std::string edit_button;
    std::string delete_button;
    std::string table;            // the page's transaction list
    std::string summary;          // the page's per-currency totals
    std::string add_title;        // language keys of the dialogs
    std::string name_label;
    std::string edit_title;
    std::string delete_title;
    std::string status_noun;      // "Cash account" / "Card account"
    std::string renamed_status;   // with "{name}"
    bool trims_name;              // cash names lose surrounding blanks
    bool keeps_one;               // the last cash account cannot be deleted
};

const AccountKind& cash_kind();
const AccountKind& card_kind();

}  // namespace varnek::finance
