# What a ctest run gave (sourced by scripts/test.sh and the tests of its
# counts): the tests that passed, failed and were skipped, from the output
# of ctest, and why each skipped test was skipped, from the build folder's
# record of the run.

# ctest's line for each test: "N/M Test #K: NAME ....   Passed  0.1 sec",
# "***Failed", "***Skipped", "***Timeout", "Not Run" and the like.
CTEST_RESULT_LINE='^ *[0-9]+/[0-9]+ Test +#[0-9]+: '
CTEST_PASSED=' Passed +[0-9.]+ sec$'
CTEST_SKIPPED='\*\*\*Skipped '

# ctest_results CTEST_OUTPUT: the result lines, one for each test run.
ctest_results() {
    grep -aE "$CTEST_RESULT_LINE" "$1" || true
}

# ctest_count PATTERN RESULTS: how many result lines match.
ctest_count() {
    grep -cE -- "$1" <<<"$2" || true
}

# ctest_names RESULTS: the names of the tests in these result lines.
ctest_names() {
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*$/\1/p' <<<"$1"
}

# ctest_failures RESULTS: "NAME (how it ended)" for each test that did not
# pass and was not skipped.
ctest_failures() {
    grep -vE "$CTEST_PASSED|$CTEST_SKIPPED" <<<"$1" |
        sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [. ]*(\*\*\*)?([^0-9]*[A-Za-z]).*$/\1 (\3)/' || true
}

# ctest_skip_reasons BUILD NAME...: "NAME<TAB>REASON" for each of the named
# tests, the reason taken from its output as ctest recorded it in
# BUILD/Testing/Temporary/LastTest.log: the message of a GoogleTest skip
# (the line after "FILE:LINE: Skipped"), or the "Skipped: REASON" line of
# a program that skips as a whole (tests/support/skip.h).
ctest_skip_reasons() {
    local build=$1
    shift
    [ $# -gt 0 ] || return 0
    awk -v names="$(printf '%s\n' "$@")" '
        BEGIN { n = split(names, list, "\n"); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
        # The name ends at its first blank: a parameterised case goes on with
        # "  # GetParam() = ...".
        /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); sub(/ .*$/, "", name); output = 0; next }
        /^Output:$/ { output = 1; reason = ""; message_next = 0; next }
        /^<end of output>$/ {
            if (name in wanted && !(name in told)) {
                print name "\t" (reason == "" ? "(no reason in its output)" : reason)
                told[name] = 1
            }
            output = 0
            next
        }
        !output || reason != "" { next }
        message_next { if ($0 !~ /^\[/ && $0 != "") reason = $0; message_next = 0; next }
        /: Skipped$/ { message_next = 1; next }
        /^Skipped: / { reason = substr($0, length("Skipped: ") + 1) }
        END {
            for (i = 1; i <= n; i++)
                if (list[i] != "" && !(list[i] in told)) print list[i] "\t(not in the record of the run)"
        }
    ' "$build/Testing/Temporary/LastTest.log"
}
