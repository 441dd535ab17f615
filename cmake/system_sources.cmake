# Sources of one system only: a file ending in _win32.cpp is built for Windows alone, one ending
# in _posix.cpp everywhere else.
function(tamvelo_system_sources var)
  if(WIN32)
    list(FILTER ${var} EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER ${var} EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()
