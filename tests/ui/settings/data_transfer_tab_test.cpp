// The Data Transfer sub-tab on the fake host: the widgets the transfer
// reads by name with their first states, the lists that follow their
// boxes, the amount field's validator, and the start button.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "settings_fixture.h"

namespace varnek::ui::test {
namespace {

using DataTransferTab = SettingsTest;

// Builds the settings page through the shared fixture and checks the tab at index 6 by its Qt
// state, reaching widgets through the page's pointers, by name through the host, or by caption.
// build() comes first in each case, since the page and its tabs are read from then on. Message
// boxes do not open: the prompter records them, so a click can be followed at once by checks on
// kind, title and text.
TEST_F(DataTransferTab, TheWidgetsStartAsAFreshWindowShowsThem) {
    SettingsPage& p = build();
    const char* names[] = {"transfer_target_profile_combo", "transfer_action_combo", "transfer_chk_customers",
                           "transfer_chk_def_product", "transfer_chk_def_scrap", "transfer_chk_def_ziynet",
                           "transfer_chk_single_customer", "transfer_customer_select_combo", "transfer_chk_stock",
                           "transfer_stock_depot_combo", "transfer_chk_services", "transfer_grp_finance",
                           "transfer_finance_source_combo", "transfer_finance_amount", "transfer_finance_currency",
                           "transfer_finance_target_combo"};
    for (const char* name : names) {
        // A missing name ends the test with that name in the message. The ancestor check then
        // proves that the widget lies on this tab and not elsewhere on the page.
        ASSERT_TRUE(host->widget(name)) << name;
        EXPECT_TRUE(tabs().widget(6)->isAncestorOf(host->widget(name))) << name;
    }
    EXPECT_EQ(p.transfer_target_profile_combo->count(), 0);
    EXPECT_EQ(p.transfer_finance_source_combo->count(), 0);
    EXPECT_EQ(p.transfer_finance_target_combo->count(), 0);
    ASSERT_EQ(p.transfer_action_combo->count(), 2);
    EXPECT_EQ(p.transfer_action_combo->currentIndex(), 0);
    EXPECT_EQ(p.transfer_action_combo->itemText(1), "Move (Delete from source)");
    EXPECT_FALSE(p.transfer_chk_customers->isChecked());
    EXPECT_TRUE(p.transfer_chk_def_product->isChecked());
    EXPECT_TRUE(p.transfer_chk_def_scrap->isChecked());
    EXPECT_TRUE(p.transfer_chk_def_ziynet->isChecked());
    EXPECT_FALSE(p.transfer_chk_services->isChecked());
    EXPECT_TRUE(p.transfer_customer_select_combo->isEditable());
    EXPECT_FALSE(p.transfer_stock_depot_combo->isEditable());
    EXPECT_EQ(p.transfer_finance_amount->text(), "0.00");
    EXPECT_EQ(p.transfer_finance_currency->currentText(), "TRY");
    // Together with the current text this pins TRY as the first entry, not merely the selected
    // one.
    EXPECT_EQ(p.transfer_finance_currency->itemText(0), "TRY");
    EXPECT_FALSE(p.transfer_grp_finance->isCheckable());
    EXPECT_EQ(p.transfer_grp_finance->toolTip(),
              "Bu işlem, yukarıdaki veri paketlerinden bağımsız olarak sadece para transferi yapar.");
}

TEST_F(DataTransferTab, EachListFollowsItsBox) {
    SettingsPage& p = build();
    const std::pair<QCheckBox*, QComboBox*> pairs[] = {
        {p.transfer_chk_single_customer, p.transfer_customer_select_combo},
        {p.transfer_chk_stock, p.transfer_stock_depot_combo}};
    for (const auto& [box, list] : pairs) {
        // The list gets an entry so that the last check has something to lose: unticking must
        // disable the list without clearing it.
        list->addItem("Vitrin");
        EXPECT_FALSE(list->isEnabled());
        box->setChecked(true);
        EXPECT_TRUE(list->isEnabled());
        box->setChecked(false);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_EQ(list->currentText(), "Vitrin");
    }
}

TEST_F(DataTransferTab, TheAmountTakesTwoDecimalsAtMost) {
    SettingsPage& p = build();
    const QValidator* v = p.transfer_finance_amount->validator();
    ASSERT_TRUE(v);
    // Empty text and "5." count as finished amounts, and a comma may stand for the point. A sign,
    // a leading point, a second point or a third decimal does not pass.
    const std::pair<const char*, bool> texts[] = {{"", true},     {"5", true},     {"5.", true},   {"5.5", true},
                                                  {"5,50", true}, {"5.555", false}, {"5.5.5", false}, {"-5", false},
                                                  {".5", false},  {"abc", false},   {"+5", false}};
    for (const auto& [text, accepted] : texts) {
        // validate() takes both arguments by non-const reference, so each text needs its own
        // variables.
        QString s = QString::fromUtf8(text);
        int pos = 0;
        // Intermediate and Invalid both count as not accepted here.
        EXPECT_EQ(v->validate(s, pos) == QValidator::Acceptable, accepted) << text;
    }
}

TEST_F(DataTransferTab, StartTellsTheTransferIsNotHereAndATargetChangeRunsItsHook) {
    SettingsPage& p = build();
    QPushButton* start = nullptr;
    // The button is looked up by its caption among all descendants of the tab.
    for (auto* b : tabs().widget(6)->findChildren<QPushButton*>())
        if (b->text() == "Start Transfer") start = b;
    ASSERT_TRUE(start);
    EXPECT_EQ(start->objectName(), "primaryButton");
    start->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Kullanılamıyor");
    EXPECT_EQ(prompter.shown[0].text, "Profiller arası veri aktarımı bu sürümde henüz yok.");

    int changes = 0;
    screen->on_transfer_target_profile_changed = [&] { ++changes; };
    p.transfer_target_profile_combo->addItem("Kadıköy");  // the first item becomes current
    p.transfer_target_profile_combo->addItem("Beşiktaş");
    p.transfer_target_profile_combo->setCurrentIndex(1);
    // Adding the first item moves the index from -1 to 0, the second item leaves it there, and
    // selecting row 1 moves it again: two changes.
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace varnek::ui::test
