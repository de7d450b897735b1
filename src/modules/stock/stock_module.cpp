/*
 * Decides once per process which optional label features are there, and finds the interface texts
 * for a dialog. The PDF answer is computed from a probe and kept; the keyboard answer is
 * constantly false. The text look-up tries the parent first, then its main application object, and
 * loads the active language only when neither holds a usable table.
 */
#include "modules/stock/stock_module.h"

#include <QVariantMap>

#include "modules/documents/code128.h"
#include "modules/documents/pdf_open_action.h"

namespace varnek::stock {
namespace {

std::optional<config::SafeLangDict> lang_of(const QObject* candidate) {
    if (!candidate) return std::nullopt;
    const QVariant lang = candidate->property("lang");
    // The exact type test matters: canConvert alone would also accept a variant merely convertible
    // to the table, and such a value must fall through to the map case or to nullopt.
    if (lang.canConvert<config::SafeLangDict>() && lang.metaType() == QMetaType::fromType<config::SafeLangDict>())
        return lang.value<config::SafeLangDict>();
    if (lang.metaType() == QMetaType::fromType<QVariantMap>()) {
        Map members;
        const QVariantMap m = lang.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            members.set(it.key().toStdString(), it.value().toString().toStdString());
        return config::SafeLangDict(std::move(members));
    }
    return std::nullopt;
}

}  // namespace

bool barcode_pdf_available(const LabelFacilities& f) {
    return f.page_canvas && f.millimetre_measures && f.code128_drawing && f.document_objects;
}

LabelFacilities probe_label_facilities() {
    // Qt's PDF writer gives the canvas and the measures, libzint the
    // symbols, and the incremental update of a written file the document's
    // own objects.
    return {true, true, documents::code128_drawing_available(), documents::pdf_object_access_available()};
}

bool probe_keyboard_automation() { return false; }

bool HAS_BARCODE_PDF() {
    static const bool flag = barcode_pdf_available(probe_label_facilities());
    return flag;
}

bool HAS_KEYBOARD_AUTOMATION() {
    static const bool flag = probe_keyboard_automation();
    return flag;
}

config::SafeLangDict _get_ui_lang(const QObject* parent) {
    // A parent without this property yields an invalid variant and so a null pointer, which
    // lang_of answers with nullopt.
    const QObject* main_app = parent ? parent->property("main_app").value<QObject*>() : nullptr;
    for (const QObject* candidate : {parent, main_app})
        if (auto lang = lang_of(candidate)) return *lang;
    return config::load_language(config::get_active_language_code());
}

}  // namespace varnek::stock
