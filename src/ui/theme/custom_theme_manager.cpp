/*
 * Keeps the custom themes in a map that is filled from a JSON file on construction and written
 * back whole after a change. Both file directions catch their exceptions and log them, so callers
 * see no error. Memory changes before the file does: after a failed save the theme is still in the
 * map, and the next save that succeeds writes it.
 */
#include "ui/theme/custom_theme_manager.h"

#include <QFile>
#include <QSaveFile>
#include <exception>
#include <filesystem>

#include "core/config/app_config.h"
#include "core/config/constants.h"
#include "core/json.h"

namespace varnek::ui {

namespace {

std::string default_themes_file() {
    return (std::filesystem::path(config::get_app_data_directory()) / config::CUSTOM_THEMES_FILE).string();
}

}  // namespace

CustomThemeManager::CustomThemeManager() : CustomThemeManager(default_themes_file()) {}

// The path must be set before the load, because _load_themes() reads it from the member.
CustomThemeManager::CustomThemeManager(std::string file) : themes_file(std::move(file)) {
    custom_themes = _load_themes();
}

Map CustomThemeManager::_load_themes() {
    const QString path = QString::fromStdString(themes_file);
    if (!QFile::exists(path)) return {};
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        // readAll() returns whatever it got even when reading broke off, so the error state is
        // checked before the bytes are parsed.
        if (file.error() != QFileDevice::NoError) throw std::runtime_error(file.errorString().toStdString());
        // The reader refuses text that is not valid UTF-8.
        Value parsed = json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!parsed.is_map()) throw std::runtime_error("the file does not hold a JSON object");
        return std::move(parsed.as_map());
    } catch (const std::exception& e) {
        config::logger().error(std::string("Failed to load custom themes file: ") + e.what());
        return {};
    }
}

std::string custom_themes_file_text(const Map& themes) {
    json::DumpOptions options;
    options.indent = 4;
    options.ensure_ascii = true;
    return json::dump(Value(themes), options);
}

void CustomThemeManager::_save_all_themes() {
    try {
        const std::string text = custom_themes_file_text(custom_themes);
        QSaveFile file(QString::fromStdString(themes_file));
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error(file.errorString().toStdString());
        // QSaveFile writes to a temporary file and puts it in place of the old one only in
        // commit(). A short write throws before that, and the unfinished text is dropped with the
        // object.
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
            !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception& e) {
        config::logger().error(std::string("Failed to save custom themes: ") + e.what());
    }
}

void CustomThemeManager::save_theme(const std::string& name, const Map& theme_data) {
    custom_themes.set(name, Value(theme_data));
    _save_all_themes();
}

void CustomThemeManager::delete_theme(const std::string& name) {
    // erase() reports whether the name was there, which spares a file write for an unknown one.
    if (custom_themes.erase(name)) _save_all_themes();
}

}  // namespace varnek::ui
