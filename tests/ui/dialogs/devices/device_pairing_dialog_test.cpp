// The pairing dialog against the local HTTPS server: shown only after the
// code's answer, the PIN and a QR code that decodes to the token alone,
// polls until "paired" or "expired", no poll once it has ended however it
// ended, and what the user is told when the code cannot be had.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "device_fixture.h"
#include "ui/dialogs/devices/device_pairing_dialog.h"

namespace varnek::ui::devices::test {
namespace {

// Dialogs are built against canned code and status answers, and the tests then turn the event loop
// until the polling has ended the dialog or the test ends it. The constructor asks for the code
// and returns with the poll timer running, or already ended if no code came, so routes and timings
// must be in place before it runs. Status answers queued on a route are used up first, after which
// the fixed route answers. To show that polling has stopped, a test notes the request count, turns
// events for a while and compares again.
const std::string kCode = "/api/devices/generate_qr.php";
const std::string kStatus = "/api/devices/check_qr_status.php";
const std::string kOkCode = R"({"status": "ok", "pairing_token": "pair-7f3a9c", "pin_code": "482913"})";

// What zbarimg reads from an image: the decoded texts, one a line.
std::string decode_qr(const QImage& image) {
    // The folder and the image in it are removed when the function returns, which is after zbarimg
    // has been waited for.
    QTemporaryDir dir;
    const QString file = dir.filePath("qr.png");
    // Failures come back as text in angle brackets, so a failed comparison prints the reason in
    // place of a decoded token.
    if (!image.save(file)) return "<not saved>";
    QProcess zbar;
    // With --raw the symbol type is not put before the text, and -q drops the summary. What
    // remains is the token and a line feed, hence the "\n" in the expected values.
    zbar.start("zbarimg", {"--raw", "-q", file});
    // This also returns false when zbarimg could not be started, so a machine without it gives the
    // same text as one where it hangs for 10 seconds.
    if (!zbar.waitForFinished(10000)) return "<zbarimg did not end>";
    return zbar.readAllStandardOutput().toStdString();
}

class PairingDialogTest : public CloudDialogTest {};

TEST_F(PairingDialogTest, ShowsTheCodeAfterItsAnswerAndPollsUntilPaired) {
    // The answer is held back 150 ms, which leaves room for about seven ticks of the 20 ms probe
    // while the constructor waits.
    server.set_route(kCode, {200, kOkCode, "application/json", 150});
    bool dialog_seen_during_request = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<DevicePairingDialog*>(w) && w->isVisible()) dialog_seen_during_request = true;
    });
    probe.start(20);
    DevicePairingDialog dialog(session);
    probe.stop();
    EXPECT_FALSE(dialog_seen_during_request);
    EXPECT_EQ(server.request_count(kCode), 1);
    EXPECT_EQ(session.reads, 1);
    EXPECT_FALSE(dialog.ended_before_shown());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Yeni Web Cihazı Bağla");
    EXPECT_EQ(dialog.pairing_token, "pair-7f3a9c");
    // A space goes in after the third digit: 482913 is shown as "482 913".
    EXPECT_EQ(dialog.pin_label->text().toStdString(), "482 913");
    EXPECT_EQ(dialog.base_url, server.base_url() + "/api/devices");

    // Level M of a 11-character token is version 1: 21 modules, a quiet zone of 2, 6 pixels each.
    ASSERT_TRUE(dialog._qr_pixmap.has_value());
    // The quiet zone counts on both sides, so (21 + 4) * 6 gives a pixmap 150 pixels wide.
    EXPECT_EQ(dialog._qr_pixmap->width(), (21 + 4) * 6);
    EXPECT_EQ(decode_qr(dialog._qr_pixmap->toImage()), "pair-7f3a9c\n");
    const QPixmap shown = dialog.qr_label->pixmap();
    // Going from 150 to 360 pixels is a factor of 2.4, not a whole number, so modules may come out
    // uneven. That is why the scaled picture is decoded again below.
    EXPECT_EQ(shown.width(), 360);
    EXPECT_EQ(decode_qr(shown.toImage()), "pair-7f3a9c\n");
    // The timer already runs although the dialog has not been shown.
    EXPECT_TRUE(dialog.poll_timer->isActive());

    // Three answers that must not end the dialog: "pending", a "paired" that comes with status
    // 500, and a body without pairing_status. The fixed route then gives the real "paired", which
    // makes four requests in total.
    server.queue_answer(kStatus, {200, R"({"pairing_status": "pending"})"});
    server.queue_answer(kStatus, {500, R"({"pairing_status": "paired"})"});
    server.queue_answer(kStatus, {200, R"({})"});
    server.set_route(kStatus, 200, R"({"pairing_status": "paired"})");
    dialog.show();
    ASSERT_TRUE(wait_until([&] { return dialog.has_ended(); }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(server.request_count(kStatus), 4);
    EXPECT_EQ(server.requests().back().body, R"({"pairing_token": "pair-7f3a9c"})");
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer tok-1");
    EXPECT_TRUE(prompter.shown.empty());
    // One code request and four polls later the count is still 1.
    EXPECT_EQ(session.reads, 1);
}

TEST_F(PairingDialogTest, PollsEvery2000MsByDefault) {
    // Has to come before the dialog, whose timer has its interval and is running once the
    // constructor returns.
    cloud::ScopedDeviceTimings standard{cloud::DeviceTimings{}};
    server.set_route(kCode, 200, R"({"status": "ok", "pairing_token": "t", "pin_code": "12"})");
    DevicePairingDialog dialog(session);
    EXPECT_EQ(dialog.poll_timer->interval(), 2000);
    EXPECT_TRUE(dialog.poll_timer->isActive());
    // A PIN shorter than three characters still gets the space, so "12" ends in a blank.
    EXPECT_EQ(dialog.pin_label->text().toStdString(), "12 ");
}

TEST_F(PairingDialogTest, ExpiredCodeWarnsAndRejects) {
    server.set_route(kCode, 200, kOkCode);
    server.set_route(kStatus, 200, R"({"pairing_status": "expired"})");
    DevicePairingDialog dialog(session);
    dialog.show();
    ASSERT_TRUE(wait_until([&] { return dialog.has_ended(); }));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, "warning");
    EXPECT_EQ(prompter.shown[0].title, "Süre Doldu");
    EXPECT_EQ(prompter.shown[0].text, "Güvenlik nedeniyle kodun süresi doldu. Lütfen tekrar deneyin.");
    // Taken after the dialog has ended. The route still answers "expired", so a timer left running
    // would raise the count during the next 200 ms.
    const int polls = server.request_count(kStatus);
    turn_events_for(200);
    EXPECT_EQ(server.request_count(kStatus), polls);
}

