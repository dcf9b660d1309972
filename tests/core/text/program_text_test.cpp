// The text form: every block comes back exactly, the tricky programs read as written both ways,
// import's problems carry their line and column, and the listing is the viewer's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/cp437.h"
#include "core/text/program_text.h"
#include "core/listing/listing.h"
#include "support/scenario.h"
#include "ui/viewer.h"

namespace {

ProgramValues values(std::initializer_list<int> list) {
    ProgramValues block;
    for (int value : list)
        block.push_back(static_cast<std::int16_t>(value));
    return block;
}

// ':', the program, then the check byte, as a calculator sends it.
ProgramValues standard(ProgramValues program, bool withEnd = true) {
    ProgramValues block{BLOCK_START_CODE};
    block.insert(block.end(), program.begin(), program.end());
    if (withEnd) block.push_back(END_CODE);
    block.push_back(static_cast<std::int16_t>(blockCheckByte(block)));
    return block;
}

std::string show(const ProgramValues& block) {
    std::string text;
    for (std::int16_t value : block)
        text += std::to_string(value) + " ";
    return text;
}

// Where two blocks first differ, with a few values around it: a whole slot is too long to read.
std::string difference(const ProgramValues& expected, const ProgramValues& seen) {
    std::size_t at = 0;
    while (at < expected.size() && at < seen.size() && expected[at] == seen[at])
        ++at;
    std::size_t from = at < 4 ? 0 : at - 4;
    auto window = [&](const ProgramValues& block) {
        std::size_t to = std::min(block.size(), from + 8);
        return show(ProgramValues(block.begin() + static_cast<long>(std::min(from, block.size())),
                                  block.begin() + static_cast<long>(to)));
    };
    return "lengths " + std::to_string(expected.size()) + " and " + std::to_string(seen.size()) +
           ", first difference at " + std::to_string(at) + ": from " + std::to_string(from) +
           " expected " + window(expected) + "seen " + window(seen);
}

// Import of export gives the block back; false (with a message) when it does not.
::testing::AssertionResult roundTrips(const ProgramValues& block) {
    std::string text = programToText(block);
    TextReading back = textToProgram(text);
    if (!back.valid) {
        return ::testing::AssertionFailure()
               << "the export \"" << text.substr(0, 200) << "\" is refused at "
               << back.problem.line << ":" << back.problem.column << ": " << back.problem.message;
    }
    if (back.block != block) {
        return ::testing::AssertionFailure() << "the export \"" << text.substr(0, 200)
                                             << "\" reads back wrong: " << difference(block, back.block);
    }
    return ::testing::AssertionSuccess();
}

// Codes whose names clash with plain characters or with each other, and the line ends: the
// places where a careless export would read back wrong.
const int CLASHING[] = {'s', 'i', 'n', 'h', 'x', '2', 'p', '-', '>', '=', '<', '1', '0', '^',
                        ' ', 'E', 'N', 'D', 'A', 'B', 'C', 'r', 'P', '(', ')', '{', '}', '@',
                        '\\', 'T', 'L', 'o', 'e', 'y', 'S', 'g', 'm', 'a', 13,  12,  255, 0,
                        26,  27,  28,  200, 201, 202, 205, 128, 144, 141, 157, 129, 139, 155,
                        181, 14,  18,  16,  19,  240, 242, 243, 238, 231, 230, 152, 136, 211, 219};

TEST(ProgramTextProperty, RandomBlocksComeBackExactly) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> anyValue(-32768, 32767);
    std::uniform_int_distribution<int> clashing(0, static_cast<int>(std::size(CLASHING)) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> shortLength(0, 8);
    std::uniform_int_distribution<int> anyLength(0, BLOCK_CAPACITY);
    int longBlocks = 0;
    for (int round = 0; round < 100'000; ++round) {
        // A few blocks of any length up to a full slot keep the run short; most are short.
        bool isLong = round % 2000 == 0;
        int length = isLong ? anyLength(random) : shortLength(random);
        longBlocks += isLong;
        int kind = percent(random);
        ProgramValues block;
        for (int i = 0; i < length; ++i) {
            int value = kind < 40   ? CLASHING[clashing(random)]
                        : kind < 80 ? anyByte(random)
                        : kind < 90 ? (percent(random) < 10 ? anyValue(random) : anyByte(random))
                                    : CLASHING[clashing(random)];
            block.push_back(static_cast<std::int16_t>(value));
        }
        // Half of them framed as the calculator frames them, some of those with a wrong check
        // byte or the final END dropped.
        int framing = percent(random);
        if (framing < 50 && kind < 80) {
            if (length > 3) block.resize(static_cast<std::size_t>(length - 3));
            block = standard(block, framing < 40);
            if (framing >= 45) block.back() = static_cast<std::int16_t>((block.back() + 1) & 0xFF);
        }
        ASSERT_TRUE(roundTrips(block)) << "round " << round;
    }
    EXPECT_EQ(longBlocks, 50);
    EXPECT_TRUE(roundTrips(standard(ProgramValues(BLOCK_CAPACITY - 3, 'A'))));
    EXPECT_TRUE(roundTrips(ProgramValues(BLOCK_CAPACITY, 's')));
}

TEST(ProgramTextProperty, EverySingleByteComesBackInEveryFraming) {
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE(value);
        ProgramValues one = values({value});
        EXPECT_TRUE(roundTrips(one));
        EXPECT_TRUE(roundTrips(standard(one)));
        EXPECT_TRUE(roundTrips(standard(one, false)));
        EXPECT_TRUE(roundTrips(standard(values({'A', value, 'B'}))));
    }
}

