// The symbols of the question table, in its order: the right answers of a pass, for tests.
#pragma once

#include <string>
#include <vector>

namespace zumplek::testing {

inline const std::vector<std::string> ALL_SYMBOLS = {
    "H", "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",
    "S", "Cl", "Ar", "K",  "Ca", "Fe", "Cu", "Zn", "Br", "Ag", "Sn", "I",  "Au", "Hg", "Pb"};

}  // namespace zumplek::testing
