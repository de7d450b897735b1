/*
 * Sends a path to a replaceable opener, falling back to the desktop's default application while
 * the shared atomic pointer is null.
 */
#include "modules/documents/file_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <atomic>

namespace varnek::documents {
namespace {

std::atomic<FileOpener*> installed{nullptr};

}  // namespace

void DesktopFileOpener::open(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

FileOpener& app_file_opener() {
    // Built on first use and kept until exit, so the returned reference outlives the call.
    static DesktopFileOpener desktop;
    FileOpener* opener = installed.load();
    return opener ? *opener : desktop;
}

void set_app_file_opener(FileOpener* opener) { installed.store(opener); }

void _safe_open_file(const std::string& path) {
    try {
        app_file_opener().open(path);
    } catch (...) {
    }
}

}  // namespace varnek::documents
