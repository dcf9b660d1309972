// The token table: the text under which the listing shows each calculator byte code.
#include <iterator>

#include "listing/listing.h"

TokenTable tokenTable;

const std::string_view TOKEN_NAMES[] = {
    // 0-31: unit prefixes, line ends, relations, function keys and the hex digits.
    "@",
    "femto",
    "pico",
    "nano",
    "micro",
    "milli",
    "kilo",
    "mega",  //
    "giga",
    "tera",
    "peta",
    "exa",
    " - Disp -",
    "cr",
    "->",
    "exp",  //
    "=<",
    "<>",
    ">=",
    "=>",
    "f1",
    "f2",
    "f3",
    "f4",  //
    "f5",
    "f6",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",  //
    // 127-255: functions, operators and commands.
    "@",  //
    "Pol(",
    "sin",
    "cos",
    "tan",
    "h",
    "ln",
    "^0.5",
    "(-)",  //
    "P",
    "+",
    "xnor",
    "x2",
    "[]",
    "Integral(",
    "Mo",
    "Sigma x2",  //
    "Pol(",
    "sin-1",
    "cos-1",
    "tan-1",
    "d",
    "log",
    "^1/3",
    "Abs",  //
    "C",
    "-",
    " xor",
    "-1",
    " degrees",
    "Integral(",
    "Med",
    "Sigma x",  //
    "Rec(",
    "sinh",
    "cosh",
    "tanh",
    "o",
    "e",
    "Int",
    "Not",  //
    "x^y",
    " x (times)",
    " or",
    "!",
    "r (radians)",
    "Integral(",
    "Min",
    "n",  //
    "Rec(",
    "sinh-1",
    "cosh-1",
    "tanh-1",
    "b",
    "10^",
    "Frac",
    "Neg",  //
    "^1/x",
    " divide",
    " and",
    "_|",
    "g (gradians)",
    "Integral(",
    "Max",
    "Sigma y2",  //
    "Ans",
    "Ran#",
    "mean x",
    "mean y",
    "xon",
    "xon-1",
    "yon",
    "yon-1",  //
    "A",
    "B",
    "r",
    "peak x",
    "peak y",
    "r",
    "theta",
    "Sigma y",  //
    "pi",
    "Cls",
    "Mcl",
    "Rnd",
    "Dec",
    "Hex",
    "Bin",
    "Oct",  //
    "Scl",
    "Norm",
    "Deg",
    "Rnd",
    "Gra",
    "Eng",
    "Intg",
    "Sigma xy",  //
    "Plot",
    "Line",
    "Lbl",
    "Fix",
    "Sci",
    "Defm",
    "CL",
    "DT",  //
    "Dsz",
    "Isz",
    "Factor",
    "Range",
    "Goto",
    "Prog",
    "Graph Y=",
    "Graph Integral",  //
    "Graph Y>",
    "Graph Y<",
    "Graph Y>=",
    "Graph Y <=",
    "Graph r=",
    "Graph (X,Y)=",
    "@",
    "@",
    "@",
    "@",
    "@",
    "P(",
    "Q(",
    "R(",
    "t(",
    "END",
};
static_assert(std::size(TOKEN_NAMES) == TOKEN_NAME_COUNT);

// Tried in this order; no display text is the name of a later rule.
const TokenSubstitution TOKEN_SUBSTITUTIONS[] = {
    {"x2", "\xFD"},             // ²
    {"^0.5", "\xFB"},           // √
    {"^1/3", "\xFE\xFB"},       // ■√
    {"Sigma x", "\xE4x"},       // Σx
    {"Sigma x2", "\xE4x\xFD"},  // Σx²
    {"Sigma y", "\xE4y"},       // Σy
    {"Sigma y2", "\xE4y\xFD"},  // Σy²
    {" divide", "\xF6"},        // ÷
    {"theta", "\xE9"},          // Θ
    {"pi", "\xE3"},             // π
    {"=<", "\xF3"},             // ≤
    {">=", "\xF2"},             // ≥
    {"=>", "\xAF"},             // »
    {" degrees", "\xF8"},       // °
};
static_assert(std::size(TOKEN_SUBSTITUTIONS) == TOKEN_SUBSTITUTION_COUNT);

namespace {

constexpr char YEN_SIGN = '\x9D';

bool isPrintableCode(int code) {
    return code > 31 && code < 127;
}

std::string displayedName(std::string_view name) {
    std::string entry(name);
    for (const TokenSubstitution& rule : TOKEN_SUBSTITUTIONS) {
        if (entry == rule.name) entry = rule.displayText;
    }
    return entry;
}

}  // namespace

void buildTokenTable() {
    int nextName = 0;
    for (int code = 0; code < TOKEN_COUNT; ++code) {
        std::string& entry = tokenTable.entries[code];
        if (code == '\\') {
            // The calculator's character set has the yen sign where ASCII has the backslash.
            entry = std::string(1, YEN_SIGN);
        } else if (isPrintableCode(code)) {
            entry = std::string(1, static_cast<char>(code));
        } else {
            entry = displayedName(TOKEN_NAMES[nextName++]);
        }
    }
}

std::string_view tokenText(int code) {
    if (code < 0 || code >= TOKEN_COUNT) return {};
    return tokenTable.entries[code];
}
