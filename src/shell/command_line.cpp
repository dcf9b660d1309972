// The menu program's command line.
#include "shell/command_line.h"

const char* const PONTECALC_HELP =
    "uso: pontecalc [--] [DIRECTORY]\n"
    "     pontecalc --help | --version\n"
    "\n"
    "Scambia programmi con il calcolatore sulla linea seriale, da un menu a tutto schermo\n"
    "(80x25). DIRECTORY e' la directory di lavoro (le parole sono unite da spazi); senza,\n"
    "il programma la chiede all'avvio.\n"
    "\n"
    "  --help     questo testo\n"
    "  --version  la versione\n"
    "  --         fine delle opzioni: quel che segue e' la directory (anche se comincia con -)\n"
    "\n"
    "Ambiente: PONTECALC_PORT sceglie la linea seriale del calcolatore.\n";

const char* const PONTECALC_VERSION_TEXT = "pontecalc " PONTECALC_VERSION "\n";

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& word : arguments) {
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word == "--help") {
            return CommandLine{CommandLineAsk::Help, {}};
        } else if (!optionsEnded && word == "--version") {
            return CommandLine{CommandLineAsk::Version, {}};
        } else {
            line.directoryWords.push_back(word);
        }
    }
    return line;
}
