// Measures the text form: a 4096-byte program exported and imported, and 10 000 programs of
// mixed lengths converted in a loop, in memory and through files on disk; each beside the program
// file form's writer and reader on the same blocks, in the same run.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/text/program_text.h"
#include "fxp/fxp_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A program as people write them: mostly commands, letters, digits and line ends.
ProgramValues typicalBlock(std::mt19937& random, int length) {
    static const int CODES[] = {'A', 'B', 'X', '1', '2', '0', '+', '=', 13, 14, 226, 236, 129,
                                139, 208, 18,  '"', ' ', '?', 12,  169, '(', ')', 200, 0};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(CODES)) - 1);
    ProgramValues program;
    for (int i = 0; i < length - 3; ++i)
        program.push_back(static_cast<std::int16_t>(CODES[pick(random)]));
    ProgramValues block{BLOCK_START_CODE};
    block.insert(block.end(), program.begin(), program.end());
    block.push_back(END_CODE);
    block.push_back(static_cast<std::int16_t>(blockCheckByte(block)));
    return block;
}

// Keeps the optimiser from dropping work whose result is not otherwise used.
volatile std::size_t sink;

struct Pair {
    double text;
    double file;
};

void report(const char* what, Pair seconds, double unit, const char* unitName) {
    std::printf("%-44s text %9.3f %s   .fxp %9.3f %s   ratio %.2f\n", what, seconds.text / unit,
                unitName, seconds.file / unit, unitName, seconds.text / seconds.file);
}

Pair oneProgramBothWays(const ProgramValues& block, int rounds) {
    Pair seconds{};
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        TextReading back = textToProgram(programToText(block));
        if (back.block != block) std::abort();
        sink = back.block.size();
    }
    seconds.text = secondsSince(start) / rounds;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        ProgramFileBlock back = programFileBlock(programFileBytes(block));
        if (back.block != block) std::abort();
        sink = back.block.size();
    }
    seconds.file = secondsSince(start) / rounds;
    return seconds;
}

Pair oneWay(const ProgramValues& block, int rounds, bool exporting) {
    std::string text = programToText(block);
    std::string file = programFileBytes(block);
    Pair seconds{};
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        sink = exporting ? programToText(block).size() : textToProgram(text).block.size();
    seconds.text = secondsSince(start) / rounds;
    start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        sink = exporting ? programFileBytes(block).size() : programFileBlock(file).block.size();
    seconds.file = secondsSince(start) / rounds;
    return seconds;
}

Pair manyInMemory(const std::vector<ProgramValues>& blocks) {
    Pair seconds{};
    auto start = Clock::now();
    for (const ProgramValues& block : blocks)
        sink = textToProgram(programToText(block)).block.size();
    seconds.text = secondsSince(start);
    start = Clock::now();
    for (const ProgramValues& block : blocks)
        sink = programFileBlock(programFileBytes(block)).block.size();
    seconds.file = secondsSince(start);
    return seconds;
}

// Each program file is read, exported to a text file, that text read and imported to a second
// program file: what "fxp export" and "fxp import" do, without starting a process.
Pair manyOnDisk(const std::vector<ProgramValues>& blocks, const std::string& directory) {
    std::string error;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        names.push_back(directory + "/p" + std::to_string(i));
        if (!writeFileAtomically(names.back() + ".fxp", programFileBytes(blocks[i]),
                                 Overwrite::Replace, error)) {
            std::fprintf(stderr, "text_bench: %s\n", error.c_str());
            std::exit(1);
        }
    }
    Pair seconds{};
    std::string bytes;
    auto start = Clock::now();
    for (const std::string& name : names) {
        readInput(name + ".fxp", 1 << 20, bytes, error);
        writeFileAtomically(name + ".txt", programToText(programFileBlock(bytes).block),
                            Overwrite::Replace, error);
        readInput(name + ".txt", 1 << 20, bytes, error);
        writeFileAtomically(name + ".back.fxp", programFileBytes(textToProgram(bytes).block),
                            Overwrite::Replace, error);
    }
    seconds.text = secondsSince(start);
    // The same files copied through the program file form alone, for the side-by-side figure.
    start = Clock::now();
    for (const std::string& name : names) {
        readInput(name + ".fxp", 1 << 20, bytes, error);
        writeFileAtomically(name + ".copy.fxp", programFileBytes(programFileBlock(bytes).block),
                            Overwrite::Replace, error);
        readInput(name + ".copy.fxp", 1 << 20, bytes, error);
        writeFileAtomically(name + ".back.fxp", programFileBytes(programFileBlock(bytes).block),
                            Overwrite::Replace, error);
    }
    seconds.file = secondsSince(start);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = argc > 1 ? argv[1] : "";
    std::mt19937 random(12);
    ProgramValues full = typicalBlock(random, BLOCK_CAPACITY);

    std::printf("4096-byte program (%zu bytes of text)\n", programToText(full).size());
    constexpr double MICROSECOND = 1e-6;
    report("  export", oneWay(full, 2000, true), MICROSECOND, "us");
    report("  import", oneWay(full, 2000, false), MICROSECOND, "us");
    report("  both ways", oneProgramBothWays(full, 2000), MICROSECOND, "us");

    std::vector<ProgramValues> blocks;
    std::uniform_int_distribution<int> length(3, BLOCK_CAPACITY);
    for (int i = 0; i < 10000; ++i)
        blocks.push_back(typicalBlock(random, length(random)));
    std::printf("10 000 programs of 3-4096 bytes\n");
    report("  both ways, in memory", manyInMemory(blocks), 1.0, "s ");
    if (!directory.empty()) {
        report("  both ways through files (fsync each)", manyOnDisk(blocks, directory), 1.0, "s ");
    }
    return 0;
}
