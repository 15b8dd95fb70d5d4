# Prints the size of a .COM image against its goal (GOAL 0: none).
#   cmake -DCOM=<file> -DGOAL=<bytes> -P dos_size.cmake
file(SIZE ${COM} bytes)
get_filename_component(name ${COM} NAME)
if(GOAL GREATER 0)
  if(bytes GREATER GOAL)
    message(WARNING "${name}: ${bytes} bytes, over the goal of ${GOAL}")
  else()
    message(STATUS "${name}: ${bytes} bytes (goal ${GOAL})")
  endif()
else()
  message(STATUS "${name}: ${bytes} bytes")
endif()
