/*
 * Two paths lead to one restart attempt: a timer asks whether the program's own server has ended,
 * and caught database errors are queued to the open watch. That watch is found through a pointer
 * guarded by a mutex, which the constructor sets and the destructor clears. Both paths end in
 * handle_lost. One flag turns further reports away while a loss is being handled, and another ends
 * the watch after a failed restart.
 */
#include "ui/server_watch.h"

#include <QApplication>
#include <QMetaObject>
#include <QTimer>
#include <mutex>

#include "core/db_adapters/server_recovery.h"
#include "core/errors.h"
#include "core/logging.h"
#include "ui/prompter.h"

namespace varnek::ui {

const char* const kLostServerTitle = "Veritabanı Bağlantısı Koptu";
const char* const kLostServerRestoredText =
    "Veritabanı bağlantısı koptu; program veritabanı sunucusunu yeniden başlattı.\n\n"
    "Bağlantı yokken denenen işlemler kaydedilmedi. Son işlemlerinizi kontrol edin ve gerekirse yeniden yapın.";
const char* const kLostServerFailedText =
    "Veritabanı bağlantısı koptu ve veritabanı sunucusu yeniden başlatılamadı. "
    "Bağlantı yokken denenen işlemler kaydedilmedi.";
const char* const kLostServerCloseQuestion = "Program kapatılsın mı?";

namespace {

const Logger& log() {
    static const Logger l = get_logger("core.config");
    return l;
}

bool lost_errnum(unsigned int n) { return n == 2002 || n == 2006 || n == 2013; }

struct Current {
    std::mutex mutex;
    ServerWatch* watch = nullptr;
};

// Created at first use and not deleted, so the mutex can still be locked by a thread that reports
// an error while static objects are being destroyed.
Current& current() {
    static Current* c = new Current;
    return *c;
}

}  // namespace

bool is_lost_connection(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e); db && lost_errnum(db->errnum())) return true;
    try {
        // Throws the nested exception if there is one, and the call then looks at that one in
        // turn. A general error wrapped around a 2006 therefore counts as lost; a nested object
        // that is no std::exception does not.
        std::rethrow_if_nested(e);
    } catch (const std::exception& inner) {
        return is_lost_connection(inner);
    } catch (...) {
    }
    return false;
}

ServerWatch::ServerWatch(db::BaseDBAdapter& adapter, QWidget* parent, int poll_ms)
    : adapter_(adapter), parent_(parent) {
    close_program = [] { QCoreApplication::exit(1); };
    timer_ = new QTimer(this);
    timer_->setInterval(poll_ms);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_->start();
    std::lock_guard lock(current().mutex);
    current().watch = this;
}

ServerWatch::~ServerWatch() {
    std::lock_guard lock(current().mutex);
    // The comparison keeps the end of an older watch from unregistering a newer one.
    if (current().watch == this) current().watch = nullptr;
}

void ServerWatch::poll() {
    if (handling_ || given_up_) return;
    // Only the program's own server is a process this program can see end.
    if (db::own_server_lost(adapter_)) handle_lost("MariaDB sunucu islemi beklenmedik bicimde sonlandi.");
}

void ServerWatch::notice(const std::exception& e) {
    if (handling_ || given_up_ || !is_lost_connection(e)) return;
    // An error that was already on its way when the server came back, or a
    // connection the pool has replaced since, needs no box.
    if (db::server_answers(adapter_)) return;
    handle_lost(message_with_causes(e));
}

void ServerWatch::handle_lost(const std::string& detail) {
    // Set before the restart and the box, because the timer or a queued error may come in while a
    // box is processing events.
    handling_ = true;
    log().error("Veritabani baglantisi koptu: " + detail);
    ++restart_attempts_;
    std::string failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        db::reconnect_database(adapter_);
        log().info("Veritabani sunucusu yeniden baslatildi.");
    } catch (const std::exception& e) {
        failure = message_with_causes(e);
        log().error("Veritabani sunucusu yeniden baslatilamadi: " + failure);
    }
    QApplication::restoreOverrideCursor();

    if (failure.empty()) {
        app_prompter().warning(parent_, kLostServerTitle, kLostServerRestoredText);
        handling_ = false;
        return;
    }
    // From here on neither the timer nor a caught error starts another attempt, whatever the user
    // answers.
    given_up_ = true;
    timer_->stop();
    const std::string text =
        std::string(kLostServerFailedText) + "\n\nDetay: " + failure + "\n\n" + kLostServerCloseQuestion;
    if (app_prompter().question(parent_, kLostServerTitle, text) && close_program) close_program();
    handling_ = false;
}

void notice_database_error(const std::exception& e) {
    if (!is_lost_connection(e)) return;
    // Held until the call is queued: the watch's destructor needs the same mutex, so the watch
    // cannot go in between. Qt drops a queued call whose receiver is destroyed before it runs.
    std::lock_guard lock(current().mutex);
    ServerWatch* watch = current().watch;
    if (!watch) return;
    // Taken up later on the watch's own thread, never in the middle of the
    // refresh or the worker that caught it; the error travels as its
    // description with the lost-connection number.
    QMetaObject::invokeMethod(
        watch, [watch, err = ConnectionError(message_with_causes(e), 2013)] { watch->notice(err); }, Qt::QueuedConnection);
}

}  // namespace varnek::ui
