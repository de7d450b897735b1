#pragma once
// The agenda's actions: saving and deleting the note of the chosen day,
// marking the days of the shown month that hold a note (bold, and red for a
// reminder), and the editor's four formatting controls. Notes go through
// the profile's calendar manager; the note of a newly chosen day is loaded
// by the tools controller.

#include <QColor>
#include <functional>

#include "ui/host/screen_host.h"

namespace varnek::ui {

class PageSet;

class AgendaActions {
public:
    explicit AgendaActions(ScreenHost& host);

    // The actions under their step names.
    void register_steps(PageSet& pages);

    void _save_calendar_note();
    void _delete_calendar_note();
    void _update_calendar_markers();
    void _apply_font_family();
    void _apply_font_size();
    void _apply_font_color();
    void _apply_bold_style();

    // The colour dialog: an invalid colour when cancelled (tests answer it).
    std::function<QColor(const QColor& initial, QWidget* parent)> choose_colour;

private:
    ScreenHost& host_;
};

}  // namespace varnek::ui
