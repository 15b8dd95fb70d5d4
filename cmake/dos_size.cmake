# Prints the size of a .COM image against its goal (GOAL 0: none).  Over
# the goal it warns; with GOAL_IS_LIMIT on (warnings as errors: the test
# script and CI) it fails the build, and the image is removed so that the
# next build tries again.
#   cmake -DCOM=<file> -DGOAL=<bytes> [-DGOAL_IS_LIMIT=ON] -P dos_size.cmake
file(SIZE ${COM} bytes)
get_filename_component(name ${COM} NAME)
if(GOAL GREATER 0)
  if(bytes GREATER GOAL)
    if(GOAL_IS_LIMIT)
      file(REMOVE ${COM})
      message(FATAL_ERROR "${name}: ${bytes} bytes, over the goal of ${GOAL}")
    endif()
    message(WARNING "${name}: ${bytes} bytes, over the goal of ${GOAL}")
  else()
    message(STATUS "${name}: ${bytes} bytes (goal ${GOAL})")
  endif()
else()
  message(STATUS "${name}: ${bytes} bytes")
endif()
