# need_program PROGRAM PACKAGE: a program the test cannot do without; its
# absence fails the test with that cause.
need_program() {
    command -v "$1" > /dev/null 2>&1 && return 0
    echo "FAIL: the program $1 is not installed (Debian package $2; tools/setup installs it)"
    exit 1
}
