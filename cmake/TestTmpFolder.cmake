# The test trees' folder of temporaries, run by CTest around the suites:
#   cmake -DFOLDER=<folder> -DSTEP=prepare -P TestTmpFolder.cmake
#     makes the folder and removes the folders a stopped run left in it;
#   cmake -DFOLDER=<folder> -DSTEP=check -P TestTmpFolder.cmake
#     fails naming every folder a test left behind. Files (the pictures kept for review) stay.
# The host keeps the locks of a user's runs in /run/user/UID/plexima-host, or in
# /tmp/plexima-host-UID where the user has no runtime folder of their own, whatever TMPDIR
# says, so the hosts the suites start (as this user and as nobody) may make it there: the check
# step removes such a folder again when the prepare step did not find it and it is empty, so
# that the suites leave nothing outside this tree.
cmake_policy(SET CMP0057 NEW)
file(GLOB _children LIST_DIRECTORIES true "${FOLDER}/*" "${FOLDER}/.*")
set(_folders "")
foreach(_child IN LISTS _children)
  if(IS_DIRECTORY "${_child}" AND NOT IS_SYMLINK "${_child}")
    list(APPEND _folders "${_child}")
  endif()
endforeach()
execute_process(COMMAND id -u OUTPUT_VARIABLE _uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_lockPlaces "/tmp/plexima-host-${_uid}" "/tmp/plexima-host-65534" "/run/user/${_uid}/plexima-host"
                "/run/user/65534/plexima-host")
set(_lockRecord "${FOLDER}.lock-places")
if(STEP STREQUAL "prepare")
  file(MAKE_DIRECTORY "${FOLDER}")
  if(_folders)
    file(REMOVE_RECURSE ${_folders})
  endif()
  set(_found "")
  foreach(_place IN LISTS _lockPlaces)
    if(EXISTS "${_place}")
      string(APPEND _found "${_place}\n")
    endif()
  endforeach()
  file(WRITE "${_lockRecord}" "${_found}")
elseif(STEP STREQUAL "check")
  if(EXISTS "${_lockRecord}")
    file(STRINGS "${_lockRecord}" _before)
    foreach(_place IN LISTS _lockPlaces)
      if(IS_DIRECTORY "${_place}" AND NOT IS_SYMLINK "${_place}" AND NOT _place IN_LIST _before)
        file(GLOB _inside LIST_DIRECTORIES true "${_place}/*" "${_place}/.*")
        if(NOT _inside)
          execute_process(COMMAND rmdir "${_place}" ERROR_QUIET)
        endif()
      endif()
    endforeach()
    file(REMOVE "${_lockRecord}")
  endif()
  if(_folders)
    list(JOIN _folders "\n  " _named)
    message(FATAL_ERROR "a test left its folder behind in ${FOLDER}:\n  ${_named}")
  endif()
else()
  message(FATAL_ERROR "STEP is prepare or check, not '${STEP}'")
endif()
