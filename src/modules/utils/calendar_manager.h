#pragma once
// The agenda notes of the open store profile: one rich-text note per day
// ("dd.MM.yyyy" as the agenda passes it; keys are compared as plain text),
// possibly marked as that day's reminder. All notes are held in memory from
// construction on and written through the data context under
// "agenda_notes"; a note removed here is removed from storage by the save.

#include <string>

#include "core/db/base_manager.h"
#include "core/value.h"

namespace varnek::utils {

class CalendarManager : public db::BaseManager {
public:
    static constexpr const char* DATA_KEY = "agenda_notes";
    // What an empty editor's HTML contains once every blank is removed.
    static constexpr const char* EMPTY_NOTE_MARKER = "<body><p><br></p></body>";

    // Loads every note of the profile; a failed load fails the construction.
    explicit CalendarManager(db::DataManager& data_manager);

    // The notes map itself: day → {html, is_reminder}, or a bare HTML text.
    Map& data() { return _cached_data; }
    const Map& data() const { return _cached_data; }
    // Replaces the map in memory only.
    void set_data(Map notes) { _cached_data = std::move(notes); }

    // The note of that day: an empty map when there is none; a bare text
    // comes back as {html: text, is_reminder: false}.
    Map get_note_data(const std::string& date_str) const;
    // Stores the note, or removes it when it is empty; then saves.
    void save_note(const std::string& date_str, const std::string& html_content, bool is_reminder);
    // Removes the note and saves; a day without a note writes nothing.
    void delete_note(const std::string& date_str);
    // Writes the whole map; storage errors reach the caller, the map keeps
    // its change.
    void save() override;

    static bool is_empty_note(const std::string& html_content);

private:
    Map _cached_data;
};

}  // namespace varnek::utils
