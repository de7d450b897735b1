// Pictures of the edit dialog of a statement line on its money side and on
// its goods side, in the shop's language, for a look at the layout under a
// real X server. Runs only when VARNEK_SCREENSHOT_DIR names a folder
// (outside the repository), e.g. with VARNEK_SCREENSHOT_DIR=/tmp/shots and
// QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to Screenshots*.

#include <gtest/gtest.h>

#include "core/config/language.h"
#include "core/db/records.h"
#include "core/json.h"
#include "support/screenshots.h"
#include "ui/dialogs/line_edit/advanced_edit_dialog.h"

namespace varnek::ui::test {
namespace {

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        choices.cash_accounts = {db::records::CashAccount().make({{"id", "c1"}, {"name", "Ana Kasa"}})};
        choices.card_accounts = {db::records::CardAccount().make({{"id", "k1"}, {"name", "Ziraat POS"}})};
        choices.depots = {"Merkez", "Vitrin"};
        choices.products = {"22 Ayar Bilezik", "Gram Altın", "Yüzük"};
        choices.line_account = std::pair<std::string, std::string>{"card", "k1"};
    }
    std::string folder;
    LineEditChoices choices;
};

TEST_F(Screenshots, EditDialogOnAMoneyLine) {
    const db::Record line = db::records::CustomerHistoryEvent().make(
        {{"person_full_name", "Ayşe Kaya"},
         {"event_date", "14.03.2026 14:35"},
         {"event_type", "NAKİT GİRİŞ (TAHSİLAT)"},
         {"description", "Bilezik taksiti, mart ayı"},
         {"currency", "TRY"},
         {"credit_original", 12500.0},
         {"transaction_amount", 12500.0}});
    AdvancedEditTransactionDialog d(line, choices, config::load_language("TR"));
    ASSERT_TRUE(varnek::test::save_screenshot(d, folder, "edit_line_cash.png"));
}

TEST_F(Screenshots, EditDialogOnASoldGoldLine) {
    const db::Record line = db::records::CustomerHistoryEvent().make(
        {{"person_full_name", "Ayşe Kaya"},
         {"event_date", "2026-03-02T11:15:00"},
         {"event_type", "Bedelli Altın Çıkışı"},
         {"description", json::dump(Map{{"main_desc", "2.000 22 Ayar Bilezik (21.400 gr)"},
                                        {"mode", "ProductPaidOut"},
                                        {"main_product", "22 Ayar Bilezik"},
                                        {"main_qty", 2.0},
                                        {"main_depot", "Vitrin"}})},
         {"currency", "TRY"},
         {"debt_original", 62000.0},
         {"transaction_amount", 62000.0}});
    AdvancedEditTransactionDialog d(line, choices, config::load_language("TR"));
    ASSERT_TRUE(varnek::test::save_screenshot(d, folder, "edit_line_goods.png"));
}

}  // namespace
}  // namespace varnek::ui::test
