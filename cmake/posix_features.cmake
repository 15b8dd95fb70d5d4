# The POSIX layer (platform/posix, palette/ports_posix.cpp) needs only
# POSIX.1-2008.  Where the system has a better call, found here, the layer
# takes it; each has a portable fallback:
#   HAVE_RENAMEAT2    renameat2 with RENAME_NOREPLACE (Linux): a rename
#                     that never replaces, in one step.  Fallback: linkat,
#                     then unlink, which can be cut short between the two
#   HAVE_ENOMEDIUM    the errno of a drive without its medium (Linux)
#   HAVE_PPOLL        ppoll (Linux, the BSDs).  Fallback: pselect, which
#                     lets the held signals in while it waits just as well
#   HAVE_LINUX_KD_H   <linux/kd.h>, to tell a Linux virtual console by its
#                     keyboard ioctl.  Fallback: every terminal is taken as
#                     xterm-compatible
#   HAVE_GETDENTS64   getdents64 (Linux, glibc 2.30): a directory read through
#                     the descriptor the program holds, with each entry's
#                     type.  Fallback: readdir, which opens the directory
#                     again and takes memory of the C library, and whose
#                     types are no POSIX (names are then looked at to tell
#                     whether two are one file)
#   HAVE_LINUX_FS_H   <linux/fs.h>, to read a directory's attributes
#                     (FS_IOC_GETFLAGS) and refuse an append-only one, where
#                     nothing made could be removed again.  Fallback: such a
#                     directory is found only when a run fails there
#
# On every processor the layer takes 64-bit file offsets, sizes and inode
# numbers (_FILE_OFFSET_BITS=64): on a 32-bit one the plain calls fail on
# a file system whose inode numbers or directory offsets need more than 32
# bits (readdir and stat with EOVERFLOW, which would hide a file).
#
# GLYPHIX_POSIX_FALLBACKS takes every fallback, and compiles the layer for
# plain POSIX.1-2008 with its X/Open System Interfaces (_XOPEN_SOURCE 700,
# for the sticky bit of a directory; no _GNU_SOURCE), so that a call
# beyond it does not compile: the tests run a second time that way.
#
# Sets POSIX_FEATURE_DEFINITIONS and POSIX_LAYER_OPTIONS.

set(POSIX_FEATURES HAVE_RENAMEAT2 HAVE_ENOMEDIUM HAVE_PPOLL HAVE_LINUX_KD_H HAVE_LINUX_FS_H HAVE_GETDENTS64)
if(GLYPHIX_POSIX_FALLBACKS)
  foreach(feature IN LISTS POSIX_FEATURES)
    set(${feature} 0)
  endforeach()
  set(POSIX_LAYER_OPTIONS -U_GNU_SOURCE -D_XOPEN_SOURCE=700)
  message(STATUS "POSIX layer: every fallback, POSIX.1-2008 (XSI) only")
else()
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([[
    #include <fcntl.h>
    #include <stdio.h>
    int main() { return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE); }
  ]] HAVE_RENAMEAT2)
  check_cxx_source_compiles([[
    #include <errno.h>
    int main() { return ENOMEDIUM; }
  ]] HAVE_ENOMEDIUM)
  check_cxx_source_compiles([[
    #include <poll.h>
    #include <signal.h>
    int main() { sigset_t s; sigemptyset(&s); return ppoll(nullptr, 0, nullptr, &s); }
  ]] HAVE_PPOLL)
  check_cxx_source_compiles([[
    #include <linux/kd.h>
    #include <sys/ioctl.h>
    int main() { char type; return ioctl(0, KDGKBTYPE, &type); }
  ]] HAVE_LINUX_KD_H)
  check_cxx_source_compiles([[
    #include <dirent.h>
    int main() { char buf[4096]; struct dirent64* e = reinterpret_cast<struct dirent64*>(buf);
                 return int(getdents64(0, buf, sizeof buf)) + e->d_type; }
  ]] HAVE_GETDENTS64)
  check_cxx_source_compiles([[
    #include <linux/fs.h>
    #include <sys/ioctl.h>
    int main() { int flags = 0; return ioctl(0, FS_IOC_GETFLAGS, &flags) + (flags & FS_APPEND_FL); }
  ]] HAVE_LINUX_FS_H)
  set(POSIX_LAYER_OPTIONS)
endif()

set(POSIX_FEATURE_DEFINITIONS _FILE_OFFSET_BITS=64)
foreach(feature IN LISTS POSIX_FEATURES)
  if(${feature})
    list(APPEND POSIX_FEATURE_DEFINITIONS ${feature}=1)
  else()
    list(APPEND POSIX_FEATURE_DEFINITIONS ${feature}=0)
  endif()
endforeach()
