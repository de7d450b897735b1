/*
 * Keeps the agenda's notes in a map and mirrors that map to storage as one value. The constructor
 * loads it once, lookups are answered from memory, and an edit changes the map first and then
 * writes it whole through save().
 */
#include "modules/utils/calendar_manager.h"

#include <QString>

#include "core/db/data_manager.h"

namespace varnek::utils {
namespace {

// The agenda keeps plain maps, not records of a declared type.
const db::RecordType& plain_map_type() {
    static const db::RecordType type("dict", {});
    return type;
}

}  // namespace

CalendarManager::CalendarManager(db::DataManager& data_manager)
    : BaseManager(data_manager, DATA_KEY, plain_map_type()) {
    Value loaded = data_manager.load_data(DATA_KEY, Value(Map{}));
    // A loaded value of another kind is dropped and the agenda starts empty.
    if (loaded.is_map()) _cached_data = std::move(loaded.as_map());
}

Map CalendarManager::get_note_data(const std::string& date_str) const {
    const Value& note = _cached_data.get(date_str);
    if (note.is_string()) return Map{{"html", note.as_string()}, {"is_reminder", false}};
    if (note.is_map()) return note.as_map();
    return Map{};
}

bool CalendarManager::is_empty_note(const std::string& html_content) {
    if (QString::fromStdString(html_content).trimmed().isEmpty()) return true;
    std::string without_blanks;
    for (char c : html_content)
        if (c != ' ') without_blanks += c;
    // The marker is searched for rather than compared, so markup before or after it does not
    // matter.
    return without_blanks.find(EMPTY_NOTE_MARKER) != std::string::npos;
}

void CalendarManager::save_note(const std::string& date_str, const std::string& html_content, bool is_reminder) {
    if (!is_empty_note(html_content))
        _cached_data.set(date_str, Map{{"html", html_content}, {"is_reminder", is_reminder}});
    else
        _cached_data.erase(date_str);
    // Runs even when the empty note had no entry to erase, unlike delete_note().
    save();
}

void CalendarManager::delete_note(const std::string& date_str) {
    if (!_cached_data.erase(date_str)) return;
    save();
}

void CalendarManager::save() { data_manager().save_data(DATA_KEY, Value(_cached_data)); }

}  // namespace varnek::utils
