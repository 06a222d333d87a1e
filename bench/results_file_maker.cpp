// Writes a results file of a given size for the report benchmark: the program's header, then
// passes as the drill writes them, with Hungarian names, classes and wrong symbols from the
// question table. The same file every run (a fixed seed).
//   bench_results_file_maker OUT.csv MEGABYTES [--no-class]
// --no-class writes the columns of files made before the class column.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv) {
    const bool with_class = !(argc == 4 && std::string(argv[3]) == "--no-class");
    if (argc != 3 && !(argc == 4 && !with_class)) {
        std::fprintf(stderr, "usage: %s OUT.csv MEGABYTES [--no-class]\n", argv[0]);
        return 2;
    }
    const long long target = std::atoll(argv[2]) * 1000 * 1000;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) return 1;
    const char* const names[] = {"Kovács Anna", "\"Kiss, Béla\"", "Ádám Őrs",    "Tóth Dániel",
                                 "Nagy Cili",   "Szűcs Győző",    "Úrsula Íz",   "Horváth Éva",
                                 "\"'=Lap\"",   "Balogh Zsófia",  "Molnár Ákos", "Farkas Ildikó"};
    const char* const symbols[] = {"H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne",
                                   "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca",
                                   "Fe", "Cu", "Zn", "Br", "Ag", "Sn", "I",  "Au", "Hg", "Pb"};
    const char* const classes[] = {"7.a", "7.b", "7.c"};
    std::mt19937 random(20261223);
    std::string text = "date_time,name,errors,time,mark,answered,time_up,wrong_symbols";
    text += with_class ? ",class\r\n" : "\r\n";
    long long written = 0;
    while (written < target) {
        std::string wrong;
        int errors = 0;
        for (int i = 0; i < 30; ++i) {
            if (random() % 8 != 0) continue;
            if (!wrong.empty()) wrong += ' ';
            wrong += symbols[i];
            ++errors;
        }
        const int mark = errors <= 1 ? 5 : errors <= 4 ? 4 : errors <= 7 ? 3 : errors <= 11 ? 2 : 1;
        char row[512];
        const int length = std::snprintf(
            row, sizeof row, "2026-%02u-%02uT%02u:%02u:%02u,%s,%d,00:0%u:%02u,%d,30,no,%s%s%s\r\n",
            1 + static_cast<unsigned>(random() % 12), 1 + static_cast<unsigned>(random() % 28),
            8 + static_cast<unsigned>(random() % 8), static_cast<unsigned>(random() % 60),
            static_cast<unsigned>(random() % 60), names[random() % 12], errors,
            static_cast<unsigned>(random() % 6), static_cast<unsigned>(random() % 60), mark,
            wrong.c_str(), with_class ? "," : "", with_class ? classes[random() % 3] : "");
        text.append(row, static_cast<std::size_t>(length));
        if (text.size() >= 1 << 16) {
            if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return 1;
            written += static_cast<long long>(text.size());
            text.clear();
        }
    }
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
