// ZUMPLEK: a timed drill of the chemical elements' symbols.
#include <span>

#include "app/program/program_entry.hpp"

int main(int argc, char** argv) {
    return zumplek::run_program(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
}