TEST(ProgramTextProperty, EveryPairOfBytesComesBack) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            ASSERT_TRUE(roundTrips(standard(values({first, second}))));
        }
    }
    for (int first = 0; first < 256; ++first) {
        ASSERT_TRUE(roundTrips(values({first, 's', 'i', 'n', first})));
    }
}

TEST(ProgramTextProperty, ValuesOutsideTheByteRangeComeBack) {
    for (int value : {-32768, -1, 256, 300, 32767}) {
        EXPECT_TRUE(roundTrips(values({value})));
        EXPECT_TRUE(roundTrips(values({':', value, 255, 0})));
    }
}

struct TextCase {
    const char* what;
    ProgramValues block;
    std::string text;
};

// Each block exports as exactly this text, and the text imports as exactly this block.
const TextCase TEXT_CASES[] = {
    {"a typical program", standard(values({226, ' ', '1', 13, '?', 14, 'A', 13, 'A', '-', '1', 14,
                                           'A', 12, 'A', 18, '0', 19, 236, ' ', '1'})),
     "Lbl 1\n?->A\nA-1->A - Disp -\nA\u22650\u00BBGoto 1\n"},
    {"symbols as Unicode", standard(values({139, 208, 185, 134, 150, 143, 156, 16, 206, 92})),
     "\u00B2\u03C0\u00F7\u221A\u25A0\u221A\u03A3x\u00B2\u00B0\u2264\u0398\u00A5\n"},
    {"the reciprocal is not minus one", standard(values({'A', 155, 'A', '-', '1'})),
     "A\u207B\u00B9A-1\n"},
    {"sin as letters, sin as a function", standard(values({'s', 'i', 'n', 129, 'A'})),
     "{115}insinA\n"},
    {"shared names: the lowest code reads plain", standard(values({128, 144, 141, 173, 211, 219})),
     "Pol({144}Integral({173}Rnd{219}\n"},
    {"one-letter names that are letters", standard(values({26, 'A', 200, 205, 'r', 64, 0, 152})),
     "{26}A{200}{205}r@{0}{152}\n"},
    {"letters that spell a name or an alias",
     standard(values({'x', '2', 'E', 'N', 'D', 'p', 'i', '>', '=', 'D', 'T'})),
     "{120}2{69}ND{112}i{62}={68}T\n"},
    {"a name that grows into a longer one", standard(values({240, '=', 238, '>'})),
     "{240}=Graph Y=>\n"},
    {"braces and the yen sign", standard(values({'{', '1', '}', 92})), "{123}1}\u00A5\n"},
    {"a space at a line's end is escaped", standard(values({'A', ' ', 13, ' ', 'B', ' '})),
     "A{32}\n B{32}\n"},
    {"line ends: 13, and 12 visible", standard(values({'A', 13, 13, 'B', 12, 12, 13, 'C'})),
     "A\n\nB - Disp -\n - Disp -\n\nC\n"},
    {"a program ending with a display", standard(values({'A', 12})), "A - Disp -\n"},
    {"a program ending with a line end", standard(values({'A', 13})), "A\n\n"},
    {"END inside the program", standard(values({'A', 255, 'B'})), "AENDB\n"},
    {"the empty program", standard({}), "\n"},
    {"a program without END", standard(values({'A'}), false), "{no END}\nA\n"},
    {"the shortest framed block", values({':', 0}), "{no END}\n\n"},
    {"a wrong check byte", values({':', 'A', 255, 0}), "{block}\n:AEND{0}\n"},
    {"no framing", values({'A', 'B'}), "{block}\nAB\n"},
    {"the empty block", {}, "{block}\n\n"},
    {"values outside a byte", values({300, -1, ':'}), "{block}\n{300}{-1}:\n"},
};

