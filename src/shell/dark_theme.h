// The page is dark: the toolkit's own parts over it (a select's list, the date picker, menus,
// dialogs) take the theme's dark variant, whatever the desktop's own theme.
#pragma once

namespace shell {

// Asks the toolkit (once it is initialised) for its theme's dark variant.
void use_dark_toolkit_theme();

}  // namespace shell
