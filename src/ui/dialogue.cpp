// The dialogues' shared questions and notices.
#include "ui/dialogue.h"

#include <string>

#include "console/console.h"
#include "core/store/slots.h"

std::string upperCased(std::string key) {
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

void askYesNo() {
    for (;;) {
        std::string key = upperCased(waitForKey());
        if (key == "S" || key == "Y" || key == "N") {
            lastAnswer = key;
            return;
        }
    }
}

void waitAnyKey() {
    printText("Premi <Return> per Continuare ", WithLineEnd);
    waitForKey();
}

void showNotice(int column, std::string_view message) {
    beep();
    tabTo(column);
    printText(message, WithLineEnd);
    waitAnyKey();
}

void reportFailure(const SystemFailure& failure) {
    showNotice(MESSAGE_COLUMN, "ERRORE: " + failure.what);
}