TEST(ProgramText, TrickyProgramsBothWays) {
    for (const TextCase& c : TEXT_CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(programToText(c.block), c.text);
        TextReading reading = textToProgram(c.text);
        ASSERT_TRUE(reading.valid) << reading.problem.line << ":" << reading.problem.column << ": "
                                   << reading.problem.message;
        EXPECT_EQ(show(reading.block), show(c.block));
    }
}

struct ImportCase {
    const char* what;
    std::string text;
    ProgramValues program;  // between ':' and END
};

// What people type: the ASCII names, other line ends, a missing last line end.
const ImportCase TYPED_CASES[] = {
    {"ASCII names", "x2pi Sigma x->A>=B=<C=>^-1^0.5^1/3", {139, 208, ' ', 159, 14, 'A', 18, 'B', 16, 'C', 19, 155, 134, 150}},
    {"longer ASCII names", "Sigma x2Sigma y theta degrees", {143, 207, ' ', 206, 156}},
    {"backslash for the yen sign", "A\\B", {'A', 92, 'B'}},
    {"Unicode spellings", "\u2192\u2260\u03B8\u00D7\u21D2", {14, 17, 206, 169, 19}},
    {"CR LF line ends and no last line end", "A\r\nB", {'A', 13, 'B'}},
    {"a byte order mark", "\xEF\xBB\xBF" "A\n", {'A'}},
    {"an empty file", "", {}},
    {"a display in the middle of a line", "A - Disp -B\n", {'A', 12, 'B'}},
    {"escapes for any code", "{0}{255}{13}{58}", {0, 255, 13, 58}},
};

TEST(ProgramText, TypedSpellingsImport) {
    for (const ImportCase& c : TYPED_CASES) {
        SCOPED_TRACE(c.what);
        TextReading reading = textToProgram(c.text);
        ASSERT_TRUE(reading.valid) << reading.problem.message;
        EXPECT_EQ(show(reading.block), show(standard(c.program)));
    }
}

struct ProblemCase {
    const char* what;
    std::string text;
    int line;
    int column;
    std::string message;  // a part of it
};

const ProblemCase PROBLEM_CASES[] = {
    {"an unknown escape", "AB\n{abc}", 2, 1, "unknown escape {abc}"},
    {"an escape left open", "AB{12", 1, 3, "without its '}'"},
    {"an escape left open before another", "{12{13}", 1, 1, "without its '}'"},
    {"a value out of range", "A\nB\n  {40000}", 3, 3, "out of range -32768..32767"},
    {"an empty escape", "{}", 1, 1, "unknown escape {}"},
    {"no byte in a program", "A{300}", 1, 2, "not a byte"},
    {"no byte without END either", "{no END}\n{-1}", 2, 1, "not a byte"},
    {"a character no code has", "\u03C0\u00E9", 1, 2, "unknown character '\u00E9' (U+00E9)"},
    {"a tab", "A\tB", 1, 2, "unknown character U+0009"},
    {"a lone carriage return", "A\rB\n", 1, 2, "U+000D"},
    {"broken UTF-8", "AB\xFF", 1, 3, "not UTF-8"},
    {"a misspelt marker", "{no end}\nA", 1, 1, "unknown escape {no end}"},
    {"a program over a slot", std::string(BLOCK_CAPACITY - 3, 'A') + "B", 1, BLOCK_CAPACITY - 2,
     "program over 4096 bytes"},
    {"a line end over a slot", std::string(BLOCK_CAPACITY - 3, 'A') + "\nB", 1, BLOCK_CAPACITY - 2,
     "program over 4096 bytes"},
    {"a block over a slot", "{block}\n" + std::string(BLOCK_CAPACITY, 'A') + "B", 2,
     BLOCK_CAPACITY + 1, "over 4096"},
};

