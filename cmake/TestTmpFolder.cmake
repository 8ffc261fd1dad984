# The test trees' folder of temporaries, run by CTest around the suites:
#   cmake -DFOLDER=<folder> -DSTEP=prepare -P TestTmpFolder.cmake
#     makes the folder and removes the folders a stopped run left in it;
#   cmake -DFOLDER=<folder> -DSTEP=check -P TestTmpFolder.cmake
#     fails naming every folder a test left behind. Files (the pictures kept for review) stay.
file(GLOB _children LIST_DIRECTORIES true "${FOLDER}/*" "${FOLDER}/.*")
set(_folders "")
foreach(_child IN LISTS _children)
  if(IS_DIRECTORY "${_child}" AND NOT IS_SYMLINK "${_child}")
    list(APPEND _folders "${_child}")
  endif()
endforeach()
if(STEP STREQUAL "prepare")
  file(MAKE_DIRECTORY "${FOLDER}")
  if(_folders)
    file(REMOVE_RECURSE ${_folders})
  endif()
elseif(STEP STREQUAL "check")
  if(_folders)
    list(JOIN _folders "\n  " _named)
    message(FATAL_ERROR "a test left its folder behind in ${FOLDER}:\n  ${_named}")
  endif()
else()
  message(FATAL_ERROR "STEP is prepare or check, not '${STEP}'")
endif()
