# Leaves only the page's own files in the site folder:
#   cmake -DSITE=DIR "-DKEEP=index.html;index.js;..." -P site_only.cmake
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
file(GLOB found LIST_DIRECTORIES true RELATIVE ${SITE} ${SITE}/* ${SITE}/.*)
foreach(name ${found})
  if(NOT name IN_LIST KEEP)
    file(REMOVE_RECURSE ${SITE}/${name})
  endif()
endforeach()
