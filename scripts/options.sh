# The command line of the scripts (sourced).  Each script sets USAGE, its
# usage line, and prints its whole help on --help itself.

# usage_error MESSAGE: one line saying what is wrong, then the usage line,
# on standard error; status 2.
usage_error() {
    echo "$(basename "$0"): $1" >&2
    echo "$USAGE" >&2
    exit 2
}

# need_value OPTION WHAT ARGS_LEFT: an option that takes a value (WHAT, as
# the message names it) has one: it and its value are the first two of the
# ARGS_LEFT arguments left.
need_value() {
    [ "$3" -ge 2 ] || usage_error "$1 needs $2"
}

# The number of build and test jobs unless --jobs says: GLYPHIX_JOBS from
# the environment, else one for each processor.
default_jobs() {
    echo "${GLYPHIX_JOBS:-$(nproc)}"
}

# check_jobs N: N is a whole number of jobs, at least 1.
check_jobs() {
    case "$1" in
        '' | *[!0-9]* | 0*) usage_error "the number of jobs must be a whole number from 1 up, not '$1'" ;;
    esac
}