TEST(ProgramText, ImportReportsTheFirstProblemWhereItIs) {
    for (const ProblemCase& c : PROBLEM_CASES) {
        SCOPED_TRACE(c.what);
        TextReading reading = textToProgram(c.text);
        EXPECT_FALSE(reading.valid);
        EXPECT_TRUE(reading.block.empty());
        EXPECT_EQ(reading.problem.line, c.line);
        EXPECT_EQ(reading.problem.column, c.column);
        EXPECT_NE(reading.problem.message.find(c.message), std::string::npos)
            << reading.problem.message;
    }
}

TEST(ProgramText, AFullSlotFitsExactly) {
    TextReading reading = textToProgram(std::string(BLOCK_CAPACITY - 3, 'A'));
    ASSERT_TRUE(reading.valid);
    EXPECT_EQ(reading.block.size(), static_cast<std::size_t>(BLOCK_CAPACITY));
    reading = textToProgram("{block}\n" + std::string(BLOCK_CAPACITY, 'A'));
    ASSERT_TRUE(reading.valid);
    EXPECT_EQ(reading.block.size(), static_cast<std::size_t>(BLOCK_CAPACITY));
}

TEST(BlockFacts, FramingAndCheckByte) {
    BlockFacts good = blockFacts(standard(values({'A'})));
    EXPECT_EQ(good.form, BlockForm::Standard);
    EXPECT_TRUE(good.framed && good.checkByteRight);
    EXPECT_EQ(blockFacts(standard(values({'A'}), false)).form, BlockForm::StandardWithoutEnd);

    BlockFacts wrong = blockFacts(values({':', 'A', 255, 0}));
    EXPECT_TRUE(wrong.framed);
    EXPECT_FALSE(wrong.checkByteRight);
    EXPECT_EQ(wrong.sum, (58 + 65 + 255) % 256);

    BlockFacts wide = blockFacts(values({':', 300, -2}));
    EXPECT_EQ(wide.valuesOutOfByteRange, 2);
    EXPECT_FALSE(wide.checkByteRight);
    EXPECT_FALSE(blockFacts(values({'A', 'B'})).framed);
    EXPECT_FALSE(blockFacts(values({':'})).framed);
    EXPECT_EQ(blockFacts({}).length, 0);
}

// The listing as fxp shows it is what V draws, row for row.
TEST(ProgramListing, MatchesTheViewer) {
    const ProgramValues PROGRAMS[] = {
        values({226, ' ', '1', 13, 'A', 14, 'B', 12, 'C', 255, 'D', 13, 13, 92, 139, 300, -5, 'Z'}),
        values({'A', 13, 255, 'Z'}),
        values({12, 12, 'Z'}),
        values({'A'}),
        {},
    };
    for (const ProgramValues& program : PROGRAMS) {
        SCOPED_TRACE(show(program));
        resetConsole();
        buildTokenTable();
        auto slot = std::make_unique<ProgramSlot>();
        std::copy(program.begin(), program.end(), slot->values);
        slot->length = static_cast<int>(program.size());
        slot->state = Occupied;
        listProgram(*slot);

        std::string listing = programListing(program);
        ASSERT_FALSE(listing.empty());
        EXPECT_EQ(listing.back(), '\n');
        int row = 1;
        std::size_t start = 0;
        for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; ++row) {
            EXPECT_EQ(utf8ToCp437(listing.substr(start, end - start)), rowText(row))
                << "row " << row;
            start = end + 1;
        }
        EXPECT_EQ(consoleScreen.cursorRow, row);
    }
}

}  // namespace
