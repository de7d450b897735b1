#pragma once
// The widgets a page holds, by the names the screens look them up with.
// A page keeps each widget in a typed QPointer member; its field table
// maps a name to that member, so a look-up by name answers the member (or
// nullptr while the page has not built it) and a name the page does not
// know is told apart from a widget that was not built.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace varnek::ui {

template <class Page>
class PageFields {
public:
    struct Field {
        std::string name;
        std::function<QWidget*(const Page&)> get;
        // Stores a widget of the member's type (nullptr empties the
        // member); false for a widget of another type or the page itself.
        std::function<bool(Page&, QWidget*)> set;
    };

    template <class W>
    PageFields& member(const char* name, QPointer<W> Page::*m) {
        fields_.push_back({name, [m](const Page& p) -> QWidget* { return (p.*m).data(); },
                           [m](Page& p, QWidget* w) {
                               W* typed = qobject_cast<W*>(w);
                               if (w && !typed) return false;
                               p.*m = typed;
                               return true;
                           }});
        return *this;
    }
    // A name of the page itself (its category tab set).
    PageFields& self(const char* name) {
        fields_.push_back({name, [](const Page& p) -> QWidget* { return const_cast<Page*>(&p); },
                           [](Page&, QWidget*) { return false; }});
        return *this;
    }

    const Field* find(const std::string& name) const {
        for (const Field& f : fields_)
            if (f.name == name) return &f;
        return nullptr;
    }

private:
    std::vector<Field> fields_;
};

}  // namespace varnek::ui
