// What the native file dialogs answer the page: paths as JSON text, and a refusal for a name that
// is not UTF-8 (which would otherwise end the program while the answer is written).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell_core/dialog_choice.h"

namespace {

using Paths = std::optional<std::vector<std::string>>;

TEST(DialogChoice, AnswersPathsNullOrARefusal) {
    const std::string latin1 = "/home/barbeiro/c\xF3pia.zip";  // "cópia" saved by an old program
    const std::string refusal =
        "\"O nome do arquivo escolhido (ou de uma pasta do caminho) tem caracteres em uma "
        "codificação inválida. Renomeie-o e tente novamente.\"";
    const struct {
        const char* name;
        Paths chosen;
        bool multiple;
        bool ok;
        std::string json;
    } cases[] = {
        {"cancelled", std::nullopt, false, true, "null"},
        {"cancelled, multiple", std::nullopt, true, true, "null"},
        {"one path", Paths{{"/home/barbeiro/cópia.zip"}}, false, true,
         "\"/home/barbeiro/cópia.zip\""},
        {"accepted without a local file", Paths{std::vector<std::string>{}}, false, true, "null"},
        {"several paths", Paths{{"/a.zip", "/b.zip"}}, true, true, "[\"/a.zip\",\"/b.zip\"]"},
        {"not UTF-8", Paths{{latin1}}, false, false, refusal},
        {"one of several not UTF-8", Paths{{"/a.zip", latin1}}, true, false, refusal},
        {"a folder not UTF-8",
         Paths{{"/m\xED"
                "dia/backup.zip"}},
         false, false, refusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const host::Reply reply = shell::dialog_choice_reply(c.chosen, c.multiple);
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.json, c.json);
    }
}

}  // namespace
