# vesk_add_netns_gtest(NAME ...): vesk_add_gtest whose tests (and their
# listing) run under scripts/netns-run, in a private network namespace whose
# loopback carries the device subnet (192.168.0.118/24, 192.168.0.200/24).
# Each test gets a fresh namespace, so the device's fixed ports never clash.
# They are end-to-end tests (label e2e) whatever else they are: a namespace
# needs unshare and ip, and the fast run (ctest -LE e2e) leaves them out.
function(vesk_add_netns_gtest name)
  cmake_parse_arguments(NETNS "" "" "LABELS" ${ARGN})
  set(labels ${NETNS_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  list(APPEND labels e2e)
  list(REMOVE_DUPLICATES labels)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/netns-run)
  vesk_add_gtest(${name} ${NETNS_UNPARSED_ARGUMENTS} LABELS ${labels})
endfunction()
