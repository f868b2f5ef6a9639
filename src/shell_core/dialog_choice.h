// The answer that a native file dialog gives the page, apart from the dialog itself so that it can
// be tested without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/call.h"

namespace shell {

// The text a chosen path is refused with when it is not UTF-8 text.
inline constexpr const char* kUnreadablePathText =
    "O nome do arquivo escolhido (ou de uma pasta do caminho) tem caracteres em uma codificação "
    "inválida. Renomeie-o e tente novamente.";

// The reply for the paths chosen, or nothing for a cancel: the path, the list of paths when the
// dialog allowed `multiple`, or null. The page holds paths as text, and a name that is not UTF-8
// could neither reach it nor come back as the same path: such a choice is refused with
// kUnreadablePathText, and nothing counts as chosen.
host::Reply dialog_choice_reply(const std::optional<std::vector<std::string>>& chosen,
                                bool multiple);

}  // namespace shell
