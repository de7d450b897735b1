#pragma once
// Texts shown on buttons, tabs, group titles and form labels, where Qt
// reads "&" as the mark of a keyboard shortcut: a type named "Tamir & Cila"
// or the text "Deliver & Collect" must show its "&".

#include <QString>
#include <string>

namespace varnek::ui {

inline QString label_text(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace varnek::ui
