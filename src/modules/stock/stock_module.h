#pragma once
// Module-wide pieces of the stock ledger beside its managers: the two
// optional label features, fixed once per process, and the look-up of a
// dialog's interface texts.

#include <QMetaType>
#include <QObject>

#include "core/config/language.h"

Q_DECLARE_METATYPE(varnek::config::SafeLangDict)

namespace varnek::stock {

// What label printing needs of the PDF canvas: a page canvas, page
// measures in millimetres, Code128 drawing onto the page and access to the
// document's own objects (for an open action that starts printing).
struct LabelFacilities {
    bool page_canvas = false;
    bool millimetre_measures = false;
    bool code128_drawing = false;
    bool document_objects = false;
};

// True only when all four facilities are there.
bool barcode_pdf_available(const LabelFacilities& facilities);
// The facilities of this build: Qt's PDF writer gives the canvas and the
// measures, libzint the Code128 drawing, an incremental update of the
// written file the PDF object access.
LabelFacilities probe_label_facilities();
// Whether a key chord can be sent to the active window (not on this
// platform build).
bool probe_keyboard_automation();

// Fixed at the first read, never changed while the process runs.
bool HAS_BARCODE_PDF();
bool HAS_KEYBOARD_AUTOMATION();

// The language table of a dialog: the `lang` property of `parent`, else
// that of the object `parent` holds as its `main_app` property, whichever
// first is a map (a SafeLangDict or a QVariantMap; an empty one counts);
// else the active language's table loaded afresh. The chain of parent
// widgets is not walked.
config::SafeLangDict _get_ui_lang(const QObject* parent = nullptr);

}  // namespace varnek::stock
