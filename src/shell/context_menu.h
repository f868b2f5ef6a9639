// The web view's right-click menu. A desktop program shows no browser menu (back, forward, reload:
// a reload would log the user out and lose an open form); a text field keeps its editing entries,
// in Portuguese.
#pragma once

#include <webkit2/webkit2.h>

namespace shell {

// The web view's "context-menu" handler: TRUE (no menu) outside text fields; inside one, the menu
// is reduced to "Recortar", "Copiar", "Colar" and "Selecionar tudo" (those WebKit offered) and
// FALSE lets it show.
gboolean limit_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                            WebKitHitTestResult* hit, gpointer);

}  // namespace shell