TEST_F(PairingDialogTest, NoStatusRequestOnceEndedByTheUser) {
    // Three ways for a user to leave, which must all come to the same end: has_ended() true,
    // result Rejected, and no box.
    const std::vector<std::pair<std::string, std::function<void(DevicePairingDialog&)>>> ways = {
        {"cancel button", [](DevicePairingDialog& d) { d.cancel_btn->click(); }},
        {"escape", [](DevicePairingDialog& d) { press_escape(&d); }},
        {"window closed", [](DevicePairingDialog& d) { d.close(); }},
    };
    server.set_route(kCode, 200, kOkCode);
    for (const auto& [name, end] : ways) {
        SCOPED_TRACE(name);
        server.clear_requests();
        // The pass before left the route on "expired", which would end this dialog before the test
        // does.
        server.set_route(kStatus, 200, R"({"pairing_status": "pending"})");
        DevicePairingDialog dialog(session);
        dialog.show();
        // Two polls show that the timer repeats, so the silence after the end means that something
        // stopped it.
        ASSERT_TRUE(wait_until([&] { return server.request_count(kStatus) >= 2; }));
        end(dialog);
        EXPECT_TRUE(dialog.has_ended());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        const int polls = server.request_count(kStatus);
        // If a poll still went out, it would raise the count and its "expired" would also bring up
        // the warning box.
        server.set_route(kStatus, 200, R"({"pairing_status": "expired"})");
        turn_events_for(250);
        EXPECT_EQ(server.request_count(kStatus), polls);
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST_F(PairingDialogTest, ClosedWhileAStatusRequestWaits) {
    server.set_route(kCode, 200, kOkCode);
    // The answer takes 300 ms and the close comes after 150 ms, in the middle of the wait.
    server.set_route(kStatus, {200, R"({"pairing_status": "expired"})", "application/json", 300});
    // On the heap, because WA_DeleteOnClose makes Qt delete the dialog; an object on the stack
    // would be destroyed twice.
    auto* dialog = new DevicePairingDialog(session);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A QPointer becomes null when its object is destroyed, so the test can see the deletion
    // without using the raw pointer again.
    QPointer<DevicePairingDialog> alive(dialog);
    dialog->show();
    // Closed from inside the request's wait, which also deletes it.
    QTimer::singleShot(150, dialog, [dialog] { dialog->close(); });
    ASSERT_TRUE(wait_until([&] { return alive.isNull(); }));
    // Longer than what is left of the 300 ms, so the late answer has its chance to arrive before
    // the checks.
    turn_events_for(400);
    EXPECT_EQ(server.request_count(kStatus), 1);
    EXPECT_TRUE(prompter.shown.empty());  // the late "expired" is not told
}

TEST_F(PairingDialogTest, WhatTheUserIsToldWhenNoCodeComes) {
    struct Case {
        int status;
        std::string body;
        std::string title;
        std::string text;
    };
    // With status 500 the message is trimmed, and a blank one gives way to the raw body. A 200
    // with "ok" but no pin_code counts as a connection error too. A 200 with another status gets
    // the title "Hata" and the message unchanged, markup included, or "Sunucu hatası." if there is
    // none.
    const std::vector<Case> cases = {
        {500, R"({"message": "  Bakım var  "})", "Bağlantı Hatası", "Sunucuya ulaşılamadı:\nBakım var"},
        {500, R"({"status": "error", "message": " "})", "Bağlantı Hatası",
         "Sunucuya ulaşılamadı:\n{\"status\": \"error\", \"message\": \" \"}"},
        {200, R"({"status": "ok", "pairing_token": "t"})", "Bağlantı Hatası",
         "Sunucuya ulaşılamadı:\nSunucu yanıtında geçerli bir pin_code yok."},
        {200, R"({"status": "limit", "message": "<b>Günlük limit</b>"})", "Hata", "<b>Günlük limit</b>"},
        {200, R"({"status": "limit"})", "Hata", "Sunucu hatası."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        prompter.shown.clear();
        server.clear_requests();
        server.set_route(kCode, c.status, c.body);
        DevicePairingDialog dialog(session);
        EXPECT_TRUE(dialog.ended_before_shown());
        // exec() must return at once here; opening the dialog would leave the test waiting for a
        // user.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, "critical");
        EXPECT_EQ(prompter.shown[0].title, c.title);
        EXPECT_EQ(prompter.shown[0].text, c.text);
        // Still the placeholder text, so no QR code was put into the label.
        EXPECT_EQ(dialog.qr_label->text().toStdString(), "Yükleniyor...");
        EXPECT_EQ(server.request_count(kStatus), 0);
    }
    // An HTML page fails on the JSON reader before its status counts.
    prompter.shown.clear();
    server.set_route(kCode, 502, "<html><h1>Bad Gateway</h1></html>", "text/html");
    DevicePairingDialog html(session);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "Bağlantı Hatası");
    // rfind with position 0 tests for a prefix; the rest of the parser's wording is left open.
    EXPECT_EQ(prompter.shown[0].text.rfind("Sunucuya ulaşılamadı:\n[json.exception.parse_error", 0), 0u)
        << prompter.shown[0].text;
}

TEST_F(PairingDialogTest, UntrustedServerNoTokenAndNoEncoder) {
    server.set_route(kCode, 200, kOkCode);
    // With no trusted certificates the TLS connection fails, so the server records no request even
    // though its route is set.
    cloud::trust_cloud_certificates({});
    {
        DevicePairingDialog dialog(session);
        EXPECT_TRUE(dialog.ended_before_shown());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "Bağlantı Hatası");
    }
    // The trust setting is not tied to a dialog, so it must be put back before the next ones are
    // built.
    cloud::trust_cloud_certificates(varnek::test::HttpsTestServer::ca_certificates());
    prompter.shown.clear();
    {
        RecordingSession no_token(std::nullopt);
        DevicePairingDialog dialog(no_token);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "Bağlantı Hatası");
        EXPECT_EQ(prompter.shown[0].text, std::string("Sunucuya ulaşılamadı:\n") + cloud::NO_TOKEN_TEXT);
    }
    prompter.shown.clear();
    {
        // The two null arguments replace the defaults used by the other tests. The dialog then
        // ends with "Eksik Kütüphane" and does not ask the server for a code.
        DevicePairingDialog dialog(session, nullptr, nullptr);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "Eksik Kütüphane");
    }
    // The requests were not cleared between the three blocks, so this holds for the untrusted
    // server, the missing token and the missing library together.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace varnek::ui::devices::test
