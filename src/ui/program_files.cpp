// The menu commands S, C and L: save a slot to its program file, load a program file into a slot,
// and list the program files of the working directory.
#include "ui/program_files.h"

#include <string>
#include <vector>

#include "console/console.h"
#include "core/files/program_file.h"
#include "core/store/slots.h"
#include "ui/dialogue.h"

namespace {

// The listing's grid: five columns of 15, from the menu's left margin to the last column.
constexpr int LIST_MARGIN = 5;
constexpr int LIST_COLUMN_WIDTH = 15;
constexpr int LIST_COLUMNS = 5;

// The names in rows of five; a name too long for its column takes the next ones as well, and one
// that does not fit into what is left of the row starts the next row.
void showNamesInColumns(const std::vector<std::string>& names) {
    int column = 0;
    for (const std::string& name : names) {
        int span = static_cast<int>(name.size()) / LIST_COLUMN_WIDTH + 1;
        if (column > 0 && column + span > LIST_COLUMNS) {
            printText("", WithLineEnd);
            column = 0;
        }
        tabTo(LIST_MARGIN + column * LIST_COLUMN_WIDTH);
        printText(name);
        column += span;
        if (column >= LIST_COLUMNS) {
            printText("", WithLineEnd);
            column = 0;
        }
    }
    if (column > 0) printText("", WithLineEnd);
}

// The program files of the working directory, then how many there are.
void showProgramFileList() {
    std::vector<std::string> names = programFileNames();
    if (names.empty()) {
        tabTo(LIST_MARGIN);
        printText("Nessun file .fxp", WithLineEnd);
        return;
    }
    showNamesInColumns(names);
    tabTo(LIST_MARGIN);
    printText(std::to_string(names.size()) + " file", WithLineEnd);
}

}  // namespace

void saveProgram() {
    tabTo(TITLE_COLUMN);
    printText("Salva un programma sul disco", WithLineEnd);
    selectSourceSlot();
    if (lastAnswer == "N") return;
    writeProgramFile(currentSlot());
}

void loadProgram() {
    tabTo(TITLE_COLUMN);
    printText("Carica un programma dal disco", WithLineEnd);
    selectDestinationSlot();
    if (lastAnswer == "N") return;
    showProgramFileList();
    tabTo(DETAIL_COLUMN);
    std::string answer = readLine("Filename to Load");
    loadProgramFile(answer, currentSlot());
}

void listFiles() {
    printText("", WithLineEnd);
    showProgramFileList();
    waitAnyKey();
}
