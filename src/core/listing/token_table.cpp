// The token table: the text under which the listing shows each calculator byte code.
#include <algorithm>
#include <iterator>

#include "core/listing/listing.h"

TokenTable tokenTable;

const std::string_view TOKEN_NAMES[] = {
    // clang-format off
    // 0-31: unit prefixes, the line ends, relations, function keys and the hex digits.
    /*   0 */ "@", "femto", "pico", "nano", "micro", "milli", "kilo", "mega",
    /*   8 */ "giga", "tera", "peta", "exa", " - Disp -", "cr", "->", "exp",
    /*  16 */ "=<", "<>", ">=", "=>", "f1", "f2", "f3", "f4",
    /*  24 */ "f5", "f6", "A", "B", "C", "D", "E", "F",
    // 127-255: functions, operators, statistics, modes and commands.
    /* 127 */ "@",
    /* 128 */ "Pol(", "sin", "cos", "tan", "h", "ln", "^0.5", "(-)",
    /* 136 */ "P", "+", "xnor", "x2", "[]", "Integral(", "Mo", "Sigma x2",
    /* 144 */ "Pol(", "sin-1", "cos-1", "tan-1", "d", "log", "^1/3", "Abs",
    /* 152 */ "C", "-", " xor", "-1", " degrees", "Integral(", "Med", "Sigma x",
    /* 160 */ "Rec(", "sinh", "cosh", "tanh", "o", "e", "Int", "Not",
    /* 168 */ "x^y", " x (times)", " or", "!", "r (radians)", "Integral(", "Min", "n",
    /* 176 */ "Rec(", "sinh-1", "cosh-1", "tanh-1", "b", "10^", "Frac", "Neg",
    /* 184 */ "^1/x", " divide", " and", "_|", "g (gradians)", "Integral(", "Max", "Sigma y2",
    /* 192 */ "Ans", "Ran#", "mean x", "mean y", "xon", "xon-1", "yon", "yon-1",
    /* 200 */ "A", "B", "r", "peak x", "peak y", "r", "theta", "Sigma y",
    /* 208 */ "pi", "Cls", "Mcl", "Rnd", "Dec", "Hex", "Bin", "Oct",
    /* 216 */ "Scl", "Norm", "Deg", "Rnd", "Gra", "Eng", "Intg", "Sigma xy",
    /* 224 */ "Plot", "Line", "Lbl", "Fix", "Sci", "Defm", "CL", "DT",
    /* 232 */ "Dsz", "Isz", "Factor", "Range", "Goto", "Prog", "Graph Y=", "Graph Integral",
    /* 240 */ "Graph Y>", "Graph Y<", "Graph Y>=", "Graph Y <=",
    /* 244 */ "Graph r=", "Graph (X,Y)=", "@", "@",
    /* 248 */ "@", "@", "@", "P(", "Q(", "R(", "t(", "END",
    // clang-format on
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

void ensureTokenTable() {
    if (tokenTable.entries[0].empty()) buildTokenTable();
}

std::string_view tokenText(int code) {
    if (code < 0 || code >= TOKEN_COUNT) return {};
    return tokenTable.entries[code];
}

namespace {

// What one stored value shows. Only a hand-edited file brings a value outside the table; it
// shows as its number in brackets.
std::string valueText(int value) {
    if (value < 0 || value >= TOKEN_COUNT) return "[" + std::to_string(value) + "]";
    return std::string(tokenText(value));
}

}  // namespace

ListedValue listedValue(int value) {
    std::string text = valueText(value);
    if (text == "cr") return {"", false, true};
    if (text == "END") return {text, true, true};
    if (text == " - Disp -") return {text, false, true};
    return {text, false, false};
}

int listedCount(const ProgramSlot& slot) {
    return std::clamp(slot.length - 1, 0, SLOT_CAPACITY);
}
