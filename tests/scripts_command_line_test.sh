#!/usr/bin/env bash
# The command lines of scripts/test.sh, demo.sh and pictures.sh: --help
# prints the usage on standard output with status 0; a wrong command line
# (an option without its value, an unknown one, a number of jobs that is
# none) is one line saying what is wrong and the usage line, on standard
# error, with status 2, before anything is built or installed.
#   scripts_command_line_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# SCRIPT ARGUMENTS... | WHAT THE ERROR LINE SAYS
WRONG=(
    "test.sh --freedos|--freedos needs a folder"
    "test.sh --freedos $source_dir/no-such-folder|is no folder"
    "test.sh --jobs|--jobs needs a number"
    "test.sh -j 0|whole number"
    "test.sh --jobs two|whole number"
    "test.sh --bogus|unknown argument: --bogus"
    "demo.sh --build|--build needs a folder"
    "demo.sh --dos --jobs|--jobs needs a number"
    "demo.sh -j -1|whole number"
    "demo.sh extra|unknown argument: extra"
    "pictures.sh --out|--out needs a folder"
    "pictures.sh --build|--build needs a folder"
)
for case in "${WRONG[@]}"; do
    command=${case%%|*} says=${case#*|}
    read -ra words <<<"$command"
    script=${words[0]}
    out=$(bash "$source_dir/scripts/$script" "${words[@]:1}" 2>"$err_file" </dev/null)
    status=$?
    err=$(cat "$err_file")
    [ "$status" -eq 2 ] || fail "$command: status $status, not 2"
    [ -z "$out" ] || fail "$command: printed on standard output: $out"
    [ "$(grep -c . <<<"$err")" -eq 2 ] || fail "$command: not two lines on standard error: $err"
    [[ $(head -n 1 <<<"$err") == "$script: "*"$says"* ]] || fail "$command: the error line does not say \"$says\": $err"
    [[ $(tail -n 1 <<<"$err") == "usage: scripts/$script "* ]] || fail "$command: no usage line: $err"
done

# The jobs from the environment are checked as those of --jobs.
err=$(GLYPHIX_JOBS=none bash "$source_dir/scripts/demo.sh" 2>&1 >/dev/null </dev/null)
[ $? -eq 2 ] && [[ $err == *"whole number"* ]] || fail "GLYPHIX_JOBS=none demo.sh: $err"

for script in test.sh demo.sh pictures.sh; do
    for option in --help -h; do
        out=$(bash "$source_dir/scripts/$script" "$option" 2>&1 </dev/null)
        status=$?
        [ "$status" -eq 0 ] || fail "$script $option: status $status"
        grep -q "scripts/$script \[" <<<"$out" || fail "$script $option: no usage: $out"
        grep -q -- "--jobs N" <<<"$out" || fail "$script $option: the jobs option is not told"
    done
done
[ "$failures" -eq 0 ] || exit 1
echo "The scripts' command lines: every error on one line with the usage, --help with status 0."
