#pragma once
// Access to a written PDF's own objects for what Qt's writer cannot say:
// an action the viewer runs when it opens the document (the label sheet's
// print script). The change is appended as an incremental update (a new
// catalog, the action object, a cross-reference section and a trailer
// pointing back at the original one), so the original bytes stay as they
// were and every reader sees the newer catalog.

#include <string>

namespace varnek::documents {

// The print script of the label sheets printed at once.
inline constexpr const char* PRINT_ON_OPEN_SCRIPT = "this.print({bUI:true,bSilent:false,bShrinkToFit:true});";

// The document with an /OpenAction in its catalog: an indirect reference
// to an action dictionary << /S /JavaScript /JS (script) >>. Throws
// PdfError for bytes whose trailer or catalog cannot be found.
std::string with_open_action_script(const std::string& pdf, const std::string& script);

// Whether this build can add objects to a written PDF (it can).
bool pdf_object_access_available();

}  // namespace varnek::documents
