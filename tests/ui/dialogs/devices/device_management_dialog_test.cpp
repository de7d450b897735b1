// The linked-device list against the local HTTPS server: its rows, the
// no-device row, a listing that fails part-way, and the removal confirmed,
// declined and refused.

#include <QListWidget>
#include <QPushButton>

#include "device_fixture.h"
#include "ui/dialogs/devices/device_management_dialog.h"

namespace varnek::ui::devices::test {
namespace {

// Canned answers go into the fixture's HTTPS server, a dialog is built on them, and its public
// widgets and the requests the server recorded are compared with what is expected. The constructor
// already fetches the list, so a route has to be set before the dialog is created. Message boxes
// do not open: they land in prompter.shown, and questions are answered from prompter.answers. Both
// the server and the prompter live longer than a single dialog, so steps that count boxes or
// requests clear them first.
const std::string kList = "/api/devices/list.php";
const std::string kRemove = "/api/devices/remove.php";

// Reads the items from top to bottom, placeholder row included, so comparing the whole vector
// checks text, order and count at once.
std::vector<std::string> rows(const DeviceManagementDialog& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.list_widget->count(); ++i) out.push_back(d.list_widget->item(i)->text().toStdString());
    return out;
}

class ManagementDialogTest : public CloudDialogTest {};

TEST_F(ManagementDialogTest, RowsOfTheListedDevices) {
    // The two devices differ on purpose. The first gives its fields in full; the second lacks
    // name, type and session count, sends its id as a string, has last_login in place of
    // last_active_at, and a boolean is_blocked. Its expected row therefore shows the defaults:
    // "Adsız Cihaz", web and 0.
    server.set_route(kList, 200, R"({"status": "ok", "devices": [
        {"id": 5, "device_name": "Ayşe'nin telefonu", "device_type": "web", "active_sessions": 2,
         "last_active_at": "2026-12-19 09:12", "is_blocked": 0},
        {"id": "9", "last_login": "2026-12-01 18:00", "is_blocked": true}]})");
    DeviceManagementDialog dialog(session);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Bağlı Web Cihazları");
    EXPECT_EQ(rows(dialog),
              (std::vector<std::string>{
                  "Ayşe'nin telefonu | Tip: web | Aktif Web Oturum: 2 | Son Aktivite: 2026-12-19 09:12 | Durum: Aktif",
                  "Adsız Cihaz | Tip: web | Aktif Web Oturum: 0 | Son Aktivite: 2026-12-01 18:00 | Durum: Engelli"}));
    // The id arrived as the string "9" and must be kept on the item as the number 9.
    EXPECT_EQ(dialog.list_widget->item(1)->data(Qt::UserRole).toLongLong(), 9);
    EXPECT_EQ(dialog.list_widget->currentRow(), 0);
    EXPECT_TRUE(dialog.list_widget->isEnabled());
    EXPECT_TRUE(dialog.delete_btn->isEnabled());
    EXPECT_TRUE(dialog.refresh_btn->isEnabled());
    EXPECT_EQ(dialog.delete_btn->objectName().toStdString(), "dangerButton");
    EXPECT_EQ(dialog._auth_headers(), (std::vector<std::pair<std::string, std::string>>{{"Authorization", "Bearer tok-1"}}));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-1");

    // A refresh with none left shows the no-device row.
    server.set_route(kList, 200, R"({"status": "ok", "devices": []})");
    dialog.refresh_btn->click();
    EXPECT_EQ(rows(dialog), std::vector<std::string>{"Kayıtlı web cihazı bulunamadı."});
    EXPECT_FALSE(dialog.list_widget->isEnabled());
    EXPECT_FALSE(dialog.delete_btn->isEnabled());
    EXPECT_TRUE(prompter.shown.empty());
    // Two listings have run by now, one from the constructor and one from the refresh, and the
    // count still has to be 1.
    EXPECT_EQ(session.reads, 1);
}

