// The one-row rule of messages: what fits stays whole; a long path gives up its middle first,
// and a long message without one gives up its own.
#include <gtest/gtest.h>

#include <string>

#include "ui/dialogue.h"

namespace {

TEST(FittedToRow, KeepsAMessageToTheRowFromItsColumn) {
    const std::string longPath =
        "/home/utente/casio/programmi/" + std::string(40, 'x') + "/PROG.fxp";
    struct Case {
        const char* what;
        std::string text;
        int column;
        std::string fitted;
    } cases[] = {
        {"fits", "ERRORE: impossibile aprire PROG.fxp: No such file or directory", 16,
         "ERRORE: impossibile aprire PROG.fxp: No such file or directory"},
        {"fills the row exactly", std::string(65, 'a'), 16, std::string(65, 'a')},
        {"a long path loses its middle, the words around it stay",
         "ERRORE: impossibile creare " + longPath + ": Permission denied", 16,
         "ERRORE: impossibile creare /home/ut...PROG.fxp: Permission denied"},
        {"no long word: the message's middle goes",
         "ERRORE: uno due tre quattro cinque sei sette otto nove dieci undici dodici tredici", 16,
         "ERRORE: uno due tre quattro cin...ove dieci undici dodici tredici"},
    };
    for (const Case& c : cases) {
        std::string fitted = fittedToRow(c.text, c.column);
        EXPECT_EQ(fitted, c.fitted) << c.what;
        EXPECT_LE(fitted.size(), static_cast<std::size_t>(80 - c.column + 1)) << c.what;
    }
}

}  // namespace
