# The FreeDOS tests of a freedos_tests program: one for QEMU and one for the
# 8086 emulator, each running all the cases of its machine in one process,
# so that the machine boots once.  A program that finds it cannot run its
# cases ends with SKIP_STATUS, and ctest counts the test as skipped.  Used
# by tests/dos/CMakeLists.txt, and by the build tree of these tests alone
# (freedos_tree/).
#   add_freedos_tests(PROGRAM FOLDER SKIP_STATUS)
function(add_freedos_tests program folder skip_status)
  add_test(NAME dos.freedos COMMAND ${program} --machine=qemu --folder=${folder})
  add_test(NAME dos.freedos_8086 COMMAND ${program} --machine=8086 --folder=${folder})
  set_tests_properties(dos.freedos dos.freedos_8086 PROPERTIES
    LABELS "dos;freedos" TIMEOUT 300 SKIP_RETURN_CODE ${skip_status})
endfunction()