TEST_F(ManagementDialogTest, ListingFailures) {
    struct Case {
        int status;
        std::string body;
        std::string text;
        std::size_t rows_kept;
    };
    // In the first case device 1 becomes a row, the session count "çok" of device 2 stops the
    // reading, and device 3 is not reached: one row is kept. An empty message in a 200 answer
    // gives way to a default text, while a blank message under 401 gives way to the raw body.
    const std::vector<Case> cases = {
        {200, R"({"status": "ok", "devices": [{"id": 1}, {"id": 2, "active_sessions": "çok"}, {"id": 3}]})",
         "Cihaz listesi alınamadı:\nTam sayı bekleniyordu: çok", 1},
        {200, R"({"status": "error", "message": "Oturum süresi doldu"})", "Cihaz listesi alınamadı:\nOturum süresi doldu", 0},
        {200, R"({"status": "error", "message": ""})", "Cihaz listesi alınamadı:\nCihaz listesi alınamadı.", 0},
        {401, R"({"message": "   "})", "Cihaz listesi alınamadı:\n{\"message\": \"   \"}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The failure box appears during construction, so the old boxes must be gone before the
        // dialog is built.
        prompter.shown.clear();
        server.set_route(kList, c.status, c.body);
        DeviceManagementDialog dialog(session);
        EXPECT_EQ(static_cast<std::size_t>(dialog.list_widget->count()), c.rows_kept);
        // Rows kept from a broken listing are only there to be seen; list and delete button are
        // both off.
        EXPECT_FALSE(dialog.list_widget->isEnabled());
        EXPECT_FALSE(dialog.delete_btn->isEnabled());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, "critical");
        EXPECT_EQ(prompter.shown[0].title, "Hata");
        EXPECT_EQ(prompter.shown[0].text, c.text);
    }
    // No token: nothing is sent, the usual failure says why; a refresh tries again.
    prompter.shown.clear();
    // The listings of the loop above are still recorded, and would hide whether this dialog sent
    // anything.
    server.clear_requests();
    RecordingSession no_token(std::nullopt);
    DeviceManagementDialog dialog(no_token);
    EXPECT_TRUE(server.requests().empty());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, std::string("Cihaz listesi alınamadı:\n") + cloud::NO_TOKEN_TEXT);
    EXPECT_TRUE(dialog.refresh_btn->isEnabled());
}

TEST_F(ManagementDialogTest, RemovalConfirmedDeclinedAndRefused) {
    server.set_route(kList, 200, R"({"status": "ok", "devices": [{"id": 5, "device_name": "A"}, {"id": 6}]})");
    DeviceManagementDialog dialog(session);

    // The answer must be queued before the click, because the question is asked and answered
    // inside click().
    prompter.answers = {false};
    // No row is picked by hand: after a listing row 0 is current, which here is device 5.
    dialog.delete_btn->click();
    EXPECT_EQ(server.request_count(kRemove), 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "question");
    EXPECT_EQ(prompter.shown[0].title, "Cihazı Sil");
    EXPECT_EQ(prompter.shown[0].text,
              "Seçili cihaz engellenecek ve bu cihazdaki web oturumları sonlanacaktır.\nDevam etmek istiyor musunuz?");

    // Refused with 404: the status is told, not the body's message; the list stays.
    prompter.shown.clear();
    server.set_route(kRemove, 404, R"({"status": "error", "message": "Cihaz bulunamadı"})");
    prompter.answers = {true};
    dialog.delete_btn->click();
    // Index 0 is the question, index 1 the failure that followed it.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].title, "Hata");
    EXPECT_EQ(prompter.shown[1].text, "Cihaz silinemedi:\nHTTP 404: Not Found");
    // Still only the constructor's listing: a refused removal does not fetch the list again.
    EXPECT_EQ(server.request_count(kList), 1);

    prompter.shown.clear();
    server.set_route(kRemove, 200, R"({"status": "ok"})");
    // Set before the click, since a successful removal reloads the list within the same click.
    server.set_route(kList, 200, R"({"status": "ok", "devices": [{"id": 6}]})");
    prompter.answers = {true};
    dialog.delete_btn->click();
    // The last request is that reload, so the removal is the one before it. Its body carries the
    // id as a number.
    EXPECT_EQ(server.requests()[server.requests().size() - 2].body, R"({"device_id": 5})");
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].kind, "information");
    EXPECT_EQ(prompter.shown[1].title, "Başarılı");
    EXPECT_EQ(prompter.shown[1].text, "Cihaz silindi.");
    EXPECT_EQ(dialog.list_widget->count(), 1);
    // The row of device 5 is gone, and device 6 moves up to become the current one, ready for
    // another removal.
    EXPECT_EQ(dialog.list_widget->currentRow(), 0);
    EXPECT_TRUE(dialog.delete_btn->isEnabled());
}

}  // namespace
}  // namespace varnek::ui::devices::test
