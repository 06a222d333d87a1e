#!/usr/bin/env bash
# The results page of `zumplek --report FILE --html OUT.html` in a real browser: a class of 30
# passes (and another class beside it) is reported for the terminal and as a page; headless
# chromium, driven by playwright-core, checks the page against what the terminal's report says
# (rows, the bars in a screenshot, the wrong symbols), its sorting, that it loads nothing from
# the network, and how it prints on A4 (every heading on every page, each class on its own).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
program=$root/build/zumplek
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -d node_modules/playwright-core ]] || npm ci --no-audit --no-fund >/dev/null

# The class: marks 5 to 1 in a spread, He answered wrong most often, Hungarian names.
names=("Ádám Ács" "Őrs Béla" "Úrsula Nagy" "Kiss Anna" "Tóth Éva" "Szűcs Győző")
{
    printf 'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n'
    for i in $(seq 0 29); do
        errors=$((i % 13))
        if ((errors <= 1)); then mark=5; elif ((errors <= 4)); then mark=4
        elif ((errors <= 7)); then mark=3; elif ((errors <= 11)); then mark=2; else mark=1; fi
        wrong=""
        ((errors > 0)) && wrong="He"
        ((errors > 1)) && wrong="He Li"
        ((errors > 4)) && wrong="H He Li Cl"
        printf '2026-12-%02dT09:%02d:00,%s %d,%d,00:05:%02d,%d,30,no,%s,7.b\r\n' \
            $((1 + i % 20)) $((i * 2 % 60)) "${names[i % 6]}" "$i" "$errors" $((i % 60)) \
            "$mark" "$wrong"
    done
    printf '2026-12-05T10:00:00,Másik Osztály,0,00:04:00,5,30,no,Pb,7.a\r\n'
} >"$work/eredmenyek.csv"
# A class of another machine, too long for one page.
{
    printf 'date_time,name,errors,time,mark,answered,time_up,wrong_symbols,class\r\n'
    for i in $(seq 0 89); do
        printf '2026-12-%02dT11:%02d:00,Tanuló %d,2,00:05:00,4,30,no,Fe,7.c\r\n' \
            $((1 + i % 20)) $((i % 60)) "$i"
    done
} >"$work/gep2.csv"

# What the terminal's report says of the class.
LC_ALL=C.UTF-8 LANGUAGE= "$program" --report "$work/eredmenyek.csv" --class 7.b >"$work/report.txt"
awk '
    /^Passes: / { passes = $2 }
    /^Average mark: / { average = $3 }
    /^Marks$/ { section = "marks"; next }
    /^Answered wrong most often$/ { section = "wrong"; next }
    /^$/ { section = "" }
    section == "marks" { marks = marks (marks ? ", " : "") "\"" $1 "\": " $2 }
    section == "wrong" { wrong = wrong (wrong ? ", " : "") "\"" $1 ": " $2 "\"" }
    END { printf "{\"passes\": %d, \"average\": \"%s\", \"marks\": {%s}, \"wrong\": [%s]}\n",
                 passes, average, marks, wrong }
' "$work/report.txt" >"$work/expected.json"
cat "$work/expected.json"

# The page, in the teacher's language.
mkdir -p "$work/locales"
localedef --quiet -i hu_HU -f UTF-8 "$work/locales/hu_HU.UTF-8" ||
    { echo "70-report-page: localedef cannot make hu_HU.UTF-8" >&2; exit 1; }
LOCPATH=$work/locales LANG=hu_HU.UTF-8 LC_ALL=hu_HU.UTF-8 \
    "$program" --report "$work/eredmenyek.csv" --class 7.b --html "$work/page.html" >/dev/null
LOCPATH=$work/locales LANG=hu_HU.UTF-8 LC_ALL=hu_HU.UTF-8 \
    "$program" --report "$work/eredmenyek.csv" "$work/gep2.csv" --html "$work/both.html" >/dev/null
# The Hungarian page writes the terminal's average with a decimal comma.
average=$(sed -n 's/.*"average": "\([0-9]*\)\.\([0-9]*\)".*/\1,\2/p' "$work/expected.json")
[[ $average =~ ^[0-9],[0-9][0-9]$ ]] ||
    { echo "70-report-page: the terminal's report has no average" >&2; exit 1; }
sed -i "s/\"average\": \"[^\"]*\"/\"average\": \"$average\"/" "$work/expected.json"
for heading in "<h1>ZUMPLEK – eredmények</h1>" "Jegyek átlaga: $average<" "Elemenként a hibás válaszok aránya" "7.b osztály"; do
    grep -qF "$heading" "$work/page.html" ||
        { echo "70-report-page: the page is not in Hungarian (no \"$heading\")" >&2; exit 1; }
done
node tests/browser/report_page.mjs "$work/page.html" "$work/expected.json" "$work" \
    "$work/both.html"
