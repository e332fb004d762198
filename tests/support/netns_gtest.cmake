# vesk_add_netns_gtest(NAME ...): vesk_add_gtest whose tests (and their
# listing) run under scripts/netns-run, in a private network namespace whose
# loopback carries the device subnet (192.168.0.118/24, 192.168.0.200/24).
# Each test gets a fresh namespace, so the device's fixed ports never clash.
function(vesk_add_netns_gtest name)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/netns-run)
  vesk_add_gtest(${name} ${ARGN})
endfunction()
