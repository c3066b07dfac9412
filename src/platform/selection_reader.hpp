// Connects the selected-text reader (dravik) to this desktop.
#pragma once

namespace lexorin::platform {

// Installs the desktop host of dravik's process-wide reader. Idempotent; call it
// before the first dravik::get_selected_text (commands::selected_text_fallback does).
void install_selection_reader();

}  // namespace lexorin::platform
